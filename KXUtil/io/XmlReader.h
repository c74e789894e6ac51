// The streaming reader: a forward-only storage over one XML file read by the
// libxml2 text reader, and its streams. One cursor runs once through the
// file; every stream of the storage works on it, so a document is read in
// order: a stream's attributes while the cursor stands on its start tag, its
// children in the order they stand (a child behind the cursor is not found
// again), repeated children walked with GetNextSameNameStream.
//
// Cursor bookkeeping: every element start the cursor passes gets an ordinal
// (1, 2, ...); the storage keeps the ordinals of the elements open around the
// cursor, one per depth (the root at depth 0), and the highest ordinal a
// stream was made at. A stream knows its element's depth, ordinal and parent
// ordinal, so it can tell whether the cursor is on its start tag, inside it,
// or past it; it never reads another element's attributes or children. An
// element a stream was made at is handed out once: searches find the elements
// after it.
//
// Documents whose DTD declares an entity are refused before the text reader
// sees them (the reader parses with XML_PARSE_HUGE, which lifts the library's
// guard against entity expansion); nothing is loaded from the network.
#pragma once

#include <libxml/xmlreader.h>

#include <vector>

#include "io/XmlStorageBase.h"
#include "io/XmlStreamBase.h"

namespace KX::IO {

class XmlReaderStorage;

class XmlReaderStream final : public KX::IBaseImpl<XmlReaderStream>,
                              public XmlInStreamBase<XmlReaderStream, IXmlReaderStream> {
public:
    // A stream at the element start under the storage's cursor.
    explicit XmlReaderStream(XmlReaderStorage* storage);
    ~XmlReaderStream() override;

    KX::ItfPtr<IStorage> GetStorage() override;
    KX::ItfPtr<IInStream> GetChildStream(const wchar_t* name) override;
    // Throws KX::Exception "Not supported in XmlReaderStream.".
    std::vector<KX::ItfPtr<IInStream>> GetChildStreams(const wchar_t* name) override;
    bool HasAttribute(const wchar_t* name) override;
    void Reserved() override {}
    KX::ItfPtr<IXmlReaderStream> GetNextSameNameStream() override;
    KX::ItfPtr<IXmlReaderStream> GetNextSiblingStream() override;
    std::wstring GetName() override;
    std::wstring GetInnerXml() override;

    // Hooks of the stream base layers (XmlStreamBase.h).
    const XmlStorageBase<IXmlStorageBase>& Settings() const;
    Xml::Text GetAttributeText(const char* name);
    // The decoded text content of the child element name ("a&b" for
    // <v>a&amp;b</v>); then the cursor moves past the child.
    Xml::Text GetElementText(const char* name);
    void SkipElement();
    KX::ItfPtr<XmlReaderStream> FindChild(const char* name);
    KX::ItfPtr<XmlReaderStream> GetNextChildStream(XmlReaderStream* parent, XmlReaderStream* previous,
                                                   const char* name);
    std::string RowText();

private:
    bool AtStart() const;
    KX::ItfPtr<XmlReaderStream> Sibling(bool sameName);

    KX::ItfPtr<XmlReaderStorage> m_storage;
    std::string m_name;  // qualified name of the element
    int m_depth;
    uint64_t m_ordinal;
    uint64_t m_parent;  // ordinal of the parent element; 0 for the root
};

class XmlReaderStorage final : public KX::IBaseImpl<XmlReaderStorage>,
                               public IInStorage,
                               public XmlStorageBase<IXmlStorageBase> {
public:
    // Opens path when it is not null.
    XmlReaderStorage(const wchar_t* path, bool valueAsElement);
    ~XmlReaderStorage() override;

    // False when a file is already open, path is null, the file cannot be
    // read, or its DTD declares entities.
    bool Open(const wchar_t* path) override;
    // The element at or after the cursor (the root on a fresh reader); null
    // without file or at the end.
    KX::ItfPtr<IInStream> GetRootInStream() override;

private:
    friend class XmlReaderStream;

    // Cursor moves: one node forward, or past the current node's subtree.
    // False at the end of the document or on a parse error (which ends it).
    bool Read() { return Observe(xmlTextReaderRead(m_reader)); }
    bool Next() { return Observe(xmlTextReaderNext(m_reader)); }
    bool Observe(int rc);

    bool OnElementStart() const { return !m_eof && m_type == XML_READER_TYPE_ELEMENT; }
    uint64_t Ordinal() const { return m_open.back(); }
    // Whether the cursor is inside the element of the given depth and ordinal
    // (on its start tag or within its content); depth -1 is the document.
    bool Inside(int depth, uint64_t ordinal) const;
    // Moves forward, inside the container element (depth target - 1, the
    // given ordinal), to the next element start at depth target that has not
    // been handed out. False, when the container ends first.
    bool Scan(int target, uint64_t container);
    bool NameIs(const std::string& name) const;
    KX::ItfPtr<XmlReaderStream> MakeStream();

    xmlTextReaderPtr m_reader = nullptr;
    bool m_started = false;
    bool m_eof = false;
    int m_type = XML_READER_TYPE_NONE;
    int m_depth = -1;
    std::vector<uint64_t> m_open;  // ordinals of the open elements, by depth
    uint64_t m_elements = 0;       // element starts passed
    uint64_t m_handed = 0;         // highest ordinal a stream was made at
};

inline const XmlStorageBase<IXmlStorageBase>& XmlReaderStream::Settings() const { return *m_storage; }

}  // namespace KX::IO
