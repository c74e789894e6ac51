// Fuzz target: the unit table loader (KX::Unit::Initialize) on an arbitrary
// file in any encoding (UTF-8, UTF-16 of either byte order, Windows-1252).
//
// Input: the file. Each run starts from empty tables (this program parses no
// unit expression, so nothing holds on to table entries). Checked: no
// exception leaves Initialize; a load that fails leaves the tables as they
// were; the same text stored as UTF-16LE with a byte-order mark loads into
// the same tables; every loaded factor is what a unit system asks for.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <locale>
#include <string>

#include "KXUtil/KXUnit.h"
#include "fuzz_support.h"
#include "text/KXEncodingCodecvt.h"
#include "text/KXEncodingInternal.h"
#include "text/KXStringUtf8.h"
#include "units/KXUnitTable.h"

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameTable(const KX::UnitFactorTable& a, const KX::UnitFactorTable& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || i->second.size() != j->second.size()) return false;
        for (auto u = i->second.begin(), v = j->second.begin(); u != i->second.end(); ++u, ++v)
            if (u->first != v->first || !SameBits(u->second, v->second)) return false;
    }
    return true;
}

struct Tables {
    KX::UnitFactorTable factors;
    KX::UnitShiftTable shifts;
};

Tables Snapshot() { return {KX::GetUnitFactorTable(), KX::GetUnitShiftTable()}; }

void Clear() {
    KX::GetUnitFactorTable().clear();
    KX::GetUnitShiftTable().clear();
}

bool Load(const std::string& path) {
    const std::wstring wide(path.begin(), path.end());  // the scratch path is ASCII
    try {
        return KX::Unit::Initialize(wide.c_str());
    } catch (...) {
        ZQ_FUZZ_CHECK(false, "an exception left KX::Unit::Initialize");
    }
    return false;
}

// text as UTF-16LE with a byte-order mark, written by the library's facet.
void WriteUtf16LeWithMark(const std::string& path, const std::wstring& text) {
    zqfuzz::WriteFile(path, "\xFF\xFE");
    std::wofstream out(path, std::ios::binary | std::ios::app);
    out.imbue(KX::WithTextCodec(std::locale::classic(), KX::TextCodec::Utf16Le, false));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    ZQ_FUZZ_CHECK(out.good(), "cannot write the UTF-16 copy");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const zqfuzz::ScratchDir& dir = zqfuzz::ScratchDir::Get();
    const std::string path = dir.Path("units.xml");
    zqfuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    Clear();
    const Tables before = Snapshot();
    const bool loaded = Load(path);
    const Tables after = Snapshot();
    if (!loaded) {
        ZQ_FUZZ_CHECK(SameTable(before.factors, after.factors) && SameTable(before.shifts, after.shifts),
                      "a failed load changed the tables");
    }

    // The text as the loader decoded it, stored again as UTF-16LE.
    std::string utf8;
    ZQ_FUZZ_CHECK(KX::ReadTextFileAsUtf8(std::wstring(path.begin(), path.end()).c_str(), utf8),
                  "the table file cannot be read back");
    const std::string path16 = dir.Path("units16.xml");
    WriteUtf16LeWithMark(path16, KX::Utf8::ToWide(utf8));
    Clear();
    const bool loaded16 = Load(path16);
    ZQ_FUZZ_CHECK(loaded16 == loaded, "the UTF-16 copy loads differently");
    ZQ_FUZZ_CHECK(SameTable(KX::GetUnitFactorTable(), after.factors) &&
                      SameTable(KX::GetUnitShiftTable(), after.shifts),
                  "the UTF-16 copy gives other tables");

    // Every factor as a unit system of that unit sees it.
    for (const auto& [type, units] : after.factors) {
        for (const auto& [name, factor] : units) {
            // Names with a zero character end early as C strings; skip them.
            if (type.find(L'\0') != std::wstring::npos || name.find(L'\0') != std::wstring::npos) continue;
            KX::Unit u;
            u.SetUnit(type.c_str(), name.c_str());
            ZQ_FUZZ_CHECK(SameBits(u.GetFactor(type.c_str()), factor), "a unit system sees another factor");
        }
    }
    return 0;
}
