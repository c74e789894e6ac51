// KX::IO::CreateStorage, and documents that no storage kind reads: a DTD that
// declares entities (entity expansion, external entities) is refused before
// anything is expanded or loaded.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "xml_support.h"

namespace {

using namespace kxtest;

std::string WhatOf(IO::_enStorageType kind, IO::_enIOType direction) {
    try {
        IO::CreateStorage(nullptr, kind, direction, false);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

TEST(StorageFactory, KindsAndErrors) {
    TempDir dir;
    EXPECT_EQ(WhatOf(IO::XmlSequential, IO::ReadWrite), "Not supported");
    EXPECT_EQ(WhatOf(static_cast<IO::_enStorageType>(1), IO::Read), "Not inplemented");
    EXPECT_EQ(WhatOf(static_cast<IO::_enStorageType>(3), IO::Write), "Not inplemented");
    // A DOM storage whose file cannot be opened is not made.
    EXPECT_FALSE(IO::CreateStorage(Wide(dir.Path("missing.xml")).c_str(), IO::XmlDom, IO::Read, false));
    EXPECT_FALSE(IO::CreateStorage(L"", IO::XmlDom, IO::Read, false));

    struct Case {
        IO::_enStorageType kind;
        IO::_enIOType direction;
        bool in, out, xml;
    } cases[] = {
        {IO::XmlDom, IO::Read, true, true, true},
        {IO::XmlDom, IO::ReadWrite, true, true, true},
        {IO::XmlSequential, IO::Read, true, false, false},
        {IO::XmlSequential, IO::Write, false, true, false},
        {IO::XmlSequential, static_cast<IO::_enIOType>(7), false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind) * 10 + int(c.direction));
        // Streaming storages are made even when their file cannot be opened.
        ItfPtr<IO::IStorage> s = IO::CreateStorage(c.kind == IO::XmlDom ? nullptr : Wide(dir.Path("no/f.xml")).c_str(),
                                                   c.kind, c.direction, true);
        ASSERT_TRUE(s);
        EXPECT_EQ(As<IO::IInStorage>(s) != nullptr, c.in);
        EXPECT_EQ(As<IO::IOutStorage>(s) != nullptr, c.out);
        EXPECT_EQ(As<IO::IXmlStorage>(s) != nullptr, c.xml);
        EXPECT_TRUE(As<IO::IXmlStorageBase>(s));
    }
    // The same-name switch of a DOM storage comes from the last argument.
    for (bool allow : {false, true}) {
        ItfPtr<IO::IStorage> s = IO::CreateStorage(nullptr, IO::XmlDom, IO::Read, allow);
        ItfPtr<IO::IOutStream> root = As<IO::IOutStorage>(s)->CreateOutStream(L"r");
        ASSERT_TRUE(As<IO::IOutStorage>(s)->SetRootStream(root));
        EXPECT_TRUE(root->WriteVector(L"v", KX::Vector()));
        EXPECT_EQ(root->WriteVector(L"v", KX::Vector()), allow);
    }
}

// Every storage kind writes the sample and every reading kind reads it back.
TEST(StorageFactory, RoundTripsThroughEveryKind) {
    TempDir dir;
    const std::string dom = dir.Path("dom.xml"), streamed = dir.Path("streamed.xml");
    {
        Dom d;
        WriteSample(d.Root());
        ASSERT_TRUE(d.out->Save(Wide(dom).c_str()));
        Writer w(streamed);
        WriteSample(w.out->CreateOutStream(L"Root"));
    }
    for (const std::string& path : {dom, streamed}) {
        SCOPED_TRACE(path);
        ItfPtr<IO::IStorage> s = IO::CreateStorage(Wide(path).c_str(), IO::XmlDom, IO::Read, false);
        ASSERT_TRUE(s);
        CheckSample(As<IO::IInStorage>(s)->GetRootInStream());
        Reader r(path);
        CheckSample(r.Root());
    }
}

// A text value with a character that XML 1.0 cannot hold (a control
// character, U+FFFE, U+FFFF) is refused by every write of text, in either
// value form: written, it made the whole file unreadable (or was dropped
// from it). The characters at the edges of the allowed ranges still read
// back exactly, and what was written beside a refused value stays readable.
TEST(StorageFactory, TextsAnXmlFileCannotHoldAreRefused) {
    const wchar_t* const refused[] = {L"a\x01" L"b", L"\x1f", L"x\xfffe", L"\xffff", L"\x7f\x08"};
    const std::wstring allowed = L"\t\n\r \xd7ff\xe000\xfffd\U00010000\U0010ffff";
    TempDir dir;
    for (bool asElement : {false, true}) {
        SCOPED_TRACE(asElement ? "as elements" : "as attributes");
        const std::string dom = dir.Path("dom.xml"), streamed = dir.Path("streamed.xml");
        {
            Dom d;
            d.xml->SetValueAsElement(asElement);
            ItfPtr<IO::IOutStream> root = d.Root();
            Writer w(streamed);
            w.SetValueAsElement(asElement);
            ItfPtr<IO::IOutStream> wroot = w.out->CreateOutStream(L"Root");
            for (const wchar_t* t : refused) {
                SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(std::wstring(t).back()));
                EXPECT_FALSE(root->WriteString(L"bad", t));
                EXPECT_FALSE(wroot->WriteString(L"bad", t));
                EXPECT_FALSE(As<IO::IXmlStream>(root)->SetAttributeString(L"bad", t));
            }
            EXPECT_TRUE(root->WriteString(L"s", allowed.c_str()));
            EXPECT_TRUE(wroot->WriteString(L"s", allowed.c_str()));
            EXPECT_TRUE(root->WriteDouble(L"d", 2.5));
            EXPECT_TRUE(wroot->WriteDouble(L"d", 2.5));
            ItfPtr<IO::IOutStream> text = wroot->CreateChildOutStream(L"text");
            EXPECT_FALSE(As<IO::IXmlWriterStream>(text)->WriteText(L"\x02"));
            EXPECT_TRUE(As<IO::IXmlWriterStream>(text)->WriteText(L"t"));
            ItfPtr<IO::IOutStream> dtext = root->CreateChildOutStream(L"text");
            ASSERT_TRUE(root->AddChildStream(dtext));
            EXPECT_TRUE(As<IO::IXmlStream>(dtext)->SetText(L"t"));
            EXPECT_FALSE(As<IO::IXmlStream>(dtext)->SetText(L"\x02"));  // the text stays
            ASSERT_TRUE(d.out->Save(Wide(dom).c_str()));
        }
        for (const std::string& path : {dom, streamed}) {
            SCOPED_TRACE(path);
            ItfPtr<IO::IStorage> s = IO::CreateStorage(Wide(path).c_str(), IO::XmlDom, IO::Read, false);
            ASSERT_TRUE(s);
            As<IO::IXmlStorage>(s)->SetValueAsElement(asElement);
            ItfPtr<IO::IInStream> root = As<IO::IInStorage>(s)->GetRootInStream();
            EXPECT_EQ(root->ReadString(L"bad"), L"");
            EXPECT_EQ(root->ReadString(L"s"), allowed);
            EXPECT_EQ(root->ReadDouble(L"d"), 2.5);
            EXPECT_EQ(As<IO::IXmlStream>(root->GetChildStream(L"text"))->GetText(), L"t");
        }
    }
}

// Nine levels of ten references each: 10^9 copies of "lol" when expanded.
std::string BillionLaughs(const std::string& use) {
    std::string d = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        d += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) d += "&lol" + std::to_string(i - 1) + ";";
        d += "\">\n";
    }
    return d + "]>\n" + use + "\n";
}

