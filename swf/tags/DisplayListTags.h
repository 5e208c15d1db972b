// Display-list tags: placing, moving and removing characters, and frames.
// Classes declared with GLINT_RAW_TAG_CLASS keep their body as raw bytes until modelled.
#pragma once

#include "swf/tags/SWFObject.h"

namespace glint {

// Closes a frame; it has no body.
class TSWFShowFrame : public TSWFObject {
 public:
  TSWFShowFrame() : TSWFObject(1) {}
};

GLINT_RAW_TAG_CLASS(TSWFPlaceObject, 4, 1);
GLINT_RAW_TAG_CLASS(TSWFRemoveObject, 5, 1);
GLINT_RAW_TAG_CLASS(TSWFPlaceObject2, 26, 3);
GLINT_RAW_TAG_CLASS(TSWFRemoveObject2, 28, 3);
GLINT_RAW_TAG_CLASS(TSWFPlaceObject3, 70, 8);

}  // namespace glint
