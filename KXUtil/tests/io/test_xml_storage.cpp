// The DOM storage and its streams: document text, values in both forms, the
// same-name rules, child lookup by path, and streams over freed trees.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "xml_support.h"

namespace {

using namespace kxtest;

// The first line of the text of a document that declares no encoding; the expected texts below are
// built on it. A document read from a file with a declared encoding starts differently, as
// DocumentsOfAnotherEncoding shows.
const char* const kDeclaration = "<?xml version=\"1.0\"?>\n";

// The same tree is given out twice: Save writes it indented, GetXmlString on one line after the
// declaration. The matrix rows keep 17 digits (0.30000000000000004), while attribute values go
// through the shorter number format that NumberFormatsAndZero checks.
TEST(DomStorage, SavesTheDocumentText) {
    TempDir dir;
    Dom dom;
    WriteSample(dom.Root());
    const std::string path = dir.Path("sample.xml");
    ASSERT_TRUE(dom.out->Save(Wide(path).c_str()));
    EXPECT_EQ(ReadFile(path), std::string(kDeclaration) + kSampleRootTag + kSampleRows + "</Root>\n");
    // Taken after Save from the same tree, so it also shows that the indentation of the file is
    // not left behind in the document.
    EXPECT_EQ(Narrow(dom.xml->GetXmlString()),
              std::string(kDeclaration) +
                  "<Root d=\"1.5\" i=\"-42\" l=\"0xffffffffffffffff\" b=\"true\" "
                  "s=\"a&amp;b &lt;&quot;q&quot;&gt;\"><v X=\"1\" Y=\"-2\" Z=\"3.25\"/>"
                  "<o><Element><X>0.6, 0.8, 0</X><Y>-0.8, 0.6, 0</Y><Z>0, 0, 1</Z></Element></o>"
                  "<t><Element><X>1, 0, 0</X><Y>0, 1, 0</Y><Z>0, 0, 1</Z>"
                  "<Pos>1, -2, 0.30000000000000004</Pos></Element></t></Root>\n");
}

// One sample is read back by two routes, from the saved file and from the wide text. Each route
// fills a storage of its own, so no value can come from the tree that was written.
TEST(DomStorage, ReadsBackEveryValueKind) {
    TempDir dir;
    Dom written;
    WriteSample(written.Root());
    const std::string path = dir.Path("sample.xml");
    ASSERT_TRUE(written.out->Save(Wide(path).c_str()));

    Dom fromFile;
    ASSERT_TRUE(fromFile.storage->Open(Wide(path).c_str()));
    CheckSample(fromFile.in->GetRootInStream());

    Dom fromText;
    ASSERT_TRUE(fromText.xml->LoadFromString(written.xml->GetXmlString().c_str()));
    ItfPtr<IO::IInStream> root = fromText.in->GetRootInStream();
    CheckSample(root);

    // Missing values read as their defaults.
    EXPECT_EQ(root->ReadDouble(L"none"), 0.0);
    EXPECT_EQ(root->ReadInt(L"none"), 0);
    EXPECT_EQ(root->ReadInt64(L"none"), 0);
    EXPECT_FALSE(root->ReadBool(L"none"));
    EXPECT_EQ(root->ReadString(L"none"), L"");
    EXPECT_TRUE(root->ReadVector(L"none") == KX::Vector(0, 0, 0));
    // A missing matrix reads as a default-built one without an exception. One that is present but
    // incomplete throws instead, see MatrixReadErrors.
    EXPECT_TRUE(root->ReadOMatrix(L"none") == KX::OMatrix());
    EXPECT_TRUE(root->ReadTMatrix(L"none") == KX::TMatrix());
    // The reads return the same value for a stored 0 and for a missing name, so HasAttribute is
    // what tells the two apart.
    EXPECT_TRUE(root->HasAttribute(L"d"));
    EXPECT_FALSE(root->HasAttribute(L"none"));
    // The fourth column of a 4x4 is not written; it reads as in the identity.
    EXPECT_EQ(root->ReadTMatrix(L"t").m[15], 1.0);
}

TEST(DomStorage, ValuesAsElements) {
    Dom dom;
    // The switch belongs to the storage and is looked up at each call, so it also governs streams
    // that exist already.
    dom.xml->SetValueAsElement(true);
    ItfPtr<IO::IOutStream> root = dom.Root();
    EXPECT_TRUE(root->WriteDouble(L"d", 2.5));
    EXPECT_TRUE(root->WriteString(L"s", L"a&b"));
    EXPECT_TRUE(root->WriteVector(L"v", KX::Vector(1, 2, 3)));  // still attributes
    // A vector is stored as attributes even with the switch on. The bool written after it must
    // still become an element, which shows that a vector write leaves the switch as it found it.
    EXPECT_TRUE(root->WriteBool(L"b", false));                  // the switch is on again
    EXPECT_EQ(Narrow(dom.xml->GetXmlString()), std::string(kDeclaration) +
                                                   "<Root><d>2.5</d><s>a&amp;b</s><v X=\"1\" Y=\"2\" Z=\"3\"/>"
                                                   "<b>false</b></Root>\n");
    ItfPtr<IO::IInStream> in = dom.in->GetRootInStream();
    EXPECT_EQ(in->ReadDouble(L"d"), 2.5);
    EXPECT_EQ(in->ReadString(L"s"), L"a&b");  // the decoded text
    EXPECT_TRUE(in->ReadVector(L"v") == KX::Vector(1, 2, 3));
    // The stream was fetched while the switch was on, yet the next read follows the new setting:
    // it looks for an attribute and no longer sees the element d.
    dom.xml->SetValueAsElement(false);
    EXPECT_EQ(in->ReadDouble(L"d"), 0.0);  // no attribute d
}

// Three rules are kept apart here: attributes are written once, element values ask the storage's
// switch at the time of the write, and AddChildStream asks a copy of it held by the parent stream.
// The text at the end shows that no refused call left anything behind.
TEST(DomStorage, SameNameRules) {
    Dom dom;
    ItfPtr<IO::IOutStream> root = dom.Root();
    IO::IXmlStream* x = As<IO::IXmlStream>(root);
    // An attribute value is never replaced by a write, whatever the switch;
    // SetAttributeDouble replaces it.
    EXPECT_TRUE(root->WriteDouble(L"a", 1));
    EXPECT_FALSE(root->WriteDouble(L"a", 2));
    // XML permits one attribute of a name per element, so the switch for same-name streams has
    // nothing to allow here.
    dom.xml->SetAllowSameNameStreams(true);
    EXPECT_FALSE(root->WriteDouble(L"a", 2));
    EXPECT_EQ(As<IO::IInStream>(root)->ReadDouble(L"a"), 1.0);
    EXPECT_TRUE(x->SetAttributeDouble(L"a", 3));
    EXPECT_EQ(As<IO::IInStream>(root)->ReadDouble(L"a"), 3.0);

    // Element values: refused while the storage's switch is off.
    dom.xml->SetValueAsElement(true);
    dom.xml->SetAllowSameNameStreams(false);
    EXPECT_TRUE(root->WriteInt(L"e", 1));
    EXPECT_FALSE(root->WriteInt(L"e", 2));
    dom.xml->SetAllowSameNameStreams(true);
    // With the switch on, the write adds a second element and does not replace the first: the
    // final text holds e with 1, then e with 3.
    EXPECT_TRUE(root->WriteInt(L"e", 3));
    dom.xml->SetValueAsElement(false);

    // Vectors compare names exactly: a vector named X-Y is written once.
    dom.xml->SetAllowSameNameStreams(false);
    EXPECT_TRUE(root->WriteVector(L"X-Y", KX::Vector(1, 2, 3)));
    EXPECT_FALSE(root->WriteVector(L"X-Y", KX::Vector(4, 5, 6)));
    // The check covers all kinds of compound value: a matrix is refused because a vector already
    // has the name.
    EXPECT_FALSE(root->WriteOMatrix(L"X-Y", KX::OMatrix()));
    EXPECT_TRUE(As<IO::IInStream>(root)->ReadVector(L"X-Y") == KX::Vector(1, 2, 3));

    // AddChildStream consults the stream's own copy, taken when it was made.
    ItfPtr<IO::IOutStream> strict = root->CreateChildOutStream(L"strict");  // copy: off
    EXPECT_TRUE(root->AddChildStream(strict));
    // CreateChildOutStream only makes the element; it joins the tree when AddChildStream accepts
    // it. The name check therefore takes place at the second step.
    EXPECT_TRUE(strict->AddChildStream(strict->CreateChildOutStream(L"item")));
    EXPECT_FALSE(strict->AddChildStream(strict->CreateChildOutStream(L"item")));
    dom.xml->SetAllowSameNameStreams(true);
    // The storage's switch is on by now, but strict was made while it was off and goes on
    // refusing. A value write on the same stream would follow the storage instead, as root did
    // with e.
    EXPECT_FALSE(strict->AddChildStream(strict->CreateChildOutStream(L"item")));
    ItfPtr<IO::IOutStream> loose = root->CreateChildOutStream(L"loose");  // copy: on
    EXPECT_TRUE(root->AddChildStream(loose));
    EXPECT_TRUE(loose->AddChildStream(loose->CreateChildOutStream(L"item")));
    EXPECT_TRUE(loose->AddChildStream(loose->CreateChildOutStream(L"item")));

    EXPECT_EQ(Narrow(dom.xml->GetXmlString()),
              std::string(kDeclaration) +
                  "<Root a=\"3\"><e>1</e><e>3</e><X-Y X=\"1\" Y=\"2\" Z=\"3\"/>"
                  "<strict><item/></strict><loose><item/><item/></loose></Root>\n");
}

// Names of the current character tables (U+04FE) are written and read back.
TEST(DomStorage, NamesOfTheCurrentCharacterTables) {
    Dom dom;
    ItfPtr<IO::IOutStream> root = dom.Root();
    ASSERT_TRUE(root->WriteDouble(L"a\u04FE", 1.5));
    // The name appears as the character itself, since XML has no character references in names. In
    // attribute values of such a document, characters outside ASCII do come out as references.
    EXPECT_NE(dom.xml->GetXmlString().find(L"<Root a\u04FE=\"1.5\"/>"), std::wstring::npos);
    EXPECT_EQ(As<IO::IInStream>(root)->ReadDouble(L"a\u04FE"), 1.5);
    EXPECT_TRUE(root->CreateChildOutStream(L"\u04FE"));
}

// Each bad name is tried with each way of writing, and the document text must be the same
// afterwards. A write that made its element first and failed later would show up in that
// comparison.
TEST(DomStorage, NamesAreXmlNames) {
    Dom dom;
    ItfPtr<IO::IOutStream> root = dom.Root();
    // Gives the names that are also path expressions something to hit: v[1] and * would both
    // select this element if a name were used as a path.
    ASSERT_TRUE(root->WriteVector(L"v", KX::Vector(1, 2, 3)));
    const std::wstring before = dom.xml->GetXmlString();
    const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};  // no UTF-8 form
    // Some entries break the rules for XML names, such as a space or a leading digit; others, such
    // as .. and @x, are valid paths and would reach another node if they were not checked as
    // names.
    const wchar_t* bad[] = {nullptr, L"", L"a b", L"1a", L"..", L"a/b", L"*", L"@x", L"v[1]", surrogate};
    for (const wchar_t* name : bad) {
        SCOPED_TRACE(name ? Narrow(name) : "(null)");
        // A value takes a different route as an attribute and as an element, so the name has to be
        // checked on both.
        for (bool asElement : {false, true}) {
            dom.xml->SetValueAsElement(asElement);
            EXPECT_FALSE(root->WriteDouble(name, 1));
            EXPECT_FALSE(root->WriteString(name, L"x"));
            EXPECT_FALSE(root->WriteVector(name, KX::Vector()));
            EXPECT_FALSE(root->WriteOMatrix(name, KX::OMatrix()));
        }
        dom.xml->SetValueAsElement(false);
        EXPECT_FALSE(dom.out->CreateOutStream(name));
        EXPECT_FALSE(root->CreateChildOutStream(name));
        EXPECT_FALSE(As<IO::IXmlStream>(root)->SetAttributeInt(name, 1));
    }
    // One comparison covers all the rounds: a refused call may not leave even an empty element or
    // attribute.
    EXPECT_EQ(dom.xml->GetXmlString(), before);

