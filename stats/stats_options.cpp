// Reading cycalc-stats' command line.
#include "stats/stats_options.h"

namespace cycalc {

namespace {

// Looks the name up in the fixed table by exact, case-sensitive match; on no match it returns
// false without touching `format`.
bool parse_format(const std::string& text, StatsFormat& format) {
    static constexpr struct {
        const char* name;
        StatsFormat format;
    } FORMATS[] = {{"text", StatsFormat::text},
                   {"tsv", StatsFormat::tsv},
                   {"csv", StatsFormat::csv},
                   {"markdown", StatsFormat::markdown},
                   {"json", StatsFormat::json}};
    for (const auto& entry : FORMATS) {
        if (text == entry.name) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

// Splits FIGURE=PCT at the first "=", so "p99=5" gives the figure from "p99" and the limit from
// "5"; text without "=" fails at once, and any later "=" stays in the text handed to parse_limit.
bool parse_increase_gate(const std::string& text, IncreaseGate& gate) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    // Both halves must parse; when the figure parses but the limit does not, gate.figure is
    // already written yet false is returned.
    return parse_figure(text.substr(0, equals), gate.figure) && parse_limit(text.substr(equals + 1), gate.limit);
}

}  // namespace

// Matches against figure_name for each of the six figures, so the accepted spellings are exactly
// the names figure_name returns, "p99.9" for p999 included.
bool parse_figure(const std::string& text, Figure& figure) {
    for (Figure f : {Figure::mean, Figure::p50, Figure::p90, Figure::p99, Figure::p999, Figure::max}) {
        if (text == figure_name(f)) {
            figure = f;
            return true;
        }
    }
    return false;
}

const char* figure_name(Figure figure) {
    switch (figure) {
        case Figure::mean:
            return "mean";
        case Figure::p50:
            return "p50";
        case Figure::p90:
            return "p90";
        case Figure::p99:
            return "p99";
        case Figure::p999:
            return "p99.9";
        case Figure::max:
            return "max";
    }
    // Reached only for a value outside the enumerators; the empty name then matches nothing in
    // parse_figure.
    return "";
}

std::string parse_stats_options(int count, const char* const* arguments, StatsOptions& options) {
    bool options_ended = false;
    bool have_log = false;
    for (int i = 0; i < count; ++i) {
        const std::string argument = arguments[i];
        // Anything not starting with "--" is the log, even "-" or a one-letter word; after "--"
        // every argument is the log, even one that starts with "--".
        if (options_ended || argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            // A second log is an error at once, so "a.log b.log" reports "More than one log given:
            // b.log".
            if (have_log) return "More than one log given: " + argument;
            options.log = argument;
            have_log = true;
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        // --help only sets the flag and parsing goes on, so a later bad option still returns its
        // message.
        if (argument == "--help") {
            options.help = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        // Without "=", npos makes substr take the whole argument as the name.
        const std::string name = argument.substr(0, equals);
        std::string value;
        // The name is checked before any value is taken, so an unknown option never consumes the
        // argument after it.
        if (name != "--format" && name != "--save" && name != "--baseline" && name != "--max-peak" && name != "--max-increase") {
            return "Unknown option " + name;
        }
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < count) {
            // The next argument becomes the value whatever it looks like, so "--save --format"
            // saves to a file named "--format"; the ++i keeps the loop from reading it again.
            value = arguments[++i];
        } else {
            return "Option " + name + " needs a value";
        }
        if (name == "--format") {
            if (!parse_format(value, options.format)) return "Unknown format " + value;
        } else if (name == "--save") {
            // "--save=" gives an empty value, refused here because an empty save means no summary.
            if (value.empty()) return "Option --save needs a file name";
            options.save = value;
        } else if (name == "--baseline") {
            if (value.empty()) return "Option --baseline needs a file name";
            options.baseline = value;
        } else if (name == "--max-peak") {
            PeakGate gate;
            if (!parse_peak_gate(value, gate)) return "Bad gate --max-peak " + value + " (LOAD or STATE=LOAD)";
            // Gates accumulate: each repeated --max-peak adds one more gate.
            options.peak_gates.push_back(gate);
        } else {
            IncreaseGate gate;
            if (!parse_increase_gate(value, gate)) return "Bad gate --max-increase " + value + " (FIGURE=PCT)";
            options.increase_gates.push_back(gate);
        }
    }
    // With --help the log and baseline requirements are not checked, so "--help" alone succeeds.
    if (options.help) return "";
    if (!have_log) return "No log given";
    // Checked only after all arguments, so --baseline may come before or after --max-increase.
    if (!options.increase_gates.empty() && options.baseline.empty()) return "Option --max-increase needs --baseline";
    return "";
}

}  // namespace cycalc
