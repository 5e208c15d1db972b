#include "lib\strings.as"
var VIA_BACKSLASH = shout("ok");
