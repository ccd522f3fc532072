// Long mode's values from the halves of parsed blocks, for every processor.
#include "log/long_mode_pairs_kernel.h"

namespace cycalc {

std::size_t pair_block_halves_plain(const char* block, std::uint32_t* halves, const std::uint32_t* starts, std::size_t count,
                                    PendingLowLine& pending) {
    return pair_block_halves_with<EightPairs>(block, halves, starts, count, pending);
}

}  // namespace cycalc
