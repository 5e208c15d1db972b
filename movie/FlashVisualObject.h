// The base of every builder object that can be placed on the stage: shapes, morph shapes, texts,
// sprites, buttons and video.
#pragma once

#include <cstdint>

#include "movie/FlashObject.h"

namespace glint {

class TFlashVisualObject : public TFlashIDObject {
 public:
  using TFlashIDObject::TFlashIDObject;

  // Copies the owner (when this object has none), the ID, IgnoreMovieUnits and the offsets.
  void Assign(const TBasedSWFObject& source) override;

  // Factor from the caller's units to twips: 1 when IgnoreMovieUnits is set or there is no owner
  // movie, else the movie's CoordFactor (20 in pixels, 1 in twips).
  int UnitFactor() const;

  // Placements of sprites carry clip events; every other character answers false.
  virtual bool IsSprite() const { return false; }

  // Coordinates given to this object are twips whatever the movie's coordinate system.
  bool IgnoreMovieUnits = false;
  // Origin shift of the character, twips: SetPosition of a placement adds it to the position.
  std::int32_t OffsetX = 0, OffsetY = 0;
};

}  // namespace glint
