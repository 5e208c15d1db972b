/*
 * Turns a loaded WAV or MP3 file into SWF sound tags: one DefineSound that holds the whole sound,
 * or a stream of blocks written one per timeline frame. TFlashSound takes its description from a
 * shared TWaveReader, picks the output format in OutputFormat and encodes ADPCM through
 * EncodeSamples. Streaming needs MakeStreamHead first, which resets the TStreamClock and the
 * counters and, for MP3, starts a TMP3StreamWriter. Each WriteStreamBlock call then writes the
 * samples that the clock says are due. The movie factories at the end create sounds, StartSound
 * tags and the looping background sound.
 */
#include "movie/FlashSound.h"

#include <algorithm>
#include <cstring>

#include "media/MediaErrors.h"
#include "movie/FlashMovie.h"

namespace glint {

// ---- the stream clock and the MP3 block writer

std::uint16_t TStreamClock::AverageSamplesPerFrame() const {
  // Without a frame rate no samples are due. Twice the per-frame count is computed so that adding
  // one and halving rounds to the nearest. 44100 Hz at 12 fps (3072 in 8.8) gives 44100 x 512 /
  // 3072 = 7350, then (7350 + 1) / 2 = 3675. 22050 Hz at 24 fps gives 1837, so 919 for a true
  // 918.75.
  if (!fps88_) return 0;
  const std::uint64_t twice = std::uint64_t{rate_} * 512 / fps88_;
  return static_cast<std::uint16_t>(std::min<std::uint64_t>((twice + 1) / 2, 0xFFFF));
}

void TMP3StreamWriter::Start(std::span<const std::uint8_t> source, const std::vector<TMPEGFrame>& frames,
                             std::uint16_t samplesPerFrame, std::uint32_t sampleRate, std::uint16_t frameRate88,
                             bool loop) {
  source_ = source;
  frames_ = &frames;
  samplesPerFrame_ = samplesPerFrame;
  clock_ = TStreamClock(sampleRate, frameRate88);
  // Looping needs at least one frame, since wrapping back to index 0 needs a frame there. Without
  // looping, an empty list is Finished at once.
  loop_ = loop && !frames.empty();
  // A new pass starts from the first frame with no samples or blocks counted, so Start may be
  // called again for each write.
  next_ = 0;
  written_ = 0;
  blocks_ = 0;
}

void TMP3StreamWriter::WriteBlock(TBitsEngine& be) {
  if (!frames_ || Finished()) return;
  // before is how far the samples written lag the timeline at this block's start, and it becomes
  // SeekSamples. owed is the lag once this block's frame is counted. Whole MP3 frames of it are
  // sent, capped so the 16-bit SampleCount fits. At 44100 Hz, 12 fps and 1152 samples per frame,
  // block 1 owes 3675 and sends 3 frames (3456). Block 2 has before 219, owes 7350 - 3456 = 3894
  // and sends 3 more.
  const std::int64_t before = static_cast<std::int64_t>(clock_.SamplesAfter(blocks_)) - static_cast<std::int64_t>(written_);
  ++blocks_;
  const std::int64_t owed = static_cast<std::int64_t>(clock_.SamplesAfter(blocks_)) - static_cast<std::int64_t>(written_);
  // The block's sample count is 16 bits: at very low frame rates the sound falls behind.
  const std::int64_t most = 0xFFFF / samplesPerFrame_;
  std::int64_t due = owed > 0 ? std::min<std::int64_t>(owed / samplesPerFrame_, most) : 0;

  TSWFSoundStreamBlock block;
  block.StreamSoundCompression = kSoundFormatMP3;
  std::uint32_t count = 0;
  for (; due > 0; --due) {
    // At the end of the frames a looping stream starts again from the first. A stream that does
    // not loop sends fewer frames than due, and later calls see Finished and return.
    if (next_ >= frames_->size()) {
      if (!loop_) break;
      next_ = 0;
    }
    const TMPEGFrame& f = (*frames_)[next_++];
    block.Data.insert(block.Data.end(), source_.begin() + f.Position, source_.begin() + f.Position + f.Length);
    ++count;
  }
  block.SampleCount = static_cast<std::uint16_t>(count * samplesPerFrame_);
  // A lag beyond the signed 16-bit range is clamped, not wrapped.
  block.SeekSamples = static_cast<std::int16_t>(std::clamp<std::int64_t>(before, -32768, 32767));
  // A block with no frames is still written, so the timeline gets one block per call.
  block.WriteToStream(be);
  // Only the samples actually sent are counted, so frames held back are owed again in the next
  // block.
  written_ += std::uint64_t{count} * samplesPerFrame_;
}

// ---- TFlashSound

TFlashSound::TFlashSound(TFlashMovie* owner, const std::string& fileName) : TFlashIDObject(owner) {
  FileName = fileName;
  // With an empty name there is no reader until LoadFromFile or LoadFromBytes runs, and
  // WriteToStream throws until then.
  if (!fileName.empty()) LoadFromFile(fileName);
}

TFlashSound::~TFlashSound() = default;

void TFlashSound::SetWaveCompressBits(std::uint8_t bits) {
  waveCompressBits_ = bits > 5 ? 5 : (bits == 1 ? 0 : bits);
}

void TFlashSound::LoadFromFile(const std::string& fileName) {
  // The reader is filled before it replaces reader_, so a file that fails to load leaves the sound
  // as it was. A rate that TakeDescription refuses drops the reader instead, and the sound cannot
  // be written until another load.
  auto reader = std::make_shared<TWaveReader>();
  reader->LoadFromFile(fileName);
  reader_ = std::move(reader);
  FileName = fileName;
  TakeDescription();
}

void TFlashSound::LoadFromBytes(std::vector<std::uint8_t> bytes, bool isMP3) {
  auto reader = std::make_shared<TWaveReader>();
  reader->LoadFromBytes(std::move(bytes), isMP3);
  reader_ = std::move(reader);
  // FileName is left unchanged, so TakeDescription's error names the earlier file, or none.
  TakeDescription();
}

void TFlashSound::TakeDescription() {
  const TWaveReader& r = *reader_;
  // Every description field is replaced, Warnings included, by the new reader's values.
  Warnings = r.Warnings;
  SoundFormat = r.IsMPEG() ? kSourceMP3 : (r.IsADPCM() ? kSourceADPCM : kSourcePCM);
  SampleRate = r.SampleRate;
  BitsPerSample = static_cast<std::uint8_t>(r.BitsPerSample);
  Stereo = r.Channels == 2;
  // Is16Bit is false only for 8-bit PCM sources. Compressed sources count as 16-bit.
  Is16Bit = SoundFormat != kSourcePCM || r.BitsPerSample != 8;
  SampleCount = r.SampleCount;
  Duration = r.Duration;
  // A negative code means the rate is not one of the four SWF rates. Only MP3 may then be written,
  // under the nearest code and with a warning.
  const int code = SWFSoundRateCode(SampleRate);
  if (code >= 0) {
    SoundRate = static_cast<std::uint8_t>(code);
  } else if (SoundFormat == kSourceMP3) {
    SoundRate = static_cast<std::uint8_t>(NearestSWFSoundRateCode(SampleRate));
    Warnings.push_back("MP3 at " + std::to_string(SampleRate) + " Hz is marked as " +
                       std::to_string(kSWFSoundRates[SoundRate]) + " Hz");
  } else {
    // The reader is dropped before throwing, so a sound whose rate cannot be written has nothing
    // to write.
    reader_.reset();
    throw EMediaFormatError(FileName + ": a sample rate of " + std::to_string(SampleRate) +
                            " Hz; uncompressed and ADPCM sounds must be at 5512, 11025, 22050 or 44100 Hz");
  }
}

void TFlashSound::Assign(const TBasedSWFObject& source) {
  TFlashIDObject::Assign(source);
  // Only a TFlashSound source copies these. The stream clock, MP3 writer, block counters, SWF
  // version and cached StartSound tag are not copied, so a copy needs its own MakeStreamHead
  // before streaming.
  if (auto* s = dynamic_cast<const TFlashSound*>(&source)) {
    FileName = s->FileName;
    Loop = s->Loop;
    StartFrame = s->StartFrame;
    SeekSamples = s->SeekSamples;
    SoundFormat = s->SoundFormat;
    SoundRate = s->SoundRate;
    SampleRate = s->SampleRate;
    BitsPerSample = s->BitsPerSample;
    Stereo = s->Stereo;
    Is16Bit = s->Is16Bit;
    SampleCount = s->SampleCount;
    Duration = s->Duration;
    Warnings = s->Warnings;
    waveCompressBits_ = s->waveCompressBits_;
    reader_ = s->reader_;  // the loaded file is shared, never changed
  }
}

std::uint8_t TFlashSound::OutputFormat() const {
  if (SoundFormat == kSourceMP3) return kSoundFormatMP3;
  // Uncompressed sources become ADPCM whenever a code size is set. A size of 0 keeps them
  // uncompressed.
  if (SoundFormat == kSourceADPCM || waveCompressBits_ != 0) return kSoundFormatADPCM;
  // 16-bit samples say their byte order where the version allows it.
  if (Is16Bit && (swfVersion_ == 0 || swfVersion_ >= 4)) return kSoundFormatPCMLE;
  return kSoundFormatPCM;
}

std::uint8_t TFlashSound::MinVersion() const { return SoundFormat == kSourceMP3 ? 4 : 1; }

std::span<const std::int16_t> TFlashSound::Samples16() { return reader_->DecodedSamples(); }

// from and count are in sample frames. The decoded samples interleave the channels, so frame n of
// a stereo sound sits at 2n and 2n + 1.
std::vector<std::uint8_t> TFlashSound::EncodeSamples(std::uint64_t from, std::uint64_t count, bool withCodeSize) {
  const int channels = Stereo ? 2 : 1;
  std::span<const std::int16_t> all = Samples16();
  const std::uint64_t total = all.size() / channels;
  std::vector<std::int16_t> block;
  std::span<const std::int16_t> samples;
  if (from + count <= total) {
    samples = all.subspan(static_cast<std::size_t>(from * channels), static_cast<std::size_t>(count * channels));
  } else {
    // Past the end: from the start again when looping, else silence.
    block.reserve(static_cast<std::size_t>(count * channels));
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint64_t at = from + i;
      // Take 1000 frames, from 990 and count 20. With Loop this gives frames 990..999 and then
      // 0..9; without it the last ten are zeros. A total of 0 gives silence even when looping.
      if (at >= total) at = (Loop && total) ? at % total : total;
      for (int c = 0; c < channels; ++c) block.push_back(at < total ? all[static_cast<std::size_t>(at * channels + c)] : 0);
    }
    samples = block;
  }
  // ADPCM sources with no code size set are written with 4 bits. The shown callers run this only
  // for ADPCM output, where uncompressed sources have a nonzero size.
  const int bits = SoundFormat == kSourceADPCM && waveCompressBits_ == 0 ? 4 : waveCompressBits_;
  return EncodeSWFADPCM(samples, channels, bits, withCodeSize);
}

