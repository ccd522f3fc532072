// Rendering the report: an aligned text table, tab- or comma-separated values, a Markdown table, or
// one JSON object.
#include "stats/stats_output.h"

#include <cstdio>

#include "report/mips.h"
#include "report/number_fields.h"
#include "stats/json_text.h"

namespace cycalc {

namespace {

// The ten column names in figure_cells' cell order; append_figures indexes this array by cell
// position, so both must keep the same length and order.
constexpr const char* FIGURE_NAMES[] = {"calls", "runs", "min", "mean", "p50", "p90", "p99", "p99.9", "max", "max_call"};
// The six change columns in the order change_cells and append_changes emit them; append_changes
// indexes it by position.
constexpr const char* CHANGE_NAMES[] = {"mean", "p50", "p90", "p99", "p99.9", "max"};

// A row's values as text: machine (JSON numbers, exact) or human (loads as %1.2e), "" for none.
std::vector<std::string> figure_cells(const StateStatistics* row, bool human) {
    // Both branches yield ten cells, calls and runs then eight more, matching FIGURE_NAMES.
    std::vector<std::string> cells;
    if (row == nullptr || row->calls == 0) {
        // No calls: none of the figures, but the runs of a state whose only record was the first.
        cells.push_back("0");
        cells.push_back(row == nullptr ? "0" : std::to_string(row->runs));
        // Cells 2 to 9 cover min through max_call: "-" for readers, empty for machine formats,
        // which append_figures turns into null.
        for (int i = 2; i < 10; ++i) cells.push_back(human ? "-" : "");
        return cells;
    }
    const StateFigures f = state_figures(*row);
    // Machine form prints the exact integer; human form has format_sci_integer fill the 16-byte
    // buffer and uses the character count it returns.
    const auto load = [&](std::uint64_t value) {
        char text[16];
        return human ? std::string(text, format_sci_integer(value, text)) : std::to_string(value);
    };
    cells.push_back(std::to_string(f.calls));
    cells.push_back(std::to_string(f.runs));
    cells.push_back(load(f.min));
    // The mean is a double, so machine form goes through append_json_number rather than
    // std::to_string, which prints a fixed six decimals.
    if (human) {
        cells.push_back(sci_text(f.mean));
    } else {
        std::string mean;
        append_json_number(mean, f.mean);
        cells.push_back(mean);
    }
    for (std::uint64_t value : {f.p50, f.p90, f.p99, f.p999, f.max}) cells.push_back(load(value));
    cells.push_back(std::to_string(f.max_call));
    return cells;
}

std::string percent_text(std::optional<double> value, bool human) {
    // No value means the change is undefined for this row: human formats show "-", machine formats
    // an empty cell.
    if (!value) return human ? "-" : "";
    if (!human) {
        std::string text;
        append_json_number(text, *value);
        return text;
    }
    char text[64];
    // "%+.1f%%" always prints a sign and one decimal, so 6.24 becomes "+6.2%" and -0.04 becomes
    // "-0.0%".
    std::snprintf(text, sizeof text, "%+.1f%%", *value);
    return text;
}

std::vector<std::string> change_cells(const StatsRow& row, bool human) {
    // When either side is missing, the default-constructed changes are rendered, so the row still
    // gets its change cells.
    FigureChanges changes;
    if (row.log != nullptr && row.baseline != nullptr) changes = figure_changes(*row.log, *row.baseline);
    std::vector<std::string> cells;
    for (const auto& value : {changes.mean, changes.p50, changes.p90, changes.p99, changes.p999, changes.max}) {
        cells.push_back(percent_text(value, human));
    }
    const auto& interval = changes.mean_ci95;
    // Human formats fold the interval into one cell ("+1.0% to +3.2%"), machine formats split it
    // into low and high, so human rows have seven change cells and machine rows eight, matching
    // their headers.
    if (human) {
        cells.push_back(interval ? percent_text(interval->low, true) + " to " + percent_text(interval->high, true) : "-");
    } else {
        cells.push_back(interval ? percent_text(interval->low, false) : "");
        cells.push_back(interval ? percent_text(interval->high, false) : "");
    }
    return cells;
}

// The rows with "all" last.
std::vector<StatsRow> rows_with_all(const StatsReport& report) {
    // A copy, so adding "all" leaves report.rows as it was; "all" gets the baseline's totals only
    // when there is a baseline.
    std::vector<StatsRow> rows = report.rows;
    rows.push_back({"all", &report.log->all, report.baseline != nullptr ? &report.baseline->all : nullptr});
    return rows;
}

// Each column's width is its longest cell over all lines, header included; every cell but the last
// is padded to that width plus two spaces, and the last gets no trailing padding.
std::string aligned(const std::vector<std::vector<std::string>>& table) {
    std::vector<std::size_t> widths;
    for (const auto& line : table) {
        // Lines may differ in length, so widths grows to the longest line seen.
        if (widths.size() < line.size()) widths.resize(line.size(), 0);
        for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
    }
    std::string text;
    for (const auto& line : table) {
        std::string row;
        for (std::size_t i = 0; i < line.size(); ++i) {
            row += line[i];
            if (i + 1 < line.size()) row.append(widths[i] - line[i].size() + 2, ' ');
        }
        text += row + "\n";
    }
    return text;
}

// Converts raw cycles with exact_mips_integer, then formats the result the way the tables format
// loads.
std::string load_text(std::uint32_t cycles) {
    char text[16];
    return std::string(text, format_sci_integer(exact_mips_integer(cycles), text));
}

std::string paired_paragraph(const StatsReport& report) {
    // Without a paired comparison this is empty, and callers then skip the blank line that would
    // precede it.
    if (report.paired == nullptr) return "";
    const PairedResult& paired = *report.paired;
    // Once the logs part, no call-by-call figures are shown, only where they parted.
    if (paired.parted) {
        return "The logs part at call " + std::to_string(paired.parted_at_call) +
               " (the states differ there): compared by state only.\n";
    }
    std::string text = "Paired call by call: " + std::to_string(paired.calls) + " calls, " + std::to_string(paired.changed) +
                       " changed, mean " + percent_text(paired_mean_change(paired), true) + ".";
    // Loops over pointers so the label can be chosen by comparing the address with
    // &paired.increase; an extreme that was not found adds nothing.
    for (const PairedExtreme* extreme : {&paired.increase, &paired.decrease}) {
        if (!extreme->found) continue;
        text += std::string(extreme == &paired.increase ? " Largest increase" : " Largest decrease") + " at call " +
                std::to_string(extreme->call) + " (state " + hex_field_text(extreme->state) + "): " + load_text(extreme->cycles) +
                " from " + load_text(extreme->baseline_cycles) + ".";
    }
    return text + "\n";
}

// Up to three tables, the log's figures and then with a baseline the baseline's figures and the
// changes, all built over the same rows so they line up row for row.
std::string render_text(const StatsReport& report) {
    std::string text = report.log_name + ": " + std::to_string(report.log->all.calls) + " calls, " +
                       std::to_string(report.log->all.runs) + " runs\n";
    const std::vector<StatsRow> rows = rows_with_all(report);
    std::vector<std::vector<std::string>> table;
    table.push_back({"state"});
    for (const char* name : FIGURE_NAMES) table.back().push_back(name);
    for (const StatsRow& row : rows) {
        table.push_back({row.label});
        for (auto& cell : figure_cells(row.log, true)) table.back().push_back(cell);
    }
    text += aligned(table);
    if (report.log->others)
        text += "States past the " + std::to_string(STATISTICS_STATES) + "th are counted together as others.\n";
    // Without a baseline the text ends after the first table, with no paired paragraph either.
    if (report.baseline == nullptr) return text;
    text += "\nbaseline " + report.baseline_name + ": " + std::to_string(report.baseline->all.calls) + " calls, " +
            std::to_string(report.baseline->all.runs) + " runs\n";
    // assign(1, ...) resets the table to a lone new header line for the next section.
    table.assign(1, {"state"});
    for (const char* name : FIGURE_NAMES) table.back().push_back(name);
    for (const StatsRow& row : rows) {
        table.push_back({row.label});
        for (auto& cell : figure_cells(row.baseline, true)) table.back().push_back(cell);
    }
    text += aligned(table);
    text += "\nchange from the baseline\n";
    table.assign(1, {"state"});
    for (const char* name : CHANGE_NAMES) table.back().push_back(name);
    table.back().push_back("mean 95% interval");
    for (const StatsRow& row : rows) {
        table.push_back({row.label});
        for (auto& cell : change_cells(row, true)) table.back().push_back(cell);
    }
    text += aligned(table);
    const std::string paired = paired_paragraph(report);
    if (!paired.empty()) text += "\n" + paired;
    return text;
}

// The machine header repeats FIGURE_NAMES with a "baseline_" prefix and splits the interval in
// two, giving 1 + 10 + 10 + 8 = 29 columns, the same as a label plus two figure_cells and one
// machine change_cells.
std::vector<std::string> header_cells(bool with_baseline) {
    std::vector<std::string> cells{"state"};
    for (const char* name : FIGURE_NAMES) cells.push_back(name);
    if (!with_baseline) return cells;
    for (const char* name : FIGURE_NAMES) cells.push_back(std::string("baseline_") + name);
    for (const char* name : CHANGE_NAMES) cells.push_back(std::string("change_") + name);
    cells.push_back("change_mean_ci95_low");
    cells.push_back("change_mean_ci95_high");
    return cells;
}

std::string render_separated(const StatsReport& report, char separator) {
    const bool with_baseline = report.baseline != nullptr;
    std::vector<std::vector<std::string>> table{header_cells(with_baseline)};
    // Every row carries the baseline block even when its baseline side is null; figure_cells then
    // gives "0", "0" and empty cells.
    for (const StatsRow& row : rows_with_all(report)) {
        table.push_back({row.label});
        for (auto& cell : figure_cells(row.log, false)) table.back().push_back(cell);
        if (!with_baseline) continue;
        for (auto& cell : figure_cells(row.baseline, false)) table.back().push_back(cell);
        for (auto& cell : change_cells(row, false)) table.back().push_back(cell);
    }
    // No cell holds the separator, a quote or a line end: labels are hex digits or words, the rest
    // numbers. No quoting is needed.
    std::string text;
    // Every line, header included, ends in LF, with no separator after the last cell.
    for (const auto& line : table) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i > 0) text += separator;
            text += line[i];
        }
        text += "\n";
    }
    return text;
}

