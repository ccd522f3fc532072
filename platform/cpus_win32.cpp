// The processors this process may use, on Windows: those of its affinity mask.
#include "platform/cpus.h"

#include <bit>
#include <cstdint>

#include <windows.h>

namespace cycalc {

unsigned usable_cpu_count() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0 || process == 0) return 1;
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
}

}  // namespace cycalc
