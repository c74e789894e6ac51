// The streaming writer: the file text, what a forward-only writer refuses,
// the elements it closes, and its messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "KXUtil/KXException.h"
#include "xml_support.h"

namespace {

using namespace kxtest;

// Start of each expected file text, up to and including the line break before the root element.
// The comparisons are made on raw bytes, so non-ASCII characters appear in them as UTF-8
// sequences.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The wide message of a KX::Exception up to its file and line.
template <class F>
std::wstring MessageOf(F&& f) {
    // The file and line part depends on where the throw stands, so the text is cut before it. If
    // the marker is absent, find gives npos and substr keeps the whole message. Exceptions of
    // other types pass through to the test framework.
    try {
        f();
    } catch (const KX::Exception& e) {
        const std::wstring m = e.GetErrorMessage();
        return m.substr(0, m.find(L"\nin file : "));
    }
    // Differs from each message the tests expect, so a call that fails to throw shows up as a
    // failed comparison.
    return L"(no exception)";
}

TEST(XmlWriter, WritesTheDocumentText) {
    TempDir dir;
    const std::string path = dir.Path("w.xml");
    {
        // The block around the writer matters: its end releases the streams and then the storage,
        // which completes the document. Reading the file is meaningful only after that.
        Writer w(path);
        ItfPtr<IO::IOutStream> root = w.out->CreateOutStream(L"Root");
        // Runs before the switch below, while simple values still become attributes. They have to
        // come first, since the root's start tag takes no attribute once a child element has been
        // written.
        WriteSample(root);
        // Takes effect from the next write on: e and u become child elements, while the values
        // already written stay attributes of Root.
        w.SetValueAsElement(true);
        EXPECT_TRUE(root->WriteDouble(L"e", -0.0));
        EXPECT_TRUE(root->WriteString(L"u", L"\x00e9&"));
        ItfPtr<IO::IOutStream> c = root->CreateChildOutStream(L"c");
        // WriteText and EndElement are reached through IXmlWriterStream, to which the generic
        // stream pointer is cast.
        EXPECT_TRUE(As<IO::IXmlWriterStream>(c)->WriteText(L"x<y"));
        As<IO::IXmlWriterStream>(c)->EndElement();
        ItfPtr<IO::IOutStream> empty = root->CreateChildOutStream(L"empty");
        // Left open: the end of the document closes it and the root.
    }
    EXPECT_EQ(ReadFile(path), std::string(kDeclaration) + kSampleRootTag + kSampleRows +
                                  "  <e>0</e>\n"
                                  "  <u>\xc3\xa9&amp;</u>\n"
                                  "  <c>x&lt;y</c>\n"
                                  "  <empty/>\n"
                                  "</Root>\n");
}

TEST(XmlWriter, ReadsBackThroughEveryReader) {
    TempDir dir;
    const std::string path = dir.Path("w.xml");
    {
        Writer w(path);
        // The layout is not detected on reading: both readers below are given the same setting
        // before they fetch values.
        w.SetValueAsElement(true);
        ItfPtr<IO::IOutStream> root = w.out->CreateOutStream(L"Root");
        EXPECT_TRUE(root->WriteString(L"s", L"a&b"));
        EXPECT_TRUE(root->WriteVector(L"v", KX::Vector(1, 2, 3)));
        // The lowest 64-bit value has only its top bit set, so it checks that the sign survives
        // the hexadecimal text.
        EXPECT_TRUE(root->WriteInt64(L"l", INT64_MIN));
        ItfPtr<IO::IOutStream> item = root->CreateChildOutStream(L"item");
        EXPECT_TRUE(item->WriteBool(L"b", true));
    }
    Reader r(path);
    r.SetValueAsElement(true);
    // The reads follow the order of writing, s, v, l and then item, as a sequential reader moves
    // forward through the file.
    ItfPtr<IO::IInStream> rr = r.Root();
    EXPECT_EQ(rr->ReadString(L"s"), L"a&b");
    EXPECT_TRUE(rr->ReadVector(L"v") == KX::Vector(1, 2, 3));
    EXPECT_EQ(rr->ReadInt64(L"l"), INT64_MIN);
    EXPECT_TRUE(rr->GetChildStream(L"item")->ReadBool(L"b"));

    Dom dom;
    // This storage was created without a path, so the file is given to Open, which parses it into
    // the tree that the reads then use.
    ASSERT_TRUE(dom.storage->Open(Wide(path).c_str()));
    dom.xml->SetValueAsElement(true);
    ItfPtr<IO::IInStream> dr = dom.in->GetRootInStream();
    EXPECT_EQ(dr->ReadString(L"s"), L"a&b");
    EXPECT_EQ(dr->ReadInt64(L"l"), INT64_MIN);
    EXPECT_TRUE(dr->GetChildStream(L"item")->ReadBool(L"b"));
}

TEST(XmlWriter, RefusalsKeepTheFileWellFormed) {
    TempDir dir;
    const std::string path = dir.Path("w.xml");
    {
        Writer w(path);
        ItfPtr<IO::IOutStream> root = w.out->CreateOutStream(L"Root");
        EXPECT_TRUE(root->WriteInt(L"a", 1));
        EXPECT_FALSE(root->WriteInt(L"a", 2));  // twice in one start tag
        // A blank cannot be part of an XML name. The refusal has to leave no trace, and the
        // expected start tag indeed holds nothing but a="1".
        EXPECT_FALSE(root->WriteInt(L"bad name", 2));
        ItfPtr<IO::IOutStream> child = root->CreateChildOutStream(L"child");
        As<IO::IXmlWriterStream>(child)->EndElement();
        EXPECT_FALSE(root->WriteInt(L"b", 3));  // the start tag is closed
        // Still possible after the start tag is closed, because a vector is written as an element
        // of its own with X, Y and Z attributes.
        EXPECT_TRUE(root->WriteVector(L"v", KX::Vector()));
        EXPECT_TRUE(root->WriteOMatrix(L"m", KX::OMatrix()));
        // Each write closed what it started: the next is a sibling.
        EXPECT_TRUE(root->WriteVector(L"w", KX::Vector(1, 1, 1)));
        // Creating a stream reports failure by an exception, whereas the Write calls return false.
        // The root stays open and usable after it.
        EXPECT_EQ(MessageOf([&] { w.out->CreateOutStream(L"bad name"); }),
                  L"Fail to write start element : bad name");
        // Closes the root by hand, which the three checks that follow depend on: XML allows one
        // root element and no text after it, and no element is left to end.
        As<IO::IXmlWriterStream>(root)->EndElement();
        // A second root element is refused.
        EXPECT_EQ(MessageOf([&] { w.out->CreateOutStream(L"Second"); }), L"Fail to write start element : Second");
        EXPECT_EQ(MessageOf([&] { As<IO::IXmlWriterStream>(root)->EndElement(); }), L"Fail to write end element.");
        EXPECT_FALSE(As<IO::IXmlWriterStream>(root)->WriteText(L"after the root"));
    }
    EXPECT_EQ(ReadFile(path), std::string(kDeclaration) +
                                  "<Root a=\"1\">\n"
                                  "  <child/>\n"
                                  "  <v X=\"0\" Y=\"0\" Z=\"0\"/>\n"
                                  "  <m>\n"
                                  "    <Element>\n"
                                  "      <X>1, 0, 0</X>\n"
                                  "      <Y>0, 1, 0</Y>\n"
                                  "      <Z>0, 0, 1</Z>\n"
                                  "    </Element>\n"
                                  "  </m>\n"
                                  "  <w X=\"1\" Y=\"1\" Z=\"1\"/>\n"
                                  "</Root>\n");
}

TEST(XmlWriter, ReleasedWithElementsOpen) {
    TempDir dir;
    const std::string path = dir.Path("w.xml");
    {
        Writer w(path);
        ItfPtr<IO::IOutStream> a = w.out->CreateOutStream(L"a");
        ItfPtr<IO::IOutStream> b = a->CreateChildOutStream(L"b");
        ItfPtr<IO::IOutStream> c = b->CreateChildOutStream(L"c");
        EXPECT_TRUE(c->WriteInt(L"n", 1));
        // The storage goes only with its last stream.
        w.storage = nullptr;
        // The streams still hold the storage, so the document is unfinished at this point and its
        // closing tags are not in the file.
        EXPECT_EQ(ReadFile(path).find("</a>"), std::string::npos);
    }
    // With the last stream gone, the open elements are closed from the inside out: c as an empty
    // element, then b, then a.
    EXPECT_EQ(ReadFile(path), std::string(kDeclaration) + "<a>\n  <b>\n    <c n=\"1\"/>\n  </b>\n</a>\n");
    Dom dom;
    // Parsing the file again confirms that it is well-formed and not merely equal to the expected
    // text.
    EXPECT_TRUE(dom.storage->Open(Wide(path).c_str()));
}

TEST(XmlWriter, OpenAndUnsupported) {
    TempDir dir;
    // Without a path the storage exists but has no file yet. Its mode decides the interfaces: a
    // writing storage offers IOutStorage and no IInStorage.
    ItfPtr<IO::IStorage> s = IO::CreateStorage(nullptr, IO::XmlSequential, IO::Write, false);
    IO::IOutStorage* out = As<IO::IOutStorage>(s);
    ASSERT_TRUE(out);
    EXPECT_FALSE(As<IO::IInStorage>(s));
    // Without a file.
    EXPECT_EQ(MessageOf([&] { out->CreateOutStream(L"Root"); }), L"Fail to write start element : Root");
    EXPECT_FALSE(s->Open(L""));
    // A failed Open leaves the storage usable, as the valid path further down is then accepted by
    // the same object.
    EXPECT_FALSE(s->Open(Wide(dir.Path("no/such/folder.xml")).c_str()));
    const std::string path = dir.Path("w.xml");
    ASSERT_TRUE(s->Open(Wide(path).c_str()));
    // Refused even for the same path, because a file is already open.
    EXPECT_FALSE(s->Open(Wide(path).c_str()));
    ItfPtr<IO::IOutStream> root = out->CreateOutStream(L"Root");
    EXPECT_EQ(MessageOf([&] { root->AddChildStream(root); }),
              L"This function not supported in XmlWriterStream. Use CreateChildOutStream instead");
    EXPECT_EQ(MessageOf([&] { out->SetRootStream(root); }), L"Not supported function.");
    EXPECT_EQ(MessageOf([&] { out->Save(L"x.xml"); }), L"Not supported function.");
    EXPECT_TRUE(As<IO::IXmlStorageBase>(root->GetStorage()));
}

// A device that takes no byte: the failure is traced (not printed) and every
// later write fails.
TEST(XmlWriter, WriteFailuresAreReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Set up before the writer so that a message traced at any moment of its life is caught.
    TraceCapture trace;
    Writer w("/dev/full");
    ItfPtr<IO::IOutStream> root = w.out->CreateOutStream(L"Root");
    bool failed = false;
    // Output may be buffered, so a failure can surface many writes after the bytes were handed
    // over. The loop goes on until one shows, as a false result or as an exception, and its bound
    // keeps the test finite.
    for (int i = 0; i < 100000 && !failed; ++i) {
        try {
            ItfPtr<IO::IOutStream> item = root->CreateChildOutStream(L"item");
            failed = !item->WriteInt(L"n", i) || !item->WriteVector(L"v", KX::Vector(i, i, i));
            As<IO::IXmlWriterStream>(item)->EndElement();
        } catch (const KX::Exception&) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_NE(trace.Text().find("XML writer: cannot write /dev/full"), std::string::npos);
    EXPECT_FALSE(As<IO::IXmlWriterStream>(root)->WriteText(L"late"));
    EXPECT_EQ(MessageOf([&] { root->CreateChildOutStream(L"late"); }), L"Fail to write start element : late");
}

// The library's global clean-up waits for the last storage: a DOM storage
// that goes while a writer is open leaves the writer's encoder in place.
TEST(XmlWriter, OtherStoragesComeAndGo) {
    TempDir dir;
    const std::string path = dir.Path("w.xml");
    {
        Writer w(path);
        ItfPtr<IO::IOutStream> root = w.out->CreateOutStream(L"Root");
        // Each round creates and destroys a DOM storage and a sequential reader while the writer
        // stays open.
        for (int i = 0; i < 3; ++i) {
            Dom dom;
            ASSERT_TRUE(dom.Load("<r/>"));
            Reader r(dir.Write("r.xml", "<r/>"));
            ASSERT_TRUE(r.Root());
        }
        // Needs a working encoder: the two characters take two and three bytes in UTF-8.
        EXPECT_TRUE(root->WriteString(L"s", L"\x00e9\x4e2d"));
    }
    EXPECT_EQ(ReadFile(path), std::string(kDeclaration) + "<Root s=\"\xc3\xa9\xe4\xb8\xad\"/>\n");
}

}  // namespace
