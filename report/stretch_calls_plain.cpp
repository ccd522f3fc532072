// A stretch's calls one record at a time: every processor's kernel, and the reference for the wide one.
#include "report/stretch_calls.h"

namespace cycalc {

StretchCalls take_stretch_calls_plain(LoadHistogram& histogram, const std::uint32_t* values, std::size_t limit) {
    const std::uint32_t state = values[0];
    std::uint32_t min = UINT32_MAX;
    std::uint32_t max = 0;
    std::uint64_t sum = 0;
    std::size_t end = 0;
    do {
        const std::uint32_t cycles = values[2 * end + 1];
        sum += cycles;
        min = cycles < min ? cycles : min;
        max = cycles > max ? cycles : max;
        histogram_add(histogram, cycles);
        ++end;
    } while (end < limit && values[2 * end] == state);
    return StretchCalls{end, sum, min, max};
}

}  // namespace cycalc
