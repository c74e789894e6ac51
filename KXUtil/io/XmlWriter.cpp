// This file contains the streaming writer KX::IO::XmlWriterStorage and its
// stream KX::IO::XmlWriterStream over the libxml2 text writer.
#include "io/XmlWriter.h"

#include <libxml/threads.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "KXUtil/KXDebug.h"
#include "KXUtil/KXException.h"

namespace KX::IO {

namespace {

// given: the name as the caller gave it; null for a name of the library's own
// (UTF-8).
[[noreturn]] void ThrowStartFailure(const wchar_t* given, const char* name) {
    const std::wstring n = given ? std::wstring(given) : Xml::ToWide(std::string_view(name ? name : ""));
    KX::ExceptionThrower(KX_WFILE, __LINE__)(L"Fail to write start element : %ls", n.c_str());
}

[[noreturn]] void ThrowEndFailure() { KX::ExceptionThrower(KX_WFILE, __LINE__)(L"Fail to write end element."); }

}  // namespace

// ---- XmlWriterStorage ------------------------------------------------------

struct XmlWriterStorage::FileSink {
    std::FILE* file = nullptr;
    std::string path;
    bool failed = false;

    // Only the first failure is traced. The flag is never cleared, so Writing() stays false and
    // each later start, end, text or attribute is refused.
    void Fail(const char* what) {
        if (!failed) KX::Debug::Trace("XML writer: cannot %s %s\n", what, path.c_str());
        failed = true;
    }
    static int Write(void* ctx, const char* bytes, int len) {
        auto* s = static_cast<FileSink*>(ctx);
        // The full length is reported even when bytes were lost, so libxml2 sees no error here.
        // Callers learn of it by testing Writing() again after each library call. Because libxml2
        // buffers output, a failed write may surface at a later call than the one that produced
        // the bytes.
        if (!s->failed && std::fwrite(bytes, 1, static_cast<size_t>(len), s->file) != static_cast<size_t>(len))
            s->Fail("write");
        return len;
    }
    // Runs when the output buffer is closed, normally from within xmlFreeTextWriter. It deletes
    // the sink, so m_sink must not be read after the writer is freed.
    static int Close(void* ctx) {
        auto* s = static_cast<FileSink*>(ctx);
        if (std::fclose(s->file) != 0) s->Fail("close");
        delete s;
        return 0;
    }
};

// The writer is tested first because m_sink is set only once Create has succeeded.
bool XmlWriterStorage::Writing() const { return m_writer && !m_sink->failed; }

XmlWriterStorage::XmlWriterStorage(const wchar_t* path, bool valueAsElement) : XmlStorageBase(valueAsElement) {
    std::string p;
    if (path && *path && Xml::ToUtf8(path, p)) Create(p);
}

// Ending the document closes elements still open, and freeing the writer flushes and closes the
// file. The library is released last, after the error scope has ended, to match the acquire in
// Create.
XmlWriterStorage::~XmlWriterStorage() {
    if (!m_writer) return;
    {
        const Xml::ErrorsToTrace errors;
        xmlTextWriterEndDocument(m_writer);
        xmlFreeTextWriter(m_writer);
    }
    Xml::ReleaseLibrary(Xml::Cleanup::Threads);
}

bool XmlWriterStorage::Create(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    auto* sink = new FileSink{file, path};
    xmlInitThreads();
    Xml::AcquireLibrary();
    {
        const Xml::ErrorsToTrace errors;
        xmlOutputBufferPtr out = xmlOutputBufferCreateIO(FileSink::Write, FileSink::Close, sink, nullptr);
        if (!out) {
            FileSink::Close(sink);
        } else {
            // From here the output buffer owns the sink, the writer the buffer.
            m_writer = xmlNewTextWriter(out);
            if (!m_writer) xmlOutputBufferClose(out);
        }
        if (m_writer && (xmlTextWriterSetIndent(m_writer, 1) < 0 ||
                         xmlTextWriterSetIndentString(m_writer, Xml::X("  ")) < 0 ||
                         xmlTextWriterStartDocument(m_writer, "1.0", "utf-8", nullptr) < 0)) {
            // Freeing the writer also closes the file and deletes the sink, which is why m_sink is
            // assigned only after this point.
            xmlFreeTextWriter(m_writer);
            m_writer = nullptr;
        }
    }
    if (!m_writer) {
        // The destructor releases the library only when there is a writer, so a failed Create has
        // to balance its own acquire.
        Xml::ReleaseLibrary(Xml::Cleanup::Threads);
        return false;
    }
    m_sink = sink;
    return true;
}

// Refused while a writer exists. After a failed attempt m_writer is null, so another path can be
// tried.
bool XmlWriterStorage::Open(const wchar_t* path) {
    std::string p;
    if (m_writer || !path || !*path || !Xml::ToUtf8(path, p)) return false;
    return Create(p);
}

KX::ItfPtr<IOutStream> XmlWriterStorage::CreateOutStream(const wchar_t* name) {
    std::string n;
    if (!name || !Xml::ToUtf8(name, n)) ThrowStartFailure(name ? name : L"", nullptr);
    return KX::ItfPtr<IOutStream>(new XmlWriterStream(this, n.c_str(), name));
}

bool XmlWriterStorage::SetRootStream(IOutStream*) {
    KX::ExceptionThrower(KX_WFILE, __LINE__)(L"Not supported function.");
}

bool XmlWriterStorage::Save(const wchar_t*) { KX::ExceptionThrower(KX_WFILE, __LINE__)(L"Not supported function."); }

// Throws on failure, unlike the other write steps, which return false. m_rootStarted stays set
// once the depth is back at 0, so a second top-level element is refused.
void XmlWriterStorage::StartElement(const char* name, const wchar_t* given) {
    // A second root element would make the file ill-formed.
    if (!Writing() || !Xml::IsXmlName(name) || (m_depth == 0 && m_rootStarted)) ThrowStartFailure(given, name);
    if (xmlTextWriterStartElement(m_writer, Xml::X(name)) < 0 || !Writing()) ThrowStartFailure(given, name);
    ++m_depth;
    m_rootStarted = true;
    m_tagOpen = true;
    m_tagAttributes.clear();
}

bool XmlWriterStorage::EndElement() {
    if (!Writing() || m_depth == 0) return false;
    if (xmlTextWriterEndElement(m_writer) < 0 || !Writing()) return false;
    --m_depth;
    // The parent becomes innermost again, but its start tag was finished when the child began, so
    // it takes no more attributes.
    m_tagOpen = false;
    return true;
}

bool XmlWriterStorage::WriteText(const char* text) {
    if (!Writing() || m_depth == 0) return false;
    if (xmlTextWriterWriteString(m_writer, Xml::X(text)) < 0 || !Writing()) return false;
    // Text finishes the start tag, so an element's attributes have to be written before its text.
    m_tagOpen = false;
    return true;
}

bool XmlWriterStorage::WriteAttribute(const char* name, const char* value) {
    if (!Writing() || !m_tagOpen ||
        std::find(m_tagAttributes.begin(), m_tagAttributes.end(), name) != m_tagAttributes.end())
        return false;
    if (xmlTextWriterWriteAttribute(m_writer, Xml::X(name), Xml::X(value)) < 0 || !Writing()) return false;
    // Recorded only after a successful write; the list covers the current start tag and is emptied
    // by StartElement.
    m_tagAttributes.emplace_back(name);
    return true;
}

// ---- XmlWriterStream -------------------------------------------------------

XmlWriterStream::XmlWriterStream(XmlWriterStorage* storage, const char* name, const wchar_t* given)
    : m_storage(storage) {
    storage->StartElement(name, given);
}

// Dropping a stream does not end its element; that takes EndElement, CloseTo or the end of the
// document.
XmlWriterStream::~XmlWriterStream() = default;

KX::ItfPtr<IStorage> XmlWriterStream::GetStorage() { return KX::ItfPtr<IStorage>(m_storage.GetInterface()); }

bool XmlWriterStream::AddChildStream(IOutStream*) {
    KX::ExceptionThrower(KX_WFILE, __LINE__)(
        L"This function not supported in XmlWriterStream. Use CreateChildOutStream instead");
}

// The child opens inside the storage's innermost open element, whichever stream this is called on.
KX::ItfPtr<IOutStream> XmlWriterStream::CreateChildOutStream(const wchar_t* name) {
    return m_storage->CreateOutStream(name);
}

void XmlWriterStream::EndElement() {
    if (!m_storage->EndElement()) ThrowEndFailure();
}

bool XmlWriterStream::WriteText(const wchar_t* text) {
    std::string t;
    return Xml::ToXmlText(text, t) && m_storage->WriteText(t.c_str());
}

bool XmlWriterStream::WriteAttributeValue(const char* name, const char* text) {
    return m_storage->WriteAttribute(name, text);
}

bool XmlWriterStream::WriteElementValue(const char* name, const char* text) {
    m_storage->StartElement(name, nullptr);
    const bool written = m_storage->WriteText(text);
    // EndElement comes first in the condition so that the element is closed even when its text
    // failed.
    return m_storage->EndElement() && written;
}

// parent is only checked for null; position comes from what is open. For a 3x3 matrix written at
// depth 1, the matrix opens at 2, Element at 3 and X at 4. Y first ends X (3), then opens at 4,
// and Z does the same. CloseTo(1) then ends Z, Element and the matrix.
KX::ItfPtr<XmlWriterStream> XmlWriterStream::CreateNextChildStream(XmlWriterStream* parent, XmlWriterStream* previous,
                                                                   const char* name) {
    if (previous)
        previous->EndElement();  // closes the previous sibling, the innermost open element
    else if (!parent)
        throw std::invalid_argument("Both pOutStream and pPreviousSibilingStream art null");
    return KX::ItfPtr<XmlWriterStream>(new XmlWriterStream(m_storage, name, nullptr));
}

bool XmlWriterStream::WriteRowText(const std::string& text) { return m_storage->WriteText(text.c_str()); }

int XmlWriterStream::OpenDepth() const { return m_storage->Depth(); }

void XmlWriterStream::CloseTo(int depth) {
    // Uses the storage's EndElement, which returns false, because this runs in Closer's
    // destructor, where the throwing stream version would be fatal. A failed end leaves the depth
    // unchanged, so the loop must stop there.
    while (m_storage->Depth() > depth && m_storage->EndElement()) {
    }
}

}  // namespace KX::IO
