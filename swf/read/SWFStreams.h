// The SWF reader: opens a plain ("FWS") or zlib-compressed ("CWS") SWF file, frames its tags,
// turns each into a tag object, and writes the tags back. Also the character-ID renumbering used
// when the characters of one movie are imported into another.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/XMLDocument.h"
#include "swf/core/SWFStream.h"
#include "swf/xml/SWFDocumentXML.h"
#include "swf/tags/SWFObject.h"

namespace glint {

class TSWFObject;
class TSWFStreamReader;
class TXMLDocument;

// Asked for every tag before its object is made; setting create to false keeps the tag as bytes.
using TReadTagEvent = std::function<void(TSWFStreamReader& sender, const TSWFTagInfo& info, bool& create)>;
// Asked for every tag object during character renumbering; include false keeps its definition ID.
using TRenumberEvent = std::function<void(TSWFStreamReader& sender, TSWFObject& object, bool& include)>;

using TSWFTagList = std::vector<std::unique_ptr<TSWFTagInfo>>;

class TSWFStreamReader : public TBasedSWFStream {
 public:
  // Default upper bound of the uncompressed file length (header included).
  static constexpr std::uint64_t kDefaultMaxFileLength = 256ull << 20;

  TSWFStreamReader();
  // Loads the file when the name is not empty.
  explicit TSWFStreamReader(const std::string& fileName);
  explicit TSWFStreamReader(TStream& stream);
  ~TSWFStreamReader() override;

  // Files that declare (or inflate to) more than this many bytes are refused.
  std::uint64_t MaxFileLength = kDefaultMaxFileLength;
  TReadTagEvent OnReadTag;
  TRenumberEvent OnRenumber;
  // One record per top-level tag, in file order. A DefineSprite's record holds its nested tags in
  // SubTags, whose Position is the offset of the nested header inside the sprite's body.
  TSWFTagList TagList;

  // True when the stream starts with "FWS" or "CWS"; sets IsValid and Compressed. The stream's
  // position is left where it was.
  bool CheckHeader(TStream& stream);
  bool IsValid() const { return isValid_; }

  void LoadFromFile(const std::string& fileName);
  // Reads the header and the (inflated) body; makes no tag objects. Throws ESWFFormatError for
  // anything that is not a readable SWF container.
  void LoadFromStream(TStream& stream);
  // Frames the body into TagList, making tag objects when createObjects is set. A tag body that its
  // object cannot parse, or whose object would write it differently, is kept as its bytes (a
  // TSWFByteCodeTag of the same code) so that writing back reproduces it. parseActions is kept for
  // the tag classes that decode action records.
  void ReadTags(bool createObjects = true, bool parseActions = true);
  TSWFTagInfo& TagInfo(int index) { return *TagList.at(static_cast<std::size_t>(index)); }

  // Index in TagList of the n-th ShowFrame (n from 1); 0 for n = 0 or an empty list; the last index
  // when there are fewer ShowFrames.
  int FrameIndex(int n) override;
  // Writes every record back into a new body: objects encode themselves (keeping a long header
  // where the file had one), records without object copy their bytes. A loaded movie whose tags
  // were never read has them read first (ReadTags with its defaults), so its content is kept;
  // records added by hand meanwhile are refused (std::logic_error), as reading would drop them.
  void MakeStream() override;
  // True between loading a file and reading its tags.
  bool TagsPending() const { return tagsPending_; }

