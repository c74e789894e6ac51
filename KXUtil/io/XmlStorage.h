// The DOM storage: a whole XML document held as a libxml2 tree that can be
// loaded from a file or a text, read and changed through streams, given out as
// text and saved with two-space indentation. KX::IO::XmlStream is a stream
// over one element of the tree.
//
// Elements made by CreateOutStream / CreateChildOutStream belong to the
// storage's document but stand outside its tree until SetRootStream or
// AddChildStream attaches them; the storage frees those never attached with
// its document. When a tree is freed (the old root replaced by SetRootStream,
// the children replaced by SetText, the whole document replaced by Open or
// LoadFromString), every stream over an element of it loses its element:
// reads give defaults and writes fail. Streams of another storage are refused,
// never moved between documents.
//
// GetChildStream and GetChildStreams evaluate their argument as an XPath
// expression with the stream's element as context node (a plain name selects
// the children of that name); they give streams over the elements selected.
// Every other lookup (named values, vectors, matrices, the same-name checks)
// compares element names exactly.
#pragma once

#include <libxml/xpath.h>

#include <unordered_set>

#include "io/XmlStorageBase.h"
#include "io/XmlStreamBase.h"

namespace KX::IO {

class XmlStorage;

class XmlStream final : public KX::IBaseImpl<XmlStream>,
                        public XmlInStreamBase<XmlStream, IInStream>,
                        public XmlOutStreamBase<XmlStream, IOutStream>,
                        public XmlInOutStreamBase<XmlStream, IXmlStream> {
public:
    // element may be null; allowSameName is the stream's own copy of the
    // storage's same-name switch (consulted by AddChildStream).
    XmlStream(XmlStorage* storage, xmlNodePtr element, bool allowSameName);
    ~XmlStream() override;

    KX::ItfPtr<IStorage> GetStorage() override;

    KX::ItfPtr<IInStream> GetChildStream(const wchar_t* name) override;
    std::vector<KX::ItfPtr<IInStream>> GetChildStreams(const wchar_t* name) override;
    bool HasAttribute(const wchar_t* name) override;

    bool AddChildStream(IOutStream* child) override;
    KX::ItfPtr<IOutStream> CreateChildOutStream(const wchar_t* name) override;

    bool SetText(const wchar_t* text) override;
    std::wstring GetText() override;
    bool SetAttributeDouble(const wchar_t* name, double value) override;
    bool SetAttributeString(const wchar_t* name, const wchar_t* text) override;
    bool SetAttributeInt(const wchar_t* name, int32_t value) override;

    // Hooks of the stream base layers (XmlStreamBase.h).
    const XmlStorageBase<IXmlStorage>& Settings() const;
    Xml::Text GetAttributeText(const char* name);
    Xml::Text GetElementText(const char* name);
    void SkipElement() {}
    KX::ItfPtr<XmlStream> FindChild(const char* name);
    KX::ItfPtr<XmlStream> GetNextChildStream(XmlStream* parent, XmlStream* previous, const char* name);
    std::string RowText();
    bool WriteElementValue(const char* name, const char* text);
    bool WriteAttributeValue(const char* name, const char* text);
    bool RefusesChild(const char* name);
    KX::ItfPtr<XmlStream> CreateNextChildStream(XmlStream* parent, XmlStream* previous, const char* name);
    bool WriteRowText(const std::string& text);
    int OpenDepth() const { return 0; }
    void CloseTo(int) {}

    xmlNodePtr Element() const { return m_element; }

private:
    friend class XmlStorage;

    bool Attach(XmlStream* child);
    void ReplaceContent(const std::string& text);
    bool SetAttribute(const char* name, const char* value);
    // The element nodes the expression selects, in document order; false
    // (with the trace "No stream named %s") when it cannot be evaluated.
    bool Select(const wchar_t* name, std::vector<xmlNodePtr>& out, bool traceMisses);

    KX::ItfPtr<XmlStorage> m_storage;
    xmlNodePtr m_element;
    bool m_allowSameName;
    XmlStream* m_prev = nullptr;  // the storage's list of live streams
    XmlStream* m_next = nullptr;
};

class XmlStorage final : public KX::IBaseImpl<XmlStorage>,
                         public IOutStorage,
                         public IInStorage,
                         public XmlStorageBase<IXmlStorage> {
public:
    // A new empty document (version "1.0", no root element).
    explicit XmlStorage(bool allowSameNameStreams);
    ~XmlStorage() override;

    bool Open(const wchar_t* path) override;

    KX::ItfPtr<IOutStream> CreateOutStream(const wchar_t* name) override;
    bool SetRootStream(IOutStream* stream) override;
    bool Save(const wchar_t* path) override;
    void SetNumberFormat(const wchar_t* spec) override { BuildNumberFormat(spec); }

    KX::ItfPtr<IInStream> GetRootInStream() override;

    std::wstring GetXmlString() override;
    bool LoadFromString(const wchar_t* text) override;
    void SetAllowSameNameStreams(bool allow) override { m_allowSameName = allow; }

    // For the streams.
    bool AllowSameName() const { return m_allowSameName; }
    xmlDocPtr Document() const { return m_doc; }
    bool InDocument(const xmlNode* node) const;
    // XPath evaluation with node as context node; null when it fails.
    xmlXPathObjectPtr Evaluate(xmlNodePtr node, const std::string& expression);
    // A stream over a new element called name outside the tree (null when
    // there is no document or name is not an XML name).
    KX::ItfPtr<XmlStream> NewElement(const char* name, bool allowSameName);
    // Frees the element of a stream made by NewElement that could not be
    // attached.
    void FreeUnattached(XmlStream* stream);
    void Attached(xmlNodePtr node) { m_unattached.erase(node); }
    void Detached(xmlNodePtr node) { m_unattached.insert(node); }
    // Streams over node's descendants (and node itself when withNode) lose
    // their element; called before that tree is freed.
    void ForgetElements(const xmlNode* node, bool withNode);

private:
    friend class XmlStream;

    // Frees the document with every element made for it; every stream loses
    // its element.
    void DiscardDocument();
    // Adopts a freshly parsed document (null, or refused for declaring
    // entities: false).
    bool Adopt(xmlDocPtr doc, bool refused);

    xmlDocPtr m_doc = nullptr;
    xmlXPathContextPtr m_xpath = nullptr;  // made on first use for m_doc
    bool m_allowSameName;
    XmlStream* m_streams = nullptr;
    std::unordered_set<xmlNodePtr> m_unattached;  // made here, without parent
};

inline const XmlStorageBase<IXmlStorage>& XmlStream::Settings() const { return *m_storage; }

}  // namespace KX::IO
