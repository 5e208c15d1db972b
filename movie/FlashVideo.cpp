/*
 * Loads FLV files into video characters and writes them into a timeline. A TFlashVideo holds a
 * parsed FLV that copies share, writes a DefineVideoStream from its size, codec and frame count,
 * and reshapes stored frames for VideoFrame tags in FrameData. A TFlashPlaceVideo is driven one
 * timeline frame at a time through WriteFrame: from StartFrame on it writes the sound head on the
 * first frame, a sound block, the VideoFrame, and then a placement whose ratio selects the frame.
 * The MP3 writer position and the Nellymoser audio index carry over from one WriteFrame call to
 * the next, so frames have to be written in order.
 */
#include "movie/FlashVideo.h"

#include <algorithm>
#include <stdexcept>

#include "media/MediaErrors.h"
#include "media/SoundReader.h"
#include "movie/FlashMovie.h"
#include "swf/tags/VideoTags.h"

namespace glint {

// ---- TFlashVideo

TFlashVideo::TFlashVideo(TFlashMovie* owner, const std::string& fileName) : TFlashVisualObject(owner) {
  if (!fileName.empty()) LoadFromFile(fileName);
}

TFlashVideo::~TFlashVideo() = default;

void TFlashVideo::LoadFromFile(const std::string& fileName) {
  auto flv = std::make_shared<TFLVData>();
  flv->LoadFromFile(fileName);
  // The file is checked before flv_ is replaced, so a failed load keeps the previous file.
  if (flv->VideoFrames.empty()) throw EMediaFormatError(fileName + ": the FLV has no video frames");
  flv_ = std::move(flv);
  FileName = fileName;
}

void TFlashVideo::LoadFromBytes(std::vector<std::uint8_t> bytes) {
  auto flv = std::make_shared<TFLVData>();
  flv->LoadFromBytes(std::move(bytes));
  if (flv->VideoFrames.empty()) throw EMediaFormatError("the FLV has no video frames");
  flv_ = std::move(flv);
}

const TFLVData& TFlashVideo::FLVData() const {
  if (!flv_) throw std::logic_error("video " + std::to_string(GetCharacterId()) + " has no file loaded");
  return *flv_;
}

void TFlashVideo::Assign(const TBasedSWFObject& source) {
  TFlashVisualObject::Assign(source);
  if (auto* s = dynamic_cast<const TFlashVideo*>(&source)) {
    flv_ = s->flv_;  // the parsed file is shared, never changed
    Deblocking = s->Deblocking;
    Smoothing = s->Smoothing;
    FileName = s->FileName;
  }
}

// Without a loaded file the version is 6.
std::uint8_t TFlashVideo::MinVersion() const { return flv_ ? VideoCodecMinVersion(flv_->CodecID) : 6; }

void TFlashVideo::WriteToStream(TBitsEngine& be) {
  const TFLVData& flv = FLVData();
  TSWFDefineVideoStream tag;
  tag.CharacterId = GetCharacterId();
  tag.NumFrames = flv.FrameCount();
  tag.Width = flv.Width;
  tag.Height = flv.Height;
  tag.VideoFlagsDeblocking = Deblocking;
  tag.VideoFlagsSmoothing = Smoothing;
  tag.CodecID = flv.CodecID;
  tag.WriteToStream(be);
}

std::vector<std::uint8_t> TFlashVideo::FrameData(std::uint16_t n) const {
  const TFLVData& flv = FLVData();
  const TVFrame& frame = flv.VideoFrame(n);
  std::span<const std::uint8_t> bytes = flv.FrameBytes(frame);
  std::vector<std::uint8_t> data;
  switch (flv.CodecID) {
    case kFLVCodecScreen:
    case kFLVCodecScreen2:
      // Screen video keeps the frame's own type byte (key frame or not) in front.
      data.reserve(bytes.size() + 1);
      data.push_back(frame.TypeByte);
      data.insert(data.end(), bytes.begin(), bytes.end());
      break;
    case kFLVCodecVP6:
    case kFLVCodecVP6Alpha:
      // Without the FLV's size-adjustment byte.
      if (!bytes.empty()) data.assign(bytes.begin() + 1, bytes.end());
      break;
    default:
      data.assign(bytes.begin(), bytes.end());
      break;
  }
  return data;
}

TFlashVideo& TFlashMovie::AddVideo(const std::string& fileName) {
  return AddCharacter(std::make_unique<TFlashVideo>(this, fileName), &Videos());
}

TFlashPlaceVideo& TFlashMovie::PlaceVideo(TFlashVideo& video, std::uint16_t depth) {
  // Checked before anything is added to the movie.
  if (video.FrameCount() == 0)
    throw std::logic_error("video " + std::to_string(video.GetCharacterId()) + " has no frames to place");
  auto placement = std::make_unique<TFlashPlaceVideo>(this, &video, depth);
  // Playback starts at the frame the movie is currently building.
  placement->StartFrame = FrameCount();
  RaiseMaxDepth(depth);
  return static_cast<TFlashPlaceVideo&>(AddPlacedVideo(std::move(placement)));
}

// ---- TFlashPlaceVideo

TFlashPlaceVideo::TFlashPlaceVideo(TFlashMovie* owner, TFlashVideo* video, std::uint16_t depth)
    : TFlashPlaceObject(owner, video, depth) {}

TFlashVideo* TFlashPlaceVideo::Video() const { return dynamic_cast<TFlashVideo*>(Visual()); }

void TFlashPlaceVideo::Assign(const TBasedSWFObject& source) {
  TFlashPlaceObject::Assign(source);
  if (auto* s = dynamic_cast<const TFlashPlaceVideo*>(&source)) {
    Loop = s->Loop;
    StartFrame = s->StartFrame;
    WithSound = s->WithSound;
    // Callbacks are copied only when the source has them, so a copy keeps its own otherwise.
    if (s->OnPlaceFrame) OnPlaceFrame = s->OnPlaceFrame;
    if (s->OnWriteFrame) OnWriteFrame = s->OnWriteFrame;
  }
}

std::uint8_t TFlashPlaceVideo::MinVersion() const {
  std::uint8_t version = std::max<std::uint8_t>(TFlashPlaceObject::MinVersion(), 3);
  if (TFlashVideo* video = Video()) version = std::max(version, video->MinVersion());
  return version;
}

bool TFlashPlaceVideo::StreamsSound() const {
  TFlashVideo* video = Video();
  // Sound is streamed only when WithSound is set, a file is loaded and it has audio frames.
  return WithSound && video && video->HasFLV() && video->FLVData().AudioFrameCount() > 0;
}

void TFlashPlaceVideo::WriteSoundHead(TBitsEngine& be) {
  const TFLVData& flv = Video()->FLVData();
  const TSHeader& h = flv.AudioHeader;
  // Frame rates are in 8.8 fixed point, so the default 12 * 256 means 12 frames per second.
  const std::uint16_t fps = Owner() ? Owner()->FrameRate() : 12 * 256;
  TSWFSoundStreamHead2 nelly;
  TSWFSoundStreamHead mp3;
  // MP3 audio uses SoundStreamHead and other formats use SoundStreamHead2.
  TSWFSoundStreamHead& head = flv.MP3 ? mp3 : static_cast<TSWFSoundStreamHead&>(nelly);
  head.StreamSoundCompression = h.Format();
  head.StreamSoundSize = h.Is16Bit();
  head.StreamSoundType = h.Stereo();
  std::uint32_t rate = kSWFSoundRates[h.RateCode()];
  head.StreamSoundRate = h.RateCode();
  if (flv.MP3) {
    // The MP3 frames say their own rate and channels.
    rate = flv.MP3->SampleRate();
    const int code = SWFSoundRateCode(rate);
    // A rate outside the SWF table falls back to the nearest code.
    head.StreamSoundRate = static_cast<std::uint8_t>(code >= 0 ? code : NearestSWFSoundRateCode(rate));
    head.StreamSoundType = flv.MP3->Channels() == 2;
    head.StreamSoundSize = true;
  }
  head.PlaybackSoundRate = head.StreamSoundRate;
  head.PlaybackSoundSize = head.StreamSoundSize;
  head.PlaybackSoundType = head.StreamSoundType;
  TStreamClock clock(rate, fps);
  // For example, 44100 Hz at 12 fps averages 3675 samples per frame.
  head.StreamSoundSampleCount = clock.AverageSamplesPerFrame();
  if (flv.MP3) {
    const std::uint16_t spf = flv.MP3->SamplesPerFrame();
    // The seek is that average modulo the MP3 frame's samples, e.g. 3675 % 1152 = 219.
    head.LatencySeek = static_cast<std::int16_t>(head.StreamSoundSampleCount % spf);
    mp3_.Start(flv.MP3Bytes, flv.MP3->Frames, spf, rate, fps, false);
  }
  // The head starts the stream, so the Nellymoser position restarts at the first audio tag.
  audioIndex_ = 0;
  head.WriteToStream(be);
}

void TFlashPlaceVideo::WriteSoundBlock(TBitsEngine& be, std::uint16_t k, bool restarted) {
  const TFLVData& flv = Video()->FLVData();
  if (flv.MP3) {
    if (restarted) mp3_.Rewind();
    mp3_.WriteBlock(be);
    return;
  }
  // Only MP3 and Nellymoser audio are streamed; other formats write no block.
  if (flv.AudioHeader.Format() != kFLVSoundNellymoser) return;
  if (restarted) audioIndex_ = 0;
  // The audio tags stored before video frame k+1; the last video frame also takes those after it.
  const bool last = k + 1u == flv.FrameCount();
  TSWFSoundStreamBlock block;
  block.StreamSoundCompression = kSoundFormatNellymoser;
  // Each audio tag is written once, and the index advances across calls; on the last video frame
  // every remaining tag is drained into one block.
  while (audioIndex_ < flv.AudioFrameCount() && (flv.AudioFrames[audioIndex_].Index <= k || last)) {
    std::span<const std::uint8_t> bytes = flv.FrameBytes(flv.AudioFrames[audioIndex_++]);
    block.Data.insert(block.Data.end(), bytes.begin(), bytes.end());
  }
  block.WriteToStream(be);
}

void TFlashPlaceVideo::WriteFrame(TBitsEngine& be, std::uint16_t frame) {
  TFlashVideo* video = Video();
  // Frames before StartFrame, and a missing or empty video, write nothing.
  if (frame < StartFrame || !video || video->FrameCount() == 0) return;
  const std::uint32_t count = video->FrameCount();
  const std::uint32_t offset = frame - StartFrame;
  // Without Loop output stops after the last frame; with Loop the offset wraps, e.g. 10 frames and
  // offset 23 give k = 3.
  if (!Loop && offset >= count) return;
  const auto k = static_cast<std::uint16_t>(offset % count);

  TVideoFrameInfo info;
  info.FrameOffset = static_cast<std::uint16_t>(offset);
  info.CharacterId = video->GetCharacterId();
  info.Depth = Depth();
  info.VideoFrameNum = k;
  // The callback replaces all default output for this frame.
  if (OnWriteFrame) {
    OnWriteFrame(be, info);
    return;
  }

  TFlashPlaceObject place(Owner(), Visual(), Depth());
  // A temporary placement takes this placement's settings, so the original is left unchanged by
  // the per-frame ratio.
  place.Assign(*this);
  // The first frame places the video at ratio 0 and starts the sound; later frames set
  // SetRemoveDepth on the same depth and show frame k through the ratio.
  if (offset == 0) {
    place.SetRatio(0);
    if (StreamsSound()) WriteSoundHead(be);
  } else {
    place.SetRemoveDepth(true);
    place.SetRatio(k);
  }
  // A wrap back to frame 0 after the first pass counts as a restart and rewinds the sound.
  if (StreamsSound()) WriteSoundBlock(be, k, offset > 0 && k == 0);
  // Frame data is sent only on the first pass; looped passes only change the ratio.
  if (offset < count) {
    TSWFVideoFrame tag;
    tag.StreamID = video->GetCharacterId();
    tag.FrameNum = k;
    tag.Data = video->FrameData(k);
    tag.WriteToStream(be);
  }
  // The callback may adjust the placement before it is written.
  if (OnPlaceFrame) OnPlaceFrame(be, info, place);
  place.WriteToStream(be);
}

}  // namespace glint
