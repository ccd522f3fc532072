// The one place for what standard C++20 does not give: forced inlining, the SSE2 intrinsics, a
// ThreadSanitizer build, the wide (AVX-512) target, its run-time check and byte positions, the pause
// of a spin-wait, a prefetch, the lowest set bit of a mask, a byte swap and a little-endian load, and
// the refusal of builds whose float arithmetic is too wide.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>

// Forced inlining where the compiler has it; plain `inline` elsewhere.
#if defined(_MSC_VER) && !defined(__clang__)
#define CYCALC_ALWAYS_INLINE __forceinline
#elif defined(__GNUC__) || defined(__clang__)
#define CYCALC_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define CYCALC_ALWAYS_INLINE inline
#endif

// Kept out of line: a rare step (a run's end) whose code would crowd a hot loop's registers.
#if defined(_MSC_VER) && !defined(__clang__)
#define CYCALC_NOINLINE __declspec(noinline)
#elif defined(__GNUC__) || defined(__clang__)
#define CYCALC_NOINLINE __attribute__((noinline))
#else
#define CYCALC_NOINLINE
#endif

// SSE2 blocks are compiled where the processor has SSE2 (every x86-64) unless the build asks for the
// plain paths alone (CYCALC_NO_SIMD). Each such block has a plain twin after it.
#if !defined(CYCALC_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define CYCALC_SSE2 1
#include <emmintrin.h>
#endif

// Builds under ThreadSanitizer, which checks only the memory accesses the compiler sees as such.
#if defined(__SANITIZE_THREAD__)
#define CYCALC_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CYCALC_THREAD_SANITIZER 1
#endif
#endif

// The wide paths: AVX-512 (with VBMI and VBMI2, for byte permutes and the compress of the line-feed
// positions, and DQ, for conversions of 64-bit integers) in functions compiled for it alone, chosen
// at run time by what the processor reports, so that the binary stays plain x86-64. GCC and Clang on
// x86-64 only; elsewhere none.
#if defined(CYCALC_SSE2) && (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define CYCALC_WIDE 1
#define CYCALC_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi,avx512vbmi2,popcnt")))
#include <immintrin.h>
// GCC's AVX-512 headers start some results (casts, permutes, extracts) from a deliberately undefined
// vector, which its own -Wmaybe-uninitialized and -Wuninitialized flag in optimised builds with the
// sanitizers, and pass an all-ones mask as a char, which MinGW's build flags with -Wsign-conversion:
// for the files of wide code.
#if defined(__clang__)
#define CYCALC_WIDE_HEADERS_WARNINGS_OFF
#else
#define CYCALC_WIDE_HEADERS_WARNINGS_OFF                                                                              \
    _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"") _Pragma("GCC diagnostic ignored \"-Wuninitialized\"") \
        _Pragma("GCC diagnostic ignored \"-Wsign-conversion\"")
#endif

