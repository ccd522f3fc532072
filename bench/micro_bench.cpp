// Micro-benchmarks of the per-line pieces: the block parse of each kernel set, line splitting, the
// conversions, format_sci, the detail line and a stretch's calls into a state's histogram.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "log/conversions.h"
#include "log/log_reader.h"
#include "log/block_parse.h"
#include "platform/text_in.h"
#include "report/number_fields.h"
#include "report/report_lines.h"
#include "report/stretch_calls.h"

namespace {

using namespace cycalc;

// A block of "0x%04X" value lines as the generator writes them.
std::string hex_lines(std::size_t count) {
    // A fixed seed gives every run the same text; odd lines carry cycle-like values from 1000 to
    // 1,999,999 and even lines small IDs from 1 to 4, so "%04X" is only a minimum width and long
    // values print all their digits.
    std::mt19937 random(1);
    std::string text;
    char line[32];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "0x%04X\n", i % 2 ? 1000 + random() % 1999000 : 1 + random() % 4);
        text += line;
    }
    return text;
}

// Serves one string's bytes through a ByteSource read callback; each call continues where the last
// one stopped.
struct StringSource {
    const std::string* data;
    std::size_t served;
    static long read(void* context, char* buffer, std::size_t size) {
        auto& self = *static_cast<StringSource*>(context);
        // Once `served` reaches the string's size, `take` is 0 and the call returns 0, which the
        // reading stream gets as the end of the data.
        const std::size_t take = std::min(size, self.data->size() - self.served);
        std::memcpy(buffer, self.data->data() + self.served, take);
        self.served += take;
        return static_cast<long>(take);
    }
};

