// The run records with AVX-512: sixteen records and eight detail lines of a run at a time, for
// processors with DQ, VBMI and VBMI2; the rest as the plain kernel takes it.
#include "report/run_records_kernel.h"
#include "report/wide_detail_lines.h"

namespace cycalc {

#if defined(CYCALC_WIDE)

namespace {

// The wide set's groups: sixteen records (report/wide_records.h) and eight detail lines
// (report/wide_detail_lines.h) of a run at a time.
struct WideGroups {
    static constexpr bool IN_GROUPS = true;
    CYCALC_ALWAYS_INLINE static RunTotals apply_records(std::uint32_t state, const std::uint32_t* values, std::size_t count,
                                                        RunTotals totals) {
        return apply_record_groups_wide(state, values, count, totals);
    }
    CYCALC_ALWAYS_INLINE static std::size_t write_detail_lines(char* buffer, std::size_t& used, std::size_t last_start,
                                                               const DetailLineStart& start, const std::uint32_t* values,
                                                               std::size_t count, RunTotals* totals = nullptr) {
        return write_detail_groups_wide(buffer, used, last_start, start, values, count, totals);
    }
};

}  // namespace

CYCALC_WIDE_TARGET std::uint32_t apply_run_records_wide(RunRecords& run, std::uint32_t current_state, const std::uint32_t* values,
                                                        std::size_t count) {
    return apply_run_records_with<WideGroups>(run, current_state, values, count);
}

CYCALC_WIDE_TARGET std::size_t write_run_detail_lines_wide(TextOut& detail, DetailLineStart& start, std::uint32_t current_state,
                                                           const std::uint32_t* values, std::size_t count) {
    return write_run_detail_lines_with<WideGroups>(detail, start, current_state, values, count);
}

#else

// A build without the wide code: the plain kernels under these names too (the set is never chosen,
// as processor_has_wide_lines answers false).
std::uint32_t apply_run_records_wide(RunRecords& run, std::uint32_t current_state, const std::uint32_t* values,
                                     std::size_t count) {
    return apply_run_records_with<OneByOne>(run, current_state, values, count);
}

std::size_t write_run_detail_lines_wide(TextOut& detail, DetailLineStart& start, std::uint32_t current_state,
                                        const std::uint32_t* values, std::size_t count) {
    return write_run_detail_lines_with<OneByOne>(detail, start, current_state, values, count);
}

#endif

}  // namespace cycalc
