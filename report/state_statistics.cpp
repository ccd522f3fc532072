// Finding a state's row, and a row's figures.
#include "report/state_statistics.h"

#include <bit>

#include "platform/portable.h"
#include "report/mips.h"

namespace cycalc {

namespace {

std::size_t slot_of(std::uint32_t state) {
    // Fibonacci hashing: neighbouring state IDs land far apart.
    return static_cast<std::size_t>((state * 0x9e3779b9u) >> 23) % STATISTICS_SLOTS;
}

std::uint64_t load_of(std::uint64_t cycles) { return cycles * exact_mips_integer(1); }

}  // namespace

void statistics_row_init(StateStatistics& row, std::uint32_t state) {
    row.state = state;
    row.min = UINT32_MAX;
    row.max = 0;
    row.calls = 0;
    row.runs = 0;
    row.max_call = 0;
    row.sum = 0;
    histogram_clear(row.histogram);
    batch_means_init(row.batches);
}

void statistics_init(StatisticsTable& table) {
    table.state_count = 0;
    for (auto& row : table.states) row.reset();
    table.others.reset();
    statistics_row_init(table.all, 0);
    table.first_state = 0;
    table.first_run_pending = false;
    table.last_state = 0;
    table.last_row = nullptr;
    for (auto& slot : table.slot_row) slot = 0;
}

void statistics_start(StatisticsTable& table, std::uint32_t first_state) {
    table.all.runs = 1;
    table.first_state = first_state;
    table.first_run_pending = true;
}

const StateStatistics* statistics_find(const StatisticsTable& table, std::uint32_t state) {
    for (std::size_t slot = slot_of(state);; slot = (slot + 1) % STATISTICS_SLOTS) {
        if (table.slot_row[slot] == 0) return nullptr;
        if (table.slot_state[slot] == state) return table.states[table.slot_row[slot] - 1].get();
    }
}

StateStatistics& statistics_find_or_add(StatisticsTable& table, std::uint32_t state) {
    std::size_t slot = slot_of(state);
    for (; table.slot_row[slot] != 0; slot = (slot + 1) % STATISTICS_SLOTS) {
        if (table.slot_state[slot] == state) return *table.states[table.slot_row[slot] - 1];
    }
    StateStatistics* row;
    if (table.state_count < STATISTICS_STATES) {
        // At most half the slots are ever taken, so the search above always ends at a free one.
        const std::size_t index = table.state_count++;
        table.states[index] = std::make_unique<StateStatistics>();
        row = table.states[index].get();
        statistics_row_init(*row, state);
        row->histogram.low_array_allowed = index < STATISTICS_LOW_ARRAYS;
        row->max_call = table.all.calls + 1;
        table.slot_state[slot] = state;
        table.slot_row[slot] = static_cast<std::uint16_t>(index + 1);
    } else {
        if (!table.others) {
            table.others = std::make_unique<StateStatistics>();
            statistics_row_init(*table.others, 0);
            table.others->max_call = table.all.calls + 1;
        }
        row = table.others.get();
    }
    // The first run started with the log's first record, before any call of its state.
    if (table.first_run_pending && state == table.first_state) {
        ++row->runs;
        table.first_run_pending = false;
    }
    return *row;
}

std::uint32_t statistics_add_records(StatisticsTable& table, std::uint32_t current_state, const std::uint32_t* values,
                                     std::size_t count, TakeStretchCalls take) {
    std::size_t i = 0;
    while (i < count) {
        // A stretch of records of one state: taken until the state changes.
        const std::uint32_t state = values[2 * i];
        StateStatistics* row = table.last_row;
        if (state != table.last_state || row == nullptr) {
            row = &statistics_find_or_add(table, state);
            table.last_state = state;
            table.last_row = row;
        }
        if (state != current_state) {
            ++row->runs;
            ++table.all.runs;
        }
        const std::uint64_t first_call = table.all.calls + 1;
        const StretchCalls calls = take(row->histogram, values + 2 * i, count - i);
        const std::size_t n = calls.count;
        row->min = calls.min < row->min ? calls.min : row->min;
        // A new highest call is rare once a state has had a few: only then is the stretch looked at
        // again, for the first call at its maximum.
        if (calls.max > row->max) {
            row->max = calls.max;
            row->max_call = first_call + first_record_with(values + 2 * i, calls.max);
        }
        row->sum += calls.sum;
        row->calls += n;
        table.all.calls += n;
        batch_means_add_summed(row->batches, values + 2 * i, n, calls.sum);
        batch_means_add_summed(table.all.batches, values + 2 * i, n, calls.sum);
        current_state = state;
        i += n;
    }
    return current_state;
}

void statistics_finish(StatisticsTable& table) {
    StateStatistics& all = table.all;
    const auto take = [&all](const StateStatistics& row) {
        if (row.calls == 0) return;
        all.sum += row.sum;
        if (row.min < all.min) all.min = row.min;
        // The first call at the highest maximum: the lowest call number among the rows that have it.
        if (all.max_call == 0 || row.max > all.max || (row.max == all.max && row.max_call < all.max_call)) {
            all.max = row.max;
            all.max_call = row.max_call;
        }
        histogram_merge(all.histogram, row.histogram);
    };
    for (std::size_t i = 0; i < table.state_count; ++i) take(*table.states[i]);
    if (table.others) take(*table.others);
}

double exact_quotient(Uint128 numerator, std::uint64_t denominator) {
    if (numerator == 0) return 0.0;
    // Scale so that the quotient has at least 55 bits: bit 0 then lies below the rounding bit, and
    // a remainder sets it (sticky), so the one conversion to double rounds as the exact value would.
    const int numerator_bits =
        128 - (static_cast<std::uint64_t>(numerator >> 64) != 0 ? std::countl_zero(static_cast<std::uint64_t>(numerator >> 64))
                                                                : 64 + std::countl_zero(static_cast<std::uint64_t>(numerator)));
    const int denominator_bits = static_cast<int>(std::bit_width(denominator));
    int shift = 56 + denominator_bits - numerator_bits;
    if (shift < 0) shift = 0;
    const Uint128 scaled = numerator << shift;
    Uint128 quotient = scaled / denominator;
    if (scaled % denominator != 0) quotient |= 1;
    double value = static_cast<double>(quotient);
    for (int i = 0; i < shift; ++i) value *= 0.5;  // exact: no underflow at these magnitudes
    return value;
}

double state_mean_load(const StateStatistics& row) {
    return row.calls == 0 ? 0.0 : exact_quotient(row.sum * exact_mips_integer(1), row.calls);
}

double state_peak_load(const StateStatistics& row) { return row.calls == 0 ? 0.0 : exact_mips(row.max); }

StateFigures state_figures(const StateStatistics& row) {
    StateFigures figures{};
    figures.calls = row.calls;
    figures.runs = row.runs;
    if (row.calls == 0) return figures;
    figures.min = load_of(row.min);
    figures.max = load_of(row.max);
    figures.max_call = row.max_call;
    figures.mean = state_mean_load(row);
    const auto percentile = [&](std::uint32_t per_100000) {
        return load_of(histogram_percentile(row.histogram, row.calls, per_100000, row.min, row.max));
    };
    figures.p50 = percentile(50000);
    figures.p90 = percentile(90000);
    figures.p99 = percentile(99000);
    figures.p999 = percentile(99900);
    return figures;
}

}  // namespace cycalc
