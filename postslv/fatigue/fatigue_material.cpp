// Material checks and the stress-life curve of a fatigue material.
#include "fatigue/fatigue_material.h"

#include <cmath>

namespace zq_fatigue {

// Builds a log-log curve of two lines, (1, S1) to (N2, S2) to (Nc1, S3). Call it once per
// material: b1 enters as the given exponent and leaves as the second slope, and b and S3 take in
// finish and treatment.
void complete_material(FatigueMaterial& m) {
    if (m.SRI1 == 0 && m.Sf == 0) throw FatigueExteption(400);
    if (m.SRI1 != 0 && !(m.Nc1 > 0)) throw FatigueExteption(408);
    if (m.SRI1 == 0) {
        if (!(m.Rc > 0)) throw FatigueExteption(409);
        if (m.b == 0) throw FatigueExteption(416);
    }
    m.N2 = 1000;
    // Remembered because SRI1 is overwritten next, while the error code further down still depends
    // on it.
    const bool from_strain_life = m.SRI1 == 0;
    if (from_strain_life) {  // range at one cycle from Basquin's law, knee at Rc reversals
        m.SRI1 = std::pow(2.0, m.b + 1) * m.Sf;
        m.b1 = m.b;
        m.b2 = 0;
        m.Nc1 = m.Rc / 2;
    }
    const double twice_uts = 2 * m.UTS;
    m.S1 = m.SRI1 > twice_uts ? twice_uts : m.SRI1;
    // Caps the range at twice UTS. With UTS 500, SRI1 4000 and b1 -0.1, the range at 1000 cycles
    // is about 2005, so S2 becomes 1000 and N2 0.25^-10 = 1048576.
    if (m.SRI1 * std::pow(m.N2, m.b1) > twice_uts) {
        if (m.b1 == 0) throw FatigueExteption(417);
        m.S2 = twice_uts;
        m.N2 = std::pow(twice_uts / m.SRI1, 1 / m.b1);
    } else {
        m.S2 = m.SRI1 * std::pow(m.N2, m.b1);
    }
    if (!(m.S1 > 0) || !(m.S2 > 0) || !(m.N2 > 0)) throw FatigueExteption(420);
    m.S3 = m.SRI1 * std::pow(m.Nc1, m.b1);
    m.slope1 = (std::log10(m.S2) - std::log10(m.S1)) / std::log10(m.N2);
    if (!(m.finish > 0)) throw FatigueExteption(410);
    if (!(m.treatment > 0)) throw FatigueExteption(411);
    m.S3 = m.S3 * m.finish * m.treatment;
    const double lg_nc1 = std::log10(m.Nc1);
    if (lg_nc1 == 0) throw FatigueExteption(from_strain_life ? 421 : 422);
    m.b1 = (std::log10(m.S3) - std::log10(m.S2)) / (lg_nc1 - std::log10(m.N2));  // slope2
    if (m.Rc < 0) throw FatigueExteption(412);
    if (m.Rc == 1) throw FatigueExteption(423);
    // Tilts b so that Rc^b is scaled by finish * treatment.
    if (m.Rc != 0)
        m.b = m.b + std::log10(m.finish) / std::log10(m.Rc) +
              std::log10(m.treatment) / std::log10(m.Rc);
}

}  // namespace zq_fatigue
