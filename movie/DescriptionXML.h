// Value readers shared by the readers of movie descriptions (the drawing commands of the edge
// builder and the description reader): lengths in the movie's units and the attribute check that
// warns about, or refuses, attributes an element does not use.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "movie/FlashEdges.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

// Every attribute of the element must be one of `known`; another one goes to `unknown` when it is
// set and is an error naming it otherwise.
void CheckDescriptionAttributes(const TXMLNode& node, std::initializer_list<std::string_view> known,
                                const TXMLUnknownAttribute& unknown);

// A length or coordinate in the movie's units, small enough to stay within 32 bits as twips.
inline constexpr std::int64_t kMaxDescriptionUnits = 100'000'000;
inline std::int32_t ReadUnits(const TXMLNode& node, std::string_view name) {
  return static_cast<std::int32_t>(ReadXMLInt(node, name, -kMaxDescriptionUnits, kMaxDescriptionUnits));
}
inline std::int32_t ReadUnitsOr(const TXMLNode& node, std::string_view name, std::int32_t def) {
  auto v = FindXMLInt(node, name, -kMaxDescriptionUnits, kMaxDescriptionUnits);
  return v ? static_cast<std::int32_t>(*v) : def;
}

}  // namespace glint
