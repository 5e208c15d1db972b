/*
 * Builds a movie from a description file and compiles its scripts on demand. One compiler, made on
 * first use, serves every script and handler of the description. The two callbacks given to the
 * loader turn compile errors into runtime errors that carry the file and position. After loading,
 * any classes the compiler collected become exported sprites at the front of the movie.
 */
#include "ActionScript_Compiler/DescribedMovie.h"

#include <stdexcept>

#include "movie/FlashSprite.h"
#include "movie/MovieDescription.h"
#include "swf/tags/ControlTags.h"
#include "swf/tags/SWFActions.h"

namespace glint::as {

namespace {

// "file:line:column: message" for a compile error.
std::runtime_error Located(const ECompileError& e) {
  // With a line, the result reads like "a.as:12:5: error: ...". A zero line leaves only the file,
  // and an empty file drops the prefix, giving "error: ...".
  std::string where = e.File;
  if (e.Line > 0) where += ":" + std::to_string(e.Line) + ":" + std::to_string(e.Column);
  return std::runtime_error((where.empty() ? std::string() : where + ": ") + "error: " + e.what());
}

// Each compiled class as an exported empty sprite whose init script defines it, ahead of
// everything else in the movie.
void AddClasses(TFlashMovie& movie, const TActionScriptCompiler& compiler) {
  // With no classes there is nothing to add, and an empty movie has no first object to place them
  // before.
  if (compiler.Classes().empty() || movie.ObjectList().empty()) return;
  const TBasedSWFObject& first = *movie.ObjectList().front();
  for (const auto& c : compiler.Classes()) {
    TFlashSprite& sprite = movie.AddSprite();
    CopyActionList(c->Actions, sprite.InitActions());
    auto exported = std::make_unique<TSWFExportAssets>();
    exported->AddAsset("__Packages." + c->FullName, sprite.GetCharacterId());
    TSWFExportAssets* e = movie.AddObject(std::move(exported));
    // Both are moved ahead of the object that was first before the loop, so the class sprites and
    // their exports precede the description's own content.
    movie.MoveAhead(sprite, first);
    movie.MoveAhead(*e, first);
  }
}

}  // namespace

std::unique_ptr<TFlashMovie> BuildDescribedMovie(const std::string& path, const TDescribedMovieOptions& options,
                                                 std::vector<std::string>* warnings) {
  auto movie = std::make_unique<TFlashMovie>(0, 0, 550, 400, 12, TSystemCoord::Pixels);
  movie->SetVersion(8);
  std::unique_ptr<TActionScriptCompiler> compiler;
  auto getCompiler = [&]() -> TActionScriptCompiler& {
    if (!compiler) {
      TCompileOptions o;
      // The version is read when the first script compiles and is clamped to 5..8. A movie at
      // version 10 compiles as 8, and one at 4 compiles as 5.
      o.SwfVersion = std::max(5, std::min<int>(8, movie->Version()));
      o.IncludePaths = options.IncludePaths;
      o.ClassPaths = options.ClassPaths;
      compiler = std::make_unique<TActionScriptCompiler>(o);
    }
    return *compiler;
  };
  TMovieDescriptionOptions o;
  o.DataFolder = options.DataFolder;
  o.CompileScript = [&](const std::string& source, const std::string& file, TSWFActionList& out) {
    try {
      getCompiler().CompileScript(source, file, out);
    } catch (const ECompileError& e) {
      throw Located(e);
    }
  };
  o.CompileHandlers = [&](const std::string& source, const std::string& file, bool button,
                          const std::function<void(std::uint32_t, std::uint8_t, TSWFActionList&)>& add) {
    std::vector<std::unique_ptr<TCompiledHandler>> handlers;
    try {
      handlers = getCompiler().CompileHandlers(source, file);
    } catch (const ECompileError& e) {
      throw Located(e);
    }
    for (const auto& h : handlers) {
      // A handler of the wrong kind for its owner (button or placement) aborts the whole load.
      if (h->Button != button)
        throw std::runtime_error(button ? "a button takes \"on (...)\" handlers, not \"onClipEvent\""
                                        : "a placement takes \"onClipEvent (...)\" handlers, not \"on\"");
      add(h->Events, h->KeyCode, h->Actions);
    }
  };
  TMovieDescriptionResult result = LoadMovieDescriptionFile(*movie, path, o);
  if (warnings) warnings->insert(warnings->end(), result.Warnings.begin(), result.Warnings.end());
  // The compiler exists only if some script was compiled, so a description without scripts adds no
  // class sprites.
  if (compiler) AddClasses(*movie, *compiler);
  return movie;
}

}  // namespace glint::as
