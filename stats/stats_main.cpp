// cycalc-stats: each state's load as figures (calls, runs, min, mean, percentiles, max) for people
// and for scripts, against a baseline log or saved summary, with gates that set the exit status.
#include <memory>
#include <string>

#include "platform/progress.h"
#include "setup/command_line.h"
#include "setup/exit_status.h"
#include "setup/file_setup.h"
#include "setup/messages.h"
#include "setup/program.h"
#include "stats/log_statistics.h"
#include "stats/stats_output.h"
#include "stats/stats_report.h"
#include "stats/summary_file.h"

namespace cycalc {

namespace {

constexpr const char* STATS_USAGE =
    "cycalc-stats: each state's load in a cycalc log (cycles x 400 calls per second):\n"
    "calls, runs, min, mean, p50, p90, p99, p99.9, max and the call at the max.\n"
    "Percentiles are nearest-rank from a histogram of the cycle counts, within 0.1 %\n"
    "(exact below 1024 cycles); min, max and mean are exact.\n"
    "\nUsage : cycalc-stats [options] infile[,d][,l]\n"
    "where:\n"
    "  ,d option specifies data in 'infile' to be in ascii decimal format\n"
    "  ,l option specifies data in 'infile' to be 32-bit long\n"
    "options:\n"
    "  --format F             text (default), tsv, csv, markdown or json\n"
    "  --save FILE            also save the summary as FILE, a later --baseline\n"
    "  --baseline FILE        compare with a log (with its own ,d ,l) or a saved summary\n"
    "  --max-peak [STATE=]LOAD  fail (status 3) when a call's load exceeds LOAD\n"
    "  --max-increase FIGURE=PCT  fail (status 3) when a state's FIGURE (mean, p50,\n"
    "                         p90, p99, p99.9, max) grew by more than PCT percent;\n"
    "                         the mean only when its whole 95 % interval is above\n"
    "  --help                 this text\n"
    "exit status: 0 gates hold, 3 a gate failed, 1 usage or file error, 255 lost output\n"
    "\n";

// The largest saved summary read. --save writes a few hundred KiB for a log of a few states, about
// 30 MB for 257 rows with every bucket in use (more when the counts have many digits).
constexpr std::size_t SUMMARY_LIMIT = std::size_t{64} << 20;

struct StatsFiles {
    StatsInput log;
    StatsInput baseline;
    bool baseline_is_summary;
    StatisticsTable summary;  // the baseline's statistics when it is a summary
    PlatformFile save_file;
    Progress progress;
    PairedResult paired;
};

// Opens an input and reads its front (to tell a summary from a log). Prints the message itself.
bool open_input(StatsInput& input, const std::string& argument, TextOut& out, const FileSystem& fs) {
    input.argument = parse_log_argument(argument);
    input.name = std::string(input.argument.file_name);
    if (!open_log_or_print_error(fs, input.name, input.file, out)) return false;
    input.replay.file = fs.file_source(input.file);
    if (!replay_fill(input.replay)) {
        print_message(out, "Can not read input file ", input.name, "\n");
        fs.close_file(input.file);
        return false;
    }
    return true;
}

// Restores the statistics of a saved summary from the open baseline file (read from its start
// again: the front that told it from a log first), a row at a time.
bool read_baseline_summary(StatsFiles& files, TextOut& out) {
    StatsInput& input = files.baseline;
    statistics_init(files.summary);
    const SummaryRead read = read_summary(replay_source(input.replay), SUMMARY_LIMIT, files.summary);
    if (read.read_error) {
        print_message(out, "Can not read input file ", input.name, "\n");
        return false;
    }
    if (read.too_large) {
        print_message(out, "Malformed summary ", input.name, ": larger than any saved summary\n");
        return false;
    }
    if (!read.fault.empty()) {
        print_message(out, "Malformed summary ", input.name, ": " + read.fault + "\n");
        return false;
    }
    return true;
}

void close_inputs(StatsFiles& files, bool with_baseline, const FileSystem& fs) {
    fs.close_file(files.log.file);
    if (with_baseline && !files.baseline_is_summary) fs.close_file(files.baseline.file);
}

ExitStatus run_stats(const StatsOptions& options, StatsFiles& files, TextOut& out, const FileSystem& fs) {
    const bool with_baseline = !options.baseline.empty();
    if (!open_input(files.log, options.log, out, fs)) return ExitStatus::failure;
    files.baseline_is_summary = false;
    if (with_baseline) {
        if (!open_input(files.baseline, options.baseline, out, fs)) {
            fs.close_file(files.log.file);
            return ExitStatus::failure;
        }
        files.baseline_is_summary = looks_like_summary(std::string_view(files.baseline.replay.start, files.baseline.replay.size));
        if (files.baseline_is_summary) {
            const bool read = read_baseline_summary(files, out);
            fs.close_file(files.baseline.file);
            if (!read) {
                fs.close_file(files.log.file);
                return ExitStatus::failure;
            }
        }
    }
    const bool save = !options.save.empty();
    if (save) {
        // Creating the summary would empty a log or baseline of the same name: refused.
        const bool baseline_log = with_baseline && !files.baseline_is_summary;
        if (baseline_log && fs.is_same_file(options.save.c_str(), files.baseline.file)) {
            print_message(out, "Output file ", options.save, " is the input file\n");
            close_inputs(files, with_baseline, fs);
            return ExitStatus::failure;
        }
        // This closes the log when it fails.
        if (!create_output_or_print_error(fs, options.save.c_str(), files.log.file, files.save_file, out)) {
            if (baseline_log) fs.close_file(files.baseline.file);
            return ExitStatus::failure;
        }
    }

    const bool paired = with_baseline && !files.baseline_is_summary;
    const std::uint64_t log_size = fs.file_size(files.log.file);
    const std::uint64_t baseline_size = paired ? fs.file_size(files.baseline.file) : 0;
    const bool sizes_known = log_size > 0 && (!paired || baseline_size > 0);
    start_progress(files.progress, "cycalc-stats", sizes_known ? log_size + baseline_size : 0);
    stats_input_start(files.log, &files.progress, log_size > 0);
    if (paired) {
        // The baseline is parsed on this thread alone: two pipelines with helper threads at once
        // hung now and then under wine (one run in eight), one with helpers never did.
        stats_input_start(files.baseline, &files.progress, baseline_size > 0, PipelineOptions{1});
        read_paired_statistics(files.log, files.baseline, files.paired);
    } else {
        read_statistics(files.log);
    }
    progress_end(files.progress);
    close_inputs(files, with_baseline, fs);
    const bool log_read = !files.log.text.error;
    const bool baseline_read = !paired || !files.baseline.text.error;
    if (!log_read) print_message(out, "Can not read input file ", files.log.name, "\n");
    if (!baseline_read) print_message(out, "Can not read input file ", files.baseline.name, "\n");
    if (!log_read || !baseline_read) {
        if (save) fs.close_file(files.save_file);
        return ExitStatus::failure;
    }

    StatsReport report;
    report.log_name = files.log.name;
    report.log = &files.log.table;
    report.baseline = nullptr;
    report.paired = nullptr;
    if (with_baseline) {
        report.baseline_name = files.baseline.name;
        report.baseline = files.baseline_is_summary ? &files.summary : &files.baseline.table;
        if (paired) report.paired = &files.paired;
    }
    report.rows = stats_rows(*report.log, report.baseline);
    report.gates = check_gates(options, report);
    print(out, render_stats(report, options.format));
    if (save) {
        const bool written = write_summary(files.log.table, files.log.name, fs.file_sink(files.save_file));
        const bool closed = fs.close_file(files.save_file);
        if (!written || !closed) {
            print_message(out, "Can not write output file ", options.save, "\n");
            return ExitStatus::failure;
        }
    }
    const std::string failed = failed_gate_lines(report);
    if (failed.empty()) return ExitStatus::ok;
    static PlatformFile error = standard_error();
    sink_write_all(file_sink(error), failed.data(), failed.size());
    return ExitStatus::gate_failed;
}

}  // namespace

int program_main(int argc, const char* const* argv, TextOut& out, const FileSystem& fs) {
    return run_program(out, [&] {
        StatsOptions options;
        const std::string problem = parse_stats_options(argc - 1, argv + 1, options);
        if (options.help) {
            print(out, STATS_USAGE);
            return ExitStatus::ok;
        }
        if (!problem.empty()) {
            print(out, problem + "\n\n");
            print(out, STATS_USAGE);
            return ExitStatus::failure;
        }
        const auto files = std::make_unique<StatsFiles>();
        return run_stats(options, *files, out, fs);
    });
}

}  // namespace cycalc
