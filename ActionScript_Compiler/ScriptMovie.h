// A one-frame movie whose frame script is a compiled ActionScript file, with the classes it
// uses registered through init scripts of exported sprites (as players expect them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ActionScript_Compiler/Compiler.h"

namespace glint::as {

struct TScriptMovieOptions {
  TCompileOptions Compile;
  double FrameRate = 12;
  int WidthPx = 550, HeightPx = 400;
};

// Compiles `path` and returns the SWF file's bytes. Throws ECompileError.
std::vector<std::uint8_t> CompileScriptMovie(const std::string& path, const TScriptMovieOptions& options,
                                             TActionScriptCompiler* compiler = nullptr);
// The same for source text (the file name is used in messages and for includes).
std::vector<std::uint8_t> CompileScriptMovieText(const std::string& text, const std::string& fileName,
                                                 const TScriptMovieOptions& options,
                                                 TActionScriptCompiler* compiler = nullptr);

}  // namespace glint::as
