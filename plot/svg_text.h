// The small pieces of the plot's SVG text: numbers, labels, escaped names and the colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cycalc {

// Okabe and Ito's palette, told apart with every common kind of colour blindness.
inline constexpr const char* PALETTE[] = {"#0072B2", "#E69F00", "#009E73", "#D55E00", "#CC79A7", "#56B4E9", "#F0E442", "#000000"};
inline constexpr std::size_t PALETTE_SIZE = sizeof PALETTE / sizeof PALETTE[0];
inline constexpr const char* OTHER_COLOUR = "#999999";
inline constexpr const char* BASELINE_COLOUR = "#8c8c8c";
inline constexpr const char* BUDGET_COLOUR = "#C00000";
inline constexpr const char* BETTER_COLOUR = "#007A55";  // less load than the baseline
inline constexpr const char* WORSE_COLOUR = "#C00000";   // more load than the baseline

// The colour of a lane: its state's place in the palette, grey for the others.
const char* lane_colour(std::size_t lane);

// A coordinate with `decimals` places: 12.5 -> "12.5".
std::string number(double value, int decimals = 1);

// A scale label: two significant digits, as in 2.4e+07; 0 -> "0".
std::string scale_label(double value);

// A count with thousands separated: 33802 -> "33,802".
std::string grouped(std::uint64_t value);

// Text for XML: the five special characters escaped, control characters and bytes that are not
// UTF-8 shown as '?', so that any file name gives a well-formed document.
std::string xml_text(std::string_view text);

// A round step (1, 2 or 5 times a power of ten) that cuts `range` into at most `most` parts.
double nice_step(double range, int most);

// <line extra x1 x2 y1 y2/> and a line end; `extra` holds attributes, each after a blank.
void add_line(std::string& svg, const std::string& x1, const std::string& x2, const std::string& y1, const std::string& y2,
              const char* extra = "");

// <text x y extra>text</text> and a line end.
void add_text(std::string& svg, double x, double y, const std::string& text, const char* extra = "");

// A text at most `width` units wide: squeezed to it where its characters (at most 7 units each at
// 13 units) might need more, so that it never runs into what stands beside it. Markup in the text
// (<tspan>) takes no room.
void add_fitted_text(std::string& svg, double x, double y, const std::string& text, double width, const char* extra);

}  // namespace cycalc
