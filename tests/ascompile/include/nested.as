#include "mathlib.as"
function cube(x) {
  return x * square(x);
}
