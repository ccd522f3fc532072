// The small pieces of the plot's SVG text.
#include "plot/svg_text.h"

#include <charconv>
#include <cmath>

#include "plot/envelope.h"

namespace cycalc {

// Lanes below PLOT_STATES cycle through the palette by lane % PALETTE_SIZE, so with 8 entries lane
// 9 repeats lane 1's colour. Any lane from PLOT_STATES up is grey.
const char* lane_colour(std::size_t lane) { return lane < PLOT_STATES ? PALETTE[lane % PALETTE_SIZE] : OTHER_COLOUR; }

std::string number(double value, int decimals) {
    char text[64];
    // to_chars writes no terminating zero, so the string is built from the range [text, end).
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

std::string scale_label(double value) {
    // Zero is special-cased so it reads "0" rather than "0.0e+00".
    if (value == 0) return "0";
    char text[64];
    // Scientific notation with one decimal: 24000000 -> "2.4e+07".
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 1).ptr;
    return std::string(text, end);
}

std::string grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Inserts a comma every three digits from the right: "1234567" -> "1234,567" -> "1,234,567".
    // The loop stops once three or fewer digits remain in front.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string xml_text(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '\'')
            out += "&apos;";
        else if (c < 0x20 || c == 0x7f)
            out += '?';
        else if (c < 0x80)
            out += static_cast<char>(c);
        else {
            // A UTF-8 sequence is kept whole when it is one.
            const std::size_t length = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
            // A sequence is kept only if it fits in the text and every following byte has the form
            // 10xxxxxx. Lead bytes 0x80 to 0xc1 get length 0 and become '?'.
            bool valid = length > 0 && i + length <= text.size();
            for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
            if (valid) {
                out.append(text.substr(i, length));
                // Moves past the continuation bytes; the loop's ++i then steps past the last one.
                i += length - 1;
            } else {
                out += '?';
            }
        }
    }
    return out;
}

double nice_step(double range, int most) {
    // For example, range 100 with most 6 gives rough 16.7 and power 10. Factor 1 gives 10, too
    // small; factor 2 gives 20, which is returned.
    const double rough = range / most;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough) return factor * power;
    }
    return 10 * power;
}

void add_line(std::string& svg, const std::string& x1, const std::string& x2, const std::string& y1, const std::string& y2,
              const char* extra) {
    svg += "<line";
    // `extra` is placed right after the tag name, so it must start with a blank.
    svg += extra;
    svg += " x1=\"";
    svg += x1;
    svg += "\" x2=\"";
    svg += x2;
    svg += "\" y1=\"";
    svg += y1;
    svg += "\" y2=\"";
    svg += y2;
    svg += "\"/>\n";
}

namespace {

// The characters of a text that show, its markup left out.
std::size_t shown_length(const std::string& text) {
    // Characters between '<' and '>' are not counted, and neither are the brackets:
    // "a<tspan>b</tspan>" counts 2.
    std::size_t length = 0;
    bool in_tag = false;
    for (char c : text) {
        if (c == '<' || c == '>') {
            in_tag = c == '<';
            continue;
        }
        length += in_tag ? 0 : 1;
    }
    return length;
}

}  // namespace

void add_fitted_text(std::string& svg, double x, double y, const std::string& text, double width, const char* extra) {
    std::string attributes = extra;
    // Assumes 7 units per character. A 20-character text (140 units) given 120 units gets
    // textLength="120", which squeezes both spacing and glyphs.
    if (7.0 * static_cast<double>(shown_length(text)) > width) {
        attributes += " textLength=\"" + number(width, 0) + "\" lengthAdjust=\"spacingAndGlyphs\"";
    }
    add_text(svg, x, y, text, attributes.c_str());
}

void add_text(std::string& svg, double x, double y, const std::string& text, const char* extra) {
    // The text goes in unescaped, so callers must pass it through xml_text where it could hold
    // special characters.
    svg += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + extra + ">" + text + "</text>\n";
}

}  // namespace cycalc
