// Exception texts, message formatting and the trace output.
#include "KXUtil/KXDebug.h"
#include "KXUtil/KXException.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(KXException, FullTextHasMessageFileAndLine) {
    const KX::Exception e(L"m", L"f", 7);
    EXPECT_EQ(e.GetErrorMessage(), L"m\nin file : f\nline : 7\n");
    EXPECT_STREQ(e.what(), "m\nin file : f\nline : 7\n");

    // The assignment target starts with other text, so an assignment that copied nothing would
    // show up in the comparison.
    const KX::Exception copy(e);
    EXPECT_EQ(copy.GetErrorMessage(), e.GetErrorMessage());
    KX::Exception assigned(L"other", L"g", 1);
    assigned = e;
    EXPECT_STREQ(assigned.what(), e.what());

    // Null message and file pointers read as empty text, while the labels, the line number and the
    // line feeds stay.
    const KX::Exception empty(nullptr, nullptr, 0);
    EXPECT_EQ(empty.GetErrorMessage(), L"\nin file : \nline : 0\n");
}

TEST(KXException, WhatIsUtf8AndNeverFailsToNarrow) {
    // The line number is 2^32 - 1, which would print as -1 if it were formatted as a signed 32-bit
    // value.
    const KX::Exception e(L"\u00B0C \u4E2D", L"/src/a.cpp", 4294967295u);
    // The literal is split before "C" because C is a hex digit and would otherwise become part of
    // the \xB0 escape.
    EXPECT_STREQ(e.what(), "\xC2\xB0" "C \xE4\xB8\xAD\nin file : /src/a.cpp\nline : 4294967295\n");

    // A lone surrogate has no narrow form: it becomes U+FFFD instead of throwing.
    const wchar_t bad[] = {L'x', static_cast<wchar_t>(0xD800), L'\0'};
    std::string what;
    // The exception is a temporary, so its text is copied into a std::string before the end of the
    // statement destroys it.
    EXPECT_NO_THROW(what = KX::Exception(bad, L"f", 1).what());
    EXPECT_EQ(what, "x\xEF\xBF\xBD\nin file : f\nline : 1\n");
}

TEST(KXException, MakeExceptionFormatsTheMessage) {
    const KX::Exception e =
        KX::Exception::MakeException(L"w.cpp", 12, L"Fail to write start element : %ls (%d)", L"Node", 3);
    EXPECT_EQ(e.GetErrorMessage(), L"Fail to write start element : Node (3)\nin file : w.cpp\nline : 12\n");

    // The "%s" inside the argument must come out unchanged, which shows that the formatted message
    // is not used as a format again.
    const KX::XmlStreamException x = KX::XmlStreamException::MakeException(L"x.cpp", 5, L"%ls", L"a%sb");
    EXPECT_EQ(x.GetErrorMessage(), L"a%sb\nin file : x.cpp\nline : 5\n");

    // Longer than any first guess of the buffer size.
    const std::wstring longText(5000, L'y');
    const KX::Exception l = KX::Exception::MakeException(L"f", 1, L"<%ls>", longText.c_str());
    EXPECT_EQ(l.GetErrorMessage(), L"<" + longText + L">\nin file : f\nline : 1\n");

    // A narrow argument the C library cannot widen is a format error: empty message.
    const KX::Exception bad = KX::Exception::MakeException(L"f", 2, L"%s", "\xC3\xA9");
    // In standard C, %s in a wide format decodes bytes by the current locale, so this expectation
    // needs one that rejects C3 A9; a UTF-8 locale would yield U+00E9.
    EXPECT_EQ(bad.GetErrorMessage(), L"\nin file : f\nline : 2\n");
}

TEST(KXException, ThrowerThrowsAtItsPlace) {
    try {
        KX::ExceptionThrower(L"storage.cpp", 42)(L"Fail to write start element : %ls", L"Root");
        FAIL() << "no throw";
    } catch (const KX::XmlStreamException&) {
        // The derived handler has to stand before the base one, which would catch both types and
        // hide the difference.
        FAIL() << "thrown as the derived class";
    } catch (const KX::Exception& e) {
        EXPECT_EQ(e.GetErrorMessage(), L"Fail to write start element : Root\nin file : storage.cpp\nline : 42\n");
    }
    const KX::ExceptionThrower a(KX_WFILE, __LINE__);
    KX::ExceptionThrower b(a);
    EXPECT_THROW(b(L"Not supported function."), KX::Exception);
}

TEST(KXDebugTrace, FormatsBothWidthsWithoutAddingLineFeeds) {
    // The capture must exist before the first trace, since the final check compares the output of
    // all four calls joined together.
    kxtest::TraceCapture capture;
    KX::Debug::Trace("%d-%s", 5, "n");
    KX::Debug::Trace(L"|%ls|", L"\u00B0C");
    KX::Debug::Trace("%s", "100%");  // caller text passed as an argument stays verbatim
    const std::wstring longText(3000, L'z');
    KX::Debug::Trace(L"%ls", longText.c_str());
    EXPECT_EQ(capture.Text(), "5-n|\xC2\xB0" "C|100%" + std::string(3000, 'z'));
}

}  // namespace
