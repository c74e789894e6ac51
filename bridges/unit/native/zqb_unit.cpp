// This file contains the unit bridge's shim: the extern "C" functions of
// zqb_unit.h over KXUtil's unit systems and conversion objects. Each body
// runs inside zqb::Guard, converts the managed texts with MarshalString and
// makes one call of KXUtil.
#include "native/zqb_unit.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Exposes KX::Unit and its conversion objects as plain C calls, so that exceptions and C++
// ownership stay on this side of the boundary. A call that can fail nulls its handle outputs
// first, then checks its pointers and does its work inside Guard, whose return value is the result
// code. Objects under construction are held by unique_ptr where several outputs must appear
// together, and leave it only once nothing more can throw. Handles passed out belong to the caller
// until the matching destroy or free call. This struct holds the result of a conversion over all
// types, so that it can be read entry by entry.
struct ZqbFactorList {
    std::vector<std::pair<std::wstring, double>> entries;
};

namespace {

using zqb::Guard;
using zqb::MarshalString;
using zqb::Require;

// Clears a handle output so that a failed call leaves a known state.
template <class T>
void ClearHandle(T** out) {
    if (out != nullptr) *out = nullptr;
}

// Builds a conversion object for both cf_create and cf_create_from. to_name is the argument name
// reported when to is null, since the second caller derives to from its own argument other.
int32_t CreateFactor(ZqbStatus* status, const KX::Unit* from, const KX::Unit* to, const char* to_name,
                     KX::Unit::ConvertFactor** factor, KX::Unit** from_copy, KX::Unit** to_copy) {
    // All three are cleared before the first check, so a null from still leaves factor and both
    // copies null.
    ClearHandle(factor);
    ClearHandle(from_copy);
    ClearHandle(to_copy);
    return Guard(status, [&] {
        Require(from, "from");
        Require(to, to_name);
        Require(factor, "factor");
        Require(from_copy, "from_copy");
        Require(to_copy, "to_copy");
        // Copies are taken so that later changes to the caller's units don't alter the conversion.
        auto f = std::make_unique<KX::Unit>(*from);
        auto t = std::make_unique<KX::Unit>(*to);
        // The conversion object keeps the addresses of f and t, so both must outlive it. If its
        // construction throws, the two copies are freed here. After it only release calls and
        // pointer writes follow, so the caller gets all three handles or none.
        auto cf = std::make_unique<KX::Unit::ConvertFactor>(f.get(), t.get());
        *factor = cf.release();
        *from_copy = f.release();
        *to_copy = t.release();
    });
}

}  // namespace

// Frees the text and leaves its pointer null; the status struct itself stays with the caller.
ZQB_API void zqb_unit_status_free(ZqbStatus* status) { zqb::ReleaseStatus(status); }

ZQB_API void zqb_unit_text_free(char16_t* text) { zqb::FreeText(text); }

ZQB_API int32_t zqb_unit_create(ZqbStatus* status, KX::Unit** out) {
    ClearHandle(out);
    return Guard(status, [&] {
        Require(out, "out");
        *out = new KX::Unit();
    });
}

ZQB_API int32_t zqb_unit_copy(ZqbStatus* status, const KX::Unit* source, KX::Unit** out) {
    ClearHandle(out);
    return Guard(status, [&] {
        Require(source, "source");
        Require(out, "out");
        *out = new KX::Unit(*source);
    });
}

// A copy that came with a conversion object may be destroyed only after that object, which still
// points at it.
ZQB_API void zqb_unit_destroy(KX::Unit* unit) { delete unit; }

ZQB_API int32_t zqb_unit_set_unit(ZqbStatus* status, KX::Unit* unit, const char16_t* type, const char16_t* name) {
    return Guard(status, [&] {
        Require(unit, "unit");
        // The converted texts are temporaries that live to the end of this statement, so both
        // pointers hold for the whole call.
        unit->SetUnit(MarshalString(type).c_str(), MarshalString(name).c_str());
    });
}

ZQB_API int32_t zqb_unit_get_unit(ZqbStatus* status, const KX::Unit* unit, const char16_t* type, ZqbText* out) {
    return Guard(status, [&] {
        Require(unit, "unit");
        Require(out, "out");
        // Nesting the calls keeps the converted type alive until SetText has finished with the
        // result. The caller frees the text with zqb_unit_text_free, even an empty one.
        zqb::SetText(out, unit->GetUnit(MarshalString(type).c_str()));
    });
}

ZQB_API int32_t zqb_unit_is_contain(ZqbStatus* status, const KX::Unit* unit, const char16_t* type, uint8_t* out) {
    return Guard(status, [&] {
        Require(unit, "unit");
        Require(out, "out");
        *out = unit->IsContain(MarshalString(type).c_str()) ? 1 : 0;
    });
}

ZQB_API int32_t zqb_unit_get_factor(ZqbStatus* status, const KX::Unit* unit, const char16_t* type, double* out) {
    return Guard(status, [&] {
        Require(unit, "unit");
        Require(out, "out");
        *out = unit->GetFactor(MarshalString(type).c_str());
    });
}

ZQB_API int32_t zqb_unit_convert_to(ZqbStatus* status, const KX::Unit* self, const KX::Unit* to,
                                    const char16_t* type, double* out) {
    return Guard(status, [&] {
        Require(self, "self");
        Require(to, "to");
        Require(out, "out");
        *out = self->ConvertTo(*to, MarshalString(type).c_str());
    });
}