TEST(StorageFactory, DocumentsDeclaringEntitiesAreRefused) {
    TempDir dir;
    const std::string secret = dir.Write("secret.txt", "SECRET");
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"laughs in content", BillionLaughs("<lolz>&lol9;</lolz>")},
        {"laughs in an attribute", BillionLaughs("<lolz a=\"&lol9;\"/>")},
        {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r v=\"1\">&x;</r>"},
        {"parameter entity", "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY q 'x'>\"> %p;]><r>&q;</r>"},
        {"unparsed entity", "<!DOCTYPE r [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u\" NDATA n>]><r/>"},
        {"one entity", "<!DOCTYPE r [<!ENTITY x \"y\">]><r/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("doc.xml", c.text);
        TraceCapture trace;
        const auto start = std::chrono::steady_clock::now();

        EXPECT_FALSE(IO::CreateStorage(Wide(path).c_str(), IO::XmlDom, IO::Read, false));
        Dom dom;
        EXPECT_FALSE(dom.Load(c.text));
        EXPECT_EQ(dom.xml->GetXmlString(), L"");
        Reader reader(path);
        ASSERT_TRUE(reader.storage);
        EXPECT_FALSE(reader.Root());

        // Refused at the declaration: nothing expanded, nothing read.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
        EXPECT_NE(trace.Text().find("XML document refused: its DTD declares entities"), std::string::npos);
        EXPECT_EQ(trace.Text().find("SECRET"), std::string::npos);
    }
}

// A DTD without entity declarations is read; an external subset is never
// loaded (its entity stays undeclared and reads as nothing).
TEST(StorageFactory, DtdsWithoutEntitiesAreRead) {
    TempDir dir;
    const std::string dtd = dir.Write("evil.dtd", "<!ENTITY e \"LOADED\">");
    const std::string docs[] = {
        "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA #IMPLIED>]><r a=\"1\"><v>x</v></r>",
        "<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r a=\"1\"><v>x&e;</v></r>",
    };
    for (const std::string& text : docs) {
        SCOPED_TRACE(text);
        const std::string path = dir.Write("doc.xml", text);
        TraceCapture trace;
        ItfPtr<IO::IStorage> s = IO::CreateStorage(Wide(path).c_str(), IO::XmlDom, IO::Read, false);
        ASSERT_TRUE(s);
        As<IO::IXmlStorageBase>(s)->SetValueAsElement(true);
        ItfPtr<IO::IInStream> root = As<IO::IInStorage>(s)->GetRootInStream();
        EXPECT_EQ(root->ReadString(L"v"), L"x");
        Reader r(path);
        ItfPtr<IO::IInStream> rr = r.Root();
        ASSERT_TRUE(rr);
        EXPECT_EQ(rr->ReadInt(L"a"), 1);
        r.SetValueAsElement(true);
        EXPECT_EQ(rr->ReadString(L"v"), L"x");
    }
}

}  // namespace
