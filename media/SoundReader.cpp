/*
 * Loads a sound either as a RIFF WAV file or as bare MPEG audio, decodes its PCM or ADPCM payload
 * to interleaved 16-bit samples, and encodes 16-bit samples into the SWF ADPCM bit stream.
 * LoadFromFile picks the parser from the extension; LoadFromBytes resets the reader, keeps the
 * bytes and runs ParseRIFF or ParseMP3. ParseRIFF walks the chunks, lets ParseFormat validate the
 * 'fmt ' chunk, then derives the sample count from the format. DecodedSamples decodes once, on
 * first call, from DataOffset, DataSize, BlockAlign, samplesPerBlock_ and formatExtra_, so it
 * needs a completed load.
 */
#include "media/SoundReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "media/MediaErrors.h"
#include "platform/Streams.h"

namespace glint {

namespace {

// Step sizes indexed 0 to 88 by the ADPCM step index; the IMA decoder and the SWF encoder both
// clamp the index to that range before reading.
constexpr std::int16_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index change per IMA nibble, looked up with the sign bit masked off, so small codes shrink the
// step and large ones grow it.
constexpr int kIMAIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
// Microsoft ADPCM delta scale per unsigned nibble, in 1/256 units; 768 is the largest entry, which
// bounds the delta clamp in DecodeMSADPCM.
constexpr int kMSAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

std::uint16_t LE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t LE32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
// Saturates an int to the 16-bit sample range, so decoder overshoot clips instead of wrapping.
std::int16_t Clamp16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

// Quotes a four-byte chunk id for messages, with any unprintable byte shown as '?'.
std::string ChunkName(const std::uint8_t* p) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += std::isprint(p[i]) ? static_cast<char>(p[i]) : '?';
  return "'" + s + "'";
}

// Always four hex digits from the low 16 bits; Hex(3) gives "0x0003".
std::string Hex(unsigned v) {
  static const char* digits = "0123456789ABCDEF";
  std::string s = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) s += digits[(v >> shift) & 15];
  return s;
}

// Most significant bit first, as the SWF format packs bit fields.
class TBitPacker {
 public:
  // Appends the low `count` bits of value, top bit first, flushing each completed byte.
  void Put(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      acc_ = static_cast<std::uint8_t>(acc_ << 1 | ((value >> i) & 1));
      if (++n_ == 8) {
        out_.push_back(acc_);
        acc_ = 0;
        n_ = 0;
      }
    }
  }
  // Pads a partial last byte with zero bits on the low side: Put(5, 3) then Finish gives 0xA0.
  std::vector<std::uint8_t> Finish() {
    if (n_) out_.push_back(static_cast<std::uint8_t>(acc_ << (8 - n_)));
    n_ = 0;
    return std::move(out_);
  }
  void Reserve(std::size_t n) { out_.reserve(n); }

 private:
  std::vector<std::uint8_t> out_;
  std::uint8_t acc_ = 0;
  int n_ = 0;
};

}  // namespace

// Code 0 accepts both 5512 and 5513; codes 1 to 3 need an exact match in kSWFSoundRates, and -1
// means none matched.
int SWFSoundRateCode(std::uint32_t sampleRate) {
  if (sampleRate == 5512 || sampleRate == 5513) return 0;
  for (int i = 1; i < 4; ++i)
    if (sampleRate == kSWFSoundRates[i]) return i;
  return -1;
}

// Nearest by absolute difference over codes 0 to 3; on a tie the strict comparison keeps the lower
// code.
int NearestSWFSoundRateCode(std::uint32_t sampleRate) {
  int best = 0;
  for (int i = 1; i < 4; ++i) {
    auto distance = [&](int code) {
      return std::abs(static_cast<long long>(sampleRate) - static_cast<long long>(kSWFSoundRates[code]));
    };
    if (distance(i) < distance(best)) best = i;
  }
  return best;
}

// Only a last-four-characters match of ".mp3", in any case, selects MPEG parsing; anything else is
// parsed as RIFF, and errors are rethrown with the file name in front.
void TWaveReader::LoadFromFile(const std::string& fileName) {
  std::string ext = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : "";
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  try {
    LoadFromBytes(ReadWholeFile(fileName), ext == ".mp3");
  } catch (const EMediaFormatError& e) {
    throw EMediaFormatError(fileName + ": " + e.what());
  }
}

