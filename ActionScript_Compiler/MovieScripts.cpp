/*
 * Compiles handler source into buttons and placed sprites, and adds compiled classes to a movie.
 * Both compile entry points go through Handlers. It compiles the text, checks that each handler
 * suits the owner's kind, and turns any compile error into a message line on the movie. The entry
 * points copy actions only after the whole text has passed its checks, so a refused call changes
 * nothing.
 */
#include "ActionScript_Compiler/MovieScripts.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "movie/FlashObjects.h"
#include "swf/tags/SWFObjects.h"

namespace glint::as {

namespace {

// Compiles the handlers; on an error its text goes to the movie's messages and nothing is returned.
std::vector<std::unique_ptr<TCompiledHandler>> Handlers(TActionScriptCompiler& compiler, TFlashMovie* movie,
                                                        const std::string& text, const std::string& fileName,
                                                        bool button, bool& ok) {
  // `ok` stays false on every path except full success, so callers can tell an empty handler list
  // from a failure.
  ok = false;
  std::string message;
  try {
    auto handlers = compiler.CompileHandlers(text, fileName);
    for (const auto& h : handlers)
      if (h->Button != button)
        throw ECompileError(fileName, 0, 0,
                            button ? "onClipEvent (...) handlers belong to placed clips, not to buttons"
                                   : "on (...) handlers belong to buttons, not to placed clips");
    ok = true;
    return handlers;
  } catch (const ECompileError& e) {
    // The format is "file(12): reason", or "file: reason" when the line is 0.
    message = e.File + (e.Line > 0 ? "(" + std::to_string(e.Line) + ")" : "") + ": " + e.what();
  }
  if (movie) {
    message += "\n";
    movie->MessageStream().Write(message.data(), message.size());
  }
  return {};
}

void Report(TFlashMovie* movie, const std::string& message) {
  if (!movie) return;
  const std::string line = message + "\n";
  movie->MessageStream().Write(line.data(), line.size());
}

}  // namespace

bool CompileButtonActions(TActionScriptCompiler& compiler, TFlashButton& button, const std::string& text,
                          const std::string& fileName) {
  bool ok = false;
  auto handlers = Handlers(compiler, button.Owner(), text, fileName, true, ok);
  if (!ok) return false;
  if (!button.Advanced()) {
    // Every handler is checked before any is copied, so a rejected plain button keeps its actions.
    // Only the low nine event bits are compared, and no key code is allowed.
    for (const auto& h : handlers)
      if ((h->Events & 0x1FF) != kCondOverDownToOverUp || h->KeyCode != 0) {
        Report(button.Owner(), fileName + ": a plain button runs one script, on release; use an advanced button "
                                          "for other events and keys");
        return false;
      }
    // Several on (release) handlers are joined into the button's single list in source order.
    for (const auto& h : handlers) CopyActionList(h->Actions, button.Actions());
    return true;
  }
  for (const auto& h : handlers)
    CopyActionList(h->Actions, button.AddCondAction(static_cast<std::uint16_t>(h->Events & 0x1FF), h->KeyCode));
  return true;
}

bool CompileClipActions(TActionScriptCompiler& compiler, TFlashPlaceObject& placement, const std::string& text,
                        const std::string& fileName) {
  // Checked before compiling, so a placement that is not a sprite costs no compile.
  if (!placement.Visual() || !placement.Visual()->IsSprite()) {
    Report(placement.Owner(), fileName + ": clip events run only on placed sprites");
    return false;
  }
  bool ok = false;
  auto handlers = Handlers(compiler, placement.Owner(), text, fileName, false, ok);
  if (!ok) return false;
  for (const auto& h : handlers) {
    // The key-press flag is cleared from the event bits; the key itself is passed separately as
    // KeyCode.
    TSWFClipActionRecord& record = placement.PlaceTag().ClipActions().AddRecord(h->Events & ~kClipKeyPress, h->KeyCode);
    CopyActionList(h->Actions, record);
  }
  return true;
}

int AddCompiledClasses(TActionScriptCompiler& compiler, TFlashMovie& movie) {
  int added = 0;
  for (const auto& c : compiler.Classes()) {
    const std::string name = "__Packages." + c->FullName;
    // Names the movie already resolves are skipped, so repeated calls add only classes not yet
    // present.
    if (movie.FindIDByName(name) >= 0) continue;
    TFlashSprite& sprite = movie.AddSprite();
    CopyActionList(c->Actions, sprite.InitActions());
    auto exports = std::make_unique<TSWFExportAssets>();
    exports->Assets.push_back({name, sprite.GetCharacterId()});
    movie.AddObject(std::move(exports));
    movie.IDNames()[name] = sprite.GetCharacterId();
    ++added;
  }
  return added;
}

}  // namespace glint::as
