// Embedded video: the video character made from an FLV file (DefineVideoStream, and the bytes of
// each VideoFrame), and its placement on a timeline, which at every frame writes that frame's
// sound block, VideoFrame and a placement that moves the video's ratio on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/FLV.h"
#include "movie/FlashPlaceObject.h"
#include "movie/FlashSound.h"
#include "movie/FlashVisualObject.h"

namespace glint {

class TFlashSprite;

class TFlashVideo : public TFlashVisualObject {
 public:
  // Loads the file when a name is given.
  explicit TFlashVideo(TFlashMovie* owner = nullptr, const std::string& fileName = "");
  ~TFlashVideo() override;

  // Reads an FLV file. Throws EStreamError when it cannot be read, EMediaFormatError when it holds
  // no video that a SWF movie can embed.
  void LoadFromFile(const std::string& fileName);
  void LoadFromBytes(std::vector<std::uint8_t> bytes);

  void Assign(const TBasedSWFObject& source) override;
  // 6 for Sorenson H.263, 7 for screen video, 8 for VP6, VP6 with alpha and screen video 2.
  std::uint8_t MinVersion() const override;
  // DefineVideoStream.
  void WriteToStream(TBitsEngine& be) override;
  // The data of a VideoFrame tag for video frame n: the frame as the SWF format stores it.
  std::vector<std::uint8_t> FrameData(std::uint16_t n) const;

  bool HasFLV() const { return flv_ != nullptr; }
  // The parsed file; std::logic_error when none is loaded.
  const TFLVData& FLVData() const;
  std::uint16_t FrameCount() const { return flv_ ? flv_->FrameCount() : 0; }

  std::uint8_t Deblocking = 0;  // 0..5 (3 bits)
  bool Smoothing = false;
  std::string FileName;

 private:
  std::shared_ptr<const TFLVData> flv_;
};

// What a video placement writes in one movie frame.
struct TVideoFrameInfo {
  std::uint16_t FrameOffset = 0;    // movie frame minus the start frame
  std::uint16_t CharacterId = 0;    // the video's
  std::uint16_t Depth = 0;
  std::uint16_t VideoFrameNum = 0;  // the video frame shown in this movie frame
};

class TFlashPlaceVideo : public TFlashPlaceObject {
 public:
  using TPlaceFrameEvent = std::function<void(TBitsEngine&, const TVideoFrameInfo&, TFlashPlaceObject&)>;
  using TWriteFrameEvent = std::function<void(TBitsEngine&, const TVideoFrameInfo&)>;

  TFlashPlaceVideo(TFlashMovie* owner, TFlashVideo* video, std::uint16_t depth);

  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override;
  // Writes this placement's content for timeline frame `frame` (counted from 0): on the first
  // frame the stream head when WithSound; then the sound block, the VideoFrame (only while the
  // video plays its first pass: later passes show the frames already loaded) and the placement.
  void WriteFrame(TBitsEngine& be, std::uint16_t frame) override;

  TFlashVideo* Video() const;
  // True when the video has sound that this placement streams.
  bool StreamsSound() const;

  bool Loop = true;        // start again at video frame 0 after the last one
  bool WithSound = false;  // stream the FLV's MP3 or Nellymoser audio
  std::uint16_t StartFrame = 0;
  TFlashSprite* Sprite = nullptr;  // the sprite whose timeline shows the video, when not the movie's
  TPlaceFrameEvent OnPlaceFrame;   // may change each frame's placement before it is written
  TWriteFrameEvent OnWriteFrame;   // replaces the whole per-frame output

 private:
  void WriteSoundHead(TBitsEngine& be);
  void WriteSoundBlock(TBitsEngine& be, std::uint16_t k, bool restarted);

  TMP3StreamWriter mp3_;
  std::size_t audioIndex_ = 0;
};

}  // namespace glint
