// Sound tags.
// Classes declared with GLINT_RAW_TAG_CLASS keep their body as raw bytes until modelled.
#pragma once

#include "swf/tags/SWFObject.h"

namespace glint {

GLINT_RAW_TAG_CLASS(TSWFDefineSound, 14, 1);
GLINT_RAW_TAG_CLASS(TSWFStartSound, 15, 1);
GLINT_RAW_TAG_CLASS(TSWFSoundStreamHead, 18, 1);
GLINT_RAW_TAG_CLASS(TSWFSoundStreamBlock, 19, 1);
GLINT_RAW_TAG_CLASS(TSWFSoundStreamHead2, 45, 3);

}  // namespace glint
