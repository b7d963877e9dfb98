#include "common/pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace orin {
namespace {

// An array made with room to grow keeps its elements in place as it grows, with the new
// ones zero; asked past its capacity it refuses and stays as it was. The best-move maps
// rehash into the grown part while reading the old one, so both must hold.
TEST(PageArray, GrowsInPlaceKeepingItsElementsUpToItsCapacity) {
  constexpr std::size_t kCapacity = 1 << 20;  // 8 MiB of 8-byte elements: many pages
  PageArray<std::uint64_t> array(kCapacity, 1000);
  ASSERT_EQ(array.size(), 1000u);
  EXPECT_EQ(array.capacity(), kCapacity);
  for (std::size_t i = 0; i < array.size(); ++i) array[i] = i * 3 + 1;
  const std::uint64_t* const where = array.begin();

  std::size_t before = array.size();
  for (const std::size_t count : {std::size_t{1} << 12, std::size_t{1} << 16, kCapacity}) {
    array.grow(count);
    ASSERT_EQ(array.size(), count);
    ASSERT_EQ(array.begin(), where);
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(array[i], i * 3 + 1) << i;
    for (std::size_t i = before; i < count; i += 511) ASSERT_EQ(array[i], 0u) << i;
    array[count - 1] = 7;  // the last page is writable
    before = count;
  }
  array.grow(5);  // smaller: nothing to do
  EXPECT_EQ(array.size(), kCapacity);

  PageArray<std::uint64_t> small(100, 10);
  small[9] = 4;
  EXPECT_THROW(small.grow(101), std::bad_alloc);
  EXPECT_EQ(small.size(), 10u);
  EXPECT_EQ(small[9], 4u);
}

}  // namespace
}  // namespace orin
