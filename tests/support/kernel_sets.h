// The kernel sets a test runs through: the plain one, and the wide one where the processor has it.
#pragma once

#include <vector>

#include "setup/kernels.h"

namespace cycalc::testing {

inline std::vector<KernelSet> kernel_sets() {
    std::vector<KernelSet> sets{KernelSet::plain};
    if (processor_kernel_set() == KernelSet::avx512) sets.push_back(KernelSet::avx512);
    return sets;
}

// Uses a kernel set for the test's scope, then the processor's own again.
struct KernelChoice {
    explicit KernelChoice(KernelSet set) { choose_kernels(set); }
    ~KernelChoice() { choose_kernels(processor_kernel_set()); }
    KernelChoice(const KernelChoice&) = delete;
    KernelChoice& operator=(const KernelChoice&) = delete;
};

}  // namespace cycalc::testing
