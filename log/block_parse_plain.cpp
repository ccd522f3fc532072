// The block parse without the wide chunk conversion: every processor's, and the reference for the wide one.
#include "log/block_parse_kernel.h"

namespace cycalc {

std::size_t parse_block_lines_plain(const char* block, std::size_t from, std::size_t end, ScanFormat format, bool long_mode,
                                    ParsedLines& out) {
    return parse_block_lines_with<LineByLine>(block, from, end, format, long_mode, out);
}

}  // namespace cycalc