// Unlike the text format, Markdown shows only the log's figures plus the change columns, not the
// baseline's figures.
std::string render_markdown(const StatsReport& report) {
    const bool with_baseline = report.baseline != nullptr;
    std::vector<std::string> header{"state"};
    for (const char* name : FIGURE_NAMES) header.push_back(name);
    if (with_baseline) {
        // Seven change headers, six figures and the interval, matching the seven human
        // change_cells.
        for (const char* name : CHANGE_NAMES) header.push_back(std::string(name) + " change");
        header.push_back("mean change, 95% interval");
    }
    const auto line = [](const std::vector<std::string>& cells) {
        std::string text = "|";
        for (const auto& cell : cells) text += " " + cell + " |";
        return text + "\n";
    };
    std::string text = "**" + report.log_name + "**: " + std::to_string(report.log->all.calls) + " calls, " +
                       std::to_string(report.log->all.runs) + " runs" +
                       (with_baseline ? ", against **" + report.baseline_name + "**" : "") + "\n\n";
    text += line(header);
    // "---:" right-aligns every column, the label column too, with one entry per header cell.
    text += line(std::vector<std::string>(header.size(), "---:"));
    for (const StatsRow& row : rows_with_all(report)) {
        std::vector<std::string> cells{row.label};
        for (auto& cell : figure_cells(row.log, true)) cells.push_back(cell);
        if (with_baseline) {
            for (auto& cell : change_cells(row, true)) cells.push_back(cell);
        }
        text += line(cells);
    }
    const std::string paired = paired_paragraph(report);
    if (!paired.empty()) text += "\n" + paired;
    return text;
}

