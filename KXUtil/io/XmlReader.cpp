// This file contains the streaming reader KX::IO::XmlReaderStorage and its
// stream KX::IO::XmlReaderStream over the libxml2 text reader.
#include "io/XmlReader.h"

#include <libxml/threads.h>
#include <libxml/xmlIO.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "KXUtil/KXDebug.h"
#include "KXUtil/KXException.h"

namespace KX::IO {

namespace {

// The file's bytes as the library reads them (decompressed where it would
// decompress them), the prolog first from the copy the entity check read.
struct Source {
    xmlParserInputBufferPtr input = nullptr;
    std::string prolog;
    size_t offset = 0;

    ~Source() {
        if (input) xmlFreeParserInputBuffer(input);
    }
    int Pull(char* buf, int len) { return input->readcallback ? input->readcallback(input->context, buf, len) : -1; }

    static int Read(void* ctx, char* buf, int len) {
        auto* s = static_cast<Source*>(ctx);
        if (s->offset < s->prolog.size()) {
            const size_t n = std::min(static_cast<size_t>(len), s->prolog.size() - s->offset);
            std::memcpy(buf, s->prolog.data() + s->offset, n);
            s->offset += n;
            if (s->offset == s->prolog.size()) {  // handed over: free the copy
                std::string().swap(s->prolog);
                s->offset = 0;
            }
            return static_cast<int>(n);
        }
        return s->Pull(buf, len);
    }
    static int Close(void* ctx) {
        delete static_cast<Source*>(ctx);
        return 0;
    }
};

// Whether the library's input callbacks would load path from the network
// (its http and ftp readers take such paths before the file reader does).
bool NamesNetworkResource(const char* path) {
#ifdef LIBXML_HTTP_ENABLED
    if (xmlIOHTTPMatch(path)) return true;
#endif
#ifdef LIBXML_FTP_ENABLED
    if (xmlIOFTPMatch(path)) return true;
#endif
    return false;
}

// Reads the prolog of the file at path through the entity check; the source
// to hand to the text reader when the check accepts it, else null. A path
// naming a network resource is not opened.
std::unique_ptr<Source> OpenChecked(const std::string& path) {
    if (NamesNetworkResource(path.c_str())) {
        KX::Debug::Trace("XML reader: a network resource is not loaded: %s\n", path.c_str());
        return nullptr;
    }
    auto src = std::make_unique<Source>();
    src->input = xmlParserInputBufferCreateFilename(path.c_str(), XML_CHAR_ENCODING_NONE);
    if (!src->input) return nullptr;
    Xml::PrologCheck check;
    char buf[16384];
    while (!check.Done()) {
        const int n = src->Pull(buf, sizeof buf);
        if (n < 0) return nullptr;
        check.Feed(buf, n);
        src->prolog.append(buf, static_cast<size_t>(n));
    }
    return check.Accepted() ? std::move(src) : nullptr;
}

}  // namespace

// ---- XmlReaderStorage ------------------------------------------------------

XmlReaderStorage::XmlReaderStorage(const wchar_t* path, bool valueAsElement) : XmlStorageBase(valueAsElement) {
    if (path) Open(path);
}

XmlReaderStorage::~XmlReaderStorage() {
    if (m_reader) {
        xmlTextReaderClose(m_reader);
        xmlFreeTextReader(m_reader);
        Xml::ReleaseLibrary(Xml::Cleanup::Threads);
    }
}

bool XmlReaderStorage::Open(const wchar_t* path) {
    std::string p;
    if (m_reader || !path || !Xml::ToUtf8(path, p) || p.empty()) return false;
    xmlInitThreads();
    Xml::AcquireLibrary();
    std::unique_ptr<Source> src;
    {
        const Xml::ErrorsToTrace errors;
        src = OpenChecked(p);
    }
    if (src) {
        // The reader owns the source from here (Source::Close frees it).
        m_reader = xmlReaderForIO(Source::Read, Source::Close, src.release(), p.c_str(), nullptr,
                                  XML_PARSE_HUGE | XML_PARSE_NONET);
    }
    if (!m_reader) {
        Xml::ReleaseLibrary(Xml::Cleanup::Threads);
        return false;
    }
    xmlTextReaderSetStructuredErrorHandler(m_reader, Xml::ErrorToTrace, nullptr);
    return true;
}

bool XmlReaderStorage::Observe(int rc) {
    m_started = true;
    if (rc != 1) {
        m_eof = true;
        m_type = XML_READER_TYPE_NONE;
        m_depth = -1;
        m_open.clear();
        return false;
    }
    m_type = xmlTextReaderNodeType(m_reader);
    m_depth = xmlTextReaderDepth(m_reader);
    if (m_depth < 0) return Observe(-1);
    const size_t d = static_cast<size_t>(m_depth);
    if (m_type == XML_READER_TYPE_ELEMENT) {
        m_open.resize(d);
        m_open.push_back(++m_elements);
    } else if (m_type == XML_READER_TYPE_END_ELEMENT) {
        m_open.resize(d + 1);  // the element being closed stays the innermost
    } else {
        m_open.resize(d);
    }
    return true;
}

bool XmlReaderStorage::Inside(int depth, uint64_t ordinal) const {
    if (m_eof || !m_reader) return false;
    if (depth < 0) return true;
    const size_t d = static_cast<size_t>(depth);
    return m_open.size() > d && m_open[d] == ordinal &&
           !(m_type == XML_READER_TYPE_END_ELEMENT && m_depth == depth);
}

bool XmlReaderStorage::Scan(int target, uint64_t container) {
    for (;;) {
        if (m_eof) return false;
        if (m_depth < target) {
            // Above the target depth only the container's own start tag lies
            // inside the container: enter it; anything else has left it.
            const bool containerStart = m_type == XML_READER_TYPE_ELEMENT && m_depth == target - 1 &&
                                        m_open[static_cast<size_t>(m_depth)] == container;
            if (!containerStart) return false;
            Read();
            continue;
        }
        if (m_type == XML_READER_TYPE_ELEMENT) {
            if (m_depth == target && Ordinal() > m_handed) return true;
            Next();  // handed out already, or deeper: skip its subtree
            continue;
        }
        Read();
    }
}

bool XmlReaderStorage::NameIs(const std::string& name) const {
    const xmlChar* n = xmlTextReaderConstName(m_reader);
    return n && name == Xml::C(n);
}

KX::ItfPtr<XmlReaderStream> XmlReaderStorage::MakeStream() {
    m_handed = std::max(m_handed, Ordinal());
    return KX::ItfPtr<XmlReaderStream>(new XmlReaderStream(this));
}

KX::ItfPtr<IInStream> XmlReaderStorage::GetRootInStream() {
    if (!m_reader) return {};
    if (!m_started) Read();
    while (!m_eof && m_type != XML_READER_TYPE_ELEMENT) Read();
    if (m_eof) return {};
    return KX::ItfPtr<IInStream>(MakeStream().GetInterface());
}

// ---- XmlReaderStream -------------------------------------------------------

XmlReaderStream::XmlReaderStream(XmlReaderStorage* storage)
    : m_storage(storage),
      m_depth(storage->m_depth),
      m_ordinal(storage->Ordinal()),
      m_parent(m_depth > 0 ? storage->m_open[static_cast<size_t>(m_depth) - 1] : 0) {
    const xmlChar* n = xmlTextReaderConstName(storage->m_reader);
    if (n) m_name = Xml::C(n);
}

XmlReaderStream::~XmlReaderStream() = default;

KX::ItfPtr<IStorage> XmlReaderStream::GetStorage() { return KX::ItfPtr<IStorage>(m_storage.GetInterface()); }

bool XmlReaderStream::AtStart() const {
    const XmlReaderStorage& s = *m_storage;
    return s.OnElementStart() && s.m_depth == m_depth && s.Ordinal() == m_ordinal;
}

KX::ItfPtr<XmlReaderStream> XmlReaderStream::FindChild(const char* name) {
    XmlReaderStorage& s = *m_storage;
    if (!s.Inside(m_depth, m_ordinal)) return {};
    const std::string n = name;
    for (;;) {
        if (!s.Scan(m_depth + 1, m_ordinal)) return {};
        if (s.NameIs(n)) return s.MakeStream();
        s.Next();  // another child: pass it by
    }
}

KX::ItfPtr<IInStream> XmlReaderStream::GetChildStream(const wchar_t* name) {
    std::string n;
    if (!Xml::ToXmlName(name, n)) return {};
    return KX::ItfPtr<IInStream>(FindChild(n.c_str()).GetInterface());
}

std::vector<KX::ItfPtr<IInStream>> XmlReaderStream::GetChildStreams(const wchar_t*) {
    KX::ExceptionThrower(KX_WFILE, __LINE__)(L"Not supported in XmlReaderStream.");
}

bool XmlReaderStream::HasAttribute(const wchar_t* name) {
    std::string n;
    return Xml::ToXmlName(name, n) && GetAttributeText(n.c_str());
}

KX::ItfPtr<XmlReaderStream> XmlReaderStream::Sibling(bool sameName) {
    XmlReaderStorage& s = *m_storage;
    if (!s.Inside(m_depth - 1, m_parent) || !s.Scan(m_depth, m_parent)) return {};
    // Only the first element is tested; the cursor stays on it either way.
    if (sameName && !s.NameIs(m_name)) return {};
    return s.MakeStream();
}

KX::ItfPtr<IXmlReaderStream> XmlReaderStream::GetNextSameNameStream() {
    return KX::ItfPtr<IXmlReaderStream>(Sibling(true).GetInterface());
}

KX::ItfPtr<IXmlReaderStream> XmlReaderStream::GetNextSiblingStream() {
    return KX::ItfPtr<IXmlReaderStream>(Sibling(false).GetInterface());
}

std::wstring XmlReaderStream::GetName() { return Xml::ToWide(std::string_view(m_name)); }

std::wstring XmlReaderStream::GetInnerXml() { return Xml::ToWide(std::string_view(RowText())); }

std::string XmlReaderStream::RowText() {
    if (!AtStart()) return {};
    const Xml::Text t(xmlTextReaderReadInnerXml(m_storage->m_reader));
    return t.c_str();
}

Xml::Text XmlReaderStream::GetAttributeText(const char* name) {
    if (!AtStart()) return {};
    return Xml::Text(xmlTextReaderGetAttribute(m_storage->m_reader, Xml::X(name)));
}

Xml::Text XmlReaderStream::GetElementText(const char* name) {
    if (!FindChild(name)) return {};
    Xml::Text t(xmlTextReaderReadString(m_storage->m_reader));
    if (!t) t = Xml::Text(xmlStrdup(Xml::X("")));  // an empty element: an empty value
    SkipElement();
    return t;
}

void XmlReaderStream::SkipElement() {
    XmlReaderStorage& s = *m_storage;
    if (s.OnElementStart() && s.Ordinal() <= s.m_handed) s.Next();
}

KX::ItfPtr<XmlReaderStream> XmlReaderStream::GetNextChildStream(XmlReaderStream* parent, XmlReaderStream* previous,
                                                                const char* name) {
    if (previous) return previous->Sibling(false);
    if (parent) return parent->FindChild(name);
    throw std::invalid_argument("Both pStreamElement and pPreviousStream are null.");
}

}  // namespace KX::IO
