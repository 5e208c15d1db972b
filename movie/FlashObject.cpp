/*
 * Copies a character's owner and ID between builder objects, and finds the first character with a
 * given ID in a list.
 */
#include "movie/FlashObject.h"

namespace glint {

void TFlashIDObject::Assign(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const TFlashIDObject*>(&source);
  // A source of another kind is ignored, leaving this object unchanged.
  if (!s) return;
  if (!Owner()) SetOwner(s->Owner());
  SetCharacterId(s->GetCharacterId());
}

TFlashIDObject* TFlashObjectList::FindByID(std::uint16_t id) const {
  for (auto* item : items_)
    if (item->GetCharacterId() == id) return item;
  return nullptr;
}

}  // namespace glint
