// The streaming reader: reading in document order, forward search, item
// chains, the shared cursor and what a stream may still see of its element.
#include <gtest/gtest.h>

#include "KXUtil/KXException.h"
#include "xml_support.h"

namespace {

using namespace kxtest;

// A reader over text written to a file of its own.
struct TextReader {
    TempDir dir;
    Reader reader;
    explicit TextReader(const std::string& text) : reader(dir.Write("doc.xml", text)) {}
    ItfPtr<IO::IInStream> Root() { return reader.Root(); }
};

ItfPtr<IO::IXmlReaderStream> AsReader(const ItfPtr<IO::IInStream>& s) {
    return ItfPtr<IO::IXmlReaderStream>(As<IO::IXmlReaderStream>(s));
}

TEST(XmlReader, ReadsTheSampleInOrder) {
    TempDir dir;
    Dom dom;
    WriteSample(dom.Root());
    // Indented (the formatted save), unindented (the document text) and
    // written by the streaming writer.
    const std::string indented = dir.Path("indented.xml");
    ASSERT_TRUE(dom.out->Save(Wide(indented).c_str()));
    const std::string flat = dir.Write("flat.xml", Narrow(dom.xml->GetXmlString()));
    const std::string streamed = dir.Path("streamed.xml");
    {
        Writer w(streamed);
        WriteSample(w.out->CreateOutStream(L"Root"));
    }
    for (const std::string& path : {indented, flat, streamed}) {
        SCOPED_TRACE(path);
        Reader r(path);
        CheckSample(r.Root());
    }
}

// Names the parser reads by the current character tables (U+04FE, U+20000)
// are names for every lookup too, not only those of libxml2's older tables.
TEST(XmlReader, NamesOfTheCurrentCharacterTables) {
    TextReader t("<r a\xd3\xbe='1'><\xf0\xa0\x80\x80 b='2'/></r>");
    ItfPtr<IO::IInStream> r = t.Root();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ReadInt(L"a\u04FE"), 1);
    ItfPtr<IO::IInStream> c = r->GetChildStream(L"\U00020000");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->ReadInt(L"b"), 2);
}

TEST(XmlReader, ValuesAsElements) {
    TextReader t(
        "<r><d>1.5</d><s>a&amp;b &lt;c&gt;</s><v X='1' Y='2' Z='3'/><e/><n> 7 </n><l>0xff</l>"
        "<m><Element><X>1,0,0</X><Y>0,1,0</Y><Z>0,0,1</Z><Pos>4,5,6</Pos></Element></m><b>TRUE</b></r>");
    t.reader.SetValueAsElement(true);
    ItfPtr<IO::IInStream> r = t.Root();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ReadDouble(L"d"), 1.5);
    EXPECT_EQ(r->ReadString(L"s"), L"a&b <c>");  // entities decoded
    EXPECT_TRUE(r->ReadVector(L"v") == KX::Vector(1, 2, 3));
    EXPECT_EQ(r->ReadString(L"e"), L"");
    EXPECT_EQ(r->ReadInt(L"n"), 7);
    EXPECT_EQ(r->ReadInt64(L"l"), 255);
    const KX::TMatrix m = r->ReadTMatrix(L"m");
    EXPECT_EQ(m.m[12], 4);
    EXPECT_EQ(m.m[14], 6);
    EXPECT_EQ(m.m[15], 1);
    EXPECT_TRUE(r->ReadBool(L"b"));
}

TEST(XmlReader, ForwardSearch) {
    TextReader t("<r>\n  <a/>\n  <b n='2'/>\n  <c/>\n</r>\n");
    ItfPtr<IO::IInStream> r = t.Root();
    ItfPtr<IO::IInStream> b = r->GetChildStream(L"b");  // passes a by
    ASSERT_TRUE(b);
    EXPECT_EQ(b->ReadInt(L"n"), 2);
    EXPECT_FALSE(r->GetChildStream(L"a"));  // behind the cursor
}

TEST(XmlReader, ItemChains) {
    TextReader t("<r><item n='1'/><item n='2'><sub/></item><item n='3'/><x/><item n='4'/><other/></r>");
    ItfPtr<IO::IInStream> r = t.Root();
    ItfPtr<IO::IXmlReaderStream> item = AsReader(r->GetChildStream(L"item"));
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(item) << n;
        EXPECT_EQ(item->GetName(), L"item");
        EXPECT_EQ(item->ReadInt(L"n"), n);
        ItfPtr<IO::IXmlReaderStream> next = item->GetNextSameNameStream();
        item = next;
    }
    // x ends the chain; the cursor stays on x, which the parent still finds.
    EXPECT_FALSE(item);
    ItfPtr<IO::IXmlReaderStream> x = AsReader(r->GetChildStream(L"x"));
    ASSERT_TRUE(x);
    ItfPtr<IO::IXmlReaderStream> sibling = x->GetNextSiblingStream();
    ASSERT_TRUE(sibling);
    EXPECT_EQ(sibling->ReadInt(L"n"), 4);
    sibling = sibling->GetNextSiblingStream();
    ASSERT_TRUE(sibling);
    EXPECT_EQ(sibling->GetName(), L"other");
    EXPECT_FALSE(sibling->GetNextSiblingStream());
    EXPECT_FALSE(r->GetChildStream(L"item"));
}