    // A value name never selects anything but that value: ".." is not the
    // parent and "*" not the first child.
    ItfPtr<IO::IInStream> in = dom.in->GetRootInStream();
    ItfPtr<IO::IInStream> v = in->GetChildStream(L"v");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->ReadVector(L"..") == KX::Vector(0, 0, 0));
    // Taken as a path, * would select v and give 1, 2, 3. The zeros show that it was looked up as
    // a name that does not exist.
    EXPECT_TRUE(in->ReadVector(L"*") == KX::Vector(0, 0, 0));
    dom.xml->SetValueAsElement(true);
    EXPECT_EQ(v->ReadDouble(L".."), 0.0);
}

// Unlike value names, the argument of GetChildStream and GetChildStreams is an XPath expression
// evaluated from the stream's element. The single form returns the first match in document order,
// the plural form all matches.
TEST(DomStorage, ChildLookupTakesPaths) {
    Dom dom;
    ASSERT_TRUE(dom.Load("<r><a n='1'><b n='2'/></a><item n='3'/><item n='4'/>text<m><Element>"
                         "<X>1,0,0</X><Y>0,1,0</Y><Z>0,0,1</Z><Pos>7,8,9</Pos></Element></m></r>"));
    ItfPtr<IO::IInStream> r = dom.in->GetRootInStream();
    // A path with n = 0 is expected to find no stream, except for m/Element/Pos: that element
    // exists but has no attribute n, so it is checked on its own after the loop.
    struct Case {
        const wchar_t* path;
        int n;  // attribute n of the stream found; 0: none found
    } cases[] = {
        {L"a", 1}, {L"*", 1}, {L"a/b", 2}, {L"item", 3}, {L"item[2]", 4}, {L".//b", 2}, {L"item | a", 1},
        {L"m/Element/Pos", 0}, {L"text()", 0}, {L"@n", 0}, {L"none", 0}, {L"a[", 0},
    };
    // The union item | a gives 1 and not 3, because matches are ordered by their place in the
    // document and a stands before the items. The last path, a[, is not valid XPath and must
    // simply find nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        ItfPtr<IO::IInStream> s = r->GetChildStream(c.path);
        if (c.n) {
            ASSERT_TRUE(s);
            EXPECT_EQ(s->ReadInt(L"n"), c.n);
        } else if (std::wstring(c.path) != L"m/Element/Pos") {
            EXPECT_FALSE(s);  // text and attribute nodes are not streams
        }
    }
    ItfPtr<IO::IInStream> pos = r->GetChildStream(L"m/Element/Pos");
    ASSERT_TRUE(pos);
    EXPECT_EQ(As<IO::IXmlStream>(pos)->GetText(), L"7,8,9");
    // The path form reaches up as well.
    ItfPtr<IO::IInStream> up = r->GetChildStream(L"a/b")->GetChildStream(L"..");
    // From b the path .. leads to a, whose n is 1.
    ASSERT_TRUE(up);
    EXPECT_EQ(up->ReadInt(L"n"), 1);

    const std::vector<ItfPtr<IO::IInStream>> items = r->GetChildStreams(L"item");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->ReadInt(L"n"), 3);
    EXPECT_EQ(items[1]->ReadInt(L"n"), 4);
    // No match and an invalid path give the same empty result, without an exception.
    EXPECT_TRUE(r->GetChildStreams(L"none").empty());
    EXPECT_TRUE(r->GetChildStreams(L"a[").empty());

    // Capturing starts only here, so the messages checked below come from the two lookups that
    // follow and not from the failed ones in the loop.
    TraceCapture trace;
    EXPECT_FALSE(r->GetChildStream(L"none"));
    EXPECT_FALSE(r->GetChildStream(L"a["));
    // The two failures are told apart in the trace: a valid path without a match reports a count
    // of 0, an invalid path reports that there is no such stream.
    EXPECT_NE(trace.Text().find("Streams named none exists 0 in this stream"), std::string::npos);
    EXPECT_NE(trace.Text().find("No stream named a["), std::string::npos);
}

