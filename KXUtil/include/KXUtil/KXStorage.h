// Storages and streams: a storage is one XML document (a file or a text in
// memory), a stream one element of it. Callers write named values (double,
// int, 64-bit int, bool, wide string), 3-vectors and matrices into streams and
// read them back by name. Three storage kinds implement these interfaces:
//   XmlDom         the whole document as a tree: read, change, save;
//   XmlSequential  a forward-only reader (_enIOType Read) or a forward-only
//                  writer (Write) of a file.
// KX::IO::CreateStorage makes one; its other interfaces are reached by
// dynamic_cast (IInStorage, IOutStorage, IXmlStorage, IXmlStorageBase).
//
// Layout of what the streams write:
//   named values  attributes of the stream's element (default), or child
//                 elements holding the text when SetValueAsElement(true);
//                 names must be XML names (a write under another name is
//                 refused, a read gives the default);
//   double        the storage's number format (SetNumberFormat, default %G;
//                 a zero is written as 0, never -0);
//   int           decimal;   64-bit int  "0x" and lower-case hex digits of the
//                 two's-complement pattern (-1 is 0xffffffffffffffff);
//   bool          "true" / "false" (read: "true" in any case, else false);
//   vector        <name X=".." Y=".." Z=".."/>, always as attributes;
//   matrix        <name><Element><X>x, y, z</X><Y>..</Y><Z>..</Z>[<Pos>..</Pos>]
//                 </Element></name>: the first three entries of each row,
//                 written with enough digits to read back the same doubles;
//                 a 4x4's fourth column is not written and reads as 0, 0, 0, 1.
// Missing values read as 0, false, an empty text, (0, 0, 0) or the identity.
// Text is UTF-8 in the files; numbers use the classic "C" locale.
//
// Objects are reference-counted (KXBase.h): every returned storage or stream
// is a new reference in a KX::ItfPtr, null where there is none. A stream holds
// its storage, so the storage lives until its last stream is released; the
// storage's work at its end (freeing the document, finishing a written file)
// happens then. Objects belong to one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KXUtil/KXBase.h"
#include "KXUtil/KXExport.h"
#include "KXUtil/KXMatrix.h"
#include "KXUtil/KXVector.h"

