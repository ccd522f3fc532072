// The one place where the processor-specific kernels are chosen.
#include "setup/kernels.h"

#include "platform/portable.h"

namespace cycalc {

namespace {

Kernels kernels_of(KernelSet set) {
    if (set == KernelSet::avx512 && processor_has_wide_lines()) return Kernels{KernelSet::avx512, parse_block_lines_wide, true};
    return Kernels{KernelSet::plain, parse_block_lines_plain, false};
}

Kernels& chosen() {
    static Kernels kernels = kernels_of(processor_kernel_set());
    return kernels;
}

}  // namespace

KernelSet processor_kernel_set() { return processor_has_wide_lines() ? KernelSet::avx512 : KernelSet::plain; }

const Kernels& active_kernels() { return chosen(); }

void choose_kernels(KernelSet set) { chosen() = kernels_of(set); }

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
