// A readable listing of an action list, one action per line: what tests compare compiled code
// against, and what tools print for scripts.
//
//   ConstantPool "a" "f"
//   DefineFunction2 "f" (x=r1) regs 2 suppress this arguments super, end L1
//     Push r1 1
//     Add2
//     Return
//   L1:
//   Push 2 c1:"f"
//   CallFunction
//
// Labels are named L1, L2 ... in the order they stand in the list; a branch or block whose label
// is not in the list shows its stored offset or size instead. The body of a function, with or try
// is indented up to the label that ends it. Push values: integers as 5, doubles as 5.0 or 0.1,
// floats as 1.5f, strings in double quotes with \" \\ \n \r \t escaped, r1 for registers, c0 for
// constants (c0:"name" once a ConstantPool earlier in the list names it), true, false, null,
// undefined.
#pragma once

#include <string>

#include "swf/tags/SWFActions.h"

namespace glint {

struct TActionListingOptions {
  bool ShowConstantText = true;  // c0:"name" instead of c0
  int IndentWidth = 2;
};

std::string ActionListing(const TSWFActionList& list, const TActionListingOptions& options = {});

// One action's text without label names (branches show their stored offsets), as used by the
// listing for actions that refer to no label.
std::string ActionText(const TSWFAction& action);

}  // namespace glint