// A new storage has a document but no root element. GetRootInStream still returns a stream, so
// callers get one that reads defaults and refuses writes, not a null pointer.
TEST(DomStorage, NewStorageHasAnEmptyDocument) {
    Dom dom;
    EXPECT_EQ(Narrow(dom.xml->GetXmlString()), kDeclaration);
    ItfPtr<IO::IInStream> root = dom.in->GetRootInStream();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->ReadDouble(L"a"), 0.0);
    EXPECT_EQ(root->ReadString(L"a"), L"");
    EXPECT_FALSE(root->HasAttribute(L"a"));
    TraceCapture trace;
    EXPECT_FALSE(root->GetChildStream(L"x"));
    EXPECT_NE(trace.Text().find("No stream named x"), std::string::npos);
    IO::IOutStream* out = As<IO::IOutStream>(root);
    // There is no element to write to. A root has to be made with CreateOutStream and attached
    // with SetRootStream first.
    EXPECT_FALSE(out->WriteDouble(L"a", 1));
    EXPECT_FALSE(out->WriteVector(L"v", KX::Vector()));
    EXPECT_FALSE(As<IO::IXmlStream>(root)->SetText(L"t"));
}

TEST(DomStorage, OpenAndLoadFailures) {
    TempDir dir;
    Dom dom;
    // Gives the storage a root, so that the checks after the failed Open can tell a dropped
    // document from one that was kept.
    dom.Root();
    EXPECT_FALSE(dom.storage->Open(Wide(dir.Path("missing.xml")).c_str()));
    // An empty string means that there is no document at all; a document without a root would
    // still give its declaration.
    EXPECT_EQ(dom.xml->GetXmlString(), L"");
    EXPECT_FALSE(dom.in->GetRootInStream()->HasAttribute(L"a"));
    EXPECT_FALSE(dom.out->CreateOutStream(L"Root"));  // no document to make it for
    EXPECT_FALSE(dom.out->Save(Wide(dir.Path("out.xml")).c_str()));

    TraceCapture trace;
    EXPECT_FALSE(dom.Load("<r><a></r>"));
    // A text has no file name of its own, so the parser's message names dummy.xml as its source.
    EXPECT_NE(trace.Text().find("dummy.xml"), std::string::npos);  // the parser's message, traced
    EXPECT_FALSE(dom.xml->LoadFromString(nullptr));
    // A failed load does not spoil the storage: the next good text gives it a document, and
    // streams can be made again.
    EXPECT_TRUE(dom.Load("<r/>"));
    EXPECT_TRUE(dom.out->CreateOutStream(L"Root"));
    EXPECT_FALSE(dom.out->Save(Wide(dir.Path("no/such/folder.xml")).c_str()));
}

