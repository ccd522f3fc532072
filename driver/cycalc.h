// cycalc as one call: command line in, report on `out`, exit status back.
#pragma once

#include "platform/files.h"
#include "platform/text_out.h"

namespace cycalc {

// Which ways a run takes; every one writes the same bytes.
enum class RunPaths {
    fast,             // the log in blocks, parsed on as many threads as the process may use: the program
    fast_one_thread,  // the same on one thread (the benchmark counts its instructions per line)
    line_reads,       // every line by the general line read and each detail line alone, on one thread
                      // (the reference output)
};

// Runs cycalc with the arguments as the platform delivers them (argv[0] is the program's name).
// Writes everything for standard output to `out` and flushes it before returning. The files are
// opened, read, written and closed through `fs`.
int run_cycalc(int argc, const char* const* argv, TextOut& out, const FileSystem& fs, RunPaths paths = RunPaths::fast);

}  // namespace cycalc
