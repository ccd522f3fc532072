// The one place where the processor-specific kernels are chosen: once, from what the processor
// reports, before any log is read; the benchmark and the tests may ask for another set.
#pragma once

#include <string_view>

#include "log/block_parse.h"

namespace cycalc {

enum class KernelSet {
    plain,   // every processor's code (with SSE2 where the build has it)
    avx512,  // the wide chunk conversion, records and detail lines (AVX-512 with VBMI, VBMI2, DQ)
};

struct Kernels {
    KernelSet set;
    ParseBlockLines parse_block_lines;
    bool wide;  // the records of a run and the detail lines many at a time
};

// The best set this processor runs.
KernelSet processor_kernel_set();

// The set in use: the processor's, unless choose_kernels asked for another.
const Kernels& active_kernels();

// Uses `set` from now on (before a log is read); one the processor lacks falls back to plain.
void choose_kernels(KernelSet set);

// "plain", "sse2" (the plain set's name where the build has SSE2) and "avx512".
bool kernel_set_from_name(std::string_view name, KernelSet& set);

}  // namespace cycalc
