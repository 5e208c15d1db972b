// The sound character: a WAV or MP3 file written as an event sound (DefineSound, started by
// StartSound) or as the streaming sound of a timeline (a SoundStreamHead2, then one
// SoundStreamBlock per frame). Any timeline, the movie's or a sprite's, streams a sound the same
// way: MakeStreamHead once at the start of the write, then WriteStreamBlock before each ShowFrame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "media/SoundReader.h"
#include "movie/FlashObject.h"
#include "swf/tags/SoundTags.h"

namespace glint {

// How many samples a timeline's stream must have delivered after n frames: n x rate / fps, the
// frame rate taken as the 8.8 value the header stores, so blocks keep in step over any length.
class TStreamClock {
 public:
  TStreamClock() = default;
  TStreamClock(std::uint32_t sampleRate, std::uint16_t frameRate88) : rate_(sampleRate), fps88_(frameRate88) {}
  std::uint64_t SamplesAfter(std::uint64_t frames) const {
    return fps88_ ? frames * rate_ * 256 / fps88_ : 0;
  }
  // Samples per frame rounded to the nearest, for the stream head.
  std::uint16_t AverageSamplesPerFrame() const;

 private:
  std::uint32_t rate_ = 0;
  std::uint16_t fps88_ = 0;
};

// Writes MP3 stream blocks of whole frames: each block carries the frames that keep the samples
// written within one frame behind the timeline (an empty block when none is due). Used by the
// sound character and by video placements for the audio of an FLV file.
class TMP3StreamWriter {
 public:
  // The frames are positions in `source`; both must outlive the writer's use.
  void Start(std::span<const std::uint8_t> source, const std::vector<TMPEGFrame>& frames, std::uint16_t samplesPerFrame,
             std::uint32_t sampleRate, std::uint16_t frameRate88, bool loop);
  // Back to the first frame, keeping the timeline's count (a looping video restarting its sound).
  void Rewind() { next_ = 0; }
  bool Finished() const { return !loop_ && next_ >= frames_->size(); }
  // The next block. Nothing when the frames are used up and the stream does not loop.
  void WriteBlock(TBitsEngine& be);
  std::uint64_t SamplesWritten() const { return written_; }
  std::uint64_t BlocksWritten() const { return blocks_; }

 private:
  std::span<const std::uint8_t> source_;
  const std::vector<TMPEGFrame>* frames_ = nullptr;
  std::uint16_t samplesPerFrame_ = 0;
  TStreamClock clock_;
  bool loop_ = false;
  std::size_t next_ = 0;
  std::uint64_t written_ = 0, blocks_ = 0;
};

class TFlashSound : public TFlashIDObject {
 public:
  // Source formats (SoundFormat).
  enum : std::uint8_t { kSourcePCM = 0, kSourceADPCM = 1, kSourceMP3 = 2 };

  // Loads the file when a name is given (LoadFromFile); an empty name gives an empty sound.
  explicit TFlashSound(TFlashMovie* owner = nullptr, const std::string& fileName = "");
  ~TFlashSound() override;

  // Reads a WAV (PCM of 8 or 16 bits, Microsoft or IMA ADPCM, MPEG) or MP3 file. Throws
  // EStreamError when it cannot be read and EMediaFormatError when its sound cannot be written:
  // uncompressed and ADPCM sounds must be at 5512, 11025, 22050 or 44100 Hz (SWF states no other
  // rate for them); MP3 at another rate gets the nearest rate code and a warning.
  void LoadFromFile(const std::string& fileName);
  // The same from bytes in memory.
  void LoadFromBytes(std::vector<std::uint8_t> bytes, bool isMP3);

  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override;
  void SetSWFVersion(std::uint8_t version) override { swfVersion_ = version; }
  // DefineSound with the whole sound.
  void WriteToStream(TBitsEngine& be) override;

  // Fills a stream head for this sound at the frame rate (8.8) and starts a streaming pass.
  void MakeStreamHead(TSWFSoundStreamHead& head, std::uint16_t frameRate88);
  // The next SoundStreamBlock; nothing once a sound that does not loop has ended.
  void WriteStreamBlock(TBitsEngine& be);
  bool StreamFinished() const;

  // The movie's StartSound tag for this sound (added to the movie's timeline); none without an owner.
  TSWFStartSound* StartSound();

  // SWF ADPCM code size for uncompressed sources: 0 (stay uncompressed) or 2..5; values above 5
  // become 5 and 1 becomes 0. ADPCM sources are always written as ADPCM (0 means 4 bits).
  std::uint8_t WaveCompressBits() const { return waveCompressBits_; }
  void SetWaveCompressBits(std::uint8_t bits);

  // The format the sound is written in (DefineSound and stream head).
  std::uint8_t OutputFormat() const;

  std::string FileName;
  bool Loop = false;             // streaming restarts at the start when the sound ends
  std::uint16_t StartFrame = 0;  // first frame of the timeline that carries stream blocks
  std::int16_t SeekSamples = 0;  // MP3: DefineSound's seek value

  std::uint8_t SoundFormat = kSourcePCM;
  std::uint8_t SoundRate = 0;      // SWF rate code
  std::uint32_t SampleRate = 0;    // Hz
  std::uint8_t BitsPerSample = 0;  // of the source
  bool Stereo = false;
  bool Is16Bit = false;
  std::uint64_t SampleCount = 0;   // sample frames
  double Duration = 0;
  std::vector<std::string> Warnings;

  const TWaveReader* Reader() const { return reader_.get(); }

 private:
  void TakeDescription();
  // Samples of the whole source as 16-bit values (PCM and ADPCM sources).
  std::span<const std::int16_t> Samples16();
  void WritePCMBlock(TBitsEngine& be, std::uint64_t from, std::uint64_t count);
  std::vector<std::uint8_t> EncodeSamples(std::uint64_t from, std::uint64_t count, bool withCodeSize);

  std::shared_ptr<TWaveReader> reader_;
  std::uint8_t waveCompressBits_ = 4;
  std::uint8_t swfVersion_ = 0;
  // Streaming state.
  TStreamClock clock_;
  TMP3StreamWriter mp3_;
  std::uint64_t blocks_ = 0, samplePos_ = 0;
  bool streamEnded_ = false;
  TSWFStartSound* startSound_ = nullptr;
};

}  // namespace glint
