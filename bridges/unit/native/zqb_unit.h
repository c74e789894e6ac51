// C surface of the unit bridge's shim (libzqb_unit.so), called by the
// assembly KX.Models.Post.Unit through DllImport (managed/NativeMethods.cs
// mirrors it). It wraps KXUtil's KX::Unit and KX::Unit::ConvertFactor.
//
// Conventions (common/native/zqb_shim.h): a function that can fail takes the
// status first and returns its code; handles are the native objects'
// addresses, created here and released by the matching _destroy or _free;
// type codes, unit names, expressions and paths are zero-terminated UTF-16,
// read up to the first zero (a null text reads as empty); booleans are
// uint8_t 0 or 1. Handle outputs are null after a failed call; other outputs
// are written only on success.
#pragma once

#include <cstdint>

#include "KXUtil/KXUnit.h"
#include "zqb_shim.h"

// The factors of one ConvertTo over all types, in ascending type code.
struct ZqbFactorList;

ZQB_API void zqb_unit_status_free(ZqbStatus* status);
ZQB_API void zqb_unit_text_free(char16_t* text);

// Unit systems.
ZQB_API int32_t zqb_unit_create(ZqbStatus* status, KX::Unit** out);
ZQB_API int32_t zqb_unit_copy(ZqbStatus* status, const KX::Unit* source, KX::Unit** out);
ZQB_API void zqb_unit_destroy(KX::Unit* unit);  // null is ignored
ZQB_API int32_t zqb_unit_set_unit(ZqbStatus* status, KX::Unit* unit, const char16_t* type,
                                  const char16_t* name);
// *out = the unit name of type (empty for a type the system lacks).
ZQB_API int32_t zqb_unit_get_unit(ZqbStatus* status, const KX::Unit* unit, const char16_t* type, ZqbText* out);
ZQB_API int32_t zqb_unit_is_contain(ZqbStatus* status, const KX::Unit* unit, const char16_t* type, uint8_t* out);
ZQB_API int32_t zqb_unit_get_factor(ZqbStatus* status, const KX::Unit* unit, const char16_t* type, double* out);
// *out = self.ConvertTo(to, type).
ZQB_API int32_t zqb_unit_convert_to(ZqbStatus* status, const KX::Unit* self, const KX::Unit* to,
                                    const char16_t* type, double* out);
// self.ConvertTo(to, map): *converted = its result, *out = the map as a list
// of *count entries (released by zqb_unit_factor_list_free).
ZQB_API int32_t zqb_unit_convert_to_all(ZqbStatus* status, const KX::Unit* self, const KX::Unit* to,
                                        uint8_t* converted, ZqbFactorList** out, int32_t* count);
// Entry index (0 <= index < count) of a list: its type code and factor.
ZQB_API int32_t zqb_unit_factor_list_item(ZqbStatus* status, const ZqbFactorList* list, int32_t index,
                                          ZqbText* code, double* factor);
ZQB_API void zqb_unit_factor_list_free(ZqbFactorList* list);  // null is ignored
ZQB_API int32_t zqb_unit_on_deserialization(ZqbStatus* status, KX::Unit* unit);
ZQB_API int32_t zqb_unit_equals(ZqbStatus* status, const KX::Unit* left, const KX::Unit* right, uint8_t* out);
// KX::Unit::Initialize(path); *loaded = its result.
ZQB_API int32_t zqb_unit_initialize(ZqbStatus* status, const char16_t* path, uint8_t* loaded);

// Conversion objects. A conversion object works on two private copies of the
// unit systems it converts between; creating one returns the three handles,
// which the caller releases in the order factor, then the two copies.
ZQB_API int32_t zqb_unit_cf_create(ZqbStatus* status, const KX::Unit* from, const KX::Unit* to,
                                   KX::Unit::ConvertFactor** factor, KX::Unit** from_copy, KX::Unit** to_copy);
// As zqb_unit_cf_create, with to = the target of other.
ZQB_API int32_t zqb_unit_cf_create_from(ZqbStatus* status, const KX::Unit* from,
                                        const KX::Unit::ConvertFactor* other, KX::Unit::ConvertFactor** factor,
                                        KX::Unit** from_copy, KX::Unit** to_copy);
ZQB_API void zqb_unit_cf_destroy(KX::Unit::ConvertFactor* factor);  // null is ignored
// *out = factor[expression].
ZQB_API int32_t zqb_unit_cf_get(ZqbStatus* status, KX::Unit::ConvertFactor* factor, const char16_t* expression,
                                double* out);
ZQB_API int32_t zqb_unit_cf_shifting(ZqbStatus* status, KX::Unit::ConvertFactor* factor, const char16_t* type,
                                     double value, double* out);
ZQB_API int32_t zqb_unit_cf_from_ucf(ZqbStatus* status, const KX::Unit::ConvertFactor* factor, double* out);
ZQB_API int32_t zqb_unit_cf_to_ucf(ZqbStatus* status, const KX::Unit::ConvertFactor* factor, double* out);
