// The stream base layers shared by the storage kinds: the generic reads and
// writes of named values, vectors and matrices, written once over hooks that
// each stream class T fills (called through T, not virtually):
//
//   XmlInOutStreamBase<T, I>  derives the interface I; virtual destructor.
//   XmlInStreamBase<T, I>     IInStream reads; T provides
//       const auto& Settings()                   storage (ValueAsElement)
//       Xml::Text GetAttributeText(name)         attribute of T's element
//       Xml::Text GetElementText(name)           text of the child element name
//       void SkipElement()                       past what the last read took
//                                                (forward-only cursor)
//       ItfPtr<T> FindChild(name)                child element of exactly name
//       ItfPtr<T> GetNextChildStream(parent, previous, name)
//                                                a matrix row: after previous,
//                                                or the child name of parent
//       std::string RowText()                    a row element's text
//   XmlOutStreamBase<T, I>    IOutStream writes; T provides
//       const auto& Settings()                   storage (ValueAsElement,
//                                                FormatNumber)
//       bool WriteElementValue(name, text)       value as a child element
//       bool WriteAttributeValue(name, text)     value as an attribute
//       bool RefusesChild(name)                  a same-name child is refused
//       ItfPtr<T> CreateNextChildStream(parent, previous, name)
//       bool WriteRowText(text)                  a row element's text
//       int OpenDepth(), void CloseTo(depth)     elements a forward-only
//                                                writer has open; CloseTo ends
//                                                them down to depth
// Names and texts reach the hooks as UTF-8; value and stream names are XML
// names (a write under another name fails, a read gives the default).
#pragma once

#include <stdexcept>
#include <string>

#include "KXUtil/KXStorage.h"
#include "io/XmlLib.h"
#include "io/XmlValues.h"

namespace KX::IO {

template <class T, class I>
class XmlInOutStreamBase : public I {
protected:
    virtual ~XmlInOutStreamBase() = default;
    T& Self() { return static_cast<T&>(*this); }
};

template <class T, class I>
class XmlInStreamBase : public XmlInOutStreamBase<T, I> {
public:
    double ReadDouble(const wchar_t* name) override {
        const Xml::Text t = ValueText(name);
        return t ? ParseDouble(t.c_str()) : 0.0;
    }
    std::wstring ReadString(const wchar_t* name) override {
        const Xml::Text t = ValueText(name);
        return t ? Xml::ToWide(std::string_view(t.c_str())) : std::wstring();
    }
    int32_t ReadInt(const wchar_t* name) override {
        const Xml::Text t = ValueText(name);
        return t ? ParseInt(t.c_str()) : 0;
    }
    int64_t ReadInt64(const wchar_t* name) override {
        const Xml::Text t = ValueText(name);
        return t ? ParseInt64(t.c_str()) : 0;
    }
    bool ReadBool(const wchar_t* name) override {
        const Xml::Text t = ValueText(name);
        return t ? ParseBool(t.c_str()) : false;
    }

    KX::Vector ReadVector(const wchar_t* name) override {
        KX::Vector v;
        std::string n;
        if (!Xml::ToXmlName(name, n)) return v;
        KX::ItfPtr<T> child = this->Self().FindChild(n.c_str());
        if (!child) return v;
        double* a = v.GetArray();
        for (int i = 0; i < 3; ++i) {
            const Xml::Text t = child->GetAttributeText(kAxisNames[i]);
            a[i] = t ? ParseDouble(t.c_str()) : 0.0;
        }
        this->Self().SkipElement();
        return v;
    }

    KX::OMatrix ReadOMatrix(const wchar_t* name) override {
        KX::OMatrix m;
        ReadRows(name, m.GetArray(), 3, 3);
        return m;
    }
    KX::TMatrix ReadTMatrix(const wchar_t* name) override {
        KX::TMatrix m;
        ReadRows(name, m.GetArray(), 4, 4);
        return m;
    }

protected:
    ~XmlInStreamBase() override = default;

private:
    // The text of the named value: a child element or an attribute, by the
    // storage's switch; null when there is none.
    Xml::Text ValueText(const wchar_t* name) {
        std::string n;
        if (!Xml::ToXmlName(name, n)) return {};
        return this->Self().Settings().ValueAsElement() ? this->Self().GetElementText(n.c_str())
                                                        : this->Self().GetAttributeText(n.c_str());
    }