// Collects the factors in a map, then copies them into a list the caller can index. A false result
// from ConvertTo is not an error: the call succeeds with *converted 0, and the list, perhaps
// empty, must still be freed.
ZQB_API int32_t zqb_unit_convert_to_all(ZqbStatus* status, const KX::Unit* self, const KX::Unit* to,
                                        uint8_t* converted, ZqbFactorList** out, int32_t* count) {
    ClearHandle(out);
    return Guard(status, [&] {
        Require(self, "self");
        Require(to, "to");
        Require(converted, "converted");
        Require(out, "out");
        Require(count, "count");
        std::map<std::wstring, double> map;
        const bool ok = self->ConvertTo(*to, map);
        auto list = std::make_unique<ZqbFactorList>();
        // The map iterates in ascending key order, which fixes the index of each entry: types set
        // as W, A, L are listed as A, L, W.
        list->entries.assign(map.begin(), map.end());
        // The count leaves as int32_t, so a larger list is refused before any output is written;
        // the unique_ptr then frees it.
        if (list->entries.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("too many types");
        *converted = ok ? 1 : 0;
        *count = static_cast<int32_t>(list->entries.size());
        *out = list.release();
    });
}

ZQB_API int32_t zqb_unit_factor_list_item(ZqbStatus* status, const ZqbFactorList* list, int32_t index,
                                          ZqbText* code, double* factor) {
    return Guard(status, [&] {
        Require(list, "list");
        Require(code, "code");
        Require(factor, "factor");
        // For a list of three entries, 0 to 2 pass, while -1 and 3 are refused before either
        // output is touched. The check must precede the cast below, which would turn a negative
        // index into a huge one.
        zqb::RequireIndex(index, static_cast<int64_t>(list->entries.size()), "index");
        const auto& [type, value] = list->entries[static_cast<std::size_t>(index)];
        // The text goes first: if SetText throws, factor is still unwritten.
        zqb::SetText(code, type);
        *factor = value;
    });
}

ZQB_API void zqb_unit_factor_list_free(ZqbFactorList* list) { delete list; }

ZQB_API int32_t zqb_unit_on_deserialization(ZqbStatus* status, KX::Unit* unit) {
    return Guard(status, [&] {
        Require(unit, "unit");
        unit->OnDeserialization();
    });
}

ZQB_API int32_t zqb_unit_equals(ZqbStatus* status, const KX::Unit* left, const KX::Unit* right, uint8_t* out) {
    return Guard(status, [&] {
        Require(left, "left");
        Require(right, "right");
        Require(out, "out");
        *out = (*left == *right) ? 1 : 0;
    });
}

// A table that can't be loaded is reported through *loaded as 0, with a successful return code.
// Initialize is static, so what it loads isn't tied to one unit handle.
ZQB_API int32_t zqb_unit_initialize(ZqbStatus* status, const char16_t* path, uint8_t* loaded) {
    return Guard(status, [&] {
        Require(loaded, "loaded");
        *loaded = KX::Unit::Initialize(MarshalString(path).c_str()) ? 1 : 0;
    });
}

ZQB_API int32_t zqb_unit_cf_create(ZqbStatus* status, const KX::Unit* from, const KX::Unit* to,
                                   KX::Unit::ConvertFactor** factor, KX::Unit** from_copy, KX::Unit** to_copy) {
    return CreateFactor(status, from, to, "to", factor, from_copy, to_copy);
}

ZQB_API int32_t zqb_unit_cf_create_from(ZqbStatus* status, const KX::Unit* from,
                                        const KX::Unit::ConvertFactor* other, KX::Unit::ConvertFactor** factor,
                                        KX::Unit** from_copy, KX::Unit** to_copy) {
    // A conversion object made here always has a target; one without fails as a null "other".
    const KX::Unit* to = other != nullptr ? other->GetToUnit() : nullptr;
    // CreateFactor copies the target, so the new object doesn't depend on other afterwards. The
    // copies behind other must still be alive during this call. With both from and other null, the
    // status names from, which is checked first.
    return CreateFactor(status, from, to, "other", factor, from_copy, to_copy);
}

ZQB_API void zqb_unit_cf_destroy(KX::Unit::ConvertFactor* factor) { delete factor; }

// Evaluates the expression with the factor's own copies of the units; for L from m to mm the
// result is 1000.
ZQB_API int32_t zqb_unit_cf_get(ZqbStatus* status, KX::Unit::ConvertFactor* factor, const char16_t* expression,
                                double* out) {
    return Guard(status, [&] {
        Require(factor, "factor");
        Require(out, "out");
        *out = (*factor)[MarshalString(expression).c_str()];
    });
}

ZQB_API int32_t zqb_unit_cf_shifting(ZqbStatus* status, KX::Unit::ConvertFactor* factor, const char16_t* type,
                                     double value, double* out) {
    return Guard(status, [&] {
        Require(factor, "factor");
        Require(out, "out");
        *out = factor->CalculateShiftingUnit(MarshalString(type).c_str(), value);
    });
}

ZQB_API int32_t zqb_unit_cf_from_ucf(ZqbStatus* status, const KX::Unit::ConvertFactor* factor, double* out) {
    return Guard(status, [&] {
        Require(factor, "factor");
        Require(out, "out");
        *out = factor->GetFromUCF();
    });
}

ZQB_API int32_t zqb_unit_cf_to_ucf(ZqbStatus* status, const KX::Unit::ConvertFactor* factor, double* out) {
    return Guard(status, [&] {
        Require(factor, "factor");
        Require(out, "out");
        *out = factor->GetToUCF();
    });
}