// One row's figures as JSON members (after an opening brace that the caller wrote).
void append_figures(std::string& out, const StateStatistics* row) {
    // Machine cells: an empty one means no value and becomes JSON null, while calls and runs are
    // always numbers.
    const std::vector<std::string> cells = figure_cells(row, false);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += ", ";
        append_json_string(out, FIGURE_NAMES[i]);
        out += ": ";
        // Machine cells are already JSON numbers, integers or the mean from append_json_number, so
        // they go in unquoted.
        out += cells[i].empty() ? "null" : cells[i];
    }
}

// What a later comparison needs beyond the figures: exact, integers only.
void append_saved(std::string& out, const StateStatistics& row) {
    // Written straight after the figures inside the same object, hence the leading comma.
    out += ", \"saved\": {\"sum\": ";
    append_json_integer(out, row.sum);
    out += ", \"histogram\": [";
    bool first = true;
    // The histogram is flattened into bucket, count pairs in the order histogram_for_each visits
    // them: buckets 3 and 7 holding 5 and 2 calls give [3, 5, 7, 2].
    histogram_for_each(row.histogram, [&](std::uint32_t bucket, std::uint64_t calls) {
        if (!first) out += ", ";
        first = false;
        out += std::to_string(bucket) + ", " + std::to_string(calls);
    });
    out += "], \"batch_size\": " + std::to_string(row.batches.batch_size) + ", \"batch_sums\": [";
    // Only the first `batches` entries of sums are written; the open batch's partial count and sum
    // follow as separate members.
    for (std::size_t i = 0; i < row.batches.batches; ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(row.batches.sums[i]);
    }
    out += "], \"open_calls\": " + std::to_string(row.batches.open_calls) +
           ", \"open_sum\": " + std::to_string(row.batches.open_sum) + "}";
}