namespace KX::IO {

enum _enStorageType : int32_t {
    XmlDom = 0,         // DOM storage
    XmlSequential = 2,  // streaming reader or writer, by the access direction
};

enum _enIOType : int32_t {
    Read = 0,
    Write = 1,
    ReadWrite = 2,  // refused for XmlSequential, ignored for XmlDom
};

class IStorage;
class IInStream;
class IOutStream;
class IXmlReaderStream;

class KX_UTIL_API IStorage : public virtual KX::IBase {
public:
    // Opens the file at path (UTF-8 on disk). False when it cannot be opened
    // or read.
    virtual bool Open(const wchar_t* path) = 0;

protected:
    ~IStorage() = default;
};

class KX_UTIL_API IInStorage : public virtual IStorage {
public:
    // The root element's stream; null when there is none to read.
    virtual KX::ItfPtr<IInStream> GetRootInStream() = 0;

protected:
    ~IInStorage() = default;
};

class KX_UTIL_API IOutStorage : public virtual IStorage {
public:
    // A stream over a new element called name (see each storage kind for
    // where the element goes).
    virtual KX::ItfPtr<IOutStream> CreateOutStream(const wchar_t* name) = 0;
    // Makes the stream's element the document's root (DOM storage).
    virtual bool SetRootStream(IOutStream* stream) = 0;
    // Writes the document to the file at path (DOM storage).
    virtual bool Save(const wchar_t* path) = 0;
    // Number format of doubles: a conversion letter (f, F, e, E, g, G) and an
    // optional precision of at most three digits: "G" is %G, "G15" %.15G,
    // "E3" %.3E. Null, empty or any other text gives %G.
    virtual void SetNumberFormat(const wchar_t* spec) = 0;

protected:
    ~IOutStorage() = default;
};

class KX_UTIL_API IXmlStorageBase : public virtual KX::IBase {
public:
    // Named values as child elements (true) or as attributes (false, the
    // default); read at every later read and write of every stream.
    virtual void SetValueAsElement(bool asElement) = 0;

protected:
    ~IXmlStorageBase() = default;
};

class KX_UTIL_API IXmlStorage : public virtual IXmlStorageBase {
public:
    // The document as text, without indentation, its XML declaration first;
    // empty when there is no document. A document read in another encoding
    // than UTF-8 is given in UTF-8, its declaration saying so.
    virtual std::wstring GetXmlString() = 0;
    // Replaces the document by the one parsed from text: its characters,
    // whatever encoding its XML declaration names.
    virtual bool LoadFromString(const wchar_t* text) = 0;
    // Whether one element may receive several children of one name.
    virtual void SetAllowSameNameStreams(bool allow) = 0;

protected:
    ~IXmlStorage() = default;
};

class KX_UTIL_API IStream : public virtual KX::IBase {
public:
    // The storage that owns the stream.
    virtual KX::ItfPtr<IStorage> GetStorage() = 0;

protected:
    ~IStream() = default;
};

class KX_UTIL_API IInStream : public virtual IStream {
public:
    virtual KX::ItfPtr<IInStream> GetChildStream(const wchar_t* name) = 0;
    virtual std::vector<KX::ItfPtr<IInStream>> GetChildStreams(const wchar_t* name) = 0;
    virtual double ReadDouble(const wchar_t* name) = 0;
    virtual std::wstring ReadString(const wchar_t* name) = 0;
    virtual int32_t ReadInt(const wchar_t* name) = 0;
    virtual KX::Vector ReadVector(const wchar_t* name) = 0;
    // Matrix reads throw std::invalid_argument when a row is missing or does
    // not hold exactly three numbers; a missing matrix reads as the identity.
    virtual KX::OMatrix ReadOMatrix(const wchar_t* name) = 0;
    virtual KX::TMatrix ReadTMatrix(const wchar_t* name) = 0;
    virtual int64_t ReadInt64(const wchar_t* name) = 0;
    virtual bool ReadBool(const wchar_t* name) = 0;
    virtual bool HasAttribute(const wchar_t* name) = 0;

protected:
    ~IInStream() = default;
};

// Writes return false when nothing (or not everything) could be written;
// what was written stays. Text holding a character that an XML document
// cannot hold (a control character other than tab, line feed and carriage
// return; U+FFFE, U+FFFF) is refused by every write of text.
class KX_UTIL_API IOutStream : public virtual IStream {
public:
    virtual bool AddChildStream(IOutStream* child) = 0;
    virtual bool WriteDouble(const wchar_t* name, double value) = 0;
    virtual bool WriteString(const wchar_t* name, const wchar_t* text) = 0;
    virtual bool WriteInt(const wchar_t* name, int32_t value) = 0;
    virtual bool WriteVector(const wchar_t* name, const KX::Vector& v) = 0;
    virtual bool WriteOMatrix(const wchar_t* name, const KX::OMatrix& m) = 0;
    virtual bool WriteTMatrix(const wchar_t* name, const KX::TMatrix& m) = 0;
    virtual bool WriteInt64(const wchar_t* name, int64_t value) = 0;
    virtual bool WriteBool(const wchar_t* name, bool value) = 0;
    virtual KX::ItfPtr<IOutStream> CreateChildOutStream(const wchar_t* name) = 0;

protected:
    ~IOutStream() = default;
};

// DOM streams only.
class KX_UTIL_API IXmlStream : public virtual IStream {
public:
    // Replaces the element's whole content (text and child elements) by text.
    virtual bool SetText(const wchar_t* text) = 0;
    // The concatenated text of all descendants.
    virtual std::wstring GetText() = 0;
    // Create or replace an attribute (SetAttributeDouble keeps the sign of -0).
    virtual bool SetAttributeDouble(const wchar_t* name, double value) = 0;
    virtual bool SetAttributeString(const wchar_t* name, const wchar_t* text) = 0;
    virtual bool SetAttributeInt(const wchar_t* name, int32_t value) = 0;

protected:
    ~IXmlStream() = default;
};

// Streams of the forward-only reader. All streams of one reader share one
// cursor that runs once through the file: read in document order (a stream's
// attributes before its children, children in the order they stand).
class KX_UTIL_API IXmlReaderStream : public virtual IInStream {
public:
    // No effect.
    virtual void Reserved() = 0;
    // The next element after this one under the same parent, when it has this
    // stream's name (an element of another name ends the walk: null).
    virtual KX::ItfPtr<IXmlReaderStream> GetNextSameNameStream() = 0;
    // The next element after this one under the same parent.
    virtual KX::ItfPtr<IXmlReaderStream> GetNextSiblingStream() = 0;
    // The element's name.
    virtual std::wstring GetName() = 0;
    // The markup of the element's content (entity escapes kept), while the
    // cursor stands on the element's start; empty otherwise.
    virtual std::wstring GetInnerXml() = 0;

protected:
    ~IXmlReaderStream() = default;
};

// Streams of the forward-only writer. Elements are started and ended in
// document order; attributes only while their element's start tag is open
// (before its first child or text).
class KX_UTIL_API IXmlWriterStream : public virtual IOutStream {
public:
    // Ends the innermost open element; throws KX::Exception when none is open.
    virtual void EndElement() = 0;
    // Text into the innermost open element, escaped.
    virtual bool WriteText(const wchar_t* text) = 0;

protected:
    ~IXmlWriterStream() = default;
};

// A new storage.
//   XmlDom: a DOM storage; when path is not null, the file is opened and a
//     failure gives null. allowSameNameStreams sets SetAllowSameNameStreams.
//   XmlSequential: a reader for Read, a writer for Write (and any other value
//     than Read and ReadWrite) over path; returned even when the file cannot
//     be opened. ReadWrite throws std::runtime_error("Not supported").
//   Any other kind throws std::runtime_error("Not inplemented").
KX_UTIL_API KX::ItfPtr<IStorage> CreateStorage(const wchar_t* path, _enStorageType kind, _enIOType direction,
                                               bool allowSameNameStreams);

}  // namespace KX::IO
