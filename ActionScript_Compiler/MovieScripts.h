// Scripts compiled from ActionScript source into the objects of a movie: the `on (...)` handlers of
// a button and the `onClipEvent (...)` handlers of a placed sprite, and the classes they use.
//
// Compile errors do not escape: their text (file, line and the reason) is appended to the movie's
// MessageStream, one line each, and the call returns false with the object unchanged.
#pragma once

#include <string>

#include "ActionScript_Compiler/Compiler.h"

namespace glint {
class TFlashButton;
class TFlashMovie;
class TFlashPlaceObject;
}  // namespace glint

namespace glint::as {

// Each handler becomes a condition script of the button (a DefineButton2), with its key for
// `on (keyPress "...")`. A plain DefineButton has one script, run on release: only `on (release)`
// fits it.
bool CompileButtonActions(TActionScriptCompiler& compiler, TFlashButton& button, const std::string& text,
                          const std::string& fileName = "button.as");
// Each handler becomes a clip event of the placement; players run them for sprites only, so other
// placements are refused.
bool CompileClipActions(TActionScriptCompiler& compiler, TFlashPlaceObject& placement, const std::string& text,
                        const std::string& fileName = "clip.as");
// The classes the compiler has compiled that the movie does not have yet, each as an empty sprite
// whose initialisation script defines it (exported as "__Packages." and its name), added to the
// timeline. Call it before the frame whose scripts use them ends. Returns how many were added.
int AddCompiledClasses(TActionScriptCompiler& compiler, TFlashMovie& movie);

}  // namespace glint::as