  // ---- editing a read movie; each reads the tags first when they are pending
  // Sets the background colour: changes the first SetBackgroundColor tag, or adds one ahead of
  // every tag but FileAttributes and Metadata.
  void SetBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // Puts a tag into TagList at `index` (past the end: appended), with its record made; returns it.
  TSWFTagInfo& InsertTag(std::size_t index, std::unique_ptr<TSWFObject> tag);
  // Puts a tag at the end of the frame (from 1), just ahead of its ShowFrame; after the last tag
  // when the movie has fewer frames.
  TSWFTagInfo& AddTagToFrame(int frame, std::unique_ptr<TSWFObject> tag);
  // Moves bitmap, JPEG table, font and sound definitions of frames StartFrom..EndFrom to just
  // after the ToFrame-th ShowFrame.
  void MoveResource(int toFrame, int startFrom, int endFrom) override;
  // Gives every character definition a new ID from firstId on and updates the references to them
  // (inside sprites too). Returns the next free ID. References to characters the movie never
  // defines are kept, unless RenumberDangling is set: then each such ID gets a new ID after the
  // definitions' (counted in the result), so that it can meet no character where the movie goes.
  int RenumberCharacters(int firstId);
  bool RenumberDangling = false;
  // Reads the "SWF" element below `node` (or `node` itself when it is that element): with readHeader
  // the header comes from its attributes and TagList starts empty; every tag element appends a
  // record with its object. An element that fails to read is skipped and reported in XMLErrors.
  // False when there is no "SWF" element or an element failed. A header that cannot be read
  // throws EXMLError.
  bool LoadFromXML(TXMLNode& node, bool readHeader);
  // Adds the movie as an "SWF" element to `parent`: the header, then every record in order
  // (records without object as raw bytes). Data files go where XMLSettings says.
  TXMLNode SaveToXML(TXMLNode& parent);
  // The same as the document element of `doc` (its previous content is replaced).
  TXMLNode SaveToXMLDocument(TXMLDocument& doc);
  // Elements that failed in the last LoadFromXML, as "Error reading node: <index>\r <element XML>",
  // and the reason of each.
  const std::vector<std::string>& XMLErrors() const { return xmlErrors_; }
  const std::vector<std::string>& XMLErrorReasons() const { return xmlErrorReasons_; }

  bool ParseActions() const { return parseActions_; }
  // Problems found while reading tags (bodies kept raw after a parse error, a truncated last tag,
  // nested sprites), one line each; at most about a thousand lines.
  const std::vector<std::string>& Problems() const { return problems_; }
  // The last tag ran past the end of the data; its remaining bytes were kept and reading stopped.
  bool Truncated() const { return truncated_; }
  // How many tag bodies were kept as bytes because their object would have written them differently.
  int ReencodedDiffering() const { return reencodedDiffering_; }

  // Why a record's body is kept as raw bytes although its code has a class, or "" when it is not.
  static std::string KeptRawReason(const TSWFTagInfo& info);
  // The header form of each record of TagList for the XML writer.
  std::vector<TXMLHeaderForm> HeaderForms() const;

 private:
  // Frames the tags in data[start, end) into list; Position is taken relative to base.
  void ReadTagRange(TMemoryStream& data, TSWFTagList& list, std::uint64_t start, std::uint64_t end,
                    std::uint64_t base, bool nested);
  std::unique_ptr<TSWFObject> ReadTagObject(std::uint16_t code, TMemoryStream& data, std::uint64_t bodyPos,
                                            std::uint32_t length, const std::string& where);
  // Keeps the first kMaxProblems lines; the last line then counts the ones left out.
  void Problem(const std::string& text);
  static constexpr std::size_t kMaxProblems = 1000;
  std::size_t problemsLeftOut_ = 0;
  void ReadSpriteTags(TSWFTagInfo& sprite, TMemoryStream& data, std::uint64_t bodyPos);

  void ReadPendingTags();

  bool isValid_ = false;
  bool tagsPending_ = false;
  bool parseActions_ = true;
  bool createObjects_ = true;
  bool truncated_ = false;
  int reencodedDiffering_ = 0;
  std::vector<std::string> problems_;
  std::vector<std::string> xmlErrors_, xmlErrorReasons_;
  // Records read with a short header although their code is normally written with a long one.
  std::unordered_set<const TSWFTagInfo*> shortHeaderKept_;
};


// Where a tag body holds character IDs: the definition's own ID (and the IDs ImportAssets
// assigns), and references to other characters.
struct TCharacterIdField {
  std::size_t Offset;  // of the 16-bit ID in the body
  bool IsDefinition;
  std::uint16_t Id;
};
// The character ID fields of a tag body of a file of the given version, in body order. Modelled
// tags are read into their class, which reports its IDs; the tags kept as bytes are walked. A body
// that cannot be read or walked to its end gives the fields found before the problem (for a
// modelled tag, only an ID in front) and the problem's text in *error.
std::vector<TCharacterIdField> FindCharacterIds(std::uint16_t code, const std::uint8_t* body, std::size_t size,
                                                std::string* error = nullptr, std::uint8_t version = 8);

}  // namespace glint
