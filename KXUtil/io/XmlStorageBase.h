// The base of every storage class: the number format of doubles and the
// value-as-element switch, over the storage's XML interface I (IXmlStorage for
// the DOM storage, IXmlStorageBase for the streaming kinds). Streams read both
// at each read and write, so a change affects the later operations of every
// stream of the storage.
#pragma once

#include "KXUtil/KXStorage.h"
#include "io/XmlValues.h"

namespace KX::IO {

template <class I>
class XmlStorageBase : public I {
public:
    void SetValueAsElement(bool asElement) override { m_valueAsElement = asElement; }

    bool ValueAsElement() const { return m_valueAsElement; }
    const NumberFormat& Format() const { return m_format; }
    // Writes value in the storage's number format into out; returns its length.
    size_t FormatNumber(double value, bool positiveZero, char (&out)[kMaxNumberText]) const {
        return FormatDouble(value, m_format, positiveZero, out);
    }

protected:
    explicit XmlStorageBase(bool valueAsElement = false) : m_valueAsElement(valueAsElement) {
        BuildNumberFormat(L"G");
    }
    virtual ~XmlStorageBase() = default;

    // The builder behind SetNumberFormat (see NumberFormat::Build).
    void BuildNumberFormat(const wchar_t* spec) { m_format = NumberFormat::Build(spec); }

private:
    NumberFormat m_format;
    bool m_valueAsElement;
};

}  // namespace KX::IO
