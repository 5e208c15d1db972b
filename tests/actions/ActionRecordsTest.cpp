#include <gtest/gtest.h>

#include "swf/tags/ActionTags.h"

namespace glint {
namespace {
TEST(ActionList, Builds) {
  TSWFActionList list;
  list.Add<TSWFActionStop>();
  EXPECT_EQ(list.ToBytes(), (std::vector<std::uint8_t>{0x07, 0x00}));
}
}  // namespace
}  // namespace glint
