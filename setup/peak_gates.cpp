// Reading a load budget from the command line.
#include "setup/peak_gates.h"

#include <charconv>
#include <cmath>

namespace cycalc {

bool parse_peak_gate(const std::string& text, PeakGate& gate) {
    const std::size_t equals = text.find('=');
    gate.has_state = equals != std::string::npos;
    gate.state = 0;
    if (gate.has_state && !parse_state_id(text.substr(0, equals), gate.state)) return false;
    return parse_limit(gate.has_state ? text.substr(equals + 1) : text, gate.limit);
}

bool parse_limit(const std::string& text, double& value) {
    // from_chars reads no sign, blank, "inf" or hexadecimal in the general format: only a decimal
    // number can pass, and it never depends on the locale.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

bool parse_state_id(const std::string& text, std::uint32_t& state) {
    if (text.empty() || text.size() > 8) return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, state, 16);
    return result.ec == std::errc() && result.ptr == end;
}

}  // namespace cycalc
