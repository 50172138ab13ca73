#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/large_buffer.h"

// Every size, small (plain malloc) or picture-sized (huge-page hint), gives a
// block that holds all its bytes and goes back with free.
TEST(LargeBuffer, GivesWritableBlocksThatFreeReleases) {
  for (std::size_t bytes : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20,
                            std::size_t{2} << 20, std::size_t{6220800}}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<std::uint8_t*>(allocate_large(bytes));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    std::free(block);
  }
}
