// The budget of a call's load as given on the command line, --max-peak [STATE=]LOAD: cycalc-stats
// fails a CI job on it, cycalc-plot draws it.
#pragma once

#include <cstdint>
#include <string>

namespace cycalc {

// No state means every call of the log.
struct PeakGate {
    bool has_state;
    std::uint32_t state;
    double limit;
};

// "STATE=LOAD" or "LOAD":
//   "1.2e8"        -> every state, 120000000
//   "0002=1.5e7"   -> state 2, 15000000
//   "0002=", "lots", "-5", "inf" -> false
bool parse_peak_gate(const std::string& text, PeakGate& gate);

// A load or a percent as written on the command line: a decimal number with an optional fraction
// and exponent ("1.2e8", "150000000", "5"), finite and not negative. False for anything else.
bool parse_limit(const std::string& text, double& value);

// A state ID as the report writes it: 1 to 8 hexadecimal digits ("0002", "1651", "ffffffff").
bool parse_state_id(const std::string& text, std::uint32_t& state);

}  // namespace cycalc
