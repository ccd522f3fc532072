// Restoring the statistics from a saved summary, checking every field a comparison relies on.
#include "stats/summary_file.h"

#include <algorithm>
#include <cstring>

#include "platform/portable.h"
#include "report/mips.h"
#include "stats/json_reader.h"
#include "stats/json_stream.h"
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
    if (row.sum < static_cast<Uint128>(calls) * row.min || row.sum > static_cast<Uint128>(calls) * row.max) {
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

namespace {

// What the walk of a summary keeps of it: each key's first member (the one a reader of the whole
// tree would find), the rows restored as they come, and the first fault of each kind, told in the
// order the checks take once the whole text has proved valid JSON.
struct SummaryWalk {
    StatisticsTable* table;
    bool format_seen, states_seen, all_seen, calls_seen, runs_seen;
    bool is_summary;       // "format" names a cycalc-stats summary
    bool states_are_rows;  // "states" is an array of anything but numbers
    bool all_is_object;
    bool all_is_report;  // "all" has calls but no saved part
    bool all_restored;
    bool root_calls_read, root_runs_read;
    std::uint64_t root_calls, root_runs;
    std::string state_fault;  // the first row's fault; the rows after it are not restored
};

// One element of "states": a row restored into the table, as the reader of the whole tree did.
std::string restore_state(const JsonValue& entry, StatisticsTable& table) {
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
    return "";
}

void take_member(void* context, const std::string& key, const JsonValue& value) {
    auto& walk = *static_cast<SummaryWalk*>(context);
    if (key == "format" && !walk.format_seen) {
        walk.format_seen = true;
        walk.is_summary = value.kind == JsonKind::string && value.text == "cycalc-stats 1";
    } else if (key == "states" && !walk.states_seen) {
        walk.states_seen = true;
        // An array of rows comes empty here, its rows one by one after it; any other value is no rows.
        walk.states_are_rows = value.kind == JsonKind::array && value.number_count == 0;
    } else if (key == "all" && !walk.all_seen) {
        walk.all_seen = true;
        walk.all_is_object = value.kind == JsonKind::object;
        std::uint64_t calls;
        walk.all_is_report = json_member(value, "saved") == nullptr && member_unsigned(value, "calls", calls) && calls > 0;
        walk.all_restored = walk.all_is_object && restore_row(value, walk.table->all);
    } else if (key == "calls" && !walk.calls_seen) {
        walk.calls_seen = true;
        walk.root_calls_read = json_unsigned(value, walk.root_calls);
    } else if (key == "runs" && !walk.runs_seen) {
        walk.runs_seen = true;
        walk.root_runs_read = json_unsigned(value, walk.root_runs);
    }
}

void take_state(void* context, const JsonValue& entry) {
    auto& walk = *static_cast<SummaryWalk*>(context);
    if (walk.state_fault.empty()) walk.state_fault = restore_state(entry, *walk.table);
}

// The checks in their order, after a walk of valid JSON.
std::string check_walk(const SummaryWalk& walk) {
    const StatisticsTable& table = *walk.table;
    if (!walk.is_summary) return "not a cycalc-stats summary";
    if (!walk.states_are_rows || !walk.all_is_object) return "no states";
    if (walk.all_is_report) return "a report, not a summary saved by --save";
    if (!walk.state_fault.empty()) return walk.state_fault;
    if (!walk.all_restored) return "bad figures of all states";
    if (!walk.root_calls_read || !walk.root_runs_read || walk.root_calls != table.all.calls || walk.root_runs != table.all.runs) {
        return "the log's calls and runs differ from those of all states";
    }
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < table.state_count; ++i) total += table.states[i]->calls;
    if (table.others) total += table.others->calls;
    if (total != table.all.calls) return "the states' calls do not add up to all calls";
    return "";
}

// A text in memory as a byte source.
struct TextSource {
    std::string_view text;
    std::size_t served;
};

long text_read(void* context, char* buffer, std::size_t size) {
    auto& source = *static_cast<TextSource*>(context);
    const std::size_t take = std::min(size, source.text.size() - source.served);
    std::memcpy(buffer, source.text.data() + source.served, take);
    source.served += take;
    return static_cast<long>(take);
}

}  // namespace

SummaryRead read_summary(ByteSource source, std::size_t limit, StatisticsTable& table) {
    JsonStream stream;
    json_stream_init(stream, source, limit);
    SummaryWalk walk{};
    walk.table = &table;
    const std::string error = json_stream_walk(stream, "states", JsonObjectVisitor{take_member, take_state, &walk});
    if (!error.empty()) json_stream_drain(stream);
    SummaryRead result{stream.read_failed, stream.too_large, ""};
    if (!result.read_error && !result.too_large)
        result.fault = error.empty() ? check_walk(walk) : "not valid JSON (" + error + ")";
    return result;
}

std::string read_summary(std::string_view text, StatisticsTable& table) {
    TextSource source{text, 0};
    return read_summary(ByteSource{text_read, &source}, SIZE_MAX, table).fault;
}

}  // namespace cycalc
