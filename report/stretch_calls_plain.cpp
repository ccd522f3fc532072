// A stretch's calls one record at a time: every processor's kernel, and the reference for the wide one.
#include "report/stretch_calls.h"

#include "platform/portable.h"

namespace cycalc {

namespace {

// The stretch one record at a time, each call put in its bucket by `add_call`.
template <typename AddCall>
CYCALC_ALWAYS_INLINE StretchCalls take_calls(const std::uint32_t* values, std::size_t limit, AddCall add_call) {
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
        add_call(cycles);
        ++end;
    } while (end < limit && values[2 * end] == state);
    return StretchCalls{end, sum, min, max};
}

}  // namespace

StretchCalls take_stretch_calls_plain(LoadHistogram& histogram, const std::uint32_t* values, std::size_t limit) {
    if (std::uint8_t* const lows = histogram.low.get()) {
        return take_calls(values, limit,
                          [&](std::uint32_t cycles) { histogram_add_to_low_byte(histogram, lows, histogram_bucket(cycles)); });
    }
    return take_calls(values, limit, [&](std::uint32_t cycles) { histogram_add(histogram, cycles); });
}

}  // namespace cycalc
