// Shape tags: DefineShape 1 to 4.
// Classes declared with GLINT_RAW_TAG_CLASS keep their body as raw bytes until modelled.
#pragma once

#include "swf/tags/SWFObject.h"

namespace glint {

GLINT_RAW_TAG_CLASS(TSWFDefineShape, 2, 1);
GLINT_RAW_TAG_CLASS(TSWFDefineShape2, 22, 2);
GLINT_RAW_TAG_CLASS(TSWFDefineShape3, 32, 3);
GLINT_RAW_TAG_CLASS(TSWFDefineShape4, 83, 8);

}  // namespace glint
