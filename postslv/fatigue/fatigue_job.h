// Steps of one fatigue job on its context, in the order run_fatigue_job calls
// them, and the layout of the fatigue result file (.zqfrf, little-endian, no
// padding): int32 title length L, L title bytes, int32 group count; per group
// int32 identifier and int32 element count, then per element int32
// identifier, double life / D and double damage * D.
#pragma once

#include <string>

#include "fatigue/fatigue_records.h"

namespace zq_fatigue {

// The longest title (first line of the input file) in bytes.
constexpr std::size_t kMaxTitleBytes = 259;

// Runs the job of base; returns 0 or throws std::runtime_error with the message.
int run_fatigue_job(const std::wstring& base);

// base + ".zqfif", ".zqsdf", ".zqfrf".
void build_file_names(FatigueContext& ctx, const std::wstring& base);
// Opens the input file (100) and reads its title, opens the stress data file
// (200) and reads its head value, creates the result file (300) and writes
// the title.
void open_fatigue_files(FatigueContext& ctx);
// Header, groups (500 when their counts do not add up to T), options and
// materials (checked and completed); writes the group count.
void read_fatigue_input(FatigueContext& ctx);
// Reads the next element line and its scaled history from the stress data
// file; the line's indexes are checked against the tables.
void read_element(FatigueContext& ctx);
// Writes every group with its elements (501 when there is none).
void process_elements(FatigueContext& ctx);
// Strains for the strain-life method, rainflow counting, damage; writes the
// element's result.
void evaluate_element(FatigueContext& ctx);
// Closes the files; a result file that could not be written completely fails.
void close_fatigue_files(FatigueContext& ctx);

// Little-endian writes to the result file.
void write_int32(FatigueContext& ctx, int32_t value);
void write_double(FatigueContext& ctx, double value);
// Fails with code 1000 once a write to the result file has failed.
void check_result_written(const FatigueContext& ctx);

}  // namespace zq_fatigue