TEST(XmlReader, EachStreamSeesOnlyItsElement) {
    // A child read in part does not hide its parent's later children.
    {
        TextReader t("<r><a><x n='1'/><y/></a><b n='2'/></r>");
        ItfPtr<IO::IInStream> r = t.Root();
        ItfPtr<IO::IInStream> x = r->GetChildStream(L"a")->GetChildStream(L"x");
        ASSERT_TRUE(x);
        EXPECT_EQ(x->ReadInt(L"n"), 1);
        ItfPtr<IO::IInStream> b = r->GetChildStream(L"b");
        ASSERT_TRUE(b);
        EXPECT_EQ(b->ReadInt(L"n"), 2);
    }
    // After taking an empty child and reading its attributes, the parent
    // still finds the children that follow.
    {
        TextReader t("<r k='0'><a k='1'/><b k='2'/></r>");
        ItfPtr<IO::IInStream> r = t.Root();
        EXPECT_EQ(r->ReadInt(L"k"), 0);
        ItfPtr<IO::IInStream> a = r->GetChildStream(L"a");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->ReadInt(L"k"), 1);
        // The cursor has left r's start tag: r's attributes are behind it
        // (never a's).
        EXPECT_EQ(r->ReadInt(L"k"), 0);
        EXPECT_FALSE(r->HasAttribute(L"k"));
        ItfPtr<IO::IInStream> b = r->GetChildStream(L"b");
        ASSERT_TRUE(b);
        EXPECT_EQ(b->ReadInt(L"k"), 2);
        EXPECT_EQ(a->ReadInt(L"k"), 0);
    }
    // A stream whose element lies behind the cursor finds nothing in the
    // element the cursor has moved into.
    {
        TextReader t("<r><a/><c><x/></c></r>");
        ItfPtr<IO::IInStream> r = t.Root();
        ItfPtr<IO::IInStream> a = r->GetChildStream(L"a");
        ItfPtr<IO::IInStream> c = r->GetChildStream(L"c");
        ASSERT_TRUE(a && c);
        EXPECT_FALSE(a->GetChildStream(L"x"));
        EXPECT_TRUE(c->GetChildStream(L"x"));
    }
    // An empty element has no children.
    {
        TextReader t("<r><a/><x/></r>");
        ItfPtr<IO::IInStream> a = t.Root()->GetChildStream(L"a");
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->GetChildStream(L"x"));
    }
}

TEST(XmlReader, NameAndInnerXml) {
    TextReader t("<r><p:q xmlns:p='urn:p' a='1'>x &amp; <s/></p:q><z/></r>");
    ItfPtr<IO::IInStream> r = t.Root();
    ItfPtr<IO::IXmlReaderStream> q = AsReader(r->GetChildStream(L"p:q"));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->GetName(), L"p:q");
    EXPECT_EQ(q->GetInnerXml(), L"x &amp; <s/>");  // markup and escapes kept
    EXPECT_EQ(q->ReadInt(L"a"), 1);
    ItfPtr<IO::IXmlReaderStream> z = q->GetNextSiblingStream();
    ASSERT_TRUE(z);
    EXPECT_EQ(q->GetName(), L"p:q");  // its own name, wherever the cursor is
    EXPECT_EQ(q->GetInnerXml(), L"");  // its content is behind the cursor
    EXPECT_EQ(z->GetName(), L"z");
}

TEST(XmlReader, OpenAndUnsupported) {
    TempDir dir;
    const std::string path = dir.Write("doc.xml", "<r a='1'/>");
    ItfPtr<IO::IStorage> s = IO::CreateStorage(nullptr, IO::XmlSequential, IO::Read, false);
    IO::IInStorage* in = As<IO::IInStorage>(s);
    ASSERT_TRUE(in);
    EXPECT_FALSE(As<IO::IOutStorage>(s));
    EXPECT_FALSE(in->GetRootInStream());
    EXPECT_FALSE(s->Open(nullptr));
    EXPECT_FALSE(s->Open(Wide(dir.Path("missing.xml")).c_str()));
    ASSERT_TRUE(s->Open(Wide(path).c_str()));
    EXPECT_FALSE(s->Open(Wide(path).c_str()));
    ItfPtr<IO::IInStream> root = in->GetRootInStream();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->ReadInt(L"a"), 1);
    try {
        root->GetChildStreams(L"x");
        ADD_FAILURE() << "no exception";
    } catch (const KX::Exception& e) {
        EXPECT_EQ(e.GetErrorMessage().rfind(L"Not supported in XmlReaderStream.\nin file : ", 0), 0u);
    }
    EXPECT_TRUE(As<IO::IXmlStorageBase>(root->GetStorage()));
}

// A path that names a URL is not fetched, in either letter case; the reader
// reads files only.
TEST(XmlReader, OpenFetchesNothingFromTheNetwork) {
    for (const char* scheme : {"http", "HTTP"}) {
        SCOPED_TRACE(scheme);
        OneShotHttpServer server;
        ASSERT_NE(server.Port(), 0);
        Reader r(std::string(scheme) + "://127.0.0.1:" + std::to_string(server.Port()) + "/r.xml");
        EXPECT_FALSE(r.Root());
        EXPECT_FALSE(server.Connected());
    }
}

TEST(XmlReader, MalformedDocumentsEndTheReading) {
    TraceCapture trace;
    // The text reader parses ahead in chunks: the error stands far enough
    // behind the first elements for them to be read.
    std::string text = "<r a='1'>";
    for (int i = 0; i < 2000; ++i) text += "<b n='2'/>";
    TextReader t(text + "<c></r>");
    ItfPtr<IO::IInStream> r = t.Root();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ReadInt(L"a"), 1);
    EXPECT_TRUE(r->GetChildStream(L"b"));
    EXPECT_FALSE(r->GetChildStream(L"d"));
    EXPECT_NE(trace.Text().find("doc.xml"), std::string::npos);  // the parser's message, traced

    TextReader empty("");
    EXPECT_FALSE(empty.Root());
}

}  // namespace
