// Fuzz target of the DOM storage's reading side: the input is a document,
// opened as a file and loaded from text. Every element is read through the
// generic operations (values, vectors, matrices). Checks beyond "no crash":
// serialising, loading the text again and serialising once more gives the
// same text; a matrix read either succeeds or throws the documented
// invalid-argument error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/KXStringUtf8.h"
#include "KXUtil/KXStorage.h"
#include "xml_fuzz_input.h"

namespace {

using KX::ItfPtr;
namespace IO = KX::IO;

void ReadEverything(IO::IInStream* s, int depth) {
    const wchar_t* names[] = {L"a", L"X", L"v", L"m", L"Element", L"item"};
    for (const wchar_t* n : names) {
        (void)s->ReadDouble(n);
        (void)s->ReadString(n);
        (void)s->ReadInt64(n);
        (void)s->ReadBool(n);
        (void)s->ReadVector(n);
        for (int k = 0; k < 2; ++k) {
            try {
                if (k)
                    (void)s->ReadTMatrix(n);
                else
                    (void)s->ReadOMatrix(n);
            } catch (const std::invalid_argument& e) {
                const std::string w = e.what();
                if (w != "Invalid vector string" && w != "The pVectorStream is null." &&
                    w != "The pStreamElement is null.")
                    std::abort();
            }
        }
    }
    if (depth >= 64) return;
    for (const ItfPtr<IO::IInStream>& c : s->GetChildStreams(L"*")) ReadEverything(c, depth + 1);
}

void Read(IO::IStorage* storage, bool asElement) {
    dynamic_cast<IO::IXmlStorageBase*>(storage)->SetValueAsElement(asElement);
    ItfPtr<IO::IInStream> root = dynamic_cast<IO::IInStorage*>(storage)->GetRootInStream();
    if (root) ReadEverything(root, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > xmlfuzz::kMaxInput) return 0;
    const std::wstring path = xmlfuzz::WriteInput("xml_dom", data, size);
    if (ItfPtr<IO::IStorage> s = IO::CreateStorage(path.c_str(), IO::XmlDom, IO::Read, false)) Read(s, false);

    ItfPtr<IO::IStorage> s = IO::CreateStorage(nullptr, IO::XmlDom, IO::Read, true);
    IO::IXmlStorage* xml = dynamic_cast<IO::IXmlStorage*>(s.GetInterface());
    const std::wstring text = KX::Utf8::ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!xml->LoadFromString(text.c_str())) return 0;
    Read(s, size % 2 == 1);
    const std::wstring once = xml->GetXmlString();
    if (!xml->LoadFromString(once.c_str())) std::abort();
    if (xml->GetXmlString() != once) std::abort();
    return 0;
}
