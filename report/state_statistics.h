// Each state's statistics over a log's calls, in memory fixed per state: calls, runs, exact minimum,
// maximum and sum of the cycle counts, the call at the maximum, the histogram and the batch means.
// The first STATISTICS_STATES states get a row each, the rest share one row "others"; a row "all"
// takes every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/portable.h"
#include "report/batch_means.h"
#include "report/load_histogram.h"
#include "report/stretch_calls.h"

namespace cycalc {

inline constexpr std::size_t STATISTICS_STATES = 256;
// The rows of the first states, those of most logs, may keep their histogram's low bytes in one
// array once busy (12 KiB each, so 192 KiB at most per table).
inline constexpr std::size_t STATISTICS_LOW_ARRAYS = 16;

struct StateStatistics {
    std::uint32_t state;
    std::uint32_t min;  // cycles
    std::uint32_t max;  // cycles
    std::uint64_t calls;
    std::uint64_t runs;
    std::uint64_t max_call;  // the number of the first call at the maximum (the first call is 1)
    Uint128 sum;             // cycles: exact for any number of calls a log can hold
    LoadHistogram histogram;
    BatchMeans batches;
};

// A state ID's row: an open-addressing table twice as large as the rows it can hold.
inline constexpr std::size_t STATISTICS_SLOTS = 2 * STATISTICS_STATES;

struct StatisticsTable {
    std::size_t state_count;  // rows in `states`, in the order the states first had a call
    std::unique_ptr<StateStatistics> states[STATISTICS_STATES];
    std::unique_ptr<StateStatistics> others;  // made at the first call of a state past the rows
    StateStatistics all;                      // its runs: every run, the first (started by the first record) included
    std::uint32_t first_state;                // the first record's state: its run is counted in its row when made
    bool first_run_pending;
    // The row of the last call's state: runs are long, so most calls find their row here.
    std::uint32_t last_state;
    StateStatistics* last_row;
    std::uint16_t slot_row[STATISTICS_SLOTS];  // 0 for a free slot, else the row's index + 1
    std::uint32_t slot_state[STATISTICS_SLOTS];
};

void statistics_row_init(StateStatistics& row, std::uint32_t state);

// Empties the table for a log whose first record names `first_state` (its call counts nowhere, but
// it starts the first run). Without a first record the table stays without runs.
void statistics_init(StatisticsTable& table);
void statistics_start(StatisticsTable& table, std::uint32_t first_state);

// The row of a state, made at its first call (or "others" past the rows).
StateStatistics& statistics_find_or_add(StatisticsTable& table, std::uint32_t state);

// The row of a state that has one, else null (also for a state among the others).
const StateStatistics* statistics_find(const StatisticsTable& table, std::uint32_t state);

// A call of a row's state. The row was made at its first call with max_call set to that call, so
// a maximum that is never passed (all calls 0 cycles) keeps the first call.
inline void statistics_row_add(StateStatistics& row, std::uint32_t cycles, bool starts_run, std::uint64_t call) {
    ++row.calls;
    row.runs += starts_run ? 1 : 0;
    row.sum += cycles;
    if (cycles < row.min) row.min = cycles;
    if (cycles > row.max) {
        row.max = cycles;
        row.max_call = call;
    }
    histogram_add(row.histogram, cycles);
    batch_means_add(row.batches, cycles);
}

// A call: the record's cycles, counted for its own state `next_state`; a new run when the state
// differs from `current_state` (the run in progress), as the report counts runs. The row "all"
// takes only the call's number, run and batch here; statistics_finish adds the rest from the
// states' rows once at the end.
inline void statistics_add(StatisticsTable& table, std::uint32_t current_state, std::uint32_t next_state, std::uint32_t cycles) {
    const bool starts_run = next_state != current_state;
    StateStatistics* row = table.last_row;
    if (next_state != table.last_state || row == nullptr) {
        row = &statistics_find_or_add(table, next_state);
        table.last_state = next_state;
        table.last_row = row;
    }
    const std::uint64_t call = ++table.all.calls;
    table.all.runs += starts_run ? 1 : 0;
    batch_means_add(table.all.batches, cycles);
    statistics_row_add(*row, cycles, starts_run, call);
}

// The same for `count` records of a log's values (state ID and cycles alternating) after a run of
// `current_state`, a stretch of equal states at a time, taken by `take` (a kernel set's). Returns the
// state of the run in progress after them.
std::uint32_t statistics_add_records(StatisticsTable& table, std::uint32_t current_state, const std::uint32_t* values,
                                     std::size_t count, TakeStretchCalls take = take_stretch_calls_plain);

// Completes the row "all" from the states' rows (after the last call): sum, minimum, maximum and
// its first call, histogram.
void statistics_finish(StatisticsTable& table);

// A row's figures as loads (cycles x 400). Percentiles from the histogram (within
// HISTOGRAM_RELATIVE_ERROR); the mean from the exact sum, rounded once.
struct StateFigures {
    std::uint64_t calls;
    std::uint64_t runs;
    std::uint64_t min;
    double mean;
    std::uint64_t p50;
    std::uint64_t p90;
    std::uint64_t p99;
    std::uint64_t p999;
    std::uint64_t max;
    std::uint64_t max_call;
};

StateFigures state_figures(const StateStatistics& row);

// A row's mean load (exact, rounded once) and highest load, without the percentiles; 0 without
// calls. What both programs' comparison tables show.
double state_mean_load(const StateStatistics& row);
double state_peak_load(const StateStatistics& row);

// numerator / denominator (denominator > 0) rounded once to the nearest double, ties to even.
//   (1, 3) -> 0.333...33 (the double nearest 1/3)   (10, 4) -> 2.5
double exact_quotient(Uint128 numerator, std::uint64_t denominator);

}  // namespace cycalc