// The stream and reader are allocated once outside the timed loop and set up again in each
// iteration, so every iteration reads all 100,000 lines from the start.
void read_all(benchmark::State& state) {
    const std::string text = hex_lines(100000);
    auto in = std::make_unique<TextIn>();
    auto reader = std::make_unique<LogReader>();
    for (auto _ : state) {
        StringSource source{&text, 0};
        text_in_init(*in, ByteSource{StringSource::read, &source});
        log_reader_init(*reader, *in, ScanFormat::hexadecimal, false);
        std::uint32_t sum = 0;
        while (!reader->end_of_input) sum += read_log_value(*reader);
        // Folding every value into `sum` and passing it to DoNotOptimize keeps the reads from
        // being optimised away.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    // One value per line, since these lines are read without long mode.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 100000));
}

// The block parse of one kernel set, one thread: the per-line cost of the walk and the conversion.
// Lines as the benchmark logs have them: "0x%04X" pairs, decimal pairs, long-mode quartets.
void parse_blocks(benchmark::State& state, ScanFormat format, bool long_mode, ParseBlockLines parse) {
    // The wide kernel set needs processor support, so this case is reported as skipped rather than
    // run.
    if (parse == parse_block_lines_wide && !processor_has_wide_lines()) {
        state.SkipWithError("no wide kernels on this processor");
        return;
    }
    std::mt19937 random(1);
    std::string text;
    char line[48];
    // Lines are generated until the text reaches at least 60,000 bytes, always as a state ID
    // followed by its cycle count, so the values come in whole records.
    while (text.size() < 60000) {
        const auto state_id = static_cast<unsigned>(1 + random() % 4);
        const auto cycles = static_cast<unsigned>(1000 + random() % 1999000);
        for (const unsigned value : {state_id, cycles}) {
            if (long_mode) {
                // Long mode writes the low 16 bits first and then the high 16 bits, each on its
                // own line; for example 1234567 (0x12D687) becomes "0xD687" then "0x0012".
                std::snprintf(line, sizeof line, "0x%04X\n0x%04X\n", value & 0xffff, value >> 16);
            } else if (format == ScanFormat::decimal) {
                std::snprintf(line, sizeof line, "%u\n", value);
            } else {
                std::snprintf(line, sizeof line, "0x%04X\n", value);
            }
            text += line;
        }
    }
    const std::size_t size = text.size();
    // The parse is given only `size` bytes; the zero padding after them keeps any load past the
    // last line inside the string.
    text.append(BLOCK_PADDING, '\0');
    // Each line takes at least two bytes (a digit and its LF), so one slot per byte of text is
    // more than enough for every value and start.
    std::vector<std::uint32_t> values(size);
    std::vector<std::uint32_t> starts(size);
    std::size_t lines = 0;
    for (auto _ : state) {
        // The output count starts at 0 in each iteration, so each pass parses into the same arrays
        // from their beginning.
        ParsedLines out{values.data(), starts.data(), values.size(), 0};
        benchmark::DoNotOptimize(parse(text.data(), 0, size, format, long_mode, out));
        // The line count kept is the last iteration's; every iteration parses the same text, so it
        // is the same each time.
        lines = out.count;
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
}

void BM_ParseBlock_Hexadecimal(benchmark::State& state) {
    parse_blocks(state, ScanFormat::hexadecimal, false, parse_block_lines_plain);
}
void BM_ParseBlock_Decimal(benchmark::State& state) { parse_blocks(state, ScanFormat::decimal, false, parse_block_lines_plain); }
void BM_ParseBlock_Long(benchmark::State& state) { parse_blocks(state, ScanFormat::hexadecimal, true, parse_block_lines_plain); }
void BM_ParseBlockWide_Hexadecimal(benchmark::State& state) {
    parse_blocks(state, ScanFormat::hexadecimal, false, parse_block_lines_wide);
}
void BM_ParseBlockWide_Decimal(benchmark::State& state) {
    parse_blocks(state, ScanFormat::decimal, false, parse_block_lines_wide);
}
void BM_ParseBlockWide_Long(benchmark::State& state) {
    parse_blocks(state, ScanFormat::hexadecimal, true, parse_block_lines_wide);
}

void BM_ReadValues_LineReads(benchmark::State& state) { read_all(state); }

void BM_SplitLines(benchmark::State& state) {
    const std::string text = hex_lines(100000);
    auto in = std::make_unique<TextIn>();
    for (auto _ : state) {
        StringSource source{&text, 0};
        text_in_init(*in, ByteSource{StringSource::read, &source});
        std::size_t lines = 0;
        char line[20];
        while (text_in_read_line(*in, line, VALUE_READ_LIMIT) >= 0) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

template <typename Convert>
void convert_texts(benchmark::State& state, const std::vector<std::string>& texts, Convert convert) {
    std::size_t i = 0;
    for (auto _ : state) {
        // Masking with 4095 cycles the index through the 4,096 sample texts without a bounds
        // check, because the counter only grows.
        const std::string& text = texts[i++ & 4095];
        benchmark::DoNotOptimize(convert(text));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

std::vector<std::string> sample_texts(bool hex) {
    std::mt19937 random(2);
    std::vector<std::string> texts;
    char text[32] = {};
    for (int i = 0; i < 4096; ++i) {
        std::snprintf(text, sizeof text, hex ? "%X" : "%u", 1000 + random() % 1999000);
        // The string first holds all 32 bytes of the buffer and is then cut back to the digits, so
        // its capacity stays at least 32 and bytes past the digits stay inside its allocation.
        texts.emplace_back(text, sizeof text);  // padded: the fast conversions load 8 bytes
        texts.back().resize(std::strlen(text));
        // Capacity is already at least 32 here, so this call does not shrink the allocation.
        texts.back().reserve(32);
    }
    return texts;
}

void BM_ConvertHexadecimal(benchmark::State& state) {
    convert_texts(state, sample_texts(true), [](const std::string& t) { return convert_hexadecimal(t.data(), t.size()); });
}
void BM_ConvertPlainHexadecimal(benchmark::State& state) {
    convert_texts(state, sample_texts(true), [](const std::string& t) {
        std::uint32_t v = 0;
        convert_plain_hexadecimal(t.data(), t.size(), v);
        return v;
    });
}
void BM_ConvertDecimal(benchmark::State& state) {
    convert_texts(state, sample_texts(false), [](const std::string& t) { return convert_decimal(t.data(), t.size()); });
}
void BM_ConvertPlainDecimal(benchmark::State& state) {
    convert_texts(state, sample_texts(false), [](const std::string& t) {
        std::uint32_t v = 0;
        convert_plain_decimal(t.data(), t.size(), v);
        return v;
    });
}

void BM_FormatSci(benchmark::State& state) {
    std::mt19937 random(3);
    std::vector<double> values;
    // Values are multiples of 400/3 computed in float and then widened to double, up to about
    // 2.67e8.
    for (int i = 0; i < 4096; ++i) values.push_back(static_cast<float>(random() % 2000000) * 400.0f / 3.0f);
    char field[32];
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(format_sci(values[i++ & 4095], field));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_FormatSciInteger(benchmark::State& state) {
    std::mt19937 random(3);
    std::vector<std::uint64_t> values;
    // Values are 400 times a cycle count, from 400,000 to 799,599,600, so they fit in 32 bits but
    // are stored as 64-bit.
    for (int i = 0; i < 4096; ++i) values.push_back((1000 + random() % 1999000) * std::uint64_t{400});
    char field[32];
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(format_sci_integer(values[i++ & 4095], field));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_DetailLine(benchmark::State& state) {
    std::mt19937 random(4);
    std::vector<std::uint32_t> cycles;
    for (int i = 0; i < 4096; ++i) cycles.push_back(1000 + random() % 1999000);
    char line[REPORT_LINE_MAX];
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint32_t c = cycles[i++ & 4095];
        // One state ID for every call; only the cycle count and its product with 400.0 change from
        // line to line.
        benchmark::DoNotOptimize(render_detail_line(line, 0x1651, c, c * 400.0));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Records as the benchmark's logs have them (five states in runs of 50 to 5,000 calls of 1,000 to
// 2,000,000 cycles), each run's calls taken into its state's histogram a stretch at a time.
void take_stretches(benchmark::State& state, TakeStretchCalls take) {
    std::mt19937 random(5);
    std::vector<std::uint32_t> values;
    const std::uint32_t states[] = {0x0001, 0x0002, 0x0010, 0x1651, 0x00ff};
    // Whole runs are added until the value count reaches 2^21, so the last run may push it past
    // that; each record is an ID followed by its cycle count.
    while (values.size() < std::size_t{1} << 21) {
        const std::uint32_t id = states[random() % 5];
        const std::uint32_t run = 50 + random() % 4951;
        for (std::uint32_t i = 0; i < run; ++i) {
            values.push_back(id);
            // Cycle counts run from 1000 to 2,000,000 inclusive.
            values.push_back(1000 + random() % 1999001);
        }
    }
    const std::size_t records = values.size() / 2;
    LoadHistogram histograms[5];
    for (LoadHistogram& histogram : histograms) histogram.low_array_allowed = true;
    for (auto _ : state) {
        std::size_t at = 0;
        while (at < records) {
            const std::uint32_t id = values[2 * at];
            // IDs map to histogram indices in the order of `states`, and 0x00ff falls through to
            // index 4.
            const std::size_t h = id == 0x0001 ? 0 : id == 0x0002 ? 1 : id == 0x0010 ? 2 : id == 0x1651 ? 3 : 4;
            // The kernel reports how many records it took from the front of the remaining stretch,
            // and `at` moves on by that count; a count of 0 would leave `at` where it is.
            at += take(histograms[h], values.data() + 2 * at, records - at).count;
        }
        // The histograms are not reset between iterations, so each iteration adds its records to
        // the totals of the ones before.
        benchmark::DoNotOptimize(histograms);
    }
    // Items are records, not values: two values make one record.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
}

void BM_StretchCalls(benchmark::State& state) { take_stretches(state, take_stretch_calls_plain); }
void BM_StretchCallsWide(benchmark::State& state) { take_stretches(state, take_stretch_calls_wide); }

// Registered in this order; when it runs, each wide case calls SkipWithError on a processor
// without wide kernels.
BENCHMARK(BM_ParseBlock_Hexadecimal);
BENCHMARK(BM_ParseBlock_Decimal);
BENCHMARK(BM_ParseBlock_Long);
BENCHMARK(BM_ParseBlockWide_Hexadecimal);
BENCHMARK(BM_ParseBlockWide_Decimal);
BENCHMARK(BM_ParseBlockWide_Long);
BENCHMARK(BM_ReadValues_LineReads);
BENCHMARK(BM_SplitLines);
BENCHMARK(BM_ConvertHexadecimal);
BENCHMARK(BM_ConvertPlainHexadecimal);
BENCHMARK(BM_ConvertDecimal);
BENCHMARK(BM_ConvertPlainDecimal);
BENCHMARK(BM_FormatSci);
BENCHMARK(BM_FormatSciInteger);
BENCHMARK(BM_DetailLine);
BENCHMARK(BM_StretchCalls);
BENCHMARK(BM_StretchCallsWide);

}  // namespace

// Defines main, which parses the benchmark library's own command-line flags and runs every
// registered case.
BENCHMARK_MAIN();
