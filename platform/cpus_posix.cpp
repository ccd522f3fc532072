// The processors this process may use, on Linux and other POSIX systems.
#include "platform/cpus.h"

#include <cstdio>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace cycalc {

namespace {

#if defined(__linux__)
// A cgroup's CPU quota as whole processors, rounded up; 0 where none is set or none is found.
//   cgroup v2 cpu.max "150000 100000" -> 2     "max 100000" -> 0
//   cgroup v1 cpu.cfs_quota_us 100000 over cpu.cfs_period_us 100000 -> 1, -1 -> 0
unsigned cgroup_cpu_quota() {
    long long quota = -1;
    long long period = 0;
    if (std::FILE* f = std::fopen("/sys/fs/cgroup/cpu.max", "r")) {
        char text[32];
        if (std::fscanf(f, "%31s %lld", text, &period) == 2 && text[0] != 'm') std::sscanf(text, "%lld", &quota);
        std::fclose(f);
    } else if (std::FILE* q = std::fopen("/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "r")) {
        if (std::fscanf(q, "%lld", &quota) != 1) quota = -1;
        std::fclose(q);
        if (std::FILE* p = std::fopen("/sys/fs/cgroup/cpu/cpu.cfs_period_us", "r")) {
            if (std::fscanf(p, "%lld", &period) != 1) period = 0;
            std::fclose(p);
        }
    }
    if (quota <= 0 || period <= 0) return 0;
    return static_cast<unsigned>((quota + period - 1) / period);
}
#endif

}  // namespace

unsigned usable_cpu_count() {
    unsigned count = std::thread::hardware_concurrency();
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) count = static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned quota = cgroup_cpu_quota();
    if (quota != 0 && quota < count) count = quota;
#endif
    return count == 0 ? 1 : count;
}

}  // namespace cycalc