// The reset must come before taking the bytes, or it would discard them; it also clears the
// decoded-samples cache of a previous load.
void TWaveReader::LoadFromBytes(std::vector<std::uint8_t> bytes, bool isMP3) {
  *this = TWaveReader();
  bytes_ = std::move(bytes);
  if (isMP3) {
    FormatTag = kWaveFormatMP3File;
    ParseMP3(0, bytes_.size(), true);
  } else {
    ParseRIFF();
  }
  // Duration is in seconds and stays 0 when no sample rate was found.
  Duration = SampleRate ? static_cast<double>(SampleCount) / SampleRate : 0;
}

std::span<const std::uint8_t> TWaveReader::Data() const {
  return std::span<const std::uint8_t>(bytes_).subspan(static_cast<std::size_t>(DataOffset),
                                                       static_cast<std::size_t>(DataSize));
}

// lookForTags is false for MPEG inside a WAV, where only the data chunk is analysed.
void TWaveReader::ParseMP3(std::uint64_t offset, std::uint64_t size, bool lookForTags) {
  MPEG = std::make_unique<TMPEGaudio>();
  MPEG->Analyse(std::span<const std::uint8_t>(bytes_).subspan(static_cast<std::size_t>(offset),
                                                               static_cast<std::size_t>(size)),
                lookForTags);
  Warnings.insert(Warnings.end(), MPEG->Warnings.begin(), MPEG->Warnings.end());
  // Frame positions stay relative to the analysed bytes; Data() covers the audio frames only.
  MPEG->Frames.shrink_to_fit();
  // Kept so MPEGSource can start at the analysed region, which is where the frame positions count
  // from.
  mpegBase_ = offset;
  Channels = MPEG->Channels();
  SampleRate = MPEG->SampleRate();
  BitsPerSample = 16;
  SampleCount = MPEG->SampleCount();
  DataOffset = offset + MPEG->DataOffset;
  DataSize = MPEG->DataSize;
}

// Runs to the end of the loaded bytes, not just to the end of DataSize; empty when no MPEG stream
// was parsed.
std::span<const std::uint8_t> TWaveReader::MPEGSource() const {
  if (!MPEG) return {};
  return std::span<const std::uint8_t>(bytes_).subspan(static_cast<std::size_t>(mpegBase_));
}

void TWaveReader::ParseRIFF() {
  const std::uint8_t* b = bytes_.data();
  const std::uint64_t size = bytes_.size();
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0)
    throw EMediaFormatError("WAV: not a RIFF file (no 'RIFF' at offset 0)");
  if (std::memcmp(b + 8, "WAVE", 4) != 0) throw EMediaFormatError("WAV: the RIFF form is " + ChunkName(b + 8) + ", not 'WAVE'");
  const std::uint64_t riffSize = LE32(b + 4);
  // A size of 0xFFFFFFFF raises no warning; either way, parsing goes on with the bytes actually
  // present.
  if (8 + riffSize > size && riffSize != 0xFFFFFFFF)
    Warnings.push_back("the RIFF size " + std::to_string(riffSize) + " runs past the end of the file");

  bool haveFormat = false;
  std::uint64_t pos = 12;
  // The loop leaves only at a 'data' chunk or by throwing; 'data' ends the walk, so chunks after
  // it are never read.
  for (;;) {
    if (pos + 8 > size) {
      if (!haveFormat) throw EMediaFormatError("WAV: no 'fmt ' chunk");
      throw EMediaFormatError("WAV: no 'data' chunk");
    }
    const std::uint32_t chunkSize = LE32(b + pos + 4);
    const std::uint64_t body = pos + 8;
    const std::uint64_t left = size - body;
    // A truncated 'data' chunk is accepted with a warning, unlike any other chunk, so DataSize
    // never runs past the buffer.
    if (std::memcmp(b + pos, "data", 4) == 0) {
      if (!haveFormat)
        throw EMediaFormatError("WAV: the 'data' chunk at offset " + std::to_string(pos) +
                                " comes before the 'fmt ' chunk");
      DataOffset = body;
      DataSize = chunkSize;
      if (chunkSize > left) {
        // Unfinished recordings leave 0xFFFFFFFF or a size past the end: take what is there.
        Warnings.push_back("the 'data' chunk claims " + std::to_string(chunkSize) + " bytes, " +
                           std::to_string(left) + " are present");
        DataSize = left;
      }
      break;
    }
    if (chunkSize > left)
      throw EMediaFormatError("WAV: chunk " + ChunkName(b + pos) + " at offset " + std::to_string(pos) + " claims " +
                              std::to_string(chunkSize) + " bytes, only " + std::to_string(left) +
                              " are left in the file");
    if (std::memcmp(b + pos, "fmt ", 4) == 0) {
      ParseFormat(body, chunkSize);
      haveFormat = true;
    }
    // Chunk bodies of odd size are followed by a pad byte; a pad past the end is caught by the pos
    // + 8 check.
    pos = body + chunkSize + (chunkSize & 1);
  }

  const std::string where = "WAV: ";
  switch (FormatTag) {
    case kWaveFormatPCM:
      // Sample frames, not samples: 4000 bytes of 16-bit stereo give 4000 / (2 * 2) = 1000.
      SampleCount = DataSize / (std::uint64_t{BitsPerSample / 8u} * Channels);
      break;
    case kWaveFormatMSADPCM:
    case kWaveFormatIMAADPCM: {
      // Whole blocks give samplesPerBlock_ each; a truncated last block counts only if its
      // per-channel header is there.
      const std::uint64_t blocks = DataSize / BlockAlign, rest = DataSize % BlockAlign;
      SampleCount = blocks * samplesPerBlock_;
      const std::uint64_t header = (FormatTag == kWaveFormatMSADPCM ? 7u : 4u) * Channels;
      // For MS mono with rest = 7 + 10, 2 + 10 * 2 / 1 = 22 samples; for IMA stereo with rest = 8
      // + 20, 20 / 8 = 2 whole groups give 1 + 16 = 17.
      if (rest >= header) {
        if (FormatTag == kWaveFormatMSADPCM)
          SampleCount += 2 + (rest - header) * 2 / Channels;
        else
          SampleCount += 1 + (rest - header) / (4u * Channels) * 8;
      }
      break;
    }
    default:  // MPEG inside a WAV
      ParseMP3(DataOffset, DataSize, false);
      break;
  }
  // Also reached after ParseMP3, so a WAV whose MPEG analysis finds no samples fails here.
  if (SampleCount == 0) throw EMediaFormatError(where + "the 'data' chunk holds no samples");
}

