// A compact listing of an action list, one action per line, for tests and for reading
// compiled code: "Push 'a' 1 r:2", "If L1", "L1:".
#pragma once

#include <string>

#include "swf/tags/SWFActions.h"

namespace glint::as {

// Constant pool references print as the string they name ('text'); labels are numbered in the
// order they first appear.
std::string ListActions(const TSWFActionList& list);

}  // namespace glint::as
