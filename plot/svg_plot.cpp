// Drawing the plot: the title, the timeline of every call's load (all states in one plot, or a lane
// per state when they interleave in short runs) with each state's distribution beside it, the
// budget, and under them the legend or the comparison table.
#include "plot/svg_plot.h"

#include <cstdint>
#include <string>

#include "plot/svg_lanes.h"
#include "plot/svg_layout.h"
#include "plot/svg_single.h"
#include "plot/svg_tables.h"
#include "plot/svg_text.h"

namespace cycalc {

namespace {

std::string counts_text(const PlotData& d) {
    return grouped(d.envelope.calls) + " calls, " + grouped(d.runs) + (d.runs == 1 ? " run" : " runs");
}

// What the picture shows and why: one plot or lanes, and how many calls a column holds.
std::string layout_text(const PlotData& data, bool lanes) {
    const Envelope& envelope = data.envelope;
    std::string text = lanes ? "a lane per state: " + grouped(data.runs) + " runs in " + grouped(envelope.used) +
                                   " columns are too short to follow in one plot"
                             : "all states in one plot, each run in its state's colour";
    if (envelope.calls > 0 && envelope.shift > 0) {
        text +=
            "; each column " + grouped(std::uint64_t{1} << envelope.shift) + " calls: least to most, a line through the means";
    }
    return text;
}

}  // namespace

std::string render_svg(const PlotData& data, std::string_view file_name, const PlotData* baseline,
                       std::string_view baseline_name) {
    const bool lanes = plot_wants_lanes(data) || (baseline != nullptr && plot_wants_lanes(*baseline));
    std::string body;
    body.reserve(std::size_t{256} * 1024);
    std::string title = xml_text(file_name) + ": " + counts_text(data);
    if (baseline != nullptr) title += "; baseline " + xml_text(baseline_name) + ": " + counts_text(*baseline);
    body += "<title>" + title + "</title>\n";
    add_text(body, LEFT, 32, title, " class=\"title\" font-size=\"18\" font-weight=\"bold\"");
    add_text(body, LEFT, 52,
             baseline != nullptr ? "load per call in cycles per second (cycles \xc3\x97 400): the log in its states' colours, "
                                   "the baseline grey behind it"
                                 : "load per call in cycles per second (cycles \xc3\x97 400), over the calls of the log",
             " fill=\"#555555\"");
    add_text(body, LEFT, 70, layout_text(data, lanes), " class=\"layout\" fill=\"#555555\"");
    double y = lanes ? add_lanes(body, data, baseline) : add_single_plot(body, data, baseline);
    y += 16;
    y = baseline != nullptr ? add_comparison_table(body, y, data, *baseline) : add_legend(body, y, data);
    const std::string height = number(y + 10, 0);
    const std::string width = number(TOTAL_WIDTH, 0);
    std::string svg;
    svg.reserve(body.size() + 512);
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The picture's own size, and a narrower window scales it down whole (height with width).
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width +
           " " + height + "\" style=\"max-width:100%;height:auto\" font-family=\"sans-serif\" font-size=\"13\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += body;
    svg += "</svg>\n";
    return svg;
}

}  // namespace cycalc
