// Movies described in XML: elements that name the movie builder's operations (add a shape, an
// image, a text, a sprite; place it at a depth; show frames) with values in the movie's units and
// symbolic character names, mixed with tags in their SWF-level XML form.
//
//   <Flash SystemCoord="Pix" XMax="200" YMax="100" FPS="12" Version="8" BgColor="#FFFFFF">
//     <Shape IDStr="box" Color="#FF0000">
//       <Edges><Rectangle XMin="10" YMin="10" XMax="90" YMax="60"/></Edges>
//     </Shape>
//     <Place IDStr="box" Depth="1"/>
//     <Frame Repeat="2" Label="start"/>
//   </Flash>
//
// Reading stops at the first mistake with an EXMLError naming the element and where it stands
// (file, line, column): an unknown element, an unknown or twice-registered name, a reference to a
// character not defined before, a file outside the document's folders, a value out of range. The
// movie is then incomplete and should not be saved. Attributes an element does not use are
// reported as warnings, so that a misspelt name does not pass silently.
//
// Names are compared exactly (letter case counts). Element names, and names that select a value
// ("Pix", "Tile", "Center"), are compared ignoring letter case.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/XMLDocument.h"

namespace glint {

class TFlashMovie;
class TSWFActionList;

struct TMovieDescriptionOptions {
  // Take the frame size, rate, version and compression from the root (and clear the movie first).
  bool ReadHeader = true;
  // Data files ("File" attributes) are named relative to BaseFolder and read only from inside it
  // or DataFolder; "..", absolute paths elsewhere and links out are refused. LoadMovieDescriptionFile
  // sets BaseFolder to the document's folder when it is empty.
  std::string BaseFolder;
  std::string DataFolder;
  // Compiles ActionScript source into `out` (frame, sprite and init scripts). Without it, source
  // code in a description is an error; the movie layer does not compile by itself.
  std::function<void(const std::string& source, const std::string& fileName, TSWFActionList& out)> CompileScript;
  // Compiles "on (...)" or "onClipEvent (...)" handlers for a button (button true) or a placed
  // sprite; each handler is handed back with its event bits, key code and actions.
  std::function<void(const std::string& source, const std::string& fileName, bool button,
                     const std::function<void(std::uint32_t events, std::uint8_t keyCode, TSWFActionList& actions)>& add)>
      CompileHandlers;
};

struct TMovieDescriptionResult {
  // "FILE, line L, column C: warning: ..." for attributes no element uses.
  std::vector<std::string> Warnings;
};

// Reads the description under `node`: its "Flash" or "SWF" child, or the node itself when it is
// one of those. Throws EXMLError (see above).
TMovieDescriptionResult LoadMovieDescription(TFlashMovie& movie, const TXMLNode& node,
                                             const TMovieDescriptionOptions& options = {});
// The same for a file. The document is refused when it carries a document type declaration.
TMovieDescriptionResult LoadMovieDescriptionFile(TFlashMovie& movie, const std::string& path,
                                                 TMovieDescriptionOptions options = {});

}  // namespace glint
