// This file contains the narrow/wide text conversions, the process-wide
// system and UTF-8 locales, numbers as text and the CamelCase converter.
#include "KXUtil/KXString.h"

#include <sstream>
#include <stdexcept>
#include <vector>

#include "text/KXEncodingCodecvt.h"
#include "text/KXStringInternal.h"
#include "text/KXStringUtf8.h"

namespace KX {

namespace {

using Codecvt = std::codecvt<wchar_t, char, std::mbstate_t>;

// The single exit for failed conversions, so callers of the public functions get std::range_error
// from the strict UTF-8 path and the facet path alike.
[[noreturn]] void BadConversion() { throw std::range_error("bad conversion"); }

// Conversion through the facet of a locale other than the library's two.
std::wstring InThroughFacet(const std::string& text, const std::locale& loc) {
    const Codecvt& cvt = std::use_facet<Codecvt>(loc);
    std::wstring out;
    std::mbstate_t state{};
    // One element more than the bytes keeps the capacity above the length of a cut tail, which the
    // lossy facets require before they turn a returned tail into U+FFFD.
    std::vector<wchar_t> buf(text.size() + 1);
    const char* from = text.data();
    const char* const end = from + text.size();
    bool retried = false;
    while (from < end) {
        const char* from_next = from;
        wchar_t* to_next = buf.data();
        // The same state object must go into each call, because the lossy facets keep the cut tail
        // in it. For "a" followed by E2, the first call yields "a" and notes E2; the second gets
        // E2 alone and yields U+FFFD.
        const auto r = cvt.in(state, from, end, from_next, buf.data(), buf.data() + buf.size(), to_next);
        if (r == Codecvt::noconv) {
            for (const char* p = from; p < end; ++p) out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
            return out;
        }
        out.append(buf.data(), to_next);
        if (r == Codecvt::error) BadConversion();
        if (from_next == from && to_next == buf.data()) {
            // Only a cut last character is left. Handed back once more, the
            // library's lossy facets take it as U+FFFD (the end of the text);
            // other facets cannot convert it.
            if (retried) BadConversion();
            // Text that is only E2 gives no output and no progress on the first call, so it is
            // offered once more unchanged. A second call without progress throws, which also keeps
            // the loop from running forever.
            retried = true;
            continue;
        }
        retried = false;
        from = from_next;
    }
    return out;
}

std::string OutThroughFacet(const std::wstring& text, const std::locale& loc) {
    const Codecvt& cvt = std::use_facet<Codecvt>(loc);
    std::string out;
    std::mbstate_t state{};
    // Room for the longest form of each character; the extra 16 keep the buffer usable for empty
    // text and for the unshift call. Two characters at max_length 4 get 24 bytes.
    const size_t room = text.size() * static_cast<size_t>(cvt.max_length() > 0 ? cvt.max_length() : 4) + 16;
    std::vector<char> buf(room);
    const wchar_t* from = text.data();
    const wchar_t* const end = from + text.size();
    while (from < end) {
        const wchar_t* from_next = from;
        char* to_next = buf.data();
        const auto r = cvt.out(state, from, end, from_next, buf.data(), buf.data() + buf.size(), to_next);
        if (r == Codecvt::noconv) {
            for (const wchar_t* p = from; p < end; ++p) out += static_cast<char>(*p);
            return out;
        }
        out.append(buf.data(), to_next);
        // A call that neither consumes nor produces anything would repeat endlessly, so it counts
        // as a failure.
        if (r == Codecvt::error || (from_next == from && to_next == buf.data())) BadConversion();
        from = from_next;
    }
    char* to_next = buf.data();
    // Encodings with shift states may need closing bytes. The library's own facets return noconv
    // here and add nothing.
    if (cvt.unshift(state, buf.data(), buf.data() + buf.size(), to_next) == Codecvt::ok)
        out.append(buf.data(), to_next);
    return out;
}

// Uses the stream defaults: six significant digits, so 1234567.0 becomes 1.23457e+06, and the
// decimal point of the global locale at the time of the call.
template <class Stream, class String>
String FormatDouble(double value) {
    Stream s;
    s << value;
    return s.str();
}

// Both locales exist from library load.
struct LoadLocales {
    LoadLocales() {
        GetSystemLocale();
        GetUTF8Locale();
    }
} g_loadLocales;

}  // namespace

std::locale MakeSystemLocale() {
    // The empty name selects the user's default locale. std::locale throws for a name it cannot
    // provide, so each failure moves on to the next name and finally to the classic locale.
    for (const char* name : {"", "C.UTF-8"}) {
        try {
            return std::locale(name);
        } catch (const std::exception&) {
            // not installed: try the next one
        }
    }
    return std::locale::classic();
}

const std::locale& GetSystemLocale() {
    static const std::locale loc = MakeSystemLocale();
    return loc;
}

const std::locale& GetUTF8Locale() {
    // Strict, so invalid input is a conversion error and not U+FFFD. The other facets come from
    // the global locale at the first call; later changes to the global locale do not reach it.
    static const std::locale loc = WithTextCodec(std::locale(), TextCodec::Utf8, true);
    return loc;
}

std::string ConvertDoubleToString(double value) {
    return FormatDouble<std::ostringstream, std::string>(value);
}

std::wstring ConvertDoubleToWString(double value) {
    return FormatDouble<std::wostringstream, std::wstring>(value);
}

std::wstring ConvertStringToWString(const char* text, const std::locale& loc) {
    const std::string narrow = text ? text : "";
    // Compares addresses, not contents: only the references returned by these two getters take the
    // strict UTF-8 path, and a copy of either locale goes through its facet. The system locale is
    // thus treated as UTF-8 whatever its own encoding.
    if (&loc == &GetUTF8Locale() || &loc == &GetSystemLocale()) {
        std::wstring out;
        if (!Utf8::ToWideStrict(narrow, out)) BadConversion();
        return out;
    }
    return InThroughFacet(narrow, loc);
}

std::string ConvertWStringToString(const wchar_t* text, const std::locale& loc) {
    const std::wstring wide = text ? text : L"";
    if (&loc == &GetUTF8Locale() || &loc == &GetSystemLocale()) {
        std::string out;
        if (!Utf8::FromWideStrict(wide, out)) BadConversion();
        return out;
    }
    return OutThroughFacet(wide, loc);
}

// Lower-cases the text and puts an underscore at each word start, taking a run of capitals as one
// word: "XMLHttpRequest" becomes "xml_http_request", while "ABC" becomes "abc". A character that
// tolower leaves unchanged, digits included, counts as lower case, so "AB1" becomes "a_b1". Null
// gives an empty string.
std::wstring ConvertWStringToXMLFormmatedString(const wchar_t* text) {
    std::wstring s = text ? text : L"";
    const std::locale global;
    // FirstUpper means that one capital has just opened a word, UpperRun that at least two stand
    // in a row; only the latter needs a split when a lower-case character follows.
    enum { Start, Lower, FirstUpper, UpperRun } state = Start;
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        const wchar_t l = std::tolower(c, global);
        if (l != c) {
            s[i] = l;
            if (state == Lower) {
                s.insert(i, 1, L'_');
                // The insertion moved the current letter one place on; without this step the loop
                // would visit it again.
                ++i;
                state = FirstUpper;
            } else if (state == Start || state == FirstUpper) {
                state = state == Start ? FirstUpper : UpperRun;
            }
        } else {
            if (state == UpperRun) {
                // The last upper-case letter of the run starts the next word.
                s.insert(i - 1, 1, L'_');
                ++i;
            }
            state = Lower;
        }
    }
    return s;
}

}  // namespace KX
