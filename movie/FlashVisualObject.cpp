/*
 * Copies the offset and unit fields between visual objects, and turns the owner movie's coordinate
 * system into a factor to twips, which is 1 when there is no owner.
 */
#include "movie/FlashVisualObject.h"

#include "movie/FlashMovie.h"

namespace glint {

void TFlashVisualObject::Assign(const TBasedSWFObject& source) {
  TFlashIDObject::Assign(source);
  if (auto* s = dynamic_cast<const TFlashVisualObject*>(&source)) {
    IgnoreMovieUnits = s->IgnoreMovieUnits;
    OffsetX = s->OffsetX;
    OffsetY = s->OffsetY;
  }
}

int TFlashVisualObject::UnitFactor() const {
  if (IgnoreMovieUnits || !Owner()) return 1;
  return Owner()->CoordFactor();
}

}  // namespace glint
