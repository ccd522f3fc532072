// A load budget on the command line: the texts that give a gate, and those refused.
#include "setup/peak_gates.h"

#include <gtest/gtest.h>

namespace cycalc {
namespace {

TEST(PeakGates, Texts) {
    const struct {
        const char* text;
        bool good;
        bool has_state;
        std::uint32_t state;
        double limit;
    } cases[] = {
        {"1.2e8", true, false, 0, 1.2e8},
        {"150000000", true, false, 0, 1.5e8},
        {"0", true, false, 0, 0.0},
        {"0002=1.5e7", true, true, 2, 1.5e7},
        {"ffffffff=5", true, true, 0xffffffffu, 5.0},
        {"FFFF=.5", true, true, 0xffff, 0.5},
        {"lots", false, false, 0, 0},
        {"-5", false, false, 0, 0},
        {"+5", false, false, 0, 0},
        {"inf", false, false, 0, 0},
        {"1e999", false, false, 0, 0},
        {"0x10", false, false, 0, 0},
        {"5 ", false, false, 0, 0},
        {"", false, false, 0, 0},
        {"0002=", false, false, 0, 0},
        {"=5", false, false, 0, 0},
        {"100000000=5", false, false, 0, 0},
        {"0x2=5", false, false, 0, 0},
        {"12 =5", false, false, 0, 0},
        {"2=3=4", false, false, 0, 0},
    };
    for (const auto& c : cases) {
        PeakGate gate{};
        ASSERT_EQ(parse_peak_gate(c.text, gate), c.good) << c.text;
        if (!c.good) continue;
        EXPECT_EQ(gate.has_state, c.has_state) << c.text;
        EXPECT_EQ(gate.state, c.state) << c.text;
        EXPECT_EQ(gate.limit, c.limit) << c.text;
    }
}

}  // namespace
}  // namespace cycalc
