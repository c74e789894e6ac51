// The streaming writer: a forward-only storage that writes one XML file with
// the libxml2 text writer (UTF-8, declaration version "1.0" encoding "utf-8",
// two-space indentation), and its streams. A stream stands for an element it
// started; where that element is, is the text writer's business (its stack of
// open elements): children and texts go into the innermost open element,
// attributes into its start tag while that is still open. Elements still open
// when the storage goes are closed, and the file is complete only then.
//
// The storage keeps the count of open elements, so that a vector or matrix
// write ends exactly the elements it started, also when it fails; a second
// root element, a name that is not an XML name and an attribute written twice
// into one start tag are refused, so the file stays well-formed.
//
// The text writer writes into the storage's own file sink, which never reports
// a failed write to the library (that would print to standard error) but
// traces it and marks the storage: every later write then fails.
#pragma once

#include <libxml/xmlwriter.h>

#include <string>
#include <vector>

#include "io/XmlStorageBase.h"
#include "io/XmlStreamBase.h"

namespace KX::IO {

class XmlWriterStorage;

class XmlWriterStream final : public KX::IBaseImpl<XmlWriterStream>,
                              public XmlOutStreamBase<XmlWriterStream, IXmlWriterStream> {
public:
    // Starts the element name at the writer's position; throws KX::Exception
    // "Fail to write start element : %s" when it cannot. given is the name as
    // the caller gave it, for the message (null: name).
    XmlWriterStream(XmlWriterStorage* storage, const char* name, const wchar_t* given);
    ~XmlWriterStream() override;

    KX::ItfPtr<IStorage> GetStorage() override;
    // Throws KX::Exception: children are started with CreateChildOutStream.
    bool AddChildStream(IOutStream* child) override;
    KX::ItfPtr<IOutStream> CreateChildOutStream(const wchar_t* name) override;
    void EndElement() override;
    bool WriteText(const wchar_t* text) override;

    // Hooks of the stream base layers (XmlStreamBase.h).
    const XmlStorageBase<IXmlStorageBase>& Settings() const;
    bool WriteElementValue(const char* name, const char* text);
    bool WriteAttributeValue(const char* name, const char* text);
    bool RefusesChild(const char*) { return false; }
    KX::ItfPtr<XmlWriterStream> CreateNextChildStream(XmlWriterStream* parent, XmlWriterStream* previous,
                                                      const char* name);
    bool WriteRowText(const std::string& text);
    int OpenDepth() const;
    void CloseTo(int depth);

private:
    KX::ItfPtr<XmlWriterStorage> m_storage;
};

class XmlWriterStorage final : public KX::IBaseImpl<XmlWriterStorage>,
                               public IOutStorage,
                               public XmlStorageBase<IXmlStorageBase> {
public:
    // Creates the file at path when path is neither null nor empty.
    XmlWriterStorage(const wchar_t* path, bool valueAsElement);
    // Ends the document (closing every open element) and closes the file.
    ~XmlWriterStorage() override;

    bool Open(const wchar_t* path) override;
    // The root element when none is open (only once), else a child of the
    // innermost open element.
    KX::ItfPtr<IOutStream> CreateOutStream(const wchar_t* name) override;
    // Both throw KX::Exception "Not supported function.".
    bool SetRootStream(IOutStream* stream) override;
    bool Save(const wchar_t* path) override;
    void SetNumberFormat(const wchar_t* spec) override { BuildNumberFormat(spec); }

    // For the streams. StartElement throws like the stream's constructor;
    // the others return false when the library or the state refuses.
    void StartElement(const char* name, const wchar_t* given);
    bool EndElement();
    bool WriteText(const char* text);
    bool WriteAttribute(const char* name, const char* value);
    int Depth() const { return m_depth; }

private:
    struct FileSink;

    bool Create(const std::string& path);
    // Whether the writer can take more: open, and no write to the file failed.
    bool Writing() const;

    xmlTextWriterPtr m_writer = nullptr;
    FileSink* m_sink = nullptr;  // owned by m_writer's output buffer
    int m_depth = 0;             // elements open
    bool m_rootStarted = false;
    bool m_tagOpen = false;      // the innermost start tag still takes attributes
    std::vector<std::string> m_tagAttributes;  // names written into it
};

inline const XmlStorageBase<IXmlStorageBase>& XmlWriterStream::Settings() const { return *m_storage; }

}  // namespace KX::IO