// offset points at the chunk body; offset - 8 is where the chunk id starts, as named in messages.
void TWaveReader::ParseFormat(std::uint64_t offset, std::uint32_t size) {
  const std::string where = "WAV: 'fmt ' chunk at offset " + std::to_string(offset - 8) + ": ";
  if (size < 16) throw EMediaFormatError(where + std::to_string(size) + " bytes, fewer than 16");
  const std::uint8_t* f = bytes_.data() + offset;
  FormatTag = LE16(f);
  Channels = LE16(f + 2);
  SampleRate = LE32(f + 4);
  BlockAlign = LE16(f + 12);
  BitsPerSample = LE16(f + 14);
  // Bytes after the 16 fixed fields, cbSize included; the ADPCM decoders read their coefficients
  // from this copy later.
  formatExtra_.assign(f + 16, f + size);
  // cbSize is clamped to the bytes actually present, so the checks below never let a read pass the
  // chunk.
  const std::size_t cbSize = formatExtra_.size() >= 2 ? std::min<std::size_t>(LE16(formatExtra_.data()), formatExtra_.size() - 2) : 0;
  // The bytes after cbSize; read only where cbSize says they are there.
  const std::uint8_t* extra = formatExtra_.size() >= 2 ? formatExtra_.data() + 2 : nullptr;

  if (Channels == 0) throw EMediaFormatError(where + "0 channels");
  if (Channels > 2) throw EMediaFormatError(where + std::to_string(Channels) + " channels; only mono and stereo are supported");
  if (SampleRate == 0) throw EMediaFormatError(where + "a sample rate of 0");

  // Needs 22 bytes of extension; the sub-format's first 16-bit value lies six bytes past cbSize,
  // and only PCM is accepted and then treated as plain PCM.
  if (FormatTag == kWaveFormatExtensible) {
    if (cbSize < 22) throw EMediaFormatError(where + "an extensible format without its sub-format");
    const std::uint16_t sub = LE16(extra + 6);
    if (sub != kWaveFormatPCM) throw EMediaFormatError(where + "an extensible format of sub-format " + Hex(sub) + "; only PCM is supported");
    FormatTag = kWaveFormatPCM;
  }
  switch (FormatTag) {
    case kWaveFormatPCM:
      if (BitsPerSample != 8 && BitsPerSample != 16)
        throw EMediaFormatError(where + std::to_string(BitsPerSample) + "-bit PCM; only 8 and 16 bits are supported");
      return;
    case kWaveFormatMSADPCM: {
      if (BitsPerSample != 4) throw EMediaFormatError(where + "Microsoft ADPCM of " + std::to_string(BitsPerSample) + " bits");
      // A block holds at least a 7-byte header per channel: predictor byte, delta, and two
      // starting samples.
      if (BlockAlign < 7u * Channels) throw EMediaFormatError(where + "an ADPCM block of " + std::to_string(BlockAlign) + " bytes");
      if (cbSize < 4) throw EMediaFormatError(where + "Microsoft ADPCM without its coefficients");
      samplesPerBlock_ = LE16(extra);
      const std::uint16_t coefficients = LE16(extra + 2);
      // Coefficient pairs take 4 bytes each, after the 2-byte samples-per-block and 2-byte count.
      if (coefficients == 0 || 4 + std::size_t{coefficients} * 4 > cbSize)
        throw EMediaFormatError(where + std::to_string(coefficients) + " coefficient pairs, " +
                                std::to_string(cbSize) + " bytes hold them");
      // Two header samples plus two nibbles per byte after the headers: a mono 256-byte block
      // allows 2 + 249 * 2 = 500.
      const std::uint32_t most = 2 + (BlockAlign - 7u * Channels) * 2u / Channels;
      if (samplesPerBlock_ < 2 || samplesPerBlock_ > most)
        throw EMediaFormatError(where + std::to_string(samplesPerBlock_) + " samples per block of " +
                                std::to_string(BlockAlign) + " bytes");
      return;
    }
    case kWaveFormatIMAADPCM: {
      if (BitsPerSample != 4) throw EMediaFormatError(where + "IMA ADPCM of " + std::to_string(BitsPerSample) + " bits");
      // A 4-byte header per channel, then 4-byte groups per channel, so the block must be a
      // multiple of 4 * Channels.
      if (BlockAlign < 4u * Channels || BlockAlign % (4u * Channels) != 0)
        throw EMediaFormatError(where + "an ADPCM block of " + std::to_string(BlockAlign) + " bytes");
      // One header sample plus two per remaining byte and channel: mono 256 bytes gives 1 + 252 *
      // 2 = 505, held to 16 bits.
      samplesPerBlock_ = static_cast<std::uint16_t>(std::min<std::uint32_t>(1 + (BlockAlign - 4u * Channels) * 2u / Channels, 0xFFFF));
      return;
    }
    // MPEG fields are not checked here; ParseRIFF hands the data chunk to ParseMP3.
    case kWaveFormatMPEG:
    case kWaveFormatMPEGLayer3:
      return;
    default:
      throw EMediaFormatError(where + "format tag " + Hex(FormatTag) +
                              " is not supported (PCM of 8 or 16 bits, Microsoft or IMA ADPCM, and MPEG audio are)");
  }
}

