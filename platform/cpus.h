// How many processors this process may use: the pipeline runs a thread on each, and none more.
#pragma once

namespace cycalc {

// The processors of the process's affinity mask, fewer where a CPU quota (a Linux cgroup's) allows
// less; at least 1.
unsigned usable_cpu_count();

}  // namespace cycalc