void TFlashSound::WriteToStream(TBitsEngine& be) {
  if (!reader_) throw std::logic_error("sound " + std::to_string(GetCharacterId()) + " has no file loaded");
  TSWFDefineSound tag;
  tag.SoundId = GetCharacterId();
  tag.SoundFormat = OutputFormat();
  tag.SoundRate = SoundRate;
  // Compressed formats always set the 16-bit flag, and PCM uses the source's sample size.
  tag.SoundSize = tag.SoundFormat != kSoundFormatPCM && tag.SoundFormat != kSoundFormatPCMLE ? true : Is16Bit;
  tag.SoundType = Stereo;
  if (SampleCount > UINT32_MAX) throw ESWFRangeError("sound " + FileName + ": more samples than a DefineSound holds");
  tag.SoundSampleCount = static_cast<std::uint32_t>(SampleCount);
  // The signed seek value is kept bit for bit in the unsigned field, so -1 becomes 65535.
  tag.SeekSamples = static_cast<std::uint16_t>(SeekSamples);
  switch (tag.SoundFormat) {
    case kSoundFormatMP3: {
      // Whole frames only: bytes between frames are left out.
      std::span<const std::uint8_t> source = reader_->MPEGSource();
      tag.Data.reserve(reader_->DataSize);
      for (const TMPEGFrame& f : reader_->MPEG->Frames)
        tag.Data.insert(tag.Data.end(), source.begin() + f.Position, source.begin() + f.Position + f.Length);
      break;
    }
    case kSoundFormatADPCM:
      // The whole sound is encoded from sample 0, with the code size included.
      tag.Data = EncodeSamples(0, SampleCount, true);
      break;
    default: {
      std::span<const std::uint8_t> data = reader_->Data();
      // This is bytes per sample frame. 16-bit stereo gives 2 x 2 = 4, so 1000 frames copy 4000
      // bytes, and source bytes past SampleCount frames are left out.
      const std::uint64_t frameBytes = std::uint64_t{BitsPerSample / 8u} * (Stereo ? 2 : 1);
      tag.Data.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(SampleCount * frameBytes));
      break;
    }
  }
  tag.WriteToStream(be);
}

