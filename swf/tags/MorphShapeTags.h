// Morph shape tags.
// Classes declared with GLINT_RAW_TAG_CLASS keep their body as raw bytes until modelled.
#pragma once

#include "swf/tags/SWFObject.h"

namespace glint {

GLINT_RAW_TAG_CLASS(TSWFDefineMorphShape, 46, 3);
GLINT_RAW_TAG_CLASS(TSWFDefineMorphShape2, 84, 8);

}  // namespace glint
