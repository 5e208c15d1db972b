// Bitmap tags: JPEG and lossless images.
// Classes declared with GLINT_RAW_TAG_CLASS keep their body as raw bytes until modelled.
#pragma once

#include "swf/tags/SWFObject.h"

namespace glint {

GLINT_RAW_TAG_CLASS(TSWFDefineBits, 6, 1);
GLINT_RAW_TAG_CLASS(TSWFJPEGTables, 8, 1);
GLINT_RAW_TAG_CLASS(TSWFDefineBitsLossless, 20, 2);
GLINT_RAW_TAG_CLASS(TSWFDefineBitsJPEG2, 21, 2);
GLINT_RAW_TAG_CLASS(TSWFDefineBitsJPEG3, 35, 3);
GLINT_RAW_TAG_CLASS(TSWFDefineBitsLossless2, 36, 3);

}  // namespace glint
