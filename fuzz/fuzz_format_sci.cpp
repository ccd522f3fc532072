// Fuzz target: format_sci against the C library's "%.2e" on every non-negative finite double, the
// integer field of the detail lines, format_sci_integer, on every integer a double holds exactly, and
// detail lines eight at a time against the lines one by one.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <memory>

#include "platform/portable.h"
#include "report/number_fields.h"
#include "report/report_lines.h"
#include "report/run_records.h"
#include "support/memory_io.h"

namespace {

// The detail lines of eight cycle counts taken from the input's bits, one run of a state ID from it
// too, written by the wide kernel set (eight at a time) and by the plain one (one by one): the same
// bytes.
void check_detail_lines(std::uint64_t bits) {
    using namespace cycalc;
    if (!processor_has_wide_lines()) return;
    const auto state = static_cast<std::uint32_t>(bits >> 40) & 0xfffffff;
    std::uint32_t values[16];
    for (unsigned k = 0; k < 8; ++k) {
        values[2 * k] = state;
        values[2 * k + 1] = static_cast<std::uint32_t>(bits >> (4 * k)) >> (k % 3 == 0 ? 0 : 4 * k);
    }
    std::string lines[2];
    static const auto detail = std::make_unique<TextOut>();
    const WriteRunDetailLines kernels[2] = {write_run_detail_lines_plain, write_run_detail_lines_wide};
    for (int k = 0; k < 2; ++k) {
        testing::MemorySink sink;
        text_out_init(*detail, sink.sink(), false);
        DetailLineStart start{};
        detail_line_start(start, state);
        if (kernels[k](*detail, start, state, values, 16) != 16 || !text_out_flush(*detail)) std::abort();
        lines[k] = sink.data;
    }
    if (lines[0] != lines[1]) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double)) return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    value = std::fabs(value);
    if (!std::isfinite(value)) return 0;
    char ours[32];
    const std::size_t length = cycalc::format_sci(value, ours);
    char model[64];
    const int model_length = std::snprintf(model, sizeof model, "%.2e", value);
    if (static_cast<int>(length) != model_length || std::memcmp(ours, model, length) != 0) std::abort();

    // The same bytes as an integer below 2^53 (cycle counts times 400 stay below 2^41).
    std::uint64_t integer;
    std::memcpy(&integer, data, sizeof integer);
    integer &= (std::uint64_t{1} << (integer >> 63 ? 41 : 53)) - 1;
    const std::size_t integer_length = cycalc::format_sci_integer(integer, ours);
    const int integer_model_length = std::snprintf(model, sizeof model, "%.2e", static_cast<double>(integer));
    if (static_cast<int>(integer_length) != integer_model_length || std::memcmp(ours, model, integer_length) != 0) {
        std::abort();
    }
    check_detail_lines(integer);
    return 0;
}
