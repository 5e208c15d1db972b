// Helpers of the movie tests: splitting written bodies and files back into tags, raw tags, and
// small builder objects that record what the movie tells them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movie/FlashObjects.h"
#include "support/TestSupport.h"

namespace glint::test {


struct TParsedMovie {
  std::string Signature;
  std::uint8_t Version = 0;
  std::uint32_t FileLength = 0;
  std::uint16_t FrameRate = 0;
  std::uint16_t FrameCount = 0;
  std::vector<std::uint8_t> Uncompressed;  // the whole file with the part after byte 8 inflated
  std::vector<TTagBytes> Tags;
};
TParsedMovie ParseMovie(const std::vector<std::uint8_t>& file);

// The movie's current body split into tags.
std::vector<TTagBytes> BodyTags(TFlashMovie& movie);
std::vector<std::uint16_t> BodyCodes(TFlashMovie& movie);

// A tag kept as bytes under any code.
std::unique_ptr<TSWFByteCodeTag> RawTag(std::uint16_t code, std::vector<std::uint8_t> body = {});

// A character that needs a chosen version and writes, as tag `code`, two bytes: the version it was
// told by the movie and the version its owner had when it was written.
class TVersionProbe : public TFlashIDObject {
 public:
  TVersionProbe(std::uint8_t minVersion, std::uint16_t code = 2) : minVersion_(minVersion), code_(code) {}
  void Assign(const TBasedSWFObject& source) override { TFlashIDObject::Assign(source); }
  std::uint8_t MinVersion() const override { return minVersion_; }
  void SetSWFVersion(std::uint8_t version) override { Told = version; }
  void WriteToStream(TBitsEngine& be) override;

  std::uint8_t Told = 0;

 private:
  std::uint8_t minVersion_;
  std::uint16_t code_;
};

// A video placement stand-in: records the frames it is asked to write and counts live instances.
class TFrameProbe : public TFlashObject {
 public:
  TFrameProbe() { ++Alive; }
  ~TFrameProbe() override { --Alive; }
  void Assign(const TBasedSWFObject&) override {}
  void WriteToStream(TBitsEngine&) override {}
  void WriteFrame(TBitsEngine& be, std::uint16_t frame) override;

  std::vector<std::uint16_t> Frames;
  static int Alive;
};

}  // namespace glint::test
