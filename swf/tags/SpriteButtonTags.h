// Sprite and button tags.
// Classes declared with GLINT_RAW_TAG_CLASS keep their body as raw bytes until modelled.
#pragma once

#include "swf/tags/SWFObject.h"

namespace glint {

GLINT_RAW_TAG_CLASS(TSWFDefineButton, 7, 3);
GLINT_RAW_TAG_CLASS(TSWFDefineButtonSound, 17, 2);
GLINT_RAW_TAG_CLASS(TSWFDefineButtonCxform, 23, 2);
GLINT_RAW_TAG_CLASS(TSWFDefineButton2, 34, 3);
GLINT_RAW_TAG_CLASS(TSWFDefineSprite, 39, 3);

}  // namespace glint