    // Rows 0 .. rows-1 of the matrix called name into the first three entries
    // of each row of m (row stride stride); the identity stays when there is
    // no such matrix.
    void ReadRows(const wchar_t* name, double* m, int rows, int stride) {
        std::string n;
        if (!Xml::ToXmlName(name, n)) return;
        T& self = this->Self();
        KX::ItfPtr<T> matrix = self.FindChild(n.c_str());
        if (!matrix) return;
        KX::ItfPtr<T> element = matrix->FindChild(kRowsElement);
        KX::ItfPtr<T> previous;
        for (int r = 0; r < rows; ++r) {
            KX::ItfPtr<T> row = self.GetNextChildStream(element, previous, kAxisNames[r]);
            if (!row) throw std::invalid_argument("The pVectorStream is null.");
            const std::string text = row->RowText();
            self.SkipElement();
            double values[3];
            if (!ParseRow(text, values)) throw std::invalid_argument("Invalid vector string");
            for (int j = 0; j < 3; ++j) m[r * stride + j] = values[j];
            previous = row;
        }
        self.SkipElement();
        self.SkipElement();
    }
};

template <class T, class I>
class XmlOutStreamBase : public XmlInOutStreamBase<T, I> {
public:
    bool WriteDouble(const wchar_t* name, double value) override {
        char text[kMaxNumberText];
        this->Self().Settings().FormatNumber(value, true, text);
        return WriteValue(name, text);
    }
    bool WriteString(const wchar_t* name, const wchar_t* text) override {
        std::string t;
        return Xml::ToXmlText(text, t) && WriteValue(name, t.c_str());
    }
    bool WriteInt(const wchar_t* name, int32_t value) override {
        return WriteValue(name, std::to_string(value).c_str());
    }
    bool WriteInt64(const wchar_t* name, int64_t value) override {
        return WriteValue(name, FormatInt64(value).c_str());
    }
    bool WriteBool(const wchar_t* name, bool value) override { return WriteValue(name, value ? "true" : "false"); }

    // <name X=".." Y=".." Z=".."/>, the components always as attributes.
    bool WriteVector(const wchar_t* name, const KX::Vector& v) override {
        std::string n;
        T& self = this->Self();
        if (!Xml::ToXmlName(name, n) || self.RefusesChild(n.c_str())) return false;
        const Closer closer(self);
        KX::ItfPtr<T> child = self.CreateNextChildStream(&self, nullptr, n.c_str());
        if (!child) return false;
        const double* a = v.GetArray();
        for (int i = 0; i < 3; ++i) {
            char text[kMaxNumberText];
            self.Settings().FormatNumber(a[i], true, text);
            if (!child->WriteAttributeValue(kAxisNames[i], text)) return false;
        }
        return true;
    }

    bool WriteOMatrix(const wchar_t* name, const KX::OMatrix& m) override { return WriteRows(name, m.GetArray(), 3, 3); }
    bool WriteTMatrix(const wchar_t* name, const KX::TMatrix& m) override { return WriteRows(name, m.GetArray(), 4, 4); }

protected:
    ~XmlOutStreamBase() override = default;

private:
    // Ends, however a write leaves, exactly the elements it started.
    class Closer {
    public:
        explicit Closer(T& s) : m_s(s), m_depth(s.OpenDepth()) {}
        ~Closer() { m_s.CloseTo(m_depth); }
        Closer(const Closer&) = delete;
        Closer& operator=(const Closer&) = delete;

    private:
        T& m_s;
        int m_depth;
    };

    bool WriteValue(const wchar_t* name, const char* text) {
        std::string n;
        if (!Xml::ToXmlName(name, n)) return false;
        T& self = this->Self();
        return self.Settings().ValueAsElement() ? self.WriteElementValue(n.c_str(), text)
                                                : self.WriteAttributeValue(n.c_str(), text);
    }

    // name / Element / X, Y, Z (, Pos): the first three entries of rows
    // 0 .. rows-1 of m (row stride stride).
    bool WriteRows(const wchar_t* name, const double* m, int rows, int stride) {
        std::string n;
        T& self = this->Self();
        if (!Xml::ToXmlName(name, n) || self.RefusesChild(n.c_str())) return false;
        const Closer closer(self);
        KX::ItfPtr<T> matrix = self.CreateNextChildStream(&self, nullptr, n.c_str());
        if (!matrix) return false;
        KX::ItfPtr<T> element = self.CreateNextChildStream(matrix, nullptr, kRowsElement);
        if (!element) return false;
        KX::ItfPtr<T> previous;
        for (int r = 0; r < rows; ++r) {
            KX::ItfPtr<T> row = self.CreateNextChildStream(element, previous, kAxisNames[r]);
            if (!row || !row->WriteRowText(FormatRow(m + r * stride))) return false;
            previous = row;
        }
        return true;
    }
};

}  // namespace KX::IO
