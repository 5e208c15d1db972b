/*
 * Builds the shape headers; a default shape must report tag code 2.
 */
#include <gtest/gtest.h>
#include "movie/FlashEdges.h"
#include "swf/tags/ShapeTags.h"
TEST(Smoke, Builds) { glint::TSWFDefineShape s; EXPECT_EQ(s.TagCode, 2); }
