// This file contains the DOM storage KX::IO::XmlStorage and its stream
// KX::IO::XmlStream over a libxml2 tree.
#include "io/XmlStorage.h"

#include <libxml/encoding.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <new>

#include "KXUtil/KXDebug.h"

namespace KX::IO {

namespace {

// Same qualified name (prefix and local name).
bool SameName(const xmlNode* a, const xmlNode* b) {
    const xmlChar* pa = a->ns ? a->ns->prefix : nullptr;
    const xmlChar* pb = b->ns ? b->ns->prefix : nullptr;
    return xmlStrEqual(a->name, b->name) && xmlStrEqual(pa, pb);
}

// The first element child of parent named exactly name.
xmlNodePtr ChildNamed(xmlNodePtr parent, const char* name) {
    for (xmlNodePtr c = xmlFirstElementChild(parent); c; c = xmlNextElementSibling(c))
        if (Xml::NameIs(c, name)) return c;
    return nullptr;
}

// Whether parent has an element child, other than like, of like's name.
bool HasChildLike(xmlNodePtr parent, const xmlNode* like) {
    for (xmlNodePtr c = xmlFirstElementChild(parent); c; c = xmlNextElementSibling(c))
        if (c != like && SameName(c, like)) return true;
    return false;
}

void TraceNoStream(const std::string& name) { KX::Debug::Trace("No stream named %s\n", name.c_str()); }

}  // namespace

// ---- XmlStream -------------------------------------------------------------

XmlStream::XmlStream(XmlStorage* storage, xmlNodePtr element, bool allowSameName)
    : m_storage(storage), m_element(element), m_allowSameName(allowSameName) {
    m_next = storage->m_streams;
    if (m_next) m_next->m_prev = this;
    storage->m_streams = this;
}

XmlStream::~XmlStream() {
    if (m_prev)
        m_prev->m_next = m_next;
    else
        m_storage->m_streams = m_next;
    if (m_next) m_next->m_prev = m_prev;
}

KX::ItfPtr<IStorage> XmlStream::GetStorage() { return KX::ItfPtr<IStorage>(m_storage.GetInterface()); }

bool XmlStream::Select(const wchar_t* name, std::vector<xmlNodePtr>& out, bool traceMisses) {
    std::string expr;
    if (!name || !Xml::ToUtf8(name, expr)) expr.clear();
    if (expr.empty() || !m_element || !m_storage->InDocument(m_element)) {
        if (traceMisses) TraceNoStream(expr);
        return false;
    }
    xmlXPathObjectPtr r = m_storage->Evaluate(m_element, expr);
    if (!r || r->type != XPATH_NODESET) {
        if (r) xmlXPathFreeObject(r);
        if (traceMisses) TraceNoStream(expr);
        return false;
    }
    if (const xmlNodeSet* set = r->nodesetval)
        for (int i = 0; i < set->nodeNr; ++i)
            if (set->nodeTab[i]->type == XML_ELEMENT_NODE) out.push_back(set->nodeTab[i]);
    xmlXPathFreeObject(r);
    if (out.empty() && traceMisses)
        KX::Debug::Trace("Streams named %s exists %d in this stream\n", expr.c_str(), 0);
    return true;
}

KX::ItfPtr<IInStream> XmlStream::GetChildStream(const wchar_t* name) {
    std::vector<xmlNodePtr> nodes;
    if (!Select(name, nodes, true) || nodes.empty()) return {};
    return KX::ItfPtr<IInStream>(new XmlStream(m_storage, nodes[0], m_allowSameName));
}

std::vector<KX::ItfPtr<IInStream>> XmlStream::GetChildStreams(const wchar_t* name) {
    std::vector<xmlNodePtr> nodes;
    std::vector<KX::ItfPtr<IInStream>> out;
    if (!Select(name, nodes, false)) return out;
    out.reserve(nodes.size());
    for (xmlNodePtr n : nodes) out.emplace_back(new XmlStream(m_storage, n, m_allowSameName));
    return out;
}

bool XmlStream::HasAttribute(const wchar_t* name) {
    std::string n;
    return m_element && Xml::ToXmlName(name, n) && xmlHasProp(m_element, Xml::X(n)) != nullptr;
}

bool XmlStream::AddChildStream(IOutStream* child) {
    auto* c = dynamic_cast<XmlStream*>(child);
    return c && Attach(c);
}

bool XmlStream::Attach(XmlStream* child) {
    xmlNodePtr ce = child->m_element;
    if (child->m_storage != m_storage || !m_element || !ce) return false;
    for (xmlNodePtr p = m_element; p; p = p->parent)
        if (p == ce) return false;  // the child would contain itself
    if (!m_allowSameName && HasChildLike(m_element, ce)) return false;
    xmlUnlinkNode(ce);
    if (!xmlAddChild(m_element, ce)) {
        m_storage->Detached(ce);
        return false;
    }
    m_storage->Attached(ce);
    return true;
}

KX::ItfPtr<IOutStream> XmlStream::CreateChildOutStream(const wchar_t* name) { return m_storage->CreateOutStream(name); }

void XmlStream::ReplaceContent(const std::string& text) {
    m_storage->ForgetElements(m_element, false);
    xmlNodeSetContent(m_element, nullptr);  // frees every child
    // Added as one text node, so its characters stay literal.
    if (!text.empty()) xmlNodeAddContentLen(m_element, Xml::X(text), static_cast<int>(text.size()));
}

bool XmlStream::SetText(const wchar_t* text) {
    std::string t;
    if (!m_element || !Xml::ToXmlText(text, t) || t.size() > INT_MAX) return false;
    ReplaceContent(t);
    return true;
}

std::wstring XmlStream::GetText() {
    if (!m_element) return {};
    const Xml::Text t(xmlNodeGetContent(m_element));
    return Xml::ToWide(std::string_view(t.c_str()));
}

bool XmlStream::SetAttribute(const char* name, const char* value) {
    return m_element && xmlSetProp(m_element, Xml::X(name), Xml::X(value)) != nullptr;
}

bool XmlStream::SetAttributeDouble(const wchar_t* name, double value) {
    std::string n;
    if (!Xml::ToXmlName(name, n)) return false;
    char text[kMaxNumberText];
    m_storage->FormatNumber(value, false, text);
    return SetAttribute(n.c_str(), text);
}

bool XmlStream::SetAttributeString(const wchar_t* name, const wchar_t* text) {
    std::string n, t;
    return Xml::ToXmlName(name, n) && Xml::ToXmlText(text, t) && SetAttribute(n.c_str(), t.c_str());
}

bool XmlStream::SetAttributeInt(const wchar_t* name, int32_t value) {
    std::string n;
    return Xml::ToXmlName(name, n) && SetAttribute(n.c_str(), std::to_string(value).c_str());
}

Xml::Text XmlStream::GetAttributeText(const char* name) {
    return m_element ? Xml::Text(xmlGetProp(m_element, Xml::X(name))) : Xml::Text();
}

Xml::Text XmlStream::GetElementText(const char* name) {
    xmlNodePtr c = m_element ? ChildNamed(m_element, name) : nullptr;
    return c ? Xml::Text(xmlNodeGetContent(c)) : Xml::Text();
}

KX::ItfPtr<XmlStream> XmlStream::FindChild(const char* name) {
    xmlNodePtr c = m_element ? ChildNamed(m_element, name) : nullptr;
    return c ? KX::ItfPtr<XmlStream>(new XmlStream(m_storage, c, m_allowSameName)) : KX::ItfPtr<XmlStream>();
}

KX::ItfPtr<XmlStream> XmlStream::GetNextChildStream(XmlStream* parent, XmlStream*, const char* name) {
    if (!parent) throw std::invalid_argument("The pStreamElement is null.");
    return parent->FindChild(name);
}

std::string XmlStream::RowText() {
    if (!m_element) return {};
    const Xml::Text t(xmlNodeGetContent(m_element));
    return t.c_str();
}

bool XmlStream::WriteElementValue(const char* name, const char* text) {
    if (!m_element || (!m_storage->AllowSameName() && ChildNamed(m_element, name))) return false;
    xmlNodePtr node = xmlNewDocNode(m_storage->Document(), nullptr, Xml::X(name), nullptr);
    if (!node) return false;
    if (!xmlAddChild(m_element, node)) {
        xmlFreeNode(node);
        return false;
    }
    if (*text) xmlNodeAddContent(node, Xml::X(text));
    return true;
}

bool XmlStream::WriteAttributeValue(const char* name, const char* text) {
    if (!m_element || xmlHasProp(m_element, Xml::X(name))) return false;
    return xmlSetProp(m_element, Xml::X(name), Xml::X(text)) != nullptr;
}

bool XmlStream::RefusesChild(const char* name) {
    return !m_storage->AllowSameName() && m_element && ChildNamed(m_element, name);
}

KX::ItfPtr<XmlStream> XmlStream::CreateNextChildStream(XmlStream* parent, XmlStream*, const char* name) {
    if (!parent) throw std::invalid_argument("pOutStream is null.");
    KX::ItfPtr<XmlStream> child = m_storage->NewElement(name, m_storage->AllowSameName());
    if (child && !parent->Attach(child)) {
        m_storage->FreeUnattached(child);
        child = nullptr;
    }
    return child;
}

bool XmlStream::WriteRowText(const std::string& text) {
    if (!m_element) return false;
    ReplaceContent(text);
    return true;
}

// ---- XmlStorage ------------------------------------------------------------

XmlStorage::XmlStorage(bool allowSameNameStreams) : m_allowSameName(allowSameNameStreams) {
    Xml::AcquireLibrary();
    m_doc = xmlNewDoc(Xml::X("1.0"));
}

XmlStorage::~XmlStorage() {
    DiscardDocument();
    Xml::ReleaseLibrary(Xml::Cleanup::Parser);
}

void XmlStorage::DiscardDocument() {
    for (XmlStream* s = m_streams; s; s = s->m_next) s->m_element = nullptr;
    for (xmlNodePtr n : m_unattached) xmlFreeNode(n);
    m_unattached.clear();
    if (m_xpath) xmlXPathFreeContext(m_xpath);
    m_xpath = nullptr;
    if (m_doc) xmlFreeDoc(m_doc);
    m_doc = nullptr;
}

bool XmlStorage::Adopt(xmlDocPtr doc, bool refused) {
    if (doc && refused) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    m_doc = doc;
    return doc != nullptr;
}

bool XmlStorage::Open(const wchar_t* path) {
    DiscardDocument();
    std::string p;
    if (!path || !Xml::ToUtf8(path, p) || p.empty()) return false;
    try {
        Xml::GuardedParser parser;
        if (!parser.Context()) return false;
        xmlDocPtr doc = xmlCtxtReadFile(parser.Context(), p.c_str(), nullptr, Xml::kGuardedOptions);
        return Adopt(doc, parser.Refused());
    } catch (const std::exception&) {
        return false;
    }
}

bool XmlStorage::LoadFromString(const wchar_t* text) {
    DiscardDocument();
    std::string t;
    if (!text || !Xml::ToUtf8(text, t) || t.size() > INT_MAX) return false;
    try {
        Xml::GuardedParser parser;
        if (!parser.Context()) return false;
        // The bytes are the UTF-8 form of the wide text, whatever encoding its
        // declaration names: that name is ignored.
        xmlDocPtr doc = xmlCtxtReadMemory(parser.Context(), t.data(), static_cast<int>(t.size()), "dummy.xml",
                                          nullptr, Xml::kGuardedOptions | XML_PARSE_IGNORE_ENC);
        return Adopt(doc, parser.Refused());
    } catch (const std::exception&) {
        return false;
    }
}

KX::ItfPtr<XmlStream> XmlStorage::NewElement(const char* name, bool allowSameName) {
    if (!m_doc || !Xml::IsXmlName(name)) return {};
    xmlNodePtr node = xmlNewDocNode(m_doc, nullptr, Xml::X(name), nullptr);
    if (!node) return {};
    try {
        m_unattached.insert(node);
        return KX::ItfPtr<XmlStream>(new XmlStream(this, node, allowSameName));
    } catch (const std::bad_alloc& e) {
        m_unattached.erase(node);
        xmlFreeNode(node);
        KX::Debug::Trace("%s\n", e.what());
        throw;
    }
}

void XmlStorage::FreeUnattached(XmlStream* stream) {
    xmlNodePtr node = stream->m_element;
    if (!node || node->parent) return;
    ForgetElements(node, true);
    m_unattached.erase(node);
    xmlFreeNode(node);
}

KX::ItfPtr<IOutStream> XmlStorage::CreateOutStream(const wchar_t* name) {
    std::string n;
    if (!Xml::ToXmlName(name, n)) return {};
    return KX::ItfPtr<IOutStream>(NewElement(n.c_str(), m_allowSameName).GetInterface());
}

bool XmlStorage::InDocument(const xmlNode* node) const {
    if (!m_doc || !node) return false;
    while (node->parent) node = node->parent;
    return node == reinterpret_cast<const xmlNode*>(m_doc);
}

void XmlStorage::ForgetElements(const xmlNode* node, bool withNode) {
    for (XmlStream* s = m_streams; s; s = s->m_next) {
        if (!s->m_element) continue;
        for (const xmlNode* p = withNode ? s->m_element : s->m_element->parent; p; p = p->parent)
            if (p == node) {
                s->m_element = nullptr;
                break;
            }
    }
}

bool XmlStorage::SetRootStream(IOutStream* stream) {
    auto* s = dynamic_cast<XmlStream*>(stream);
    if (!s || s->m_storage.GetInterface() != this || !m_doc || !s->m_element) return false;
    xmlNodePtr node = s->m_element;
    xmlNodePtr old = xmlDocGetRootElement(m_doc);
    if (node == old) return true;
    xmlUnlinkNode(node);
    m_unattached.erase(node);
    if (old) {
        ForgetElements(old, true);
        xmlUnlinkNode(old);
        xmlFreeNode(old);
    }
    xmlDocSetRootElement(m_doc, node);
    return true;
}

bool XmlStorage::Save(const wchar_t* path) {
    std::string p;
    if (!m_doc || !path || !Xml::ToUtf8(path, p) || p.empty()) return false;
    const Xml::ErrorsToTrace errors;
    return xmlSaveFormatFile(p.c_str(), m_doc, 1) != -1;
}

KX::ItfPtr<IInStream> XmlStorage::GetRootInStream() {
    xmlNodePtr root = m_doc ? xmlDocGetRootElement(m_doc) : nullptr;
    try {
        return KX::ItfPtr<IInStream>(new XmlStream(this, root, m_allowSameName));
    } catch (const std::bad_alloc& e) {
        KX::Debug::Trace("%s\n", e.what());
        throw;
    }
}

std::wstring XmlStorage::GetXmlString() {
    if (!m_doc) return {};
    xmlChar* mem = nullptr;
    int size = 0;
    {
        const Xml::ErrorsToTrace errors;
        // The library writes a document in the encoding it was read in; the
        // text is decoded as UTF-8, so a document of another encoding (a
        // Latin-1 or UTF-16 file) is written in UTF-8, with that declaration.
        if (m_doc->encoding && xmlParseCharEncoding(Xml::C(m_doc->encoding)) != XML_CHAR_ENCODING_UTF8)
            xmlDocDumpMemoryEnc(m_doc, &mem, &size, "UTF-8");
        else
            xmlDocDumpMemory(m_doc, &mem, &size);
    }
    const Xml::Text text(mem);
    return mem && size > 0 ? Xml::ToWide(std::string_view(text.c_str(), static_cast<size_t>(size))) : std::wstring();
}

xmlXPathObjectPtr XmlStorage::Evaluate(xmlNodePtr node, const std::string& expression) {
    const Xml::ErrorsToTrace errors;
    if (!m_xpath) {
        m_xpath = xmlXPathNewContext(m_doc);
        if (!m_xpath) return nullptr;
        m_xpath->error = Xml::ErrorToTrace;
    }
    return xmlXPathNodeEval(node, Xml::X(expression), m_xpath);
}

}  // namespace KX::IO