void TFlashSound::MakeStreamHead(TSWFSoundStreamHead& head, std::uint16_t frameRate88) {
  if (!reader_) throw std::logic_error("sound " + std::to_string(GetCharacterId()) + " has no file loaded");
  head.StreamSoundCompression = OutputFormat();
  head.StreamSoundRate = SoundRate;
  head.StreamSoundSize = head.StreamSoundCompression == kSoundFormatPCM || head.StreamSoundCompression == kSoundFormatPCMLE
                             ? Is16Bit : true;
  head.StreamSoundType = Stereo;
  // The playback fields copy the stream fields, so the sound plays in the format it is stored in.
  head.PlaybackSoundRate = head.StreamSoundRate;
  head.PlaybackSoundSize = head.StreamSoundSize;
  head.PlaybackSoundType = head.StreamSoundType;
  // This has to run before the first WriteStreamBlock. It restarts the clock, the block and sample
  // counters and, for MP3, the frame writer, so each write of a timeline streams from the start.
  clock_ = TStreamClock(SampleRate, frameRate88);
  // The head gives the rounded average, while the blocks follow the exact clock.
  head.StreamSoundSampleCount = clock_.AverageSamplesPerFrame();
  head.LatencySeek = 0;
  blocks_ = 0;
  samplePos_ = 0;
  streamEnded_ = false;
  if (SoundFormat == kSourceMP3)
    mp3_.Start(reader_->MPEGSource(), reader_->MPEG->Frames, reader_->MPEG->SamplesPerFrame(), SampleRate, frameRate88,
               Loop);
}

