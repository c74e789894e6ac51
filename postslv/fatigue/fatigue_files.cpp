// Reading of the fatigue input file (.zqfif) and the stress data file
// (.zqsdf), and the writes of the fatigue result file (.zqfrf).
//
// Both inputs are whitespace-separated decimal tokens; the input file starts
// with a title line. Every value is checked as it is read: a truncated or
// malformed file ends the job with code 1000 and a text naming the value,
// never with a result computed from values that were not there. No table is
// sized from a count before its entries have been read.
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/utf8.h"
#include "fatigue/fatigue_job.h"
#include "fatigue/fatigue_material.h"
#include "fatigue/fatigue_messages.h"

namespace zq_fatigue {

namespace {

// What was being read when a file ended or held something else: a value and,
// when given, the kind of entry and its number counted from 1.
struct Item {
    // Phrase that completes "cannot read ..." in the fault texts, so it is worded as a noun phrase
    // with its article.
    const char* what;
    // Null for a value outside the tables, such as a header count; describe then leaves out both
    // the kind and the number.
    const char* entry_kind = nullptr;
    long long entry = 0;
};

// {"the group index", "element entry", 3} gives "the group index of element entry 3".
std::string describe(const Item& item) {
    std::string s = item.what;
    if (item.entry_kind)
        s += std::string(" of ") + item.entry_kind + " " + std::to_string(item.entry);
    return s;
}

// A device or read error is told apart first, because a failed read also leaves a token missing
// and would otherwise be reported as a corrupt file.
[[noreturn]] void input_fault(const FatigueContext& ctx, const Item& item) {
    if (ctx.input.io_error())
        throw std::runtime_error("Cannot read FATIGUE INPUT FILE(.zqfif): reading the file failed. "
                                 "Check the following path: " + path_to_ansi(ctx.input_path));
    throw std::runtime_error("FATIGUE INPUT FILE(.zqfif) is truncated or corrupt: cannot read " +
                             describe(item) + ". Regenerate \".zqfif\" file and retry. Check "
                             "the following path: " + path_to_ansi(ctx.input_path));
}

[[noreturn]] void stress_fault(const FatigueContext& ctx, const Item& item) {
    if (ctx.stress.io_error())
        throw std::runtime_error("Cannot read Stress DATA FILE(.zqsdf): reading the file failed. "
                                 "Check the following path: " + path_to_ansi(ctx.stress_path));
    throw std::runtime_error("Stress DATA FILE(.zqsdf) is truncated or corrupt: cannot read " +
                             describe(item) + ". Check the following path: " +
                             path_to_ansi(ctx.stress_path));
}

// For stress data that reads well but whose indexes have no entry in the tables of the input file,
// so that neither file need be malformed by itself.
[[noreturn]] void mismatch(const FatigueContext& ctx, const std::string& what) {
    throw std::runtime_error("Stress DATA FILE(.zqsdf) does not match FATIGUE INPUT FILE(.zqfif): " +
                             what + ". Check the following path: " +
                             path_to_ansi(ctx.stress_path));
}

// Accepts whatever token stands there and does not compare its text; only an empty token, meaning
// that none was left, fails. The label still has to be consumed, or the numbers after it would be
// read one place off.
void input_label(FatigueContext& ctx, const Item& item) {
    if (ctx.input.next_token().empty()) input_fault(ctx, item);
}

// v is set only when the read succeeds; input_fault does not return, so an unset value never
// reaches the caller.
int32_t input_int(FatigueContext& ctx, const Item& item) {
    int32_t v;
    if (!ctx.input.next_int32(v)) input_fault(ctx, item);
    return v;
}

double input_double(FatigueContext& ctx, const Item& item) {
    double v;
    if (!ctx.input.next_double(v)) input_fault(ctx, item);
    return v;
}

int32_t stress_int(FatigueContext& ctx, const Item& item) {
    int32_t v;
    if (!ctx.stress.next_int32(v)) stress_fault(ctx, item);
    return v;
}

// Consumes 19 tokens, one integer and 18 doubles, and checks only that they are numbers. Their
// ranges are left to complete_material.
void read_material(FatigueContext& ctx, long long entry, FatigueMaterial& m) {
    m.unused_int = input_int(ctx, {"the first value", "material entry", entry});
    // The order of the tokens in the file. The names below pair with these pointers by position,
    // so a change to one array needs the same change in the other, and in the loop bound.
    double* const fields[18] = {&m.Sy,  &m.UTS, &m.E,  &m.unused5, &m.unused6, &m.SRI1,
                                &m.b1,  &m.Nc1, &m.b2, &m.Sf,      &m.b,       &m.c,
                                &m.Ef,  &m.n,   &m.K,  &m.Rc,      &m.finish,  &m.treatment};
    static const char* const names[18] = {
        "Sy",  "UTS", "E",  "the 5th value", "the 6th value", "SRI1", "b1", "Nc1'", "b2",
        "Sf'", "b",   "c",  "Ef'",           "n'",            "K'",   "Rc", "Finish Value",
        "Treatment Value"};
    for (int k = 0; k < 18; ++k) *fields[k] = input_double(ctx, {names[k], "material entry", entry});
}

inline void put_bytes(FatigueContext& ctx, const unsigned char* bytes, std::size_t n) {
    ctx.output.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n));
}

}  // namespace

