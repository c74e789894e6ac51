// Fatigue analysis of one flexible body, element by element (stress-life or
// strain-life), from its fatigue input file and stress data file to its
// fatigue result file.
#pragma once

#include "zqpostslv/zq_export.h"

// base is the job's path without extension (UTF-8 once narrowed); the job
// reads base + ".zqfif" and base + ".zqsdf" and writes base + ".zqfrf".
// Returns 0 when the result file is complete. Every failure throws
// std::runtime_error whose text is the job's message for it; a result file
// already opened is left behind, partially written.
ZQ_EXPORT int runFatigueAnalysis(wchar_t* base);
