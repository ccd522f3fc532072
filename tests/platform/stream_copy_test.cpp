// The copy past the caches against the values it was given, at every alignment of its destination.
#include "platform/stream_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace cycalc {
namespace {

// Every count up to 40 values (none; fewer than one 16-byte store; a head to the boundary, whole
// stores and a tail) to each of the four places of a value within 16 bytes: the values arrive in
// order and the values around the destination are untouched.
TEST(CopyValuesPastCaches, EveryCountAtEveryAlignment) {
    std::vector<std::uint32_t> from(40);
    for (std::size_t i = 0; i < from.size(); ++i) from[i] = 0x01000000u * static_cast<std::uint32_t>(i) + 0x00abcdefu;
    for (std::size_t offset = 0; offset < 4; ++offset) {
        for (std::size_t count = 0; count <= from.size(); ++count) {
            alignas(16) std::uint32_t to[48];
            for (std::uint32_t& value : to) value = 0xdeadbeefu;
            copy_values_past_caches(to + offset, from.data(), count);
            for (std::size_t i = 0; i < 48; ++i) {
                const bool copied = i >= offset && i < offset + count;
                ASSERT_EQ(to[i], copied ? from[i - offset] : 0xdeadbeefu)
                    << "offset " << offset << ", count " << count << ", at " << i;
            }
        }
    }
}

}  // namespace
}  // namespace cycalc
