// The block parse with the wide chunk conversion: for processors with AVX-512 (VBMI, VBMI2).
#include "log/block_parse_kernel.h"

namespace cycalc {

#if defined(CYCALC_WIDE)
CYCALC_WIDE_TARGET std::size_t parse_block_lines_wide(const char* block, std::size_t from, std::size_t end, ScanFormat format,
                                                      bool long_mode, ParsedLines& out) {
    return parse_block_lines_with<WideChunks>(block, from, end, format, long_mode, out);
}
#else
// A build without the wide code: the plain parse under this name too (the set is never chosen, as
// processor_has_wide_lines answers false).
std::size_t parse_block_lines_wide(const char* block, std::size_t from, std::size_t end, ScanFormat format, bool long_mode,
                                   ParsedLines& out) {
    return parse_block_lines_with<LineByLine>(block, from, end, format, long_mode, out);
}
#endif

}  // namespace cycalc