bool TFlashSound::StreamFinished() const {
  if (!reader_) return true;
  // A missing reader counts as finished. MP3 asks the writer; other formats use the flag that
  // WriteStreamBlock sets.
  return SoundFormat == kSourceMP3 ? mp3_.Finished() : streamEnded_;
}

void TFlashSound::WriteStreamBlock(TBitsEngine& be) {
  if (!reader_) throw std::logic_error("sound " + std::to_string(GetCharacterId()) + " has no file loaded");
  if (SoundFormat == kSourceMP3) {
    mp3_.WriteBlock(be);
    return;
  }
  if (streamEnded_) return;
  // Blocks alternate in length so that the samples keep in step with the frames.
  const std::uint64_t count = clock_.SamplesAfter(blocks_ + 1) - clock_.SamplesAfter(blocks_);
  ++blocks_;
  WritePCMBlock(be, samplePos_, count);
  samplePos_ += count;
  // A looping sound carries the overshoot into the next pass: position 2100 of 2000 becomes 100.
  // Otherwise the stream ends and later calls write nothing, and WritePCMBlock has already padded
  // the last block.
  if (samplePos_ >= SampleCount) {
    if (Loop && SampleCount)
      samplePos_ %= SampleCount;
    else
      streamEnded_ = true;
  }
}

void TFlashSound::WritePCMBlock(TBitsEngine& be, std::uint64_t from, std::uint64_t count) {
  TSWFSoundStreamBlock block;
  block.StreamSoundCompression = OutputFormat();
  // ADPCM blocks go through EncodeSamples, which wraps or pads with silence itself, and each block
  // carries its code size.
  if (block.StreamSoundCompression == kSoundFormatADPCM) {
    block.Data = EncodeSamples(from, count, true);
  } else {
    std::span<const std::uint8_t> data = reader_->Data();
    const std::uint64_t frameBytes = std::uint64_t{BitsPerSample / 8u} * (Stereo ? 2 : 1);
    // The buffer starts as silence: 128 for 8-bit samples, which are unsigned, and 0 for 16-bit
    // ones. Frames left after a non-looping end stay silent.
    block.Data.resize(static_cast<std::size_t>(count * frameBytes), BitsPerSample == 8 ? 128 : 0);
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint64_t at = from + i;
      if (at >= SampleCount) {
        if (!Loop || !SampleCount) break;
        // Looping wraps the read position with modulo, so one block may span the end and the
        // start.
        at %= SampleCount;
      }
      std::memcpy(block.Data.data() + i * frameBytes, data.data() + at * frameBytes, static_cast<std::size_t>(frameBytes));
    }
  }
  block.WriteToStream(be);
}

TSWFStartSound* TFlashSound::StartSound() {
  // The tag is created once in the movie and cached, so later calls return the same tag. Without
  // an owner nothing is made.
  if (!Owner()) return nullptr;
  if (!startSound_) startSound_ = &Owner()->StartSound(GetCharacterId());
  return startSound_;
}

// ---- the movie's sound factories

TFlashSound& TFlashMovie::AddSound(const std::string& fileName) {
  // The sound is built, and its file loaded, before AddCharacter runs, so a file that fails throws
  // before anything is added.
  return AddCharacter(std::make_unique<TFlashSound>(this, fileName), &Sounds());
}

TSWFStartSound& TFlashMovie::StartSound(std::uint16_t soundId) {
  auto tag = std::make_unique<TSWFStartSound>();
  tag->SoundId = soundId;
  return *AddObject(std::move(tag));
}

TFlashSound& TFlashMovie::BackgroundSound() {
  // The background sound is made on first use, without a file and set to loop. The movie holds it
  // directly, not through AddCharacter as AddSound does.
  if (!backgroundSound_) {
    backgroundSound_ = std::make_unique<TFlashSound>(this);
    backgroundSound_->Loop = true;
  }
  return *backgroundSound_;
}

}  // namespace glint
