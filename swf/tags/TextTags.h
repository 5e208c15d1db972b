// Static and dynamic text tags.
// Classes declared with GLINT_RAW_TAG_CLASS keep their body as raw bytes until modelled.
#pragma once

#include "swf/tags/SWFObject.h"

namespace glint {

GLINT_RAW_TAG_CLASS(TSWFDefineText, 11, 1);
GLINT_RAW_TAG_CLASS(TSWFDefineText2, 33, 3);
GLINT_RAW_TAG_CLASS(TSWFDefineEditText, 37, 4);

}  // namespace glint