void append_changes(std::string& out, const StatsRow& row) {
    // A state present on one side only gets "change": null, so every row still has the member.
    if (row.log == nullptr || row.baseline == nullptr) {
        out += "null";
        return;
    }
    const FigureChanges changes = figure_changes(*row.log, *row.baseline);
    out += "{";
    std::size_t i = 0;
    for (const auto& value : {changes.mean, changes.p50, changes.p90, changes.p99, changes.p999, changes.max}) {
        append_json_string(out, CHANGE_NAMES[i++]);
        out += ": ";
        append_json_number(out, value);
        // Each change is followed by ", " because mean_ci95 always comes last.
        out += ", ";
    }
    out += "\"mean_ci95\": ";
    if (changes.mean_ci95) {
        out += "[";
        append_json_number(out, changes.mean_ci95->low);
        out += ", ";
        append_json_number(out, changes.mean_ci95->high);
        out += "]";
    } else {
        out += "null";
    }
    out += "}";
}

// is_all drops the "state" member because "all" sits under its own key.
void append_row(std::string& out, const StatsRow& row, bool is_all, bool with_baseline, bool saved) {
    out += "{";
    if (!is_all) {
        out += "\"state\": ";
        append_json_string(out, row.label);
        out += ", ";
    }
    append_figures(out, row.log);
    // Only rows with calls get the saved block; row.log is null for a baseline-only state, and
    // append_figures then writes zeros and nulls.
    if (saved && row.log != nullptr && row.log->calls > 0) append_saved(out, *row.log);
    if (with_baseline) {
        out += ", \"baseline\": ";
        if (row.baseline != nullptr) {
            out += "{";
            append_figures(out, row.baseline);
            out += "}";
        } else {
            out += "null";
        }
        out += ", \"change\": ";
        append_changes(out, row);
    }
    out += "}";
}