// 0, 1, ..., 63 in the bytes of a wide vector: positions to compress, or to count permute indexes from.
CYCALC_WIDE_TARGET inline __m512i wide_byte_positions() {
    return _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38,
                           37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12,
                           11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

// A vector the optimiser may not rebuild where it is used: a constant made once before a loop stays
// in its register (or on the stack), where GCC would otherwise broadcast it again from an integer
// register in every round.
template <typename VECTOR>
CYCALC_WIDE_TARGET CYCALC_ALWAYS_INLINE VECTOR opaque_vector(VECTOR vector) {
    __asm__("" : "+v"(vector));
    return vector;
}
#endif

// The statistics are single-precision values rounded after every operation. A compiler that keeps
// float intermediates in a wider format (x87 arithmetic, FLT_EVAL_METHOD 1 or 2) prints other
// averages, so such a build must not exist.
#if defined(FLT_EVAL_METHOD)
#if FLT_EVAL_METHOD != 0
#error "cycalc needs float arithmetic without excess precision (FLT_EVAL_METHOD 0): on 32-bit x86 build with -msse2 -mfpmath=sse"
#endif
#elif !(defined(_M_X64) || defined(_M_ARM64))
#error "cycalc cannot tell whether this compiler rounds every float operation to single precision"
#endif

namespace cycalc {

// An unsigned integer of 128 bits: the exact sum of a state's cycle counts over any log, and the
// scaled quotients made from it. GCC and Clang have one on every 64-bit processor this is built for
// (x86-64, aarch64, s390x, MinGW); a compiler without one cannot build the statistics.
#if defined(__SIZEOF_INT128__)
__extension__ using Uint128 = unsigned __int128;
#else
#error "cycalc needs a 128-bit unsigned integer type (unsigned __int128) for its exact sums"
#endif

// A hint to the processor inside a spin-wait loop (x86's pause), where the compiler offers one.
CYCALC_ALWAYS_INLINE void spin_pause() {
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#if defined(__GNUC__) || defined(__clang__)
    __builtin_ia32_pause();
#else
    _mm_pause();
#endif
#elif (defined(__GNUC__) || defined(__clang__)) && defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Whether this processor runs the code compiled with CYCALC_WIDE_TARGET (and the system saves its
// registers): false where that code is not built.
inline bool processor_has_wide_lines() {
#if defined(CYCALC_WIDE)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

// Whether this is one of AMD's processors (false where the compiler cannot tell).
inline bool processor_is_amd() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    return __builtin_cpu_is("amd");
#else
    return false;
#endif
}

// Asks for the cache line at `address` to be loaded ahead of its use, where the compiler offers it.
CYCALC_ALWAYS_INLINE void prefetch_for_read(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// The index of the lowest set bit of a mask that is not 0: 0b101000 -> 3. std::countr_zero must also
// answer 64 for 0, which costs a test and a move per call where the processor's instruction leaves
// 0 undefined (x86-64 without BMI).
CYCALC_ALWAYS_INLINE unsigned lowest_bit_index(std::uint64_t nonzero) {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<unsigned>(__builtin_ctzll(nonzero));
#else
    return static_cast<unsigned>(std::countr_zero(nonzero));
#endif
}

// The index of the highest set bit of a value that is not 0: 1 -> 0, 1024 -> 10, 0xffffffff -> 31.
// x86's BSR leaves its destination as it was when the source is 0, so the processor waits for the
// register's last value before it runs: in a loop whose last value came from memory (a histogram's
// count) every call waited for the call before. The destination is zeroed first where the compiler
// would not (the zeroing idiom depends on nothing); LZCNT, where the target has it, has no such wait.
CYCALC_ALWAYS_INLINE unsigned highest_bit_index(std::uint32_t nonzero) {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && !defined(__LZCNT__)
    std::uint32_t index = 0;
    __asm__("bsr %1, %0" : "+r"(index) : "rm"(nonzero) : "cc");
    return index;
#else
    return static_cast<unsigned>(std::bit_width(nonzero)) - 1u;
#endif
}

// The high 64 bits of the 128-bit product a * b, the plain way with 32-bit halves (the twin of the
// compiler's 128-bit type, where there is none): (2^63, 6) -> 3.
constexpr std::uint64_t multiply_high64_plain(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_low = a & 0xffffffffU;
    const std::uint64_t a_high = a >> 32;
    const std::uint64_t b_low = b & 0xffffffffU;
    const std::uint64_t b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t low_high = a_low * b_high;
    // The middle column with the carries out of the low one.
    const std::uint64_t middle = (low_low >> 32) + (high_low & 0xffffffffU) + (low_high & 0xffffffffU);
    return a_high * b_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32);
}

// The same in one multiplication where the compiler has a 128-bit type.
CYCALC_ALWAYS_INLINE std::uint64_t multiply_high64(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    return static_cast<std::uint64_t>((static_cast<Uint128>(a) * b) >> 64);
#else
    return multiply_high64_plain(a, b);
#endif
}

// Reverses the byte order: 0x0102030405060708 -> 0x0807060504030201. Compilers turn this into one
// instruction where there is one.
constexpr std::uint64_t byte_swap64(std::uint64_t x) {
    x = (x & 0x00ff00ff00ff00ffULL) << 8 | ((x >> 8) & 0x00ff00ff00ff00ffULL);
    x = (x & 0x0000ffff0000ffffULL) << 16 | ((x >> 16) & 0x0000ffff0000ffffULL);
    return x << 32 | x >> 32;
}

// Eight bytes as a number whose lowest byte is the first one, on every processor:
// "0x12abcd" (30 78 31 32 61 62 63 64) -> 0x6463626132317830.
CYCALC_ALWAYS_INLINE std::uint64_t load_little_endian64(const char* bytes) {
    std::uint64_t x;
    std::memcpy(&x, bytes, sizeof x);
    if constexpr (std::endian::native == std::endian::big) x = byte_swap64(x);
    return x;
}

// "0x" -> 0x7830: the first character in the low byte.
CYCALC_ALWAYS_INLINE std::uint16_t load_little_endian16(const char* bytes) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8);
}

}  // namespace cycalc