void build_file_names(FatigueContext& ctx, const std::wstring& base) {
    ctx.input_path = base + L".zqfif";
    ctx.stress_path = base + L".zqsdf";
    ctx.result_path = base + L".zqfrf";
}

// Shifting out the low byte first makes the file independent of the host's byte order: 259 is
// written as 03 01 00 00. Going through uint32_t keeps the shifts well defined for negative
// values.
void write_int32(FatigueContext& ctx, int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                static_cast<unsigned char>(u >> 16),
                                static_cast<unsigned char>(u >> 24)};
    put_bytes(ctx, b, 4);
}

// memcpy takes the bit pattern without breaking the aliasing rules; 1.0 becomes six zero bytes,
// then F0 3F.
void write_double(FatigueContext& ctx, double value) {
    uint64_t u;
    std::memcpy(&u, &value, sizeof u);
    unsigned char b[8];
    for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(u >> (8 * k));
    put_bytes(ctx, b, 8);
}

// A failed stream stays failed, so one check after a run of writes covers them all and the single
// writes need none.
void check_result_written(const FatigueContext& ctx) {
    if (!ctx.output.good())
        throw std::runtime_error("Cannot write FATIGUE RESULT FILE(.zqfrf). The disk may be full, "
                                 "or the file may have been removed. Check the following path: " +
                                 path_to_ansi(ctx.result_path));
}

// The result file is created last because opening it discards its old content: when an input
// cannot be opened or its first values cannot be read, an earlier result stays as it was.
void open_fatigue_files(FatigueContext& ctx) {
    if (!ctx.input.open(zq::wide_to_utf8(ctx.input_path))) throw FatigueExteption(100);
    // The outcome is kept until io_error has been asked, so that a failed read is reported as code
    // 100 and not as a title that is too long.
    const bool title_fits = ctx.input.read_line(ctx.title, kMaxTitleBytes);
    if (ctx.input.io_error()) throw FatigueExteption(100);  // e.g. a folder of that name
    if (!title_fits)
        throw std::runtime_error("FATIGUE INPUT FILE(.zqfif) is corrupt: its first line, the "
                                 "title, is longer than 259 characters. Check the following "
                                 "path: " + path_to_ansi(ctx.input_path));

    if (!ctx.stress.open(zq::wide_to_utf8(ctx.stress_path))) throw FatigueExteption(200);
    int32_t head;
    // As with the title, a read error gives code 200, while a missing or malformed number gives
    // the text about a truncated file.
    const bool head_read = ctx.stress.next_int32(head);
    if (ctx.stress.io_error()) throw FatigueExteption(200);
    if (!head_read) stress_fault(ctx, {"the first value of the file"});
    ctx.stress_head = head;

    // Binary mode keeps bytes equal to a line feed from being expanded on Windows, which would
    // shift everything after them.
    ctx.output.open(zq::wide_to_utf8(ctx.result_path),
                    std::ios::out | std::ios::binary | std::ios::trunc);
    if (!ctx.output.is_open()) throw FatigueExteption(300);
    write_int32(ctx, static_cast<int32_t>(ctx.title.size()));
    put_bytes(ctx, reinterpret_cast<const unsigned char*>(ctx.title.data()), ctx.title.size());
    check_result_written(ctx);
}

