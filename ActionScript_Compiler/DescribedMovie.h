// Movies built from an XML movie description (movie/MovieDescription.h) with their scripts
// compiled: frame, sprite and init scripts given as source, and "on (...)" / "onClipEvent (...)"
// handlers of buttons and placements. Classes the scripts use come from the class path and are
// registered, before the first frame's script runs, by init scripts of exported empty sprites.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ActionScript_Compiler/Compiler.h"
#include "movie/FlashMovie.h"

namespace glint::as {

struct TDescribedMovieOptions {
  // Folder of data files besides the description's own folder (see TMovieDescriptionOptions).
  std::string DataFolder;
  std::vector<std::string> IncludePaths, ClassPaths;
};

// Reads the description file into a new movie (550 x 400 pixels at 12 frames per second, version
// 8, until the description says otherwise). Throws EXMLError naming the element and its place for
// a mistake in the description, compile errors included. Warnings (unused attributes) are appended.
std::unique_ptr<TFlashMovie> BuildDescribedMovie(const std::string& path, const TDescribedMovieOptions& options,
                                                 std::vector<std::string>* warnings = nullptr);

}  // namespace glint::as
