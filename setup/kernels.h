// The one place where the processor-specific kernels are chosen: once, from what the processor
// reports, before any log is read; the benchmark and the tests may ask for another set. The rest of
// the code calls the chosen set's functions, a block or a stretch of records per call.
#pragma once

#include <string_view>

#include "log/block_parse.h"
#include "log/log_reader.h"
#include "log/long_mode_pairs.h"
#include "report/run_records.h"
#include "report/stretch_calls.h"

namespace cycalc {

enum class KernelSet {
    plain,   // every processor's code (with SSE2 where the build has it)
    avx512,  // the wide chunk conversion, long mode's pairs, records, detail lines and stretches' calls (AVX-512 with VBMI,
             // VBMI2, DQ)
};

// A set's kernels, each compiled for the set's processors in its own files.
struct Kernels {
    ParseBlockLines parse_block_lines;    // log/block_parse_plain.cpp, log/block_parse_wide.cpp
    ApplyRunRecords apply_run_records;    // report/run_records_plain.cpp, report/run_records_wide.cpp
    TakeStretchCalls take_stretch_calls;  // report/stretch_calls_plain.cpp, report/stretch_calls_wide.cpp
    PairBlockHalves pair_block_halves;    // log/long_mode_pairs.cpp, log/long_mode_pairs_wide.cpp
    KernelSet set;
};

// The best set this processor runs.
KernelSet processor_kernel_set();

// The set in use: the processor's, unless choose_kernels asked for another.
const Kernels& active_kernels();

// The set for a pass over `reader`: the one in use, or the plain one where the reader takes the line
// reads alone (the reference for the fast paths' output: every record and detail line one by one).
const Kernels& pass_kernels(const LogReader& reader);

// Uses `set` from now on (before a log is read); one the processor lacks falls back to plain.
void choose_kernels(KernelSet set);

// Whether a pipeline helper's parse into values of its own and their copy past the caches beats its
// parse into the block's values on this processor (setup/pipeline.cpp): on AMD's processors, not on
// others. Where the build has no copy past the caches it never pays.
bool copy_values_past_caches_pays();

// "plain", "sse2" (the plain set's name where the build has SSE2) and "avx512".
bool kernel_set_from_name(std::string_view name, KernelSet& set);

}  // namespace cycalc
