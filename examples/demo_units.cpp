// Demo of the unit systems: loads the sample unit table and prints
// conversions between an SI model (m, kg, sec, N) and a model in mm, tonne,
// sec, N, and temperatures with their offsets.
#include <cstdio>
#include <string>

#include "KXUtil/KXString.h"
#include "KXUtil/KXUnit.h"

// Every conversion reads units from the loaded table, so a failed load prints the path and returns
// before any model is set up. Each pair of models then feeds two converters, one per direction,
// whose results are printed.
void demo_units(const char* data_dir) {
    std::printf("== Units: conversion factors from the sample unit table ==\n");
    const std::string path = std::string(data_dir) + "/units/units.xml";
    const std::wstring wpath = KX::ConvertStringToWString(path.c_str(), KX::GetUTF8Locale());
    if (!KX::Unit::Initialize(wpath.c_str())) {
        std::printf("cannot load %s\n", path.c_str());
        return;
    }
    KX::Unit si, model;
    // Only the first entry names std::tuple; the braced ones after it take its type.
    for (const auto& [type, a, b] : {std::tuple{L"L", L"m", L"mm"}, {L"M", L"kg", L"tonne"},
                                     {L"T", L"sec", L"sec"}, {L"F", L"N", L"N"}}) {
        si.SetUnit(type, a);
        model.SetUnit(type, b);
    }
    // The first argument is the source, the second the target, so a value is multiplied by toModel
    // to go from SI.
    KX::Unit::ConvertFactor toModel(&si, &model), toSi(&model, &si);
    std::printf("length      1 m       = %g mm\n", toModel[L"L"]);
    std::printf("length      250 mm    = %g m\n", 250.0 * toSi[L"L"]);
    std::printf("moment      1 N*mm    = %g N*m\n", toSi[L"F*L"]);
    std::printf("stress      1 N/m^2   = %g N/mm^2 (MPa)\n", toModel[L"F/L^2"]);
    // 7850 kg is 7.85 tonne and 1 m^3 is 1e9 mm^3, giving 7.85e-9.
    std::printf("density     7850 kg/m^3 = %g tonne/mm^3\n", 7850.0 * toModel[L"M/L^3"]);
    // Both sets are coherent: 1 tonne*mm/sec^2 = 1000 kg * 0.001 m/sec^2 = 1 N.
    std::printf("consistency UCF(m, kg, sec, N) = %g, UCF(mm, tonne, sec, N) = %g\n", toModel.GetFromUCF(),
                toModel.GetToUCF());

    KX::Unit celsius, fahrenheit;
    celsius.SetUnit(L"K", L"°C");
    fahrenheit.SetUnit(L"K", L"°F");
    KX::Unit::ConvertFactor c2f(&celsius, &fahrenheit), f2c(&fahrenheit, &celsius);
    // A factor alone would miss the offset: 100 * 9/5 + 32 = 212, and 32 degF goes back to 0 degC.
    std::printf("temperature 100 degC  = %g degF, 20 degC = %g degF, 32 degF = %g degC\n",
                c2f.CalculateShiftingUnit(L"K", 100.0), c2f.CalculateShiftingUnit(L"K", 20.0),
                f2c.CalculateShiftingUnit(L"K", 32.0));
}
