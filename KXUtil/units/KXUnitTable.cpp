// This file contains the process-wide unit table and its loader
// KX::Unit::Initialize (XML read with rapidxml).
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "KXUtil/KXDebug.h"
#include "KXUtil/KXUnit.h"
#include "text/KXEncodingInternal.h"
#include "text/KXStringUtf8.h"
#include "units/KXUnitTable.h"

namespace KX {

namespace {

using XmlNode = rapidxml::xml_node<char>;

// Numbers in the table are read in the classic locale, as strtod reads them:
// leading blanks skipped, reading stops at the first character that does not
// belong to the number, text without a number gives 0.
double ParseNumber(const XmlNode& element, const char* attribute) {
    // Made once and kept for the process; with it "0.5" reads as 0.5 even where the process locale
    // uses a decimal comma.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const auto* a = element.first_attribute(attribute);
    if (a == nullptr) return 0.0;
    const std::string text(a->value(), a->value_size());
    return strtod_l(text.c_str(), nullptr, classic);
}

// The text of an attribute widened from UTF-8, or false when it is absent.
bool WideAttribute(const XmlNode& element, const char* attribute, std::wstring& out) {
    const auto* a = element.first_attribute(attribute);
    if (a == nullptr) return false;
    out = Utf8::ToWide(std::string_view(a->value(), a->value_size()));
    return true;
}

bool IsShifting(const XmlNode& type) {
    std::wstring text;
    if (!WideAttribute(type, "shifting", text)) return false;
    const std::locale global;
    for (wchar_t& c : text) c = std::tolower(c, global);
    // Case is folded above, so "True" and "TRUE" count, while other text such as "1" or "yes" does
    // not.
    return text == L"true";
}

void LoadType(const XmlNode& type) {
    std::wstring code;
    if (!WideAttribute(type, "name", code)) {
        Debug::Trace(L"Unit table: Type element without name skipped\n");
        return;
    }
    // Creates the entry when the code is new, so a type without units is still known. A second
    // load adds to the same map, to which parsed terms may already point.
    UnitValueMap& factors = GetUnitFactorTable()[code];
    const bool shifting = IsShifting(type);
    UnitValueMap shifts;
    for (const XmlNode* unit = type.first_node("Unit"); unit; unit = unit->next_sibling("Unit")) {
        std::wstring name;
        if (!WideAttribute(*unit, "name", name)) {
            Debug::Trace(L"Unit table: Unit element without name in type %ls skipped\n", code.c_str());
            continue;
        }
        // A repeated name overwrites the earlier size, and a missing factor attribute is stored as
        // 0.
        factors[name] = ParseNumber(*unit, "factor");
        if (shifting) shifts[name] = ParseNumber(*unit, "shift");
    }
    // Only shifting types get an entry here; for a type without one the lookup gives 0, and
    // CalculateShiftingUnit reduces to a ratio of factors.
    if (shifting) GetUnitShiftTable()[code] = std::move(shifts);
}

}  // namespace

// Created on the first call, so it is ready whenever other code asks, static initialisers
// included.
UnitFactorTable& GetUnitFactorTable() {
    static UnitFactorTable table;
    return table;
}

UnitShiftTable& GetUnitShiftTable() {
    static UnitShiftTable table;
    return table;
}

double LookUpUnitValue(const UnitFactorTable& table, std::wstring_view type, std::wstring_view unit) {
    // Uses find because operator[] would add an empty entry for an unknown code.
    const auto t = table.find(type);
    if (t == table.end()) return 0.0;
    const auto u = t->second.find(unit);
    return u == t->second.end() ? 0.0 : u->second;
}

// Adds the types of a file to what the tables already hold. Reading and parsing come before the
// first change, so an unreadable or malformed file leaves both tables as they were.
bool Unit::Initialize(const wchar_t* path) {
    try {
        std::string text;
        if (!ReadTextFileAsUtf8(path, text)) {
            Debug::Trace(L"Unit table %ls cannot be read\n", path ? path : L"(null)");
            return false;
        }
        std::vector<char> buffer(text.begin(), text.end());
        // rapidxml parses in place: it needs writable text with a terminating zero, and its nodes
        // point into that text, so the buffer is declared before doc and outlives it.
        buffer.push_back('\0');
        auto doc = std::make_unique<rapidxml::xml_document<char>>();
        try {
            doc->parse<rapidxml::parse_default>(buffer.data());
        } catch (const rapidxml::parse_error& e) {
            Debug::Trace("%s\n", e.what());
            return false;
        }
        const XmlNode* root = doc->first_node("UnitInfo");
        if (root == nullptr) {
            Debug::Trace(L"Unit table %ls has no UnitInfo element\n", path);
            return false;
        }
        for (const XmlNode* type = root->first_node("Type"); type; type = type->next_sibling("Type"))
            LoadType(*type);
        return true;
    } catch (const std::exception& e) {
        Debug::Trace("Unit table: %s\n", e.what());
        return false;
    }
}

}  // namespace KX
