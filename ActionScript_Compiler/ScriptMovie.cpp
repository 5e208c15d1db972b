/*
 * Produces the bytes of a one-frame SWF movie from ActionScript source. A private stream subclass
 * owns a list of tags and writes them, then an End tag, into its body when MakeStream is called;
 * SaveToStream then adds the file header. The tag order is a white background, then for each class
 * compiled into the compiler an exported empty sprite plus a DoInitAction carrying that class's
 * actions, then the main script's DoAction and a ShowFrame. The entry points use a caller's
 * compiler when given one, otherwise a temporary one built from the options.
 */
#include "ActionScript_Compiler/ScriptMovie.h"

#include <memory>

#include "swf/core/SWFStream.h"
#include "swf/tags/ActionTags.h"
#include "swf/tags/ControlTags.h"
#include "swf/tags/SWFObject.h"

namespace glint::as {

namespace {

class TScriptMovieStream : public TBasedSWFStream {
 public:
  TScriptMovieStream(int w, int h, double fps, std::uint8_t version)
      : TBasedSWFStream(0, 0, w, h, fps, TSystemCoord::Pixels) {
    SetVersion(version);
  }
  // This stream holds no movie objects, so resource lookups answer -1 and moves do nothing.
  int FrameIndex(int) override { return -1; }
  void MoveResource(int, int, int) override {}
  void MakeStream() override {
    TMemoryStream& body = GetBodyStream();
    // The body is cleared first, so a second call rewrites the tags instead of appending them
    // again.
    body.Clear();
    TBitsEngine be(body);
    for (auto& t : Tags) t->WriteToStream(be);
    TSWFEnd end;
    end.WriteToStream(be);
    SetFrameCount(1);
  }
  std::vector<std::unique_ptr<TSWFObject>> Tags;
};

std::vector<std::uint8_t> BuildMovie(TActionScriptCompiler& compiler, TSWFActionList& main,
                                     const TScriptMovieOptions& options) {
  // The compile option's SWF version is narrowed to one byte for the header.
  const std::uint8_t version = static_cast<std::uint8_t>(options.Compile.SwfVersion);
  TScriptMovieStream movie(options.WidthPx, options.HeightPx, options.FrameRate, version);
  auto bg = std::make_unique<TSWFSetBackgroundColor>();
  bg->Color.SetRGB(0xFFFFFF);
  movie.Tags.push_back(std::move(bg));
  // Each class: an empty sprite exported as "__Packages.<name>" whose init script defines it.
  std::uint16_t id = 1;
  for (const auto& c : compiler.Classes()) {
    // Tag code 39 is DefineSprite; the body is the sprite id in little-endian order, a frame count
    // of 1 and two short tag headers, e.g. id 258 gives bytes 0x02 0x01.
    auto sprite = std::make_unique<TSWFRawBodyTag>(39);
    sprite->Data = {static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8), 1, 0,
                    0x40, 0x00, 0x00, 0x00};  // one frame: ShowFrame, End
    movie.Tags.push_back(std::move(sprite));
    auto exp = std::make_unique<TSWFExportAssets>();
    // Each class's export name carries the sprite id that its init script below uses.
    exp->Assets.push_back({"__Packages." + c->FullName, id});
    movie.Tags.push_back(std::move(exp));
    auto init = std::make_unique<TSWFDoInitAction>();
    init->SpriteID = id;
    CopyActionList(c->Actions, init->Actions());
    movie.Tags.push_back(std::move(init));
    ++id;
  }
  // The main DoAction follows every init script in the tag list.
  movie.Tags.push_back(std::make_unique<TSWFDoAction>(main));  // writes the list in place
  // Tag code 1 with an empty body is ShowFrame.
  movie.Tags.push_back(std::make_unique<TSWFRawBodyTag>(1));  // ShowFrame
  movie.MakeStream();
  TMemoryStream out;
  movie.SaveToStream(out);
  return std::move(out.Bytes());
}

}  // namespace

std::vector<std::uint8_t> CompileScriptMovieText(const std::string& text, const std::string& fileName,
                                                 const TScriptMovieOptions& options, TActionScriptCompiler* compiler) {
  // A compiler created here lives only for this call; a caller's compiler is used as given.
  std::unique_ptr<TActionScriptCompiler> own;
  if (!compiler) {
    own = std::make_unique<TActionScriptCompiler>(options.Compile);
    compiler = own.get();
  }
  TSWFActionList main;
  compiler->CompileScript(text, fileName, main);
  return BuildMovie(*compiler, main, options);
}

std::vector<std::uint8_t> CompileScriptMovie(const std::string& path, const TScriptMovieOptions& options,
                                             TActionScriptCompiler* compiler) {
  return CompileScriptMovieText(ReadSourceFile(path, path), path, options, compiler);
}

}  // namespace glint::as