// A path that names a URL is not fetched: the storage reads files only.
TEST(DomStorage, OpenFetchesNothingFromTheNetwork) {
    OneShotHttpServer server;
    // Port 0 means that the server is not listening. The check for a connection would then pass
    // without proving anything.
    ASSERT_NE(server.Port(), 0);
    Dom dom;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/r.xml";
    EXPECT_FALSE(dom.storage->Open(Wide(url).c_str()));
    // Open could also return false after a failed download, so the result alone is not enough; the
    // server must not have been contacted.
    EXPECT_FALSE(server.Connected());
    EXPECT_EQ(dom.xml->GetXmlString(), L"");
}

// A file in another encoding than UTF-8 is given out as text with its
// characters, and a text is read as the characters it holds, whatever
// encoding its declaration names (the wide text has none of its own).
TEST(DomStorage, DocumentsOfAnotherEncoding) {
    TempDir dir;
    // The accented letters are single bytes here, which are not valid UTF-8, so the file can only
    // be read by its declaration. In the literal the letter t ends the hex escape before it, as it
    // is not a hex digit.
    const std::string latin1 = dir.Write("latin1.xml",
                                         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                         "<r s=\"\xe9t\xe9\">\xe0</r>\n");
    Dom file;
    ASSERT_TRUE(file.storage->Open(Wide(latin1).c_str()));
    EXPECT_EQ(file.in->GetRootInStream()->ReadString(L"s"), L"\x00e9t\x00e9");
    const std::wstring text = file.xml->GetXmlString();
    // The declaration now names UTF-8 and the accented characters stand as themselves, since the
    // document read from the file has an encoding.
    EXPECT_EQ(text, L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r s=\"\x00e9t\x00e9\">\x00e0</r>\n");

    // The first text is the output from above, so it also covers the round trip. The other two
    // name encodings that do not describe a wide string; all three must give the same characters.
    const std::wstring declared[] = {
        text,
        L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r s=\"\x00e9t\x00e9\">\x00e0</r>",
        L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r s=\"\x00e9t\x00e9\">\x00e0</r>",
    };
    for (const std::wstring& t : declared) {
        SCOPED_TRACE(Narrow(t));
        Dom dom;
        ASSERT_TRUE(dom.xml->LoadFromString(t.c_str()));
        ItfPtr<IO::IInStream> root = dom.in->GetRootInStream();
        EXPECT_EQ(root->ReadString(L"s"), L"\x00e9t\x00e9");
        EXPECT_EQ(As<IO::IXmlStream>(root)->GetText(), L"\x00e0");
        // No encoding of its own: written in ASCII with character references.
        EXPECT_EQ(dom.xml->GetXmlString(), L"<?xml version=\"1.0\"?>\n<r s=\"&#xE9;t&#xE9;\">&#xE0;</r>\n");
    }
}

