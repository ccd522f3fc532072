// Each kernel set's stretch of calls against the calls taken one by one: the records taken, their
// sum and extremes, and every bucket of the histogram, wherever the state changes or the limit falls.
#include "report/stretch_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/portable.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#define CYCALC_GUARD_PAGE 1
#endif

namespace cycalc {
namespace {

// Values that end where a page ends, with a page that may not be read right after them where the
// system has such pages: a kernel that reads past its records faults there.
struct GuardedValues {
    std::uint32_t* values = nullptr;
#if defined(CYCALC_GUARD_PAGE)
    char* pages = nullptr;
    std::size_t page = 0;
    explicit GuardedValues(const std::vector<std::uint32_t>& from) {
        page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        pages = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (pages == MAP_FAILED || mprotect(pages + page, page, PROT_NONE) != 0) std::abort();
        values = reinterpret_cast<std::uint32_t*>(pages + page) - from.size();
        std::copy(from.begin(), from.end(), values);
    }
    ~GuardedValues() { munmap(pages, 2 * page); }
#else
    std::vector<std::uint32_t> copy;
    explicit GuardedValues(const std::vector<std::uint32_t>& from) : copy(from) { values = copy.data(); }
#endif
    GuardedValues(const GuardedValues&) = delete;
    GuardedValues& operator=(const GuardedValues&) = delete;
};

struct StretchKernel {
    const char* name;
    TakeStretchCalls take;
};

// The plain kernel, and the wide one where the processor has it.
std::vector<StretchKernel> stretch_kernels() {
    std::vector<StretchKernel> kernels{{"plain", take_stretch_calls_plain}};
    if (processor_has_wide_lines()) kernels.push_back({"wide", take_stretch_calls_wide});
    return kernels;
}

// Every bucket's calls, lowest first.
std::vector<std::pair<std::uint32_t, std::uint64_t>> buckets_of(const LoadHistogram& histogram) {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> buckets;
    histogram_for_each(histogram, [&](std::uint32_t bucket, std::uint64_t calls) { buckets.emplace_back(bucket, calls); });
    return buckets;
}

TEST(StretchCalls, WorkedExamples) {
    const std::uint32_t values[] = {7, 10, 7, 30, 8, 5};
    for (const StretchKernel& kernel : stretch_kernels()) {
        SCOPED_TRACE(kernel.name);
        auto histogram = std::make_unique<LoadHistogram>();
        const StretchCalls two = kernel.take(*histogram, values, 3);
        EXPECT_EQ(two.count, 2u);
        EXPECT_EQ(two.sum, 40u);
        EXPECT_EQ(two.min, 10u);
        EXPECT_EQ(two.max, 30u);
        EXPECT_EQ(buckets_of(*histogram), (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{10, 1}, {30, 1}}));
        const StretchCalls one = kernel.take(*histogram, values, 1);
        EXPECT_EQ(one.count, 1u);
        EXPECT_EQ(one.sum, 10u);
        EXPECT_EQ(one.min, 10u);
        EXPECT_EQ(one.max, 10u);
        EXPECT_EQ(first_record_with(values, 30), 1u);
    }
}

// A histogram whose low bytes are in one array already: 256 calls in each of 16 buckets.
std::unique_ptr<LoadHistogram> busy_histogram() {
    auto histogram = std::make_unique<LoadHistogram>();
    histogram->low_array_allowed = true;
    for (std::uint32_t i = 0; i < 16 * 256; ++i) histogram_add_to_bucket(*histogram, i % 16);
    EXPECT_TRUE(histogram->low);
    return histogram;
}

// Stretches cut at every place a group of sixteen can have them: the state changing at each record
// of the first two groups and past them, limits at each record, cycle counts at the buckets' edges
// (0, 1023, 1024, every power of two and the one below it, 2^32 - 1) and of every size, each right
// before a page that may not be read; into a histogram of blocks and into a busy one.
TEST(StretchCalls, TakeWhatTheCallsOneByOneTake) {
    std::mt19937 random(5);
    std::vector<std::uint32_t> edges{0, 1, 511, 512, 1023, 1024, 1025, UINT32_MAX, UINT32_MAX - 1};
    for (unsigned bit = 10; bit < 32; ++bit) {
        edges.push_back(1u << bit);
        edges.push_back((1u << bit) - 1);
    }
    for (const StretchKernel& kernel : stretch_kernels()) {
        for (const bool busy : {false, true}) {
            SCOPED_TRACE(std::string(kernel.name) + (busy ? ", busy" : ""));
            for (std::size_t change_at = 1; change_at <= 40; ++change_at) {
                for (std::size_t limit = 1; limit <= 40; ++limit) {
                    std::vector<std::uint32_t> values(2 * limit);
                    for (std::size_t i = 0; i < limit; ++i) {
                        values[2 * i] = i < change_at ? 9 : (random() % 2 == 0 ? 10 : 9);
                        values[2 * i + 1] = random() % 3 == 0 ? edges[random() % edges.size()]
                                                              : static_cast<std::uint32_t>(random() >> (random() % 32));
                    }
                    auto histogram = busy ? busy_histogram() : std::make_unique<LoadHistogram>();
                    auto expected = busy ? busy_histogram() : std::make_unique<LoadHistogram>();
                    const GuardedValues guarded(values);
                    const StretchCalls got = kernel.take(*histogram, guarded.values, limit);

                    std::size_t count = 0;
                    std::uint64_t sum = 0;
                    std::uint32_t min = UINT32_MAX, max = 0;
                    do {
                        const std::uint32_t cycles = values[2 * count + 1];
                        sum += cycles;
                        min = std::min(min, cycles);
                        max = std::max(max, cycles);
                        histogram_add(*expected, cycles);
                        ++count;
                    } while (count < limit && values[2 * count] == values[0]);
                    ASSERT_EQ(got.count, count) << "change at " << change_at << ", limit " << limit;
                    EXPECT_EQ(got.sum, sum);
                    EXPECT_EQ(got.min, min);
                    EXPECT_EQ(got.max, max);
                    EXPECT_EQ(buckets_of(*histogram), buckets_of(*expected));
                }
            }
        }
    }
}

// A bucket's calls past what its byte holds (the byte wraps in place 255 calls on), over many
// stretches of one bucket and of two; with the low bytes in their blocks throughout, and moved into
// one array once busy.
TEST(StretchCalls, BusyBucketsCountOnPastTheirByte) {
    for (const StretchKernel& kernel : stretch_kernels()) {
        for (const bool allowed : {false, true}) {
            SCOPED_TRACE(std::string(kernel.name) + (allowed ? ", array allowed" : ""));
            std::vector<std::uint32_t> values;
            for (std::uint32_t i = 0; i < 1000; ++i) {
                values.push_back(3);
                values.push_back(i % 3 == 0 ? 2000 : 5000000);
            }
            auto histogram = std::make_unique<LoadHistogram>();
            histogram->low_array_allowed = allowed;
            for (int round = 0; round < 70; ++round) ASSERT_EQ(kernel.take(*histogram, values.data(), 1000).count, 1000u);
            EXPECT_EQ(histogram_calls(*histogram, histogram_bucket(2000)), 70u * 334);
            EXPECT_EQ(histogram_calls(*histogram, histogram_bucket(5000000)), 70u * 666);
            EXPECT_EQ(static_cast<bool>(histogram->low), allowed);
        }
    }
}

}  // namespace
}  // namespace cycalc
