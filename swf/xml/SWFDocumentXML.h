// A whole movie in XML: the document element "SWF" with the header as attributes and one child
// element per tag, in file order.
//
//   <SWF SystemCoord="Twips" XMax="11000" YMax="8000" FPS="24" Version="8" Compressed="False">
//     <SetBackgroundColor Color="#FFFFFF"/>  <tag88>0A0B</tag88>  <ShowFrame/>  <End/>
//   </SWF>
//
// Tags are named by the tag table; a tag kept as raw bytes (TSWFByteCodeTag) is named "tag" and
// its decimal code, whatever the code, so that it reads back as raw bytes again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/XMLDocument.h"
#include "swf/core/SWFStream.h"
#include "swf/tags/SWFObject.h"
#include "swf/xml/XMLSettings.h"

namespace glint {

// The element name of a tag.
std::string XMLTagName(const TSWFObject& tag);
// The code an element name stands for, or -1: a table name (any case), or "tag" + a code.
int XMLTagCode(std::string_view name);
// A new empty tag for an element name: a TSWFByteCodeTag for "tagNN" (unless NN has a table name
// written as such), the table's class otherwise; nullptr for names that are not tags.
std::unique_ptr<TSWFObject> CreateTagFromXMLName(std::string_view name);

// Adds the tag's element to parent and lets the tag fill it.
// The element is read back at once; a tag whose element would not give back its body is written in
// the raw form instead, after a comment saying why. `version` is the movie's (0: unknown), which
// the tags whose form depends on it learn before they read the element back.
TXMLNode WriteTagXML(TXMLNode& parent, TSWFObject& tag, TXMLReadWriteSettings& settings, std::uint8_t version = 0);

// The header a tag had in its file when that is not the usual one for its body: the long form for
// a body under 63 bytes, or the short form for a code that usually takes the long one. Such a tag's
// element gets a "Header" attribute, so that the file comes back byte for byte.
enum class TXMLHeaderForm : std::uint8_t { Usual, Long, Short };

// The header form as the attribute "Header" ("Long" or "Short") of a tag's element, typed or raw.
void SetXMLHeaderForm(TXMLNode& node, TXMLHeaderForm form);
// Reads the attribute and removes it from the element, so that the tag reads the element as it
// always does (SetXMLHeaderForm puts it back afterwards); Usual when there is none, EXMLError for
// another value.
TXMLHeaderForm TakeXMLHeaderForm(TXMLNode& node);

// Adds the "SWF" element for the stream's header and the tags. Coordinates are written in the
// stream's own unit (pixels when its SystemCoord is Pixels); XMLCoordFactor is restored afterwards.
TXMLNode WriteSWFXML(TXMLNode& parent, TBasedSWFStream& stream, const std::vector<TSWFObject*>& tags,
                     TXMLReadWriteSettings& settings, const std::vector<TXMLHeaderForm>& headers = {});
// The same as the document element of `doc` (its previous content is replaced).
TXMLNode WriteSWFDocument(TXMLDocument& doc, TBasedSWFStream& stream, const std::vector<TSWFObject*>& tags,
                          TXMLReadWriteSettings& settings, const std::vector<TXMLHeaderForm>& headers = {});

// One tag read from the document, handed to the caller in order.
using TXMLTagEvent = std::function<void(std::unique_ptr<TSWFObject> tag)>;

struct TSWFXMLReadResult {
  bool Found = false;                // the node had an "SWF" child
  bool AllRead = false;              // ... and every tag element read without error
  std::vector<std::string> Errors;   // "Error reading node: %d\r %s" per failed element
  std::vector<std::string> Reasons;  // the error message behind each of Errors
};

// Reads the "SWF" child of `parent` (or `parent` itself when it is the "SWF" element). Its "SystemCoord" sets XMLCoordFactor for the read (restored
// afterwards). With readHeader the stream's rectangle, frame rate, version and compression come
// from the element and the frame count restarts at 0; every ShowFrame counts a frame. Elements with
// names that are not tags are skipped; an element that fails to read is reported in Errors and
// skipped. `prepare`, when set, sees each new tag before it reads itself. `headers`, when given,
// receives the header form of each tag handed to `add`, just before it is handed.
TSWFXMLReadResult ReadSWFXML(const TXMLNode& parent, TBasedSWFStream& stream, bool readHeader,
                             TXMLReadWriteSettings& settings, const TXMLTagEvent& add,
                             const std::function<void(TSWFObject&)>& prepare = {},
                             std::vector<TXMLHeaderForm>* headers = nullptr);

}  // namespace glint
