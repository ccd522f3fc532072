// cycalc on fewer of its paths, for the benchmark (CYCALC_RUN_PATHS names a RunPaths value): on the
// line reads alone, the reference for the fast paths' output; or on one thread, whose instructions
// per line the benchmark counts. CYCALC_KERNELS in the environment chooses the kernel set.
#include <cstdlib>

#include "driver/cycalc.h"
#include "platform/files.h"
#include "setup/kernels.h"

int main(int argc, char** argv) {
    using namespace cycalc;
    // The kernel set to use, by name (plain, sse2, avx512): the benchmark checks each one's output.
    KernelSet set;
    if (const char* name = std::getenv("CYCALC_KERNELS"); name != nullptr && kernel_set_from_name(name, set)) choose_kernels(set);
    static PlatformFile output = standard_output();
    static TextOut out;
    text_out_init(out, file_sink(output), is_terminal(output));
    return run_cycalc(argc, argv, out, native_file_system(), RunPaths::CYCALC_RUN_PATHS);
}
