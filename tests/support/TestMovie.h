// A minimal movie for tests: a list of tag objects written in order, then End.
#pragma once

#include <memory>
#include <vector>

#include "swf/core/SWFStream.h"
#include "swf/tags/SWFObjects.h"

namespace glint::test {

// A test movie whose body is a hand-kept tag list, written as is; it keeps no frame or resource
// bookkeeping of its own.
class TTestMovie : public TBasedSWFStream {
 public:
  TTestMovie(int widthPx = 100, int heightPx = 100, double fps = 12, std::uint8_t version = 8)
      : TBasedSWFStream(0, 0, widthPx, heightPx, fps, TSystemCoord::Pixels) {
    SetVersion(version);
  }
  // Takes ownership and returns a reference to the stored tag. The reference stays valid as more
  // tags are added, because the vector holds pointers rather than the tags.
  template <typename T>
  T& Add(std::unique_ptr<T> tag) {
    T& ref = *tag;
    tags_.push_back(std::move(tag));
    return ref;
  }
  template <typename T, typename... Args>
  T& Add(Args&&... args) {
    return Add(std::make_unique<T>(std::forward<Args>(args)...));
  }
  // Every frame lookup answers -1, and resource moves are ignored.
  int FrameIndex(int) override { return -1; }
  void MoveResource(int, int, int) override {}
  // Rebuilds the body from scratch on each call: the tags in insertion order, then one End. Each
  // tag with code 1 counts as a frame, and a list with none still declares one frame.
  void MakeStream() override {
    TMemoryStream& body = GetBodyStream();
    body.Clear();
    TBitsEngine be(body);
    std::uint16_t frames = 0;
    for (auto& t : tags_) {
      t->WriteToStream(be);
      if (t->TagCode == 1) ++frames;
    }
    TSWFEnd end;
    end.WriteToStream(be);
    SetFrameCount(frames ? frames : 1);
  }
  // Calls MakeStream first, so the file reflects every tag added so far.
  std::vector<std::uint8_t> Bytes() {
    MakeStream();
    TMemoryStream out;
    SaveToStream(out);
    return std::move(out.Bytes());
  }

 private:
  std::vector<std::unique_ptr<TSWFObject>> tags_;
};

}  // namespace glint::test
