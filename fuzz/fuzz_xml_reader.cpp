// Fuzz target of the streaming reader: the input is a file read forward. When
// the DOM storage accepts the same file and the reader reports no parse error
// (the two parsers differ on a few inputs, such as zero bytes after the root
// element, which the DOM parser takes for the end of the text), the reader
// must see what the DOM sees: walking the DOM tree in document order, the
// reader finds every element by name, in order, with the same attribute
// values.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/KXDebugInternal.h"
#include "text/KXStringUtf8.h"
#include "KXUtil/KXStorage.h"
#include "xml_fuzz_input.h"
#include "io/XmlStorage.h"

namespace {

using KX::ItfPtr;
namespace IO = KX::IO;

std::wstring Wide(const xmlChar* s) { return KX::Utf8::ToWide(reinterpret_cast<const char*>(s)); }

std::wstring QName(const xmlNode* n) {
    std::wstring name = Wide(n->name);
    return n->ns && n->ns->prefix ? Wide(n->ns->prefix) + L":" + name : name;
}

// The DOM element node and the reader stream at the same element: the same
// attributes, then the same children, found by name in document order.
bool Same(const xmlNode* node, IO::IInStream* reader, int depth) {
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        const std::wstring name = Wide(a->name);
        if (a->ns || name.find(L':') != std::wstring::npos) continue;  // prefixed: looked up differently
        xmlChar* v = xmlGetProp(node, a->name);
        const std::wstring dom = v ? Wide(v) : std::wstring();
        xmlFree(v);
        if (reader->ReadString(name.c_str()) != dom) return false;
    }
    if (depth >= 64) return true;
    for (const xmlNode* c = xmlFirstElementChild(const_cast<xmlNode*>(node)); c;
         c = xmlNextElementSibling(const_cast<xmlNode*>(c))) {
        ItfPtr<IO::IInStream> child = reader->GetChildStream(QName(c).c_str());
        if (!child || !Same(c, child, depth + 1)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > xmlfuzz::kMaxInput) return 0;
    const std::wstring path = xmlfuzz::WriteInput("xml_reader", data, size);

    // The reader alone, in both value forms, with whatever it can read.
    for (bool asElement : {false, true}) {
        ItfPtr<IO::IStorage> s = IO::CreateStorage(path.c_str(), IO::XmlSequential, IO::Read, false);
        dynamic_cast<IO::IXmlStorageBase*>(s.GetInterface())->SetValueAsElement(asElement);
        ItfPtr<IO::IInStream> root = dynamic_cast<IO::IInStorage*>(s.GetInterface())->GetRootInStream();
        for (auto r = ItfPtr<IO::IXmlReaderStream>(dynamic_cast<IO::IXmlReaderStream*>(root.GetInterface()));
             r; r = r->GetNextSiblingStream()) {
            (void)r->ReadDouble(L"a");
            (void)r->ReadVector(L"v");
            try {
                (void)r->ReadTMatrix(L"m");
            } catch (const std::invalid_argument&) {
            }
            (void)r->GetInnerXml();
            (void)r->GetChildStream(L"item");
        }
    }

    // Against the DOM storage.
    ItfPtr<IO::IStorage> dom = IO::CreateStorage(path.c_str(), IO::XmlDom, IO::Read, false);
    if (!dom) return 0;
    ItfPtr<IO::IInStream> droot = dynamic_cast<IO::IInStorage*>(dom.GetInterface())->GetRootInStream();
    const xmlNode* node = dynamic_cast<IO::XmlStream*>(droot.GetInterface())->Element();
    if (!node) return 0;
    std::string errors;
    KX::Debug::SetTraceSink([&](std::string_view t) { errors += t; });
    ItfPtr<IO::IStorage> s = IO::CreateStorage(path.c_str(), IO::XmlSequential, IO::Read, false);
    ItfPtr<IO::IInStream> root = dynamic_cast<IO::IInStorage*>(s.GetInterface())->GetRootInStream();
    const bool same = root && Same(node, root, 0);
    KX::Debug::SetTraceSink({});
    if (!same && errors.empty()) std::abort();
    return 0;
}
