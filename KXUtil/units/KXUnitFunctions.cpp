// This file contains the flat kxUnit... and kxConvertFactor... functions over
// KX::Unit and KX::Unit::ConvertFactor.
#include "KXUtil/KXUnit.h"

using KX::Unit;

// Flat functions that check their pointers, forward to the object and write the answer through
// out. As a rule the returned bool reports null arguments, not the answer itself, and nothing is
// written when an argument is refused. Objects made by the allocate functions belong to the
// caller, who frees them with the deallocate functions.
bool kxUnitAllocate(Unit** out) {
    if (out == nullptr) return false;
    *out = new Unit();
    return true;
}

bool kxUnitAllocateUnits(Unit** out, const Unit* source) {
    if (out == nullptr || source == nullptr) return false;
    *out = new Unit(*source);
    return true;
}

bool kxUnitDeAllocate(Unit* unit) {
    if (unit == nullptr) return false;
    delete unit;
    return true;
}

bool kxUnitInitialize(const wchar_t* path) {
    Unit::Initialize(path);
    return true;
}

bool kxUnitSetUnit(Unit* unit, const wchar_t* type, const wchar_t* unitName) {
    if (unit == nullptr) return false;
    unit->SetUnit(type, unitName);
    return true;
}

// The text written to out still belongs to the unit: the caller must not free it, and it goes
// stale when the type is set again or the unit is freed.
bool kxUnitGetUnit(const Unit* unit, const wchar_t* type, const wchar_t** out) {
    if (unit == nullptr || out == nullptr) return false;
    *out = unit->GetUnit(type);
    return true;
}

bool kxUnitIsContain(const Unit* unit, const wchar_t* type, bool* out) {
    if (unit == nullptr || out == nullptr) return false;
    *out = unit->IsContain(type);
    return true;
}

bool kxUnitGetFactor(const Unit* unit, const wchar_t* type, double* out) {
    if (unit == nullptr || out == nullptr) return false;
    *out = unit->GetFactor(type);
    return true;
}

bool kxUnitConvertTo(const Unit* self, const Unit* to, const wchar_t* type, double* out) {
    if (self == nullptr || to == nullptr || out == nullptr) return false;
    *out = self->ConvertTo(*to, type);
    return true;
}

bool kxUnitOnDeserialization(Unit* unit) {
    if (unit == nullptr) return false;
    unit->OnDeserialization();
    return true;
}

// The new object keeps from and to by pointer, so both must live as long as it is used.
bool kxConvertFactorAllocate(Unit::ConvertFactor** out, const Unit* from, const Unit* to) {
    if (out == nullptr || from == nullptr || to == nullptr) return false;
    *out = new Unit::ConvertFactor(from, to);
    return true;
}

// Frees the converter together with both units, so from and to must be heap units that nothing
// else still uses. If one of the pointers is null, nothing is freed.
bool kxConvertFactorDeAllocate(Unit::ConvertFactor* cf, Unit* from, Unit* to) {
    if (cf == nullptr || from == nullptr || to == nullptr) return false;
    delete cf;
    delete from;
    // One unit may serve as both ends and must be deleted only once.
    if (to != from) delete to;
    return true;
}

bool kxConvertFactorOperator(Unit::ConvertFactor* cf, const wchar_t* expression, double* out) {
    if (cf == nullptr || out == nullptr) return false;
    *out = (*cf)[expression];
    return true;
}

bool kxConvertFactorCalculateShiftingUnit(Unit::ConvertFactor* cf, const wchar_t* type, double value,
                                          double* out) {
    if (cf == nullptr || out == nullptr) return false;
    *out = cf->CalculateShiftingUnit(type, value);
    return true;
}

bool kxConvertFactorGetFromUCF(const Unit::ConvertFactor* cf, double* out) {
    if (cf == nullptr || out == nullptr) return false;
    *out = cf->GetFromUCF();
    return true;
}

bool kxConvertFactorGetToUCF(const Unit::ConvertFactor* cf, double* out) {
    if (cf == nullptr || out == nullptr) return false;
    *out = cf->GetToUCF();
    return true;
}

bool kxConvertFactorGetToUnit(const Unit::ConvertFactor* cf, Unit** out) {
    if (cf == nullptr || out == nullptr) return false;
    // The caller gets its own copy, to be freed with kxUnitDeAllocate. A missing target writes
    // null and returns false.
    const Unit* to = cf->GetToUnit();
    *out = to ? new Unit(*to) : nullptr;
    return to != nullptr;
}
