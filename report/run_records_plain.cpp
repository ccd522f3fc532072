// The run records one at a time: every processor's kernel, and the reference for the wide one.
#include "report/run_records_kernel.h"

namespace cycalc {

std::uint32_t apply_run_records_plain(RunRecords& run, std::uint32_t current_state, const std::uint32_t* values,
                                      std::size_t count) {
    return apply_run_records_with<OneByOne>(run, current_state, values, count);
}

std::size_t write_run_detail_lines_plain(TextOut& detail, DetailLineStart& start, std::uint32_t current_state,
                                         const std::uint32_t* values, std::size_t count) {
    return write_run_detail_lines_with<OneByOne>(detail, start, current_state, values, count);
}

}  // namespace cycalc