void append_extreme(std::string& out, const PairedExtreme& extreme) {
    if (!extreme.found) {
        out += "null";
        return;
    }
    out += "{\"call\": " + std::to_string(extreme.call) + ", \"state\": ";
    append_json_string(out, hex_field_text(extreme.state));
    // Both cycle counts are converted with exact_mips_integer, so the JSON gives the extremes as
    // integer loads.
    out += ", \"load\": " + std::to_string(exact_mips_integer(extreme.cycles)) +
           ", \"baseline_load\": " + std::to_string(exact_mips_integer(extreme.baseline_cycles)) + "}";
}

void append_gates(std::string& out, const std::vector<GateOutcome>& gates) {
    out += "\"gates\": [";
    for (std::size_t g = 0; g < gates.size(); ++g) {
        const GateOutcome& gate = gates[g];
        // Each gate starts on its own indented line; an empty list stays "[]" through the closing
        // choice below.
        out += g > 0 ? ",\n    {" : "\n    {";
        out += "\"gate\": ";
        append_json_string(out, gate.gate);
        // Only a max-peak gate has a state member; a max-increase gate checks every row and names
        // the states in its failures.
        if (gate.gate == "max-peak") {
            out += ", \"state\": ";
            append_json_string(out, gate.state);
        }
        out += ", \"figure\": ";
        append_json_string(out, figure_name(gate.figure));
        out += ", \"limit\": ";
        append_json_number(out, gate.limit);
        out += std::string(", \"passed\": ") + (gate.failures.empty() ? "true" : "false") + ", \"failures\": [";
        for (std::size_t i = 0; i < gate.failures.size(); ++i) {
            if (i > 0) out += ", ";
            out += "{\"state\": ";
            append_json_string(out, gate.failures[i].label);
            out += ", \"value\": ";
            append_json_number(out, gate.failures[i].value);
            out += "}";
        }
        out += "]}";
    }
    out += gates.empty() ? "]" : "\n  ]";
}

// With a sink, the text written so far goes out after every row once it holds 64 KiB, so that a
// summary of many states never lies in memory whole; `written` turns false on a failed write.
std::string render_json(const StatsReport& report, bool saved, const ByteSink* sink = nullptr, bool* written = nullptr) {
    // A saved summary never compares: it drops the baseline, the changes, the paired block and the
    // gates, and so describes the log alone.
    const bool with_baseline = report.baseline != nullptr && !saved;
    std::string out = "{\"format\": \"cycalc-stats 1\", \"log\": ";
    append_json_string(out, report.log_name);
    out += ", \"calls\": " + std::to_string(report.log->all.calls) + ", \"runs\": " + std::to_string(report.log->all.runs);
    out += std::string(", \"others\": ") + (report.log->others ? "true" : "false");
    if (with_baseline) {
        out += ", \"baseline\": ";
        append_json_string(out, report.baseline_name);
    }
    out += ",\n  \"states\": [";
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        out += i > 0 ? ",\n    " : "\n    ";
        append_row(out, report.rows[i], false, with_baseline, saved);
        // The size check runs only after a whole row, so a chunk can pass 64 KiB by one row; the
        // members written before the first row go out with the first chunk.
        if (sink != nullptr && out.size() >= (std::size_t{1} << 16)) {
            // A failed write does not stop rendering; the flag records it, and the remainder is
            // still returned for the caller's final write.
            if (!sink_write_all(*sink, out.data(), out.size())) *written = false;
            out.clear();
        }
    }
    // The closing depends on whether any row was written, so an empty list renders as "[]".
    out += report.rows.empty() ? "],\n  \"all\": " : "\n  ],\n  \"all\": ";
    // "all" is built here from the log's totals and, when present, the baseline's, and written
    // under its own key rather than in the states list.
    append_row(out, {"all", &report.log->all, report.baseline != nullptr ? &report.baseline->all : nullptr}, true, with_baseline,
               saved);
    if (with_baseline) {
        out += ",\n  \"paired\": ";
        // A parted pair writes "paired": null with parted_at_call as a sibling member; with no
        // paired result at all (a summary as baseline) only null is written.
        if (report.paired != nullptr && !report.paired->parted) {
            const PairedResult& paired = *report.paired;
            out += "{\"calls\": " + std::to_string(paired.calls) + ", \"changed\": " + std::to_string(paired.changed) +
                   ", \"mean_change\": ";
            append_json_number(out, paired_mean_change(paired));
            out += ", \"largest_increase\": ";
            append_extreme(out, paired.increase);
            out += ", \"largest_decrease\": ";
            append_extreme(out, paired.decrease);
            out += "}";
        } else {
            out += "null";
            if (report.paired != nullptr) out += ", \"parted_at_call\": " + std::to_string(report.paired->parted_at_call);
        }
    }
    // Every full report has a gates list, empty when no gate was given, but a saved summary never
    // does.
    if (!saved) {
        out += ",\n  ";
        append_gates(out, report.gates);
    }
    out += "}\n";
    return out;
}

}  // namespace

