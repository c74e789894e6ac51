// Records of one fatigue job: the group, option and material tables read from
// the fatigue input file (.zqfif), the current element of the stress data file
// (.zqsdf) and its result, and the job's exception carrying a message code.
#pragma once

#include <cstdint>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "fatigue/fatigue_rainflow.h"
#include "fatigue/fatigue_reader.h"

namespace zq_fatigue {

// One element group of the body; its elements share one option.
struct FatigueGroup {
    int32_t id = 0;
    int32_t element_count = 0;
    int32_t option_index = 0;  // zero-based into the option table
};

// Analysis settings of one group.
struct FatigueOption {
    int32_t first_value = 0;   // read, not used
    int32_t method = 0;        // 0 stress-life, 1 strain-life, other: no damage
    int32_t mean_stress = 0;   // mean-stress correction code
    int32_t plasticity = 0;    // 0 Neuber, 1 Glinka; read only for method 1
    double scale = 1.0;        // factor applied to every history value
};

// A material: the int32 and the 18 doubles of the file in file order, then the
// stress-life curve derived at load (complete_material). The curve gives the
// stress range S against the life N in cycles: from (1, S1) to (N2, S2) with
// slope1, to (Nc1, S3) with slope2 (stored in b1), beyond Nc1 with b2; all
// slopes are in lg S per lg N.
struct FatigueMaterial {
    int32_t unused_int = 0;
    double Sy = 0;          // strength of the Soderberg and ASME corrections
    double UTS = 0;         // ultimate tensile strength
    double E = 0;           // Young's modulus
    double unused5 = 0;
    double unused6 = 0;
    double SRI1 = 0;        // stress-range intercept at one cycle
    double b1 = 0;          // first exponent; slope2 after load
    double Nc1 = 0;         // knee life, cycles
    double b2 = 0;          // slope beyond the knee
    double Sf = 0;          // fatigue strength coefficient Sf'
    double b = 0;           // fatigue strength exponent
    double c = 0;           // fatigue ductility exponent
    double Ef = 0;          // fatigue ductility coefficient Ef'
    double n = 0;           // cyclic strain-hardening exponent n'
    double K = 0;           // cyclic strength coefficient K'
    double Rc = 0;          // reversals at the knee; 1/Rc is the strain-life damage floor
    double finish = 0;      // surface-finish factor
    double treatment = 0;   // surface-treatment factor
    // Derived at load.
    double S1 = 0, S2 = 0, S3 = 0;
    double slope1 = 0;
    double N2 = 0;
};

// Thrown with one of the message codes; the text is chosen by the code.
class FatigueExteption : public std::exception {
public:
    explicit FatigueExteption(int32_t code) : code_(code) {}
    int32_t code() const noexcept { return code_; }

private:
    int32_t code_;
};

// The element line of the stress data file.
struct FatigueElementLine {
    int32_t group_index = 0;     // zero-based into the group table
    int32_t id = 0;
    int32_t material_index = 0;  // zero-based into the material table
    int32_t count = 0;           // history length N
    int32_t fifth = 0;           // not used
};

struct FatigueElementResult {
    int32_t id = 0;
    double life = 0;    // history repeats to failure
    double damage = 0;  // damage of one pass of the history
};

// The state of one job; created and destroyed by run_fatigue_job.
struct FatigueContext {
    std::wstring input_path, stress_path, result_path;
    int32_t stress_head = 0;     // first value of the stress data file, not used
    int32_t group_count = 0;     // A
    int32_t element_total = 0;   // T
    int32_t material_count = 0;  // M
    double result_factor = 1.0;  // D: life is written divided by it, damage multiplied
    std::vector<FatigueGroup> groups;
    std::vector<FatigueOption> options;
    std::vector<FatigueMaterial> materials;
    FatigueElementLine element;
    std::vector<double> history;
    std::vector<double> converted;  // strains of the history, strain-life only
    RainflowCounter rainflow;       // the counting of the current element, reused
    long long elements_read = 0;  // element entries read from the stress data file
    FatigueElementResult result;
    std::string title;      // first line of the input file
    TokenReader input;      // .zqfif
    TokenReader stress;     // .zqsdf
    std::ofstream output;   // .zqfrf

    // Option and material of the current element; indexes checked on reading.
    const FatigueOption& element_option() const {
        return options[groups[element.group_index].option_index];
    }
    const FatigueMaterial& element_material() const {
        return materials[element.material_index];
    }
};

}  // namespace zq_fatigue