// Computed once and cached until the next load; a format none of the branches take leaves the
// vector empty.
const std::vector<std::int16_t>& TWaveReader::DecodedSamples() {
  if (!decodedDone_) {
    decoded_.clear();
    if (FormatTag == kWaveFormatMSADPCM) DecodeMSADPCM();
    else if (FormatTag == kWaveFormatIMAADPCM) DecodeIMAADPCM();
    else if (IsPCM() && BitsPerSample == 8) decoded_ = PCM8To16(Data());
    else if (IsPCM()) decoded_ = PCM16FromBytes(Data());
    decodedDone_ = true;
  }
  return decoded_;
}

void TWaveReader::DecodeMSADPCM() {
  const int ch = Channels;
  // formatExtra_ starts with cbSize, then samples per block at +2, the coefficient count at +4 and
  // the pairs from +6.
  const std::uint8_t* coefs = formatExtra_.data() + 6;
  const std::uint16_t numCoef = LE16(formatExtra_.data() + 4);
  decoded_.reserve(static_cast<std::size_t>(SampleCount) * ch);
  std::span<const std::uint8_t> data = Data();
  std::size_t blockIndex = 0;
  // A block is decoded only if its 7 * ch header fits; a shorter tail is ignored.
  for (std::size_t at = 0; at + 7u * ch <= data.size(); at += BlockAlign, ++blockIndex) {
    const std::uint8_t* p = data.data() + at;
    const std::size_t blockBytes = std::min<std::size_t>(BlockAlign, data.size() - at);
    int c1[2], c2[2], delta[2], s1[2], s2[2];
    for (int c = 0; c < ch; ++c) {
      const int predictor = p[c];
      if (predictor >= numCoef)
        throw EMediaFormatError("WAV: ADPCM block " + std::to_string(blockIndex) + " uses predictor " +
                                std::to_string(predictor) + " of " + std::to_string(numCoef));
      c1[c] = static_cast<std::int16_t>(LE16(coefs + predictor * 4));
      c2[c] = static_cast<std::int16_t>(LE16(coefs + predictor * 4 + 2));
      // Header layout is ch predictor bytes, then ch deltas, ch first samples and ch second
      // samples, each 16-bit.
      delta[c] = static_cast<std::int16_t>(LE16(p + ch + 2 * c));
      s1[c] = static_cast<std::int16_t>(LE16(p + 3 * ch + 2 * c));
      s2[c] = static_cast<std::int16_t>(LE16(p + 5 * ch + 2 * c));
    }
    // s2 is the older sample, so it is output before s1.
    for (int c = 0; c < ch; ++c) decoded_.push_back(static_cast<std::int16_t>(s2[c]));
    for (int c = 0; c < ch; ++c) decoded_.push_back(static_cast<std::int16_t>(s1[c]));
    // Limited by samplesPerBlock_ and by the bytes a truncated block really holds; ParseFormat
    // guarantees samplesPerBlock_ >= 2.
    const std::size_t nibbles = std::min<std::size_t>(std::size_t{samplesPerBlock_ - 2u} * ch, (blockBytes - 7u * ch) * 2);
    for (std::size_t i = 0; i < nibbles; ++i) {
      const int c = static_cast<int>(i % ch);
      const std::uint8_t byte = p[7 * ch + i / 2];
      // High nibble first, channels alternating nibble by nibble.
      const int nibble = (i & 1) ? (byte & 15) : (byte >> 4);
      const int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
      // Nibble 9 becomes -7; with s1 = 100, c1 = 256 and c2 = 0 the prediction is 100, and the
      // sample is 100 - 7 * delta.
      const int predicted = (s1[c] * c1[c] + s2[c] * c2[c]) >> 8;
      const std::int16_t sample = Clamp16(predicted + signedNibble * delta[c]);
      s2[c] = s1[c];
      s1[c] = sample;
      decoded_.push_back(sample);
      // Damaged data can grow the step without bound; it is held where the next product still fits.
      delta[c] = std::clamp((kMSAdaptation[nibble] * delta[c]) >> 8, 16, std::numeric_limits<int>::max() / 768);
    }
  }
}

