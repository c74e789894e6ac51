// The storages' bridge to libxml2: texts the library owns, the process-wide
// count of storages that hold library state (and the clean-up when it falls to
// zero), library errors sent to the trace sink, UTF-8 names and the refusal of
// documents whose DTD declares entities. Only the files of io/ include libxml2.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace KX::IO::Xml {

// A text the library allocated, released with xmlFree. Empty (null) when the
// library gave nothing.
class Text {
public:
    Text() = default;
    explicit Text(xmlChar* p) : m_p(p) {}
    Text(Text&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    Text& operator=(Text&& o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text() {
        if (m_p) xmlFree(m_p);
    }
    explicit operator bool() const { return m_p != nullptr; }
    const char* c_str() const { return m_p ? reinterpret_cast<const char*>(m_p) : ""; }

private:
    xmlChar* m_p = nullptr;
};

inline const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
inline const xmlChar* X(const std::string& s) { return X(s.c_str()); }
inline const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// The process-wide state of libxml2 is shared by every storage. A storage
// takes a hold before it makes a document, a text reader or a text writer and
// drops it when it lets go of that; the library's global clean-up
// (xmlCleanupParser for documents, xmlCleanupThreads for the streaming kinds)
// runs only when the last hold of the process goes, because it frees objects
// that other storages still use. Thread-safe.
enum class Cleanup { Parser, Threads };
void AcquireLibrary();
void ReleaseLibrary(Cleanup kind);

// Error handlers that send the library's messages to KX::Debug::Trace in place
// of standard error.
void ErrorToTrace(void* userData, xmlErrorPtr error);
// For the calls whose errors go to the library's thread-wide handlers (saving,
// XPath, opening and closing files): sets the trace handlers of the calling
// thread for its lifetime and puts the caller's back afterwards.
class ErrorsToTrace {
public:
    ErrorsToTrace();
    ~ErrorsToTrace();
    ErrorsToTrace(const ErrorsToTrace&) = delete;
    ErrorsToTrace& operator=(const ErrorsToTrace&) = delete;

private:
    // The handler slots of the calling thread and what they held.
    xmlStructuredErrorFunc* m_structuredSlot;
    void** m_structuredContextSlot;
    xmlGenericErrorFunc* m_genericSlot;
    void** m_genericContextSlot;
    xmlStructuredErrorFunc m_structured;
    void* m_structuredContext;
    xmlGenericErrorFunc m_generic;
    void* m_genericContext;
};

// UTF-8 form of wide text; false when it holds a value that is not a Unicode
// scalar value. Null converts to empty text.
bool ToUtf8(const wchar_t* text, std::string& out);
// UTF-8 form of a text value, accepted only when every character is one an
// XML 1.0 document can hold: tab, line feed, carriage return, U+0020-U+D7FF,
// U+E000-U+FFFD, U+10000-U+10FFFF. The library would write any other one as a
// reference no parser reads back, or drop the text, and the file would be lost
// with it. Null converts to empty text.
bool ToXmlText(const wchar_t* text, std::string& out);
// Wide form of a library text (lossy only for invalid UTF-8, which the library
// never returns).
std::wstring ToWide(std::string_view utf8);
inline std::wstring ToWide(const xmlChar* utf8) { return utf8 ? ToWide(std::string_view(C(utf8))) : std::wstring(); }

// UTF-8 form of a value or stream name, accepted only when it is an XML name:
// no blanks, no path or expression syntax.
bool ToXmlName(const wchar_t* name, std::string& out);
// Whether UTF-8 text is an XML name: xmlValidateName's check, or the Name rule
// of XML 1.0 fifth edition by which the parser reads names (xmlValidateName
// uses the older character tables, which refuse names the parser accepts,
// such as ones with U+04FE).
bool IsXmlName(const char* name);

// Whether the node's qualified name (prefix:local) is exactly name.
bool NameIs(const xmlNode* node, std::string_view name);

// Options of every guarded read: no network access (a path naming a URL is
// not fetched).
inline constexpr int kGuardedOptions = XML_PARSE_NONET;

// Parser set-up shared by the DOM storage: a parser context whose errors go to
// the trace sink and whose DTD may declare no entity (a declaration stops the
// parse; Refused() tells). Freed with the object.
class GuardedParser {
public:
    GuardedParser();
    ~GuardedParser();
    GuardedParser(const GuardedParser&) = delete;
    GuardedParser& operator=(const GuardedParser&) = delete;
    xmlParserCtxtPtr Context() const { return m_ctxt; }
    bool Refused() const { return m_refused; }

private:
    static void OnEntity(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*);
    static void OnUnparsedEntity(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*);
    static void Refuse(void* ctx);

    xmlParserCtxtPtr m_ctxt = nullptr;
    bool m_refused = false;
};

// Looks at the bytes of a document up to its root element's start tag and
// refuses it when its DTD declares an entity, before a parser that would
// expand entities sees those bytes. Feed the bytes in order; Done() is true
// once the verdict is known.
class PrologCheck {
public:
    PrologCheck();
    ~PrologCheck();
    PrologCheck(const PrologCheck&) = delete;
    PrologCheck& operator=(const PrologCheck&) = delete;
    // The next bytes; an empty chunk marks the end of the document.
    void Feed(const char* bytes, int size);
    bool Done() const { return m_state != State::Open; }
    // True when the prolog is complete and declares no entity.
    bool Accepted() const { return m_state == State::Accepted; }

private:
    enum class State { Open, Accepted, Refused };
    static void OnEntity(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*);
    static void OnUnparsedEntity(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*);
    static void OnStart(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                        const xmlChar**);
    void Stop(State s);

    xmlParserCtxtPtr m_ctxt = nullptr;
    State m_state = State::Open;
};

// Trace text of a refused document.
inline constexpr const char* kEntitiesRefused = "XML document refused: its DTD declares entities\n";

}  // namespace KX::IO::Xml
