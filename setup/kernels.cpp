// The one place where the processor-specific kernels are chosen.
#include "setup/kernels.h"

#include "platform/portable.h"
#include "platform/stream_copy.h"

namespace cycalc {

namespace {

constexpr Kernels PLAIN_KERNELS{parse_block_lines_plain, apply_run_records_plain, take_stretch_calls_plain,
                                pair_block_halves_plain, KernelSet::plain};
constexpr Kernels WIDE_KERNELS{parse_block_lines_wide, apply_run_records_wide, take_stretch_calls_wide, pair_block_halves_wide,
                               KernelSet::avx512};

// Maps a requested set to its kernels. The wide set is taken only when processor_has_wide_lines
// reports true, so a set the processor lacks falls back to plain.
Kernels kernels_of(KernelSet set) {
    if (set == KernelSet::avx512 && processor_has_wide_lines()) return WIDE_KERNELS;
    return PLAIN_KERNELS;
}

// A function-local static: the processor's set is chosen on the first call, and choose_kernels
// overwrites this same object, so active_kernels and pass_kernels see the change.
Kernels& chosen() {
    static Kernels kernels = kernels_of(processor_kernel_set());
    return kernels;
}

}  // namespace

KernelSet processor_kernel_set() { return processor_has_wide_lines() ? KernelSet::avx512 : KernelSet::plain; }

const Kernels& active_kernels() { return chosen(); }

// A reader without plain_lines_fast gets the plain kernels whatever set was chosen.
const Kernels& pass_kernels(const LogReader& reader) { return reader.plain_lines_fast ? chosen() : PLAIN_KERNELS; }

void choose_kernels(KernelSet set) { chosen() = kernels_of(set); }

bool copy_values_past_caches_pays() {
#if defined(CYCALC_STREAM_COPY)
    // The processor check runs once, on the first call, and is kept.
    static const bool pays = processor_is_amd();
    return pays;
#else
    return false;
#endif
}

// An unknown name returns false and leaves `set` untouched; "sse2" names the plain set too.
bool kernel_set_from_name(std::string_view name, KernelSet& set) {
    if (name == "plain" || name == "sse2") {
        set = KernelSet::plain;
        return true;
    }
    if (name == "avx512") {
        set = KernelSet::avx512;
        return true;
    }
    return false;
}

}  // namespace cycalc
