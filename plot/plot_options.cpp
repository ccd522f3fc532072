// Reading cycalc-plot's command line.
#include "plot/plot_options.h"

namespace cycalc {

// An argument counts as a file when "--" has already been seen, when it is shorter than two
// characters, or when it does not begin with "--". So "-", "-x" and a lone "-" are all kept as
// files, in the order given.
std::string parse_plot_options(int count, const char* const* arguments, PlotOptions& options) {
    bool options_ended = false;
    for (int i = 0; i < count; ++i) {
        const std::string argument = arguments[i];
        if (options_ended || argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            options.files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        // With no "=", find gives npos, and substr then takes the whole argument as the name.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (name != "--max-peak") return "Unknown option " + name;
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < count) {
            // The pre-increment makes the loop skip the value, so it is not read again as a file.
            // Whatever follows is taken as the value, even "--" or another option.
            value = arguments[++i];
        } else {
            return "Option --max-peak needs a value";
        }
        PeakGate budget;
        if (!parse_peak_gate(value, budget)) return "Bad budget --max-peak " + value + " (LOAD or STATE=LOAD)";
        options.budgets.push_back(budget);
    }
    // An empty text means every argument was accepted.
    return "";
}

}  // namespace cycalc
