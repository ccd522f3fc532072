// A copy of 32-bit values past the caches: for values one thread writes and a thread on another
// core reads next, whose cache holds the destination's lines from the time before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/portable.h"

namespace cycalc {

// The copy goes past the caches with SSE2's non-temporal stores; elsewhere, and under
// ThreadSanitizer (which sees only ordinary stores, and would miss the copy's writes), it is an
// ordinary copy.
#if defined(CYCALC_SSE2) && !defined(CYCALC_THREAD_SANITIZER)
#define CYCALC_STREAM_COPY 1
#endif

// Copies `count` values from `from` to `to` (which need no alignment). The stores take no cache line
// from another core, as ordinary ones must before they write into it; they are ordered before any
// store that follows the call, so a release that publishes them publishes them complete.
inline void copy_values_past_caches(std::uint32_t* to, const std::uint32_t* from, std::size_t count) {
#if defined(CYCALC_STREAM_COPY)
    std::size_t i = 0;
    // One value at a time up to the first 16-byte boundary, four at a time after it, then the rest.
    for (; i < count && reinterpret_cast<std::uintptr_t>(to + i) % 16 != 0; ++i) {
        _mm_stream_si32(reinterpret_cast<int*>(to + i), static_cast<int>(from[i]));
    }
    for (; i + 4 <= count; i += 4) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    }
    for (; i < count; ++i) _mm_stream_si32(reinterpret_cast<int*>(to + i), static_cast<int>(from[i]));
    _mm_sfence();
#else
    if (count != 0) std::memcpy(to, from, count * sizeof *to);
#endif
}

}  // namespace cycalc
