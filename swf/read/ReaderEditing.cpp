// Small edits of a read movie: its background colour, and tags put into its list with their
// records made here.
#include <algorithm>
#include <stdexcept>

#include "swf/read/SWFStreams.h"
#include "swf/tags/ControlTags.h"
#include "swf/tags/TagTable.h"

namespace glint {

void TSWFStreamReader::ReadPendingTags() {
  if (!tagsPending_) return;
  if (!TagList.empty())
    throw std::logic_error("the movie's tags were never read (call ReadTags before adding records by hand)");
  ReadTags();
}

TSWFTagInfo& TSWFStreamReader::InsertTag(std::size_t index, std::unique_ptr<TSWFObject> tag) {
  if (!tag) throw std::invalid_argument("InsertTag: no tag given");
  ReadPendingTags();
  index = std::min(index, TagList.size());
  std::uint16_t frame = 1;
  for (std::size_t i = 0; i < index; ++i)
    if (TagList[i]->TagCode == TTagCode::ShowFrame) ++frame;
  auto rec = std::make_unique<TSWFTagInfo>(tag->TagCode, false);
  rec->FrameNumber = frame;
  rec->IsLongHeader = TagNeedsLongHeader(tag->TagCode);
  rec->SetObject(std::move(tag));
  // The records after it move one frame on when a ShowFrame comes in.
  if (rec->TagCode == TTagCode::ShowFrame)
    for (std::size_t i = index; i < TagList.size(); ++i) ++TagList[i]->FrameNumber;
  TagList.insert(TagList.begin() + static_cast<std::ptrdiff_t>(index), std::move(rec));
  return *TagList[index];
}

TSWFTagInfo& TSWFStreamReader::AddTagToFrame(int frame, std::unique_ptr<TSWFObject> tag) {
  ReadPendingTags();
  int seen = 0;
  for (std::size_t i = 0; i < TagList.size(); ++i)
    if (TagList[i]->TagCode == TTagCode::ShowFrame && ++seen == std::max(frame, 1)) return InsertTag(i, std::move(tag));
  // Fewer frames: ahead of a closing End tag, else at the end.
  std::size_t at = TagList.size();
  if (at > 0 && TagList.back()->TagCode == TTagCode::End) --at;
  return InsertTag(at, std::move(tag));
}

void TSWFStreamReader::SetBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  ReadPendingTags();
  for (auto& rec : TagList) {
    if (rec->TagCode != TTagCode::SetBackgroundColor) continue;
    if (auto* tag = dynamic_cast<TSWFSetBackgroundColor*>(rec->SWFObject())) {
      tag->Color.SetRGB(red | (green << 8) | (blue << 16));
      return;
    }
    // Kept as bytes (or never made into an object): replaced by a tag object.
    auto fresh = std::make_unique<TSWFSetBackgroundColor>();
    fresh->Color.SetRGB(red | (green << 8) | (blue << 16));
    rec->SetObject(std::move(fresh));
    return;
  }
  std::size_t at = 0;
  while (at < TagList.size() &&
         (TagList[at]->TagCode == TTagCode::FileAttributes || TagList[at]->TagCode == TTagCode::Metadata))
    ++at;
  auto tag = std::make_unique<TSWFSetBackgroundColor>();
  tag->Color.SetRGB(red | (green << 8) | (blue << 16));
  InsertTag(at, std::move(tag));
}

}  // namespace glint
