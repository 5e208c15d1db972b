// Font tags.
// Classes declared with GLINT_RAW_TAG_CLASS keep their body as raw bytes until modelled.
#pragma once

#include "swf/tags/SWFObject.h"

namespace glint {

GLINT_RAW_TAG_CLASS(TSWFDefineFont, 10, 1);
GLINT_RAW_TAG_CLASS(TSWFDefineFontInfo, 13, 1);
GLINT_RAW_TAG_CLASS(TSWFDefineFont2, 48, 3);
GLINT_RAW_TAG_CLASS(TSWFDefineFontInfo2, 62, 6);
GLINT_RAW_TAG_CLASS(TSWFDefineFontAlignZones, 73, 8);
GLINT_RAW_TAG_CLASS(TSWFCSMTextSettings, 74, 8);
GLINT_RAW_TAG_CLASS(TSWFDefineFont3, 75, 8);

}  // namespace glint
