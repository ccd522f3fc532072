// cycalc on fewer of its paths, for the benchmark (CYCALC_RUN_PATHS names a RunPaths value): on the
// line reads alone, the reference for the fast paths' output; or on one thread, whose instructions
// per line the benchmark counts (a thread that waits for the other would add its spins to the count).
#include "driver/cycalc.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    using namespace cycalc;
    static PlatformFile output = standard_output();
    static TextOut out;
    text_out_init(out, file_sink(output), is_terminal(output));
    return run_cycalc(argc, argv, out, native_file_system(), RunPaths::CYCALC_RUN_PATHS);
}