// The number format is set on the storage and applies to values written afterwards, also through
// streams made earlier. Values already written keep their text.
TEST(DomStorage, NumberFormatsAndZero) {
    Dom dom;
    ItfPtr<IO::IOutStream> root = dom.Root();
    IO::IXmlStream* x = As<IO::IXmlStream>(root);
    // The default format gives six significant digits in upper case: 123456789 becomes
    // 1.23457E+08.
    EXPECT_TRUE(root->WriteDouble(L"a", 123456789.0));
    // WriteDouble drops the sign of a negative zero and gives 0; SetAttributeDouble on the next
    // line keeps it and gives -0.
    EXPECT_TRUE(root->WriteDouble(L"z", -0.0));
    EXPECT_TRUE(x->SetAttributeDouble(L"nz", -0.0));
    dom.out->SetNumberFormat(L"G15");
    EXPECT_TRUE(root->WriteDouble(L"b", 0.1));
    dom.out->SetNumberFormat(L"E3");
    // E3 means three digits after the point, so 1234.56 is rounded to 1.235E+03.
    EXPECT_TRUE(root->WriteDouble(L"c", 1234.56));
    dom.out->SetNumberFormat(L"%n");  // not a floating conversion: %G
    EXPECT_TRUE(root->WriteDouble(L"d", 0.5));
    dom.out->SetNumberFormat(nullptr);
    // After a null format the default is back. 1e6 turns to exponent form because its exponent
    // reaches the six-digit precision, and the vector's components lose the sign of zero as in
    // WriteDouble.
    EXPECT_TRUE(root->WriteVector(L"v", KX::Vector(-0.0, 1e-5, 1e6)));
    EXPECT_EQ(Narrow(dom.xml->GetXmlString()),
              std::string(kDeclaration) +
                  "<Root a=\"1.23457E+08\" z=\"0\" nz=\"-0\" b=\"0.1\" c=\"1.235E+03\" d=\"0.5\">"
                  "<v X=\"0\" Y=\"1E-05\" Z=\"1E+06\"/></Root>\n");
}

