// Reference counting of KX::IBaseImpl objects and the smart pointer KX::ItfPtr.
#include "KXUtil/KXBase.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

struct IShape : public virtual KX::IBase {
    virtual int Sides() const = 0;
};
struct INamed : public virtual KX::IBase {
    virtual const char* Name() const = 0;
};

// Counts its references and destructions in variables of the test.
class Square final : public IShape, public INamed, public KX::IBaseImpl<Square> {
public:
    Square(int& refs, int& deaths) : m_refs(refs), m_deaths(deaths) {}
    ~Square() override { ++m_deaths; }
    void AddRef() override {
        ++m_refs;
        IBaseImpl::AddRef();
    }
    void Release() override {
        --m_refs;
        IBaseImpl::Release();
    }
    int Sides() const override { return 4; }
    const char* Name() const override { return "square"; }

private:
    int& m_refs;
    int& m_deaths;
};

static_assert(!std::is_destructible_v<KX::IBase>, "IBase is not deleted through the interface");

// A function that fills an interface pointer and takes the reference for it.
void Create(IShape** out, int& refs, int& deaths) {
    *out = new Square(refs, deaths);
    (*out)->AddRef();
}

TEST(KXBase, LastReleaseDeletesOnce) {
    int refs = 0, deaths = 0, otherRefs = 0, otherDeaths = 0;
    {
        KX::ItfPtr<IShape> a(new Square(refs, deaths));
        KX::ItfPtr<IShape> other(new Square(otherRefs, otherDeaths));
        EXPECT_EQ(refs, 1);
        {
            KX::ItfPtr<IShape> copy(a);
            EXPECT_EQ(refs, 2);
        }
        EXPECT_EQ(refs, 1);
        a = a;  // self-assignment keeps it alive, count unchanged
        EXPECT_EQ(refs, 1);
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(a->Sides(), 4);
        a = nullptr;
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(otherDeaths, 0);  // a second object is unaffected
        EXPECT_EQ(static_cast<IShape*>(a), nullptr);
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(otherDeaths, 1);
}

TEST(KXBase, InterfacesOfOneObjectShareTheCount) {
    int refs = 0, deaths = 0;
    KX::ItfPtr<IShape> shape(new Square(refs, deaths));
    KX::ItfPtr<INamed> named(dynamic_cast<INamed*>(shape.GetInterface()));
    ASSERT_NE(named.GetInterface(), nullptr);
    EXPECT_STREQ(named->Name(), "square");
    EXPECT_EQ(refs, 2);
    shape = nullptr;
    EXPECT_EQ(deaths, 0);
    KX::IBase* base = named.GetInterface();  // one IBase per object
    base->AddRef();
    named = nullptr;
    EXPECT_EQ(deaths, 0);
    base->Release();
    EXPECT_EQ(deaths, 1);
}

TEST(KXBase, AssignmentTakesTheNewReferenceFirst) {
    int refs = 0, deaths = 0, refs2 = 0, deaths2 = 0;
    KX::ItfPtr<IShape> p(new Square(refs, deaths));
    const KX::ItfPtr<IShape> q(new Square(refs2, deaths2));
    p = q;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(refs2, 2);
    IShape* raw = q;
    p = raw;  // the same object again
    EXPECT_EQ(refs2, 2);
    EXPECT_EQ(deaths2, 0);
}

TEST(KXBase, AddressOfFillsAndReleasesWhatWasHeld) {
    int refs = 0, deaths = 0, refs2 = 0, deaths2 = 0;
    KX::ItfPtr<IShape> p;
    Create(&p, refs, deaths);  // empty pointer: the function fills the field
    EXPECT_EQ(refs, 1);
    EXPECT_EQ(p->Sides(), 4);
    Create(&p, refs2, deaths2);  // the old object is released first, not leaked
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(refs2, 1);
    p = nullptr;
    EXPECT_EQ(deaths2, 1);
}

}  // namespace
