// Video tags.
// Classes declared with GLINT_RAW_TAG_CLASS keep their body as raw bytes until modelled.
#pragma once

#include "swf/tags/SWFObject.h"

namespace glint {

GLINT_RAW_TAG_CLASS(TSWFDefineVideoStream, 60, 6);
GLINT_RAW_TAG_CLASS(TSWFVideoFrame, 61, 6);

}  // namespace glint