// Each IMA block gives 1 + 8 * groups frames per channel, written interleaved into `block` before
// being appended.
void TWaveReader::DecodeIMAADPCM() {
  const int ch = Channels;
  decoded_.reserve(static_cast<std::size_t>(SampleCount) * ch);
  std::span<const std::uint8_t> data = Data();
  std::vector<std::int16_t> block;
  // A tail shorter than the per-channel headers is ignored, and any partial group at the end of a
  // block is skipped.
  for (std::size_t at = 0; at + 4u * ch <= data.size(); at += BlockAlign) {
    const std::uint8_t* p = data.data() + at;
    const std::size_t blockBytes = std::min<std::size_t>(BlockAlign, data.size() - at);
    const std::size_t groups = (blockBytes - 4u * ch) / (4u * ch);
    const std::size_t frames = 1 + groups * 8;
    block.assign(frames * ch, 0);
    for (int c = 0; c < ch; ++c) {
      // Per-channel header: 16-bit predictor, step index byte (clamped to 88), and a fourth byte
      // that is not read.
      int predictor = static_cast<std::int16_t>(LE16(p + 4 * c));
      int index = std::min<int>(p[4 * c + 2], 88);
      block[c] = static_cast<std::int16_t>(predictor);
      for (std::size_t g = 0; g < groups; ++g) {
        const std::uint8_t* q = p + 4u * ch + (g * ch + c) * 4;
        for (int k = 0; k < 8; ++k) {
          // Low nibble first inside each byte.
          const int nibble = (k & 1) ? (q[k / 2] >> 4) : (q[k / 2] & 15);
          const int step = kStepTable[index];
          // With step 16 and nibble 5: 2 + 16 + 4 = 22 is added, and the index rises by
          // kIMAIndexTable[5] = 4.
          int diff = step >> 3;
          if (nibble & 4) diff += step;
          if (nibble & 2) diff += step >> 1;
          if (nibble & 1) diff += step >> 2;
          predictor = Clamp16((nibble & 8) ? predictor - diff : predictor + diff);
          index = std::clamp(index + kIMAIndexTable[nibble & 7], 0, 88);
          block[(1 + g * 8 + k) * ch + c] = static_cast<std::int16_t>(predictor);
        }
      }
    }
    decoded_.insert(decoded_.end(), block.begin(), block.end());
  }
}

