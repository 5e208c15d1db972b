// Small number helpers shared by several scripts.
function square(x) {
  return x * x;
}
var MATH_LOADED = true;
