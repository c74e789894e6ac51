// Strain conversion of a stress history (notch correction by Neuber's or
// Glinka's rule, then the cyclic Ramberg-Osgood relation) and the damage of
// one element's binned cycles by the stress-life or strain-life method.
// Logarithms are to base 10; stresses and strains in the units of the file.
#pragma once

#include <cstdint>
#include <vector>

#include "fatigue/fatigue_rainflow.h"
#include "fatigue/fatigue_records.h"

namespace zq_fatigue {

// Newton iterations stop when the change falls below 1e-10 percent of the new
// value, or after this many steps with the last value.
constexpr int kMaxNewtonSteps = 1000;

// Local stress at a notch for the elastic stress se >= 0: mode 0 Neuber,
// mode 1 Glinka. Needs E, K' and n' above 0 (checked by the callers).
double notch_stress(double se, int32_t mode, const FatigueMaterial& m);

// Stress of the cyclic Ramberg-Osgood relation for the strain eps, with the
// strain's sign (-1 for eps <= 0). Starts from slot and stores its answer there.
double stress_from_strain(double eps, const FatigueMaterial& m, double& slot);

// Strains of a stress history; fails with 413, 414, 415 (E, K', n' not above
// 0) and 402 (plasticity not 0 or 1) unless the history is empty.
void convert_history_to_strain(const std::vector<double>& history, int32_t plasticity,
                               const FatigueMaterial& m, std::vector<double>& strain);
void convert_history_to_strain(FatigueContext& ctx);

// Damage of one stress-life cycle of corrected range S on the material's curve.
double stress_life_cycle_damage(double S, const FatigueMaterial& m);

// Damage of one pass of the binned cycles, in [0, 1]: method 0 stress-life,
// 1 strain-life (401 when Sf' is 0, 402 for a plasticity code other than 0
// and 1), anything else 0.
double element_damage(const FatigueOption& option, const FatigueMaterial& m,
                      const std::vector<BinnedCycle>& cycles);
// Sets the context's result: element identifier, damage and life = 1/damage.
void compute_damage(FatigueContext& ctx, const std::vector<BinnedCycle>& cycles);

}  // namespace zq_fatigue