// A row must hold exactly three numbers separated by commas; blanks and tabs around them are
// accepted. Different messages tell a malformed row, a missing row and a missing Element apart.
TEST(DomStorage, MatrixReadErrors) {
    struct Case {
        const char* rows;   // content of <m>
        const char* error;  // null: reads
    } cases[] = {
        {"<Element><X>1,2</X><Y>0,1,0</Y><Z>0,0,1</Z></Element>", "Invalid vector string"},
        {"<Element><X>1,2,3,4</X><Y>0,1,0</Y><Z>0,0,1</Z></Element>", "Invalid vector string"},
        {"<Element><X></X><Y>0,1,0</Y><Z>0,0,1</Z></Element>", "Invalid vector string"},
        {"<Element><X>1,2,</X><Y>0,1,0</Y><Z>0,0,1</Z></Element>", "Invalid vector string"},
        {"<Element><X>1,0,0</X><Z>0,0,1</Z></Element>", "The pVectorStream is null."},
        {"<X>1,0,0</X>", "The pStreamElement is null."},
        {"<Element><X> 1 ,\t0 , 0 </X><Y>0,1,0</Y><Z>0,0,1</Z></Element>", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Dom dom;
        ASSERT_TRUE(dom.Load(std::string("<r><m>") + c.rows + "</m></r>"));
        ItfPtr<IO::IInStream> r = dom.in->GetRootInStream();
        if (!c.error) {
            // The rows in this case are those of the identity, which is also what a default-built
            // matrix holds.
            EXPECT_TRUE(r->ReadOMatrix(L"m") == KX::OMatrix());
            continue;
        }
        try {
            r->ReadOMatrix(L"m");
            // Reached only if the read returns normally; without it a case that no longer throws
            // would pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // A 4x4 without its Pos row.
    Dom dom;
    ASSERT_TRUE(dom.Load("<r><m><Element><X>1,0,0</X><Y>0,1,0</Y><Z>0,0,1</Z></Element></m></r>"));
    // The three rows present are enough for ReadOMatrix; ReadTMatrix also requires Pos and gives
    // no default position in its place.
    EXPECT_THROW(dom.in->GetRootInStream()->ReadTMatrix(L"m"), std::invalid_argument);
}

TEST(DomStorage, TextAndAttributes) {
    Dom dom;
    ItfPtr<IO::IOutStream> root = dom.Root();
    IO::IXmlStream* x = As<IO::IXmlStream>(root);
    EXPECT_TRUE(x->SetAttributeString(L"s", L"\x00e9<"));
    EXPECT_TRUE(x->SetAttributeInt(L"n", -3));
    // The argument is plain text, not markup: the b and c parts are escaped in the document, and
    // GetText gives the same characters back.
    EXPECT_TRUE(x->SetText(L"a&b<c> \x00e9"));
    EXPECT_EQ(x->GetText(), L"a&b<c> \x00e9");
    EXPECT_EQ(Narrow(dom.xml->GetXmlString()),
              std::string(kDeclaration) + "<Root s=\"&#xE9;&lt;\" n=\"-3\">a&amp;b&lt;c&gt; &#xE9;</Root>\n");
    ItfPtr<IO::IInStream> in = dom.in->GetRootInStream();
    EXPECT_EQ(in->ReadString(L"s"), L"\x00e9<");
    EXPECT_EQ(in->ReadInt(L"n"), -3);
    // GetText joins the text of every descendant.
    ASSERT_TRUE(dom.Load("<r>a<b>b<c>c</c></b>d</r>"));
    EXPECT_EQ(As<IO::IXmlStream>(dom.in->GetRootInStream())->GetText(), L"abcd");
}

// Elements are freed in three ways here: by a new root, by SetText and by a new document. Streams
// may outlive their element, so each of them must notice the loss and behave like a stream without
// one.
TEST(DomStorage, StreamsOfAFreedTreeLoseTheirElement) {
    Dom dom;
    ItfPtr<IO::IOutStream> first = dom.Root(L"First");
    ItfPtr<IO::IOutStream> child = first->CreateChildOutStream(L"child");
    ASSERT_TRUE(first->AddChildStream(child));
    ASSERT_TRUE(child->WriteInt(L"n", 1));
    // Setting the present root again must not free it as if it were being replaced, or the streams
    // used below would lose their element too early.
    EXPECT_TRUE(dom.out->SetRootStream(first));  // the root already: kept
    // A second stream over the element that child already holds, made by lookup.
    ItfPtr<IO::IInStream> found = dom.in->GetRootInStream()->GetChildStream(L"child");
    ASSERT_TRUE(found);

    // A second root frees the first tree: its streams read defaults and
    // refuse writes.
    ItfPtr<IO::IOutStream> second = dom.out->CreateOutStream(L"Second");
    EXPECT_TRUE(dom.out->SetRootStream(second));
    EXPECT_EQ(Narrow(dom.xml->GetXmlString()), std::string(kDeclaration) + "<Second/>\n");
    for (IO::IOutStream* s : {first.GetInterface(), child.GetInterface()}) {
        EXPECT_FALSE(s->WriteInt(L"m", 2));
        EXPECT_FALSE(s->WriteVector(L"v", KX::Vector()));
        EXPECT_EQ(As<IO::IInStream>(s)->ReadInt(L"n"), 0);
        EXPECT_EQ(As<IO::IXmlStream>(s)->GetText(), L"");
        // An element-less stream is neither a root nor a child.
        EXPECT_FALSE(dom.out->SetRootStream(s));
        EXPECT_FALSE(second->AddChildStream(s));
    }
    // The loss reaches each stream over the freed element, also the one obtained by lookup.
    EXPECT_EQ(found->ReadInt(L"n"), 0);
    EXPECT_EQ(Narrow(dom.xml->GetXmlString()), std::string(kDeclaration) + "<Second/>\n");

    // SetText frees the children it replaces.
    ItfPtr<IO::IOutStream> inner = second->CreateChildOutStream(L"inner");
    ASSERT_TRUE(second->AddChildStream(inner));
    ASSERT_TRUE(As<IO::IXmlStream>(second)->SetText(L"text"));
    EXPECT_FALSE(inner->WriteInt(L"n", 1));
    EXPECT_EQ(Narrow(dom.xml->GetXmlString()), std::string(kDeclaration) + "<Second>text</Second>\n");

    // A new document frees the old one with every element made for it.
    ItfPtr<IO::IOutStream> unattached = dom.out->CreateOutStream(L"loose");
    ASSERT_TRUE(dom.Load("<r a='1'/>"));
    EXPECT_FALSE(second->WriteInt(L"n", 1));
    // This element was never part of the tree. It still belongs to the document it was made for
    // and goes with it.
    EXPECT_FALSE(unattached->WriteInt(L"n", 1));
    EXPECT_FALSE(dom.out->SetRootStream(unattached));
    EXPECT_EQ(dom.in->GetRootInStream()->ReadInt(L"a"), 1);
}

TEST(DomStorage, AttachRules) {
    Dom dom, other;
    ItfPtr<IO::IOutStream> root = dom.Root();
    ItfPtr<IO::IOutStream> a = root->CreateChildOutStream(L"a");
    ASSERT_TRUE(root->AddChildStream(a));
    ItfPtr<IO::IOutStream> b = a->CreateChildOutStream(L"b");
    // Children can be built before they are attached.
    ASSERT_TRUE(b->WriteInt(L"n", 1));
    ASSERT_TRUE(a->AddChildStream(b));
    // No element may contain itself.
    EXPECT_FALSE(b->AddChildStream(root));
    EXPECT_FALSE(b->AddChildStream(a));
    EXPECT_FALSE(a->AddChildStream(a));
    // Streams of another storage are refused, never moved between documents.
    ItfPtr<IO::IOutStream> foreign = other.Root(L"Foreign");
    EXPECT_FALSE(root->AddChildStream(foreign));
    EXPECT_FALSE(dom.out->SetRootStream(foreign));
    EXPECT_FALSE(other.out->SetRootStream(root));
    EXPECT_FALSE(root->AddChildStream(nullptr));
    EXPECT_FALSE(dom.out->SetRootStream(nullptr));
    // Moving an element within the document; the old root can become a child
    // of a new one.
    EXPECT_TRUE(root->AddChildStream(b));
    ItfPtr<IO::IOutStream> top = dom.out->CreateOutStream(L"Top");
    // The order matters: root has to move under Top before Top becomes the root, because
    // SetRootStream frees the tree it replaces.
    EXPECT_TRUE(top->AddChildStream(root));
    EXPECT_TRUE(dom.out->SetRootStream(top));
    EXPECT_EQ(Narrow(dom.xml->GetXmlString()), std::string(kDeclaration) + "<Top><Root><a/><b n=\"1\"/></Root></Top>\n");
    EXPECT_EQ(Narrow(other.xml->GetXmlString()), std::string(kDeclaration) + "<Foreign/>\n");
    // Elements made and never attached go with the storage (the sanitizer
    // build reports them otherwise).
    dom.out->CreateOutStream(L"never")->CreateChildOutStream(L"attached");
    ItfPtr<IO::IOutStream> kept = dom.out->CreateOutStream(L"kept");
    ItfPtr<IO::IOutStream> under = kept->CreateChildOutStream(L"under");
    // A child attached below an element that is itself unattached: the whole subtree has to be
    // freed with the storage, and each element once.
    EXPECT_TRUE(kept->AddChildStream(under));
}

// A stream holds its storage. The only other owner is gone at the end of the inner block, yet the
// value can still be read and GetStorage still returns the storage.
TEST(DomStorage, StreamsKeepTheirStorage) {
    ItfPtr<IO::IInStream> root;
    {
        Dom dom;
        ASSERT_TRUE(dom.Load("<r a='5'/>"));
        root = dom.in->GetRootInStream();
    }
    EXPECT_EQ(root->ReadInt(L"a"), 5);
    ItfPtr<IO::IStorage> storage = root->GetStorage();
    EXPECT_NE(As<IO::IXmlStorage>(storage), nullptr);
}

}  // namespace