// Reads strictly in file order, since the tokens carry no keys. Groups are checked before options
// and materials are read, and process_elements relies on the tables filled here.
void read_fatigue_input(FatigueContext& ctx) {
    input_label(ctx, {"the label of the header"});
    ctx.group_count = input_int(ctx, {"the group count"});
    ctx.element_total = input_int(ctx, {"the total element count"});
    ctx.material_count = input_int(ctx, {"the material count"});
    // evaluate_element divides life by this and multiplies damage by it: with 2, a life of 100 is
    // written as 50 and a damage of 0.01 as 0.02.
    ctx.result_factor = input_double(ctx, {"the result factor"});
    write_int32(ctx, ctx.group_count);
    check_result_written(ctx);

    input_label(ctx, {"the label of the groups"});
    // The 64-bit counter can pass the largest int32 count without overflow. A count of zero or
    // below reads no entry and leaves the table empty.
    for (long long k = 1; k <= ctx.group_count; ++k) {
        FatigueGroup g;
        g.id = input_int(ctx, {"the identifier", "group entry", k});
        g.element_count = input_int(ctx, {"the element count", "group entry", k});
        g.option_index = input_int(ctx, {"the option index", "group entry", k});
        ctx.groups.push_back(g);
    }
    // Summed in 64 bits so that large counts cannot wrap around to the expected total. Negative
    // counts are noted separately because they could cancel out: 5 and -2 would match a total of
    // 3.
    long long sum = 0;
    bool negative = false;
    for (const FatigueGroup& g : ctx.groups) {
        sum += g.element_count;
        negative = negative || g.element_count < 0;
    }
    if (negative || sum != ctx.element_total) throw FatigueExteption(500);

    input_label(ctx, {"the label of the options"});
    // There are as many options as groups, but a group finds its option through option_index, not
    // through its own position.
    for (long long k = 1; k <= ctx.group_count; ++k) {
        FatigueOption o;
        o.first_value = input_int(ctx, {"the first value", "option entry", k});
        o.method = input_int(ctx, {"the method", "option entry", k});
        o.scale = input_double(ctx, {"the history scale factor", "option entry", k});
        o.mean_stress = input_int(ctx, {"the mean-stress correction", "option entry", k});
        // The file holds this token for method 1 only; reading it for another method would take
        // the first value of the next entry.
        if (o.method == 1)
            o.plasticity = input_int(ctx, {"the plasticity correction", "option entry", k});
        ctx.options.push_back(o);
    }

    // The table stays empty here, so a later element fails on its material index in read_element.
    if (ctx.material_count < 1) {
        ctx.input.next_token();  // the label, if the file has one
        return;
    }
    input_label(ctx, {"the label of the materials"});
    for (long long k = 1; k <= ctx.material_count; ++k) {
        FatigueMaterial m;
        read_material(ctx, k, m);
        // Completed before it is stored, so the table holds only materials that passed the checks,
        // and each is completed once however many elements use it.
        complete_material(m);
        ctx.materials.push_back(m);
    }
}

// Moves forward through the stress file, one entry per call, and leaves the element line and
// history in the context for evaluate_element. Each index is checked before it is used to reach
// into a table.
void read_element(FatigueContext& ctx) {
    FatigueElementLine& e = ctx.element;
    const long long entry = ctx.elements_read + 1;  // element entries counted from 1
    e.group_index = stress_int(ctx, {"the group index", "element entry", entry});
    e.id = stress_int(ctx, {"the element identifier", "element entry", entry});
    e.material_index = stress_int(ctx, {"the material index", "element entry", entry});
    e.count = stress_int(ctx, {"the history length", "element entry", entry});
    e.fifth = stress_int(ctx, {"the fifth value", "element entry", entry});
    // Indexes count from 0: with 3 groups, 0 to 2 are accepted.
    if (e.group_index < 0 || static_cast<std::size_t>(e.group_index) >= ctx.groups.size())
        mismatch(ctx, "element " + std::to_string(e.id) + " refers to group index " +
                          std::to_string(e.group_index) + ", but there are " +
                          std::to_string(ctx.groups.size()) + " groups");
    const FatigueGroup& group = ctx.groups[e.group_index];
    // This index comes from the input file, so the text names that file. It is checked only when
    // an element refers to the group; a group no element refers to is not examined.
    if (group.option_index < 0 || static_cast<std::size_t>(group.option_index) >= ctx.options.size())
        throw std::runtime_error(
            "FATIGUE INPUT FILE(.zqfif) is corrupt: group " + std::to_string(group.id) +
            " refers to option index " + std::to_string(group.option_index) + ", but there are " +
            std::to_string(ctx.options.size()) + " options. Regenerate \".zqfif\" file and retry. "
            "Check the following path: " + path_to_ansi(ctx.input_path));
    if (e.material_index < 0 || static_cast<std::size_t>(e.material_index) >= ctx.materials.size())
        mismatch(ctx, "element " + std::to_string(e.id) + " refers to material index " +
                          std::to_string(e.material_index) + ", but there are " +
                          std::to_string(ctx.materials.size()) + " materials");
    // A length of 0 is accepted and gives an empty history.
    if (e.count < 0)
        throw std::runtime_error("Stress DATA FILE(.zqsdf) is corrupt: element " +
                                 std::to_string(e.id) + " has the history length " +
                                 std::to_string(e.count) + ". Check the following path: " +
                                 path_to_ansi(ctx.stress_path));

    // Looked up only after the option index has been checked.
    const double scale = ctx.options[group.option_index].scale;
    std::vector<double>& h = ctx.history;
    // Drops the previous element's values but keeps the memory for reuse.
    h.clear();
    for (int32_t k = 0; k < e.count; ++k) {
        double v;
        if (!ctx.stress.next_double(v))
            stress_fault(ctx, {"a history value", "element entry", entry});
        h.push_back(v * scale);
    }
    // Counted after the last history value, so the entry number in the fault texts stays that of
    // the element being read.
    ++ctx.elements_read;
}

void close_fatigue_files(FatigueContext& ctx) {
    ctx.input.close();
    ctx.stress.close();
    // Reports writes that failed earlier; the check after the close covers the final flush, whose
    // error would be lost if the destructor closed the file.
    check_result_written(ctx);
    ctx.output.close();  // flushes; fails when the last bytes cannot be written
    check_result_written(ctx);
}

}  // namespace zq_fatigue