// Unsigned 8-bit centred at 128, scaled by 256: 0 gives -32768, 255 gives 32512.
std::vector<std::int16_t> PCM8To16(std::span<const std::uint8_t> samples) {
  std::vector<std::int16_t> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) out[i] = static_cast<std::int16_t>((samples[i] - 128) * 256);
  return out;
}

// Little-endian pairs; an odd trailing byte is dropped.
std::vector<std::int16_t> PCM16FromBytes(std::span<const std::uint8_t> bytes) {
  std::vector<std::int16_t> out(bytes.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::int16_t>(LE16(bytes.data() + 2 * i));
  return out;
}

// Samples are interleaved; a trailing incomplete frame is not encoded.
std::vector<std::uint8_t> EncodeSWFADPCM(std::span<const std::int16_t> samples, int channels, int codeBits,
                                         bool withCodeSize) {
  static const int kIndex2[] = {-1, 2};
  static const int kIndex3[] = {-1, -1, 2, 4};
  static const int kIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
  static const int kIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
  static const int* const kIndexTables[] = {kIndex2, kIndex3, kIndex4, kIndex5};
  // Out-of-range code sizes and channel counts are clamped, not rejected.
  codeBits = std::clamp(codeBits, 2, 5);
  channels = std::clamp(channels, 1, 2);
  const int* indexTable = kIndexTables[codeBits - 2];
  const std::uint32_t signBit = 1u << (codeBits - 1);

  TBitPacker out;
  out.Reserve(samples.size() * static_cast<std::size_t>(codeBits) / 8 + 16);
  // The optional 2-bit field stores codeBits - 2, so 4-bit codes write 2.
  if (withCodeSize) out.Put(static_cast<std::uint32_t>(codeBits - 2), 2);
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  int predictor[2] = {0, 0}, index[2] = {0, 0};
  for (std::size_t f = 0; f < frames; ++f) {
    // Every 4096th frame restarts each channel with a raw 16-bit sample and a 6-bit step index,
    // and carries no code of its own.
    if (f % 4096 == 0) {
      for (int c = 0; c < channels; ++c) {
        const int first = samples[f * channels + c];
        const int second = f + 1 < frames ? samples[(f + 1) * channels + c] : first;
        const int gap = std::abs(second - first);
        int i = 0;
        while (i < 63 && kStepTable[i] < gap) ++i;
        predictor[c] = first;
        index[c] = i;
        out.Put(static_cast<std::uint16_t>(first), 16);
        out.Put(static_cast<std::uint32_t>(i), 6);
      }
      continue;
    }
    for (int c = 0; c < channels; ++c) {
      int diff = samples[f * channels + c] - predictor[c];
      std::uint32_t code = 0;
      if (diff < 0) {
        code = signBit;
        diff = -diff;
      }
      int step = kStepTable[std::min(index[c], 88)];
      // Greedy magnitude bits, rebuilt as the decoder will: codeBits 4, step 16, diff 25 gives
      // code 6 and reconstructed 2 + 16 + 8 = 26.
      int reconstructed = step >> (codeBits - 1);
      for (std::uint32_t bit = signBit >> 1; bit; bit >>= 1) {
        if (diff >= step) {
          code |= bit;
          diff -= step;
          reconstructed += step;
        }
        step >>= 1;
      }
      predictor[c] = Clamp16((code & signBit) ? predictor[c] - reconstructed : predictor[c] + reconstructed);
      // The index adapts from the magnitude bits only; for code 6 with 4-bit codes it grows by
      // kIndex4[6] = 6.
      index[c] = std::clamp(index[c] + indexTable[code & (signBit - 1)], 0, 88);
      out.Put(code, codeBits);
    }
  }
  return out.Finish();
}

}  // namespace glint
