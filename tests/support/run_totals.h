// A run's statistics counted record by record: the rule that the kernels' groups of records must
// match, sum, peak and count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "report/mips.h"
#include "report/wide_records.h"

namespace cycalc::testing {

// The records at `values` (state ID and cycle count alternating, `count` values), all of the run in
// progress, added to `totals` one after the other; `taken` becomes `count`.
inline RunTotals totals_one_by_one(const std::uint32_t* values, std::size_t count, RunTotals totals) {
    for (std::size_t i = 0; i < count; i += 2) {
        const float load = exact_mips_float(values[i + 1]);
        totals.peak = load > totals.peak ? load : totals.peak;
        totals.sum = totals.sum + load;
        totals.samples = totals.samples + 1.0f;
    }
    totals.taken = count;
    return totals;
}

// `records` random records of `state` in `values` (cycle counts of every size, those whose load
// rounds in float among them), one of them, half the time, of another state; returns that one's
// place among the records (`records` where there is none).
inline std::size_t random_run(std::mt19937& random, std::uint32_t state, std::size_t records,
                              std::vector<std::uint32_t>& values) {
    values.clear();
    for (std::size_t i = 0; i < records; ++i) {
        values.push_back(state);
        values.push_back(static_cast<std::uint32_t>(random() >> (random() % 32)));
    }
    std::size_t other = records;
    if (records != 0 && random() % 2 == 0) {
        other = random() % records;
        values[2 * other] = state ^ (1u << (random() % 32));
    }
    return other;
}

// Random statistics of a run in progress with `samples` calls so far.
inline RunTotals random_totals(std::mt19937& random, float samples) {
    return RunTotals{samples, static_cast<float>(random() % 1000000) * 400.0f, static_cast<float>(random() % 5000) * 400.0f, 0};
}

}  // namespace cycalc::testing
