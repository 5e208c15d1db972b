// Frame and initialisation script tags.
// Classes declared with GLINT_RAW_TAG_CLASS keep their body as raw bytes until modelled.
#pragma once

#include "swf/tags/SWFObject.h"

namespace glint {

GLINT_RAW_TAG_CLASS(TSWFDoAction, 12, 3);
GLINT_RAW_TAG_CLASS(TSWFDoInitAction, 59, 6);

}  // namespace glint
