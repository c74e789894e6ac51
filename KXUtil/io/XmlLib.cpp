// This file contains the storages' bridge to libxml2: the process-wide hold
// count with its clean-up, error handlers that write to the trace sink, UTF-8
// names, and the two guards that refuse documents whose DTD declares entities.
#include "io/XmlLib.h"

#include <libxml/globals.h>
#include <libxml/parserInternals.h>
#include <libxml/threads.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "core/KXDebugInternal.h"
#include "text/KXStringUtf8.h"
#include "KXUtil/KXDebug.h"

namespace KX::IO::Xml {

namespace {

std::mutex& HoldMutex() {
    static std::mutex m;
    return m;
}
int g_holds = 0;  // guarded by HoldMutex()

void GenericToTrace(void*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = KX::Debug::VFormat(format, args);
    va_end(args);
    KX::Debug::Trace("%s", text.c_str());
}

}  // namespace

void AcquireLibrary() {
    std::lock_guard<std::mutex> lock(HoldMutex());
    // Idempotent; under the lock so that it never runs beside a clean-up.
    xmlInitParser();
    ++g_holds;
}

void ReleaseLibrary(Cleanup kind) {
    std::lock_guard<std::mutex> lock(HoldMutex());
    if (g_holds > 0 && --g_holds == 0) {
        if (kind == Cleanup::Parser)
            xmlCleanupParser();
        else
            xmlCleanupThreads();
    }
}

void ErrorToTrace(void*, xmlErrorPtr error) {
    if (!error) return;
    const char* message = error->message ? error->message : "(no message)\n";
    if (error->file && error->line > 0)
        KX::Debug::Trace("XML: %s:%d: %s", error->file, error->line, message);
    else
        KX::Debug::Trace("XML: %s", message);
}

// Each slot is looked up once per guard (a lookup finds the calling thread's
// library state).
ErrorsToTrace::ErrorsToTrace()
    : m_structuredSlot(__xmlStructuredError()),
      m_structuredContextSlot(__xmlStructuredErrorContext()),
      m_genericSlot(__xmlGenericError()),
      m_genericContextSlot(__xmlGenericErrorContext()),
      m_structured(*m_structuredSlot),
      m_structuredContext(*m_structuredContextSlot),
      m_generic(*m_genericSlot),
      m_genericContext(*m_genericContextSlot) {
    *m_structuredSlot = ErrorToTrace;
    *m_structuredContextSlot = nullptr;
    *m_genericSlot = GenericToTrace;
    *m_genericContextSlot = nullptr;
}

ErrorsToTrace::~ErrorsToTrace() {
    *m_structuredSlot = m_structured;
    *m_structuredContextSlot = m_structuredContext;
    *m_genericSlot = m_generic;
    *m_genericContextSlot = m_genericContext;
}

bool ToUtf8(const wchar_t* text, std::string& out) {
    out.clear();
    if (!text) return true;
    // Names and numbers are ASCII: copied without the codec.
    const wchar_t* p = text;
    for (; *p && static_cast<uint32_t>(*p) < 0x80; ++p) out += static_cast<char>(*p);
    if (!*p) return true;
    std::string rest;
    if (!Utf8::FromWideStrict(std::wstring_view(p), rest)) return false;
    out += rest;
    return true;
}

bool ToXmlText(const wchar_t* text, std::string& out) {
    for (const wchar_t* p = text; p && *p; ++p) {
        const auto c = static_cast<uint32_t>(*p);
        const bool ok = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                        (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!ok) {
            out.clear();
            return false;
        }
    }
    return ToUtf8(text, out);
}

std::wstring ToWide(std::string_view utf8) { return Utf8::ToWide(utf8); }

namespace {

// Code point ranges of the fifth edition's NameStartChar and the further
// ranges of NameChar.
struct CodeRange {
    char32_t first, last;
};
constexpr CodeRange kNameStart[] = {
    {':', ':'},       {'A', 'Z'},       {'_', '_'},         {'a', 'z'},
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},      {0x370, 0x37D},
    {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F},   {0x2C00, 0x2FEF},
    {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD},   {0x10000, 0xEFFFF},
};
constexpr CodeRange kNameOnly[] = {
    {'-', '-'}, {'.', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
};

template <size_t N>
bool InRanges(char32_t c, const CodeRange (&ranges)[N]) {
    for (const CodeRange& r : ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

bool IsFifthEditionName(const char* name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    const auto* end = p + std::strlen(name);
    for (bool first = true; p < end; first = false) {
        char32_t c;
        const int len = Utf8::DecodeOne(p, end, c);
        if (len <= 0) return false;
        if (!InRanges(c, kNameStart) && (first || !InRanges(c, kNameOnly))) return false;
        p += len;
    }
    return true;
}

}  // namespace

bool IsXmlName(const char* name) {
    if (!name || !*name) return false;
    return xmlValidateName(X(name), 0) == 0 || IsFifthEditionName(name);
}

bool ToXmlName(const wchar_t* name, std::string& out) {
    return name && *name && ToUtf8(name, out) && IsXmlName(out.c_str());
}

bool NameIs(const xmlNode* node, std::string_view name) {
    const char* local = C(node->name);
    if (!local) return false;
    if (node->ns && node->ns->prefix) {
        const std::string_view prefix = C(node->ns->prefix);
        const std::string_view l = local;
        return name.size() == prefix.size() + 1 + l.size() && name.substr(0, prefix.size()) == prefix &&
               name[prefix.size()] == ':' && name.substr(prefix.size() + 1) == l;
    }
    return name == local;
}

// ---- GuardedParser --------------------------------------------------------

GuardedParser::GuardedParser() {
    m_ctxt = xmlNewParserCtxt();
    if (!m_ctxt) return;
    // The parser's user data is the context itself; _private finds us.
    m_ctxt->_private = this;
    m_ctxt->sax->entityDecl = OnEntity;
    m_ctxt->sax->unparsedEntityDecl = OnUnparsedEntity;
    m_ctxt->sax->serror = ErrorToTrace;
    m_ctxt->vctxt.error = nullptr;
    m_ctxt->vctxt.warning = nullptr;
    // Set before the read: the file reader loads the document itself through
    // the entity loader, which consults these options (the ones given to the
    // read take effect only after that).
    xmlCtxtUseOptions(m_ctxt, kGuardedOptions);
}

GuardedParser::~GuardedParser() {
    if (m_ctxt) xmlFreeParserCtxt(m_ctxt);
}

void GuardedParser::Refuse(void* ctx) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* self = static_cast<GuardedParser*>(ctxt->_private);
    if (!self->m_refused) KX::Debug::Trace("%s", kEntitiesRefused);
    self->m_refused = true;
    xmlStopParser(ctxt);
}

void GuardedParser::OnEntity(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    Refuse(ctx);
}

void GuardedParser::OnUnparsedEntity(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {
    Refuse(ctx);
}

// ---- PrologCheck ----------------------------------------------------------

PrologCheck::PrologCheck() {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.entityDecl = OnEntity;
    sax.unparsedEntityDecl = OnUnparsedEntity;
    sax.startElementNs = OnStart;
    sax.serror = ErrorToTrace;
    // No entity, subset or reference handler: nothing is declared, loaded or
    // expanded by this parse.
    m_ctxt = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
    if (!m_ctxt) {
        m_state = State::Refused;
        return;
    }
    xmlCtxtUseOptions(m_ctxt, XML_PARSE_HUGE | XML_PARSE_NONET);
}

PrologCheck::~PrologCheck() {
    if (!m_ctxt) return;
    // In SAX mode the parser keeps entity declarations in a document of its
    // own ("expat compatibility"), which its caller frees.
    if (m_ctxt->myDoc) xmlFreeDoc(m_ctxt->myDoc);
    xmlFreeParserCtxt(m_ctxt);
}

void PrologCheck::Stop(State s) {
    if (m_state != State::Open) return;
    m_state = s;
    if (s == State::Refused) KX::Debug::Trace("%s", kEntitiesRefused);
    xmlStopParser(m_ctxt);
}

void PrologCheck::OnEntity(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    static_cast<PrologCheck*>(ctx)->Stop(State::Refused);
}

void PrologCheck::OnUnparsedEntity(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {
    static_cast<PrologCheck*>(ctx)->Stop(State::Refused);
}

void PrologCheck::OnStart(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
                          int, const xmlChar**) {
    static_cast<PrologCheck*>(ctx)->Stop(State::Accepted);
}

void PrologCheck::Feed(const char* bytes, int size) {
    if (m_state != State::Open) return;
    xmlParseChunk(m_ctxt, bytes, size, size == 0);
    if (m_state != State::Open) return;
    // A fatal error or the end of the document before the root element: the
    // prolog cannot be judged, so the document is not read.
    if (size == 0 || !m_ctxt->wellFormed) m_state = State::Refused;
}

}  // namespace KX::IO::Xml
