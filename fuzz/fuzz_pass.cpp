// Fuzz target: the whole measurement pass over arbitrary bytes as the log, in each encoding, with
// and without a detail file, checking what must hold for every log.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "driver/measurement_pass.h"
#include "setup/kernels.h"
#include "support/memory_io.h"

namespace {

using namespace cycalc;

struct PassRun {
    PassOutcome outcome;
    std::string summary;
    std::string detail;
    RunStats stats;
};

PassRun run(const std::string& log, std::size_t piece, ScanFormat format, bool long_mode, bool with_detail,
            PipelineOptions options, bool plain_lines_fast = true, bool at_offsets = false, std::size_t short_every = 0) {
    // Whole, as from a regular file (read in order, or at offsets); in pieces, as from a pipe.
    const bool from_file = piece == std::string::npos || at_offsets;
    // The streams are large: made once, initialised for every run.
    static const auto in = std::make_unique<TextIn>();
    static const auto reader = std::make_unique<LogReader>();
    static const auto out = std::make_unique<TextOut>();
    static const auto detail = std::make_unique<TextOut>();
    // At offsets: a short read for the header, so that blocks start early, then reads of the
    // pipeline's block size at offsets.
    testing::MemorySource source =
        at_offsets ? testing::MemorySource{log, 7, std::string::npos, 0, true} : testing::MemorySource{log, piece};
    source.short_every = short_every;
    text_in_init(*in, source.source());
    in->source_may_wait = !from_file;
    log_reader_init(*reader, *in, format, long_mode);
    reader->plain_lines_fast = plain_lines_fast;
    testing::MemorySink summary_sink;
    testing::MemorySink detail_sink;
    text_out_init(*out, summary_sink.sink(), false);
    text_out_init(*detail, detail_sink.sink(), false);
    PassState state{};
    const PassOutcome outcome = run_measurement_pass(*reader, state, *out, with_detail ? detail.get() : nullptr, options);
    if (!text_out_flush(*out) || !text_out_flush(*detail)) std::abort();
    return PassRun{outcome, summary_sink.data, detail_sink.data, state.stats};
}

void require(bool condition) {
    if (!condition) std::abort();
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Matches d.dde+XX (or e-XX, or three exponent digits) at `p`; returns the end or nullptr.
const char* sci_field(const char* p) {
    if (!is_digit(p[0]) || p[1] != '.' || !is_digit(p[2]) || !is_digit(p[3]) || p[4] != 'e') return nullptr;
    if (p[5] != '+' && p[5] != '-') return nullptr;
    p += 6;
    int digits = 0;
    while (is_digit(*p)) ++p, ++digits;
    return digits >= 2 && digits <= 3 ? p : nullptr;
}

const char* literal(const char* p, const char* text) {
    const std::size_t n = std::strlen(text);
    return p != nullptr && std::strncmp(p, text, n) == 0 ? p + n : nullptr;
}

const char* hex_field(const char* p) {
    if (p == nullptr) return nullptr;
    int n = 0;
    while (is_hex(*p)) ++p, ++n;
    return n >= 4 && n <= 8 ? p : nullptr;
}

const char* decimal_field(const char* p) {
    if (p == nullptr) return nullptr;
    const char* start = p;
    while (*p == ' ') ++p;
    int n = 0;
    while (is_digit(*p)) ++p, ++n;
    return n >= 1 && n <= 10 && p - start >= 5 ? p : nullptr;
}

const char* sci(const char* p) { return p == nullptr ? nullptr : sci_field(p); }

// Counts the lines of `text`, each checked against its shape and its CR LF end.
std::size_t count_lines(const std::string& text, bool summary) {
    std::size_t lines = 0;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        const char* q =
            summary ? sci(literal(
                          sci(literal(decimal_field(literal(hex_field(literal(p, "ID: ")), " (")), ") MIPs (avg,peak): ")), " "))
                    : sci(literal(sci(literal(hex_field(literal(p, "state_ID: 0x")), ", CPU cycles/call: ")), ", MIPs: "));
        q = literal(q, "\r\n");
        require(q != nullptr);
        p = q;
        ++lines;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte chooses the encoding, the detail file, the kernel set (the wide one where the
    // processor has it), the threads (1 to 3), where helpers parse and whether a file read at
    // offsets gives short reads; the second the size of the pipe's reads and of the pipeline's blocks
    // (1 to 256 bytes), so that lines, CR LF pairs, Ctrl-Z and NUL fall on every side of a read's end,
    // a block's cut and the 64-byte masks.
    const std::uint8_t mode = data[0];
    const std::string log(reinterpret_cast<const char*>(data) + 2, size - 2);
    const ScanFormat format = (mode & 1) ? ScanFormat::decimal : ScanFormat::hexadecimal;
    const bool long_mode = (mode & 2) != 0;
    const bool with_detail = (mode & 4) != 0;
    choose_kernels((mode & 8) != 0 ? KernelSet::avx512 : KernelSet::plain);
    const unsigned threads = 1 + (mode >> 4) % 3;
    const HelperValues helper_values = (mode >> 4) / 3 % 2 != 0 ? HelperValues::in_place : HelperValues::past_caches;
    const std::size_t piece = 1 + std::size_t{data[1]};

    const PassRun whole = run(log, std::string::npos, format, long_mode, with_detail, PipelineOptions{threads, 0, helper_values});
    // A pipe hands the bytes over in small pieces and cannot seek, and small blocks have many cuts:
    // the same report.
    const PassRun piped = run(log, piece, format, long_mode, with_detail, PipelineOptions{threads, piece, helper_values});
    require(whole.summary == piped.summary && whole.detail == piped.detail && whole.outcome == piped.outcome);
    // The fast paths read exactly what the line reads on one thread give.
    const PassRun exact = run(log, std::string::npos, format, long_mode, with_detail, PipelineOptions{1, 0}, false);
    require(whole.summary == exact.summary && whole.detail == exact.detail && whole.outcome == exact.outcome);
    // A file read at offsets, by threads at once, in small blocks; for half the modes every other
    // read at an offset comes short.
    const std::size_t short_every = (mode >> 4) >= 8 ? 2 : 0;
    const PassRun at_offsets = run(log, std::string::npos, format, long_mode, with_detail,
                                   PipelineOptions{threads, piece, helper_values}, true, true, short_every);
    require(whole.summary == at_offsets.summary && whole.detail == at_offsets.detail && whole.outcome == at_offsets.outcome);

    const std::size_t summaries = count_lines(whole.summary, true);
    const std::size_t details = count_lines(whole.detail, false);
    require(with_detail || details == 0);
    if (whole.outcome == PassOutcome::log_at_end) require(summaries == 0);
    // A run needs a record: every summary line but the first closes on a record that was counted.
    if (with_detail) require(summaries <= details + 1 && (details == 0 || summaries >= 1));
    for (float v : {whole.stats.sample_count, whole.stats.mips_sum, whole.stats.mips_peak}) {
        require(std::isfinite(v) && v >= 0.0f);
    }
    return 0;
}
