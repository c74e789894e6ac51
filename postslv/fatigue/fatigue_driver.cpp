// runFatigueAnalysis: one fatigue job, element by element on the caller's
// thread, and the mapping of its failures to the job's messages.
#include "zqpostslv/fatigue.h"

#include <exception>
#include <memory>

#include "fatigue/fatigue_damage.h"
#include "fatigue/fatigue_job.h"
#include "fatigue/fatigue_messages.h"
#include "fatigue/fatigue_rainflow.h"

namespace zq_fatigue {

void evaluate_element(FatigueContext& ctx) {
    const std::vector<double>* history = &ctx.history;
    if (ctx.element_option().method == 1) {
        convert_history_to_strain(ctx);
        history = &ctx.converted;
    }
    count_rainflow(ctx.rainflow, *history);
    compute_damage(ctx, ctx.rainflow.binned);
    write_int32(ctx, ctx.result.id);
    write_double(ctx, ctx.result.life / ctx.result_factor);
    write_double(ctx, ctx.result.damage * ctx.result_factor);
    check_result_written(ctx);
}

void process_elements(FatigueContext& ctx) {
    long long total = 0;
    for (const FatigueGroup& g : ctx.groups) total += g.element_count;
    if (total == 0) throw FatigueExteption(501);
    for (const FatigueGroup& g : ctx.groups) {
        write_int32(ctx, g.id);
        write_int32(ctx, g.element_count);
        for (int32_t k = 0; k < g.element_count; ++k) {
            read_element(ctx);
            evaluate_element(ctx);
        }
    }
}

int run_fatigue_job(const std::wstring& base) {
    std::wstring input_path, stress_path, result_path;
    std::exception_ptr failure;
    try {
        // Destroyed, with its files closed, before the failure is reported.
        auto ctx = std::make_unique<FatigueContext>();
        build_file_names(*ctx, base);
        input_path = ctx->input_path;
        stress_path = ctx->stress_path;
        result_path = ctx->result_path;
        open_fatigue_files(*ctx);
        read_fatigue_input(*ctx);
        process_elements(*ctx);
        close_fatigue_files(*ctx);
        return 0;
    } catch (...) {
        failure = std::current_exception();
    }
    const auto [code, text] = fatigue_failure(failure);
    raise_fatigue_message(code, text, input_path, stress_path, result_path);
}

}  // namespace zq_fatigue

int runFatigueAnalysis(wchar_t* base) {
    if (!base)  // no path: the input file cannot be opened, and the path not shown
        zq_fatigue::raise_fatigue_message(100, std::string(), std::wstring(), std::wstring(),
                                          std::wstring());
    const std::wstring copy(base);
    return zq_fatigue::run_fatigue_job(copy);
}
