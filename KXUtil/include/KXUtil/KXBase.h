// Reference-counted interfaces: the interface root KX::IBase, the counting
// mix-in KX::IBaseImpl and the owning smart pointer KX::ItfPtr.
//
// Interfaces derive KX::IBase virtually; an implementation class derives its
// interfaces and KX::IBaseImpl of itself, so every interface it implements
// shares one count and one AddRef/Release (slots 0 and 1):
//
//   struct IShape : public virtual KX::IBase { virtual double Area() const = 0; };
//   class Square : public IShape, public KX::IBaseImpl<Square> { ... };
//   KX::ItfPtr<IShape> shape(new Square);   // count 1; deleted with the last reference
//
// Other interfaces of an object are reached by dynamic_cast. A new object
// starts at count 0: whoever hands it out takes the first reference, as a rule
// by storing it in a KX::ItfPtr. Counts are plain integers: an object and its
// pointers belong to one thread at a time.
#pragma once

#include <cstdint>

namespace KX {

class IBase {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;

protected:
    // Objects are destroyed by Release, never through the interface.
    ~IBase() = default;
};

template <class T>
class IBaseImpl : public virtual IBase {
public:
    void AddRef() override { ++m_refCount; }
    // Deletes the object when the count comes back to 0.
    void Release() override {
        if (--m_refCount == 0) delete this;
    }

protected:
    IBaseImpl() = default;
    // A copy is a new object: it starts without references.
    IBaseImpl(const IBaseImpl&) : IBase(), m_refCount(0) {}
    IBaseImpl& operator=(const IBaseImpl&) { return *this; }
    virtual ~IBaseImpl() = default;

private:
    int32_t m_refCount = 0;
};

template <class I>
class ItfPtr {
public:
    ItfPtr() = default;
    ItfPtr(const ItfPtr& other) : m_p(other.m_p) {
        if (m_p) m_p->AddRef();
    }
    // Takes a reference: a fresh object (count 0) gets its first one here.
    ItfPtr(I* p) : m_p(p) {
        if (m_p) m_p->AddRef();
    }
    ~ItfPtr() {
        if (m_p) m_p->Release();
    }

    // The new reference is taken before the old one is dropped, so assigning
    // the held object (or one the old object keeps alive) is safe.
    ItfPtr& operator=(const ItfPtr& other) { return *this = other.m_p; }
    ItfPtr& operator=(I* p) {
        if (p) p->AddRef();
        I* old = m_p;
        m_p = p;
        if (old) old->Release();
        return *this;
    }

    operator I*() { return m_p; }
    operator I*() const { return m_p; }
    I* operator->() { return m_p; }
    I* operator->() const { return m_p; }
    I* GetInterface() { return m_p; }
    I* GetInterface() const { return m_p; }

    // The address of the pointer field, for functions that fill an interface
    // pointer (and take the reference the ItfPtr then owns). What the field
    // held is released first.
    I** operator&() {
        if (m_p) {
            I* old = m_p;
            m_p = nullptr;
            old->Release();
        }
        return &m_p;
    }

private:
    I* m_p = nullptr;
};

}  // namespace KX
