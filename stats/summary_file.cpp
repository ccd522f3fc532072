// Restoring the statistics from a saved summary, checking every field a comparison relies on.
#include "stats/summary_file.h"

#include "report/mips.h"
#include "stats/json_reader.h"
#include "stats/stats_options.h"

namespace cycalc {

namespace {

bool member_unsigned(const JsonValue& object, std::string_view key, std::uint64_t& out) {
    const JsonValue* value = json_member(object, key);
    return value != nullptr && json_unsigned(*value, out);
}

// A load field back to its cycle count: a whole multiple of the calls per second below 2^32 cycles.
bool member_cycles(const JsonValue& object, std::string_view key, std::uint32_t& cycles) {
    std::uint64_t load;
    const std::uint64_t unit = exact_mips_integer(1);
    if (!member_unsigned(object, key, load) || load % unit != 0 || load / unit > UINT32_MAX) return false;
    cycles = static_cast<std::uint32_t>(load / unit);
    return true;
}

// One row: its figures and its saved part. Returns false when anything is missing or inconsistent.
bool restore_row(const JsonValue& object, StateStatistics& row) {
    std::uint64_t calls, runs, max_call;
    if (!member_unsigned(object, "calls", calls) || !member_unsigned(object, "runs", runs)) return false;
    row.runs = runs;
    if (calls == 0) return json_member(object, "saved") == nullptr;
    if (!member_cycles(object, "min", row.min) || !member_cycles(object, "max", row.max) || row.min > row.max) return false;
    if (!member_unsigned(object, "max_call", max_call) || max_call == 0) return false;
    row.max_call = max_call;
    const JsonValue* saved = json_member(object, "saved");
    if (saved == nullptr) return false;
    const JsonValue* sum = json_member(*saved, "sum");
    if (sum == nullptr || sum->kind != JsonKind::number || !json_unsigned128(sum->number, row.sum)) return false;
    // The sum lies between calls * min and calls * max.
    if (row.sum < static_cast<unsigned __int128>(calls) * row.min || row.sum > static_cast<unsigned __int128>(calls) * row.max) {
        return false;
    }
    const JsonValue* histogram = json_member(*saved, "histogram");
    if (histogram == nullptr || histogram->kind != JsonKind::array || !histogram->items.empty() ||
        histogram->number_count % 2 != 0) {
        return false;
    }
    std::uint64_t counted = 0;
    std::uint64_t previous = 0;
    std::size_t pos = 0;
    std::string_view bucket_text, calls_text;
    for (std::size_t i = 0; json_next_number(histogram->numbers, pos, bucket_text); i += 2) {
        std::uint64_t bucket, bucket_calls;
        if (!json_next_number(histogram->numbers, pos, calls_text) || !json_unsigned(bucket_text, bucket) ||
            !json_unsigned(calls_text, bucket_calls)) {
            return false;
        }
        if (bucket >= HISTOGRAM_BUCKETS || (i > 0 && bucket <= previous) || bucket_calls == 0) return false;
        if (bucket_calls > calls - counted) return false;
        // Every bucket lies within [min, max]'s buckets.
        if (bucket < histogram_bucket(row.min) || bucket > histogram_bucket(row.max)) return false;
        histogram_add_calls(row.histogram, static_cast<std::uint32_t>(bucket), bucket_calls);
        counted += bucket_calls;
        previous = bucket;
    }
    if (counted != calls) return false;
    row.calls = calls;
    std::uint64_t batch_size, open_calls, open_sum;
    const JsonValue* sums = json_member(*saved, "batch_sums");
    if (!member_unsigned(*saved, "batch_size", batch_size) || !member_unsigned(*saved, "open_calls", open_calls) ||
        !member_unsigned(*saved, "open_sum", open_sum) || sums == nullptr || sums->kind != JsonKind::array ||
        !sums->items.empty()) {
        return false;
    }
    // A power of two, the batches whole within the calls, the open batch shorter than a batch.
    if (batch_size == 0 || (batch_size & (batch_size - 1)) != 0 || open_calls >= batch_size) return false;
    const std::size_t batches = sums->number_count;
    if (batches > BATCH_SLOTS || batches * batch_size + open_calls != calls) return false;
    row.batches.batch_size = batch_size;
    row.batches.open_calls = open_calls;
    row.batches.open_sum = open_sum;
    row.batches.batches = batches;
    std::size_t pos_sums = 0;
    std::string_view sum_text;
    for (std::size_t i = 0; i < batches; ++i) {
        if (!json_next_number(sums->numbers, pos_sums, sum_text) || !json_unsigned(sum_text, row.batches.sums[i])) return false;
    }
    return true;
}

}  // namespace

bool looks_like_summary(std::string_view start) {
    for (const char c : start) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return c == '{';
    }
    return false;
}

std::string read_summary(std::string_view text, StatisticsTable& table) {
    JsonValue root;
    const std::string error = parse_json(text, root);
    if (!error.empty()) return "not valid JSON (" + error + ")";
    const JsonValue* format = json_member(root, "format");
    if (format == nullptr || format->kind != JsonKind::string || format->text != "cycalc-stats 1") {
        return "not a cycalc-stats summary";
    }
    const JsonValue* states = json_member(root, "states");
    const JsonValue* all = json_member(root, "all");
    if (states == nullptr || states->kind != JsonKind::array || states->number_count != 0 || all == nullptr ||
        all->kind != JsonKind::object) {
        return "no states";
    }
    if (json_member(*all, "saved") == nullptr && json_member(*all, "calls") != nullptr) {
        std::uint64_t calls;
        if (member_unsigned(*all, "calls", calls) && calls > 0) return "a report, not a summary saved by --save";
    }
    for (const JsonValue& entry : states->items) {
        const JsonValue* label = json_member(entry, "state");
        if (label == nullptr || label->kind != JsonKind::string) return "a state without its ID";
        StateStatistics* row;
        std::uint32_t state = 0;
        if (label->text == "others") {
            if (table.others) return "two rows others";
            table.others = std::make_unique<StateStatistics>();
            row = table.others.get();
            statistics_row_init(*row, 0);
        } else {
            if (!parse_state_id(label->text, state)) return "bad state ID " + label->text;
            if (statistics_find(table, state) != nullptr) return "state " + label->text + " twice";
            if (table.state_count == STATISTICS_STATES) return "more than " + std::to_string(STATISTICS_STATES) + " states";
            row = &statistics_find_or_add(table, state);
        }
        if (!restore_row(entry, *row)) return "bad figures of state " + label->text;
        if (row->calls == 0) return "state " + label->text + " without calls";
    }
    if (!restore_row(*all, table.all)) return "bad figures of all states";
    std::uint64_t calls, runs;
    if (!member_unsigned(root, "calls", calls) || !member_unsigned(root, "runs", runs) || calls != table.all.calls ||
        runs != table.all.runs) {
        return "the log's calls and runs differ from those of all states";
    }
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < table.state_count; ++i) total += table.states[i]->calls;
    if (table.others) total += table.others->calls;
    if (total != table.all.calls) return "the states' calls do not add up to all calls";
    return "";
}

}  // namespace cycalc