// CSV and TSV share render_separated and differ only in the separator.
std::string render_stats(const StatsReport& report, StatsFormat format) {
    switch (format) {
        case StatsFormat::text:
            return render_text(report);
        case StatsFormat::tsv:
            return render_separated(report, '\t');
        case StatsFormat::csv:
            return render_separated(report, ',');
        case StatsFormat::markdown:
            return render_markdown(report);
        case StatsFormat::json:
            // saved is false, so the full report carries the baseline, changes, paired block and
            // gates.
            return render_json(report, false);
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::string render_summary(const StatisticsTable& log, const std::string& log_name) {
    // No baseline, no paired result, no gates, and rows built without a baseline, so the saved
    // form of render_json sees the log alone.
    StatsReport report{log_name, &log, "", nullptr, nullptr, stats_rows(log, nullptr), {}};
    return render_json(report, true);
}

bool write_summary(const StatisticsTable& log, const std::string& log_name, ByteSink sink) {
    StatsReport report{log_name, &log, "", nullptr, nullptr, stats_rows(log, nullptr), {}};
    bool written = true;
    // render_json itself hands the sink every chunk of 64 KiB or more and returns what remains,
    // written here.
    const std::string rest = render_json(report, true, &sink, &written);
    // Succeeds only when this last write and every earlier one succeeded; `written` carries the
    // earlier results.
    return sink_write_all(sink, rest.data(), rest.size()) && written;
}

// One line per failure, not per gate: a max-increase gate failing on two states gives two lines,
// and a gate that holds gives none.
std::string failed_gate_lines(const StatsReport& report) {
    std::string text;
    for (const GateOutcome& gate : report.gates) {
        for (const GateFailure& failure : gate.failures) {
            text += "gate " + gate.gate + " failed: state " + failure.label + ", " + figure_name(gate.figure) + " ";
            if (gate.gate == "max-peak") {
                // Peak failures print the load and limit in scientific form; increase failures
                // print value and limit through percent_text, so a limit of 5 reads "+5.0%".
                text += sci_text(failure.value) + " above " + sci_text(gate.limit);
            } else {
                text += percent_text(failure.value, true);
                // The interval is present only when the mean's interval decided the failure in
                // check_gates.
                if (failure.interval) {
                    text += " (95% interval " + percent_text(failure.interval->low, true) + " to " +
                            percent_text(failure.interval->high, true) + ")";
                }
                text += " above " + percent_text(gate.limit, true);
            }
            text += "\n";
        }
    }
    return text;
}

}  // namespace cycalc
