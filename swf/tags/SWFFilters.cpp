/*
 * Converts SWF display filters between their binary tag form, an in-memory list of filter objects
 * and an XML form. A TSWFFilterList owns filters built by filter ID through MakeFilter. Writing
 * emits a count byte and then, for each filter, its ID byte followed by the class's WriteBody;
 * reading reverses this, building each object from its ID before calling ReadFromStream.
 * Shadow-style filters share the shadow fields and an effect flag byte whose pass field is 4 or 5
 * bits wide, depending on whether an on-top switch is present. The XML side maps each filter to an
 * element named after its ID and checks which attributes are allowed; for the colour matrix it can
 * also build the matrix from brightness, contrast, saturation and hue settings.
 */
#include "swf/tags/SWFFilters.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <strings.h>
#include <typeinfo>

#include "swf/xml/XMLRecords.h"

namespace glint {

namespace {

// Position is the filter ID: FilterName returns the entry at the ID and FilterIDByName returns the
// position of the match. The entries must therefore stay in ID order and cover 0 through
// kMaxFilterID.
const char* const kFilterNames[] = {"DropShadow", "Blur",        "Glow",       "Bevel",
                                    "GradientGlow", "Convolution", "ColorMatrix", "GradientBevel"};

// Copies all fields of a filter of exactly the same class.
template <typename T>
void AssignSame(T& self, const TSWFFilter& source) {
  // typeid on polymorphic references compares dynamic types, so a derived filter does not pass for
  // its base class. A mismatch throws before any field of self changes.
  if (typeid(source) != typeid(self)) throw std::invalid_argument("filter Assign from a filter of another class");
  self = static_cast<const T&>(source);
}

// The pass count as it fits a field of `width` bits.
std::uint8_t PassField(std::uint8_t passes, int width) {
  // Clamps rather than masks. For example, passes 20 in a 4-bit field gives 15, not 20 & 15 = 4.
  return static_cast<std::uint8_t>(std::min<int>(passes, (1 << width) - 1));
}

std::uint8_t FlagBit(bool v, int bit) { return v ? static_cast<std::uint8_t>(1u << bit) : 0; }
// Bit 0 is the least significant bit.
bool BitOf(std::uint8_t b, int bit) { return (b >> bit) & 1u; }

void WriteColor(TBitsEngine& be, const TSWFRGBA& c) { be.WriteRGBA(c.GetRGBA()); }
void ReadColor(TBitsEngine& be, TSWFRGBA& c) { c.SetRGBA(be.ReadRGBA()); }
void WriteFixed8(TBitsEngine& be, float v) { be.WriteWord(FloatToFixed8(v)); }
float ReadFixed8(TBitsEngine& be) { return Fixed8ToFloat(be.ReadWord()); }

// The effect flag byte: inner (bit 7), knockout (bit 6), composite source (bit 5), then either
// on-top (bit 4) and 4 bits of passes, or 5 bits of passes when there is no on-top switch.
std::uint8_t EffectFlags(bool inner, bool knockout, bool composite, const bool* onTop, std::uint8_t passes) {
  // The null-ness of onTop picks the layout, and its value sets bit 4. Example: inner, composite,
  // *onTop true and passes 3 give 0x80|0x20|0x10|0x03 = 0xB3. With onTop null and passes 20, the
  // same flags give 0xA0|0x14 = 0xB4.
  return FlagBit(inner, 7) | FlagBit(knockout, 6) | FlagBit(composite, 5) |
         (onTop ? FlagBit(*onTop, 4) | PassField(passes, 4) : PassField(passes, 5));
}

void ReadEffectFlags(std::uint8_t f, bool& inner, bool& knockout, bool& composite, bool* onTop,
                     std::uint8_t& passes) {
  inner = BitOf(f, 7);
  knockout = BitOf(f, 6);
  composite = BitOf(f, 5);
  if (onTop) *onTop = BitOf(f, 4);
  // The mask mirrors EffectFlags: when onTop is given, bit 4 belongs to the switch, so only the
  // low 4 bits are passes.
  passes = f & (onTop ? 0x0F : 0x1F);
}

}  // namespace

// IDs above kMaxFilterID give an empty string.
std::string FilterName(std::uint8_t filterID) { return filterID <= kMaxFilterID ? kFilterNames[filterID] : ""; }

int FilterIDByName(const std::string& name) {
  // strcasecmp ignores case, so "blur" and "BLUR" both find the Blur ID. No match returns -1,
  // which ReadFilter reports as an unknown filter.
  for (int i = 0; i <= kMaxFilterID; ++i)
    if (strcasecmp(name.c_str(), kFilterNames[i]) == 0) return i;
  return -1;
}

std::string FilterPassesName(std::uint8_t passes) {
  // Only counts 1 to 3 have names; every other count gives an empty string, which WritePasses
  // takes as the cue to write the number instead.
  switch (passes) {
    case 1: return "Low";
    case 2: return "Medium";
    case 3: return "High";
    default: return "";
  }
}

// The ID byte precedes the body. ReadFilterList consumes that byte itself before calling
// ReadFromStream, so no body reads its own ID.
void TSWFFilter::WriteToStream(TBitsEngine& be) {
  be.WriteByte(id_);
  WriteBody(be);
}

// ---- Blur: BlurX, BlurY (16.16), passes in bits 7-3.

void TSWFBlurFilter::Assign(const TSWFFilter& source) { AssignSame(*this, source); }

void TSWFBlurFilter::WriteBody(TBitsEngine& be) {
  be.WriteFixed(BlurX);
  be.WriteFixed(BlurY);
  // Passes sit in the top five bits and the low three bits are written as zero. Example: 3 gives 3
  // << 3 = 0x18, and 40 clamps to 31, giving 0xF8.
  be.WriteByte(static_cast<std::uint8_t>(PassField(Passes, 5) << 3));
}

void TSWFBlurFilter::ReadFromStream(TBitsEngine& be) {
  BlurX = be.ReadFixed();
  BlurY = be.ReadFixed();
  // The shift drops the low three bits, so the result is always 0 to 31.
  Passes = be.ReadByte() >> 3;
}

// ---- Glow: Color, BlurX, BlurY, Strength, flags with 5 bits of passes.

void TSWFGlowFilter::Assign(const TSWFFilter& source) { AssignSame(*this, source); }

void TSWFGlowFilter::WriteBody(TBitsEngine& be) {
  WriteColor(be, Color);
  be.WriteFixed(BlurX);
  be.WriteFixed(BlurY);
  WriteFixed8(be, Strength);
  // nullptr selects the layout with 5 pass bits, since glow has no on-top switch.
  be.WriteByte(EffectFlags(InnerGlow, Knockout, CompositeSource, nullptr, Passes));
}

void TSWFGlowFilter::ReadFromStream(TBitsEngine& be) {
  ReadColor(be, Color);
  BlurX = be.ReadFixed();
  BlurY = be.ReadFixed();
  Strength = ReadFixed8(be);
  ReadEffectFlags(be.ReadByte(), InnerGlow, Knockout, CompositeSource, nullptr, Passes);
}

// ---- the shadow part: BlurX, BlurY, Angle, Distance (16.16), Strength (8.8), flags.

void TSWFShadowFilter::WriteShadow(TBitsEngine& be, const bool* onTop) {
  // Shared by DropShadow, Bevel and the gradient filters, each after its own colour fields. The
  // field order here must match ReadShadow byte for byte.
  be.WriteFixed(BlurX);
  be.WriteFixed(BlurY);
  be.WriteFixed(Angle);
  be.WriteFixed(Distance);
  WriteFixed8(be, Strength);
  be.WriteByte(EffectFlags(InnerShadow, Knockout, CompositeSource, onTop, Passes));
}

// The caller must pass a non-null onTop exactly when the writer did. Otherwise the flag byte
// splits differently: 0x1F reads as OnTop true with passes 15 when onTop is given, but as passes
// 31 without it.
void TSWFShadowFilter::ReadShadow(TBitsEngine& be, bool* onTop) {
  BlurX = be.ReadFixed();
  BlurY = be.ReadFixed();
  Angle = be.ReadFixed();
  Distance = be.ReadFixed();
  Strength = ReadFixed8(be);
  ReadEffectFlags(be.ReadByte(), InnerShadow, Knockout, CompositeSource, onTop, Passes);
}

// ---- DropShadow: Color, the shadow part with 5 bits of passes.

TSWFDropShadowFilter::TSWFDropShadowFilter() : TSWFShadowFilter(kDropShadowFilter) { Color.SetA(255); }

void TSWFDropShadowFilter::Assign(const TSWFFilter& source) { AssignSame(*this, source); }

// Color comes before the shadow part. nullptr means 5 pass bits and no on-top bit.
void TSWFDropShadowFilter::WriteBody(TBitsEngine& be) {
  WriteColor(be, Color);
  WriteShadow(be, nullptr);
}

void TSWFDropShadowFilter::ReadFromStream(TBitsEngine& be) {
  ReadColor(be, Color);
  ReadShadow(be, nullptr);
}

// ---- Bevel: HighlightColor, ShadowColor, the shadow part with OnTop.

void TSWFBevelFilter::Assign(const TSWFFilter& source) { AssignSame(*this, source); }

// The binary order is highlight then shadow colour. The XML form writes them the other way round,
// which is harmless there because attributes are read by name.
void TSWFBevelFilter::WriteBody(TBitsEngine& be) {
  WriteColor(be, HighlightColor);
  WriteColor(be, ShadowColor);
  WriteShadow(be, &OnTop);
}

void TSWFBevelFilter::ReadFromStream(TBitsEngine& be) {
  ReadColor(be, HighlightColor);
  ReadColor(be, ShadowColor);
  ReadShadow(be, &OnTop);
}

// ---- GradientGlow, GradientBevel: count, colours, ratios, the shadow fields, bevel flags.

TSWFGradientGlowFilter::TSWFGradientGlowFilter(std::uint8_t id) : TSWFShadowFilter(id) {
  // A new gradient filter starts with two entries, at ratios 0 and 255.
  colors_.assign(2, TSWFRGBA(true));
  ratios_ = {0, 255};
}

void TSWFGradientGlowFilter::Assign(const TSWFFilter& source) { AssignSame(*this, source); }
void TSWFGradientBevelFilter::Assign(const TSWFFilter& source) { AssignSame(*this, source); }

void TSWFGradientGlowFilter::Grow(int count) {
  // Storage only ever grows, so the vectors can hold more entries than NumColors; entries past
  // NumColors are kept but not written. Example: two entries and Grow(5) give five, with the three
  // new ratios at 0.
  if (static_cast<int>(colors_.size()) < count) {
    colors_.resize(static_cast<std::size_t>(count), TSWFRGBA(false));
    ratios_.resize(static_cast<std::size_t>(count), 0);
  }
}

TSWFRGBA& TSWFGradientGlowFilter::GradientColor(int index) {
  // Indexes are 1-based, so entry 1 lives at colors_[0], and the range 1 to 255 matches the count
  // byte. Access grows storage but never changes NumColors; reading entry 10 of a two-entry filter
  // extends both vectors to ten.
  if (index < 1 || index > 255) throw std::out_of_range("gradient filter entry outside 1..255");
  Grow(index);
  return colors_[static_cast<std::size_t>(index - 1)];
}

std::uint8_t& TSWFGradientGlowFilter::GradientRatio(int index) {
  if (index < 1 || index > 255) throw std::out_of_range("gradient filter entry outside 1..255");
  Grow(index);
  return ratios_[static_cast<std::size_t>(index - 1)];
}

void TSWFGradientGlowFilter::WriteBody(TBitsEngine& be) {
  // Grow guarantees every index below NumColors exists even when NumColors was set past the
  // vectors. For example, NumColors 4 on the default filter writes two appended entries whose
  // ratios are 0. All colours are written before all ratios.
  Grow(NumColors);
  be.WriteByte(NumColors);
  for (int i = 0; i < NumColors; ++i) WriteColor(be, colors_[static_cast<std::size_t>(i)]);
  for (int i = 0; i < NumColors; ++i) be.WriteByte(ratios_[static_cast<std::size_t>(i)]);
  WriteShadow(be, &OnTop);
}

void TSWFGradientGlowFilter::ReadFromStream(TBitsEngine& be) {
  NumColors = be.ReadByte();
  // Each entry needs a 4-byte colour plus a 1-byte ratio, so 3 colours need 15 bytes. The check
  // comes before Grow, so a short tag fails without resizing the vectors.
  if (be.BytesLeft() < 5u * NumColors) throw ESWFFormatError("gradient filter: colours beyond the end of the tag");
  Grow(NumColors);
  for (int i = 0; i < NumColors; ++i) ReadColor(be, colors_[static_cast<std::size_t>(i)]);
  for (int i = 0; i < NumColors; ++i) ratios_[static_cast<std::size_t>(i)] = be.ReadByte();
  // A non-null onTop selects the bevel-style flag byte with 4 pass bits.
  ReadShadow(be, &OnTop);
}

// ---- Convolution: MatrixX, MatrixY, Divisor, Bias, MatrixX * MatrixY values (IEEE singles),
// DefaultColor, flags (clamp bit 1, preserve alpha bit 0).

void TSWFConvolutionFilter::Assign(const TSWFFilter& source) { AssignSame(*this, source); }

float& TSWFConvolutionFilter::MatrixValue(std::size_t index) {
  // Any index is writable because the vector is padded with zeros; index 8 on an empty matrix
  // gives nine entries. MatrixX and MatrixY are not changed.
  if (index >= Values.size()) Values.resize(index + 1, 0.0f);
  return Values[index];
}

void TSWFConvolutionFilter::WriteBody(TBitsEngine& be) {
  be.WriteByte(MatrixX);
  be.WriteByte(MatrixY);
  be.WriteSingle(Divisor);
  be.WriteSingle(Bias);
  // The count is at most 255 * 255 = 65025 values.
  const std::size_t count = std::size_t{MatrixX} * MatrixY;
  // A short Values is padded with zeros, and extra values are not written. Example: a 3x3 matrix
  // with 4 values writes those 4 and then 5 zeros.
  for (std::size_t i = 0; i < count; ++i) be.WriteSingle(i < Values.size() ? Values[i] : 0.0f);
  WriteColor(be, DefaultColor);
  // With both switches true the byte is 0x03.
  be.WriteByte(FlagBit(Clamp, 1) | FlagBit(PreserveAlpha, 0));
}

void TSWFConvolutionFilter::ReadFromStream(TBitsEngine& be) {
  MatrixX = be.ReadByte();
  MatrixY = be.ReadByte();
  Divisor = be.ReadSingle();
  Bias = be.ReadSingle();
  const std::size_t count = std::size_t{MatrixX} * MatrixY;
  // At 4 bytes per single, the check runs before allocating, so a header claiming 255x255 on a
  // short tag throws instead of building 65025 entries.
  if (be.BytesLeft() < 4u * count) throw ESWFFormatError("convolution filter: matrix beyond the end of the tag");
  // The previous values are replaced, so after a read Values.size() equals MatrixX * MatrixY.
  Values.assign(count, 0.0f);
  for (auto& v : Values) v = be.ReadSingle();
  ReadColor(be, DefaultColor);
  std::uint8_t f = be.ReadByte();
  Clamp = BitOf(f, 1);
  PreserveAlpha = BitOf(f, 0);
}

// ---- ColorMatrix: 20 IEEE singles.

void TSWFColorMatrixFilter::Assign(const TSWFFilter& source) { AssignSame(*this, source); }

void TSWFColorMatrixFilter::WriteBody(TBitsEngine& be) {
  // Rows of five are stored one after another in the 20-entry array, in the same order
  // ReadFromStream reads them.
  for (float v : Matrix) be.WriteSingle(v);
}

void TSWFColorMatrixFilter::ReadFromStream(TBitsEngine& be) {
  for (float& v : Matrix) v = be.ReadSingle();
}

void TSWFColorMatrixFilter::ResetMatrix() {
  Matrix.fill(0.0f);
  // In the 4x5 row-major layout, row i column i sits at i*5+i, giving indexes 0, 6, 12 and 18. The
  // result scales each channel by 1 and adds no offsets.
  Matrix[0] = Matrix[6] = Matrix[12] = Matrix[18] = 1.0f;
}

namespace {

using TMatrix5 = std::array<std::array<float, 5>, 5>;

TMatrix5 Identity5() {
  TMatrix5 m{};
  for (int i = 0; i < 5; ++i) m[i][i] = 1.0f;
  return m;
}

// a := a * m, accumulated in single precision.
void MultiplyInto(TMatrix5& a, const TMatrix5& m) {
  // The product goes into the temporary r because writing into a directly would change entries
  // still needed by later sums.
  TMatrix5 r{};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      float s = 0.0f;
      // Each new matrix multiplies on the right, so the order of steps in AdjustColor changes the
      // result.
      for (int k = 0; k < 5; ++k) s += a[i][k] * m[k][j];
      r[i][j] = s;
    }
  a = r;
}

// A matrix whose colour rows are the three given and whose alpha and offset rows are the identity's.
TMatrix5 ColourRows(const std::array<std::array<float, 5>, 3>& rows) {
  // Rows 3 and 4 stay identity rows, so no step touches alpha. Column 4 of the three colour rows
  // carries each step's constant offsets.
  TMatrix5 m = Identity5();
  for (int i = 0; i < 3; ++i) m[i] = rows[i];
  return m;
}

// Contrast factors for 0..100: the slope grows slowly at first and steeply towards 100.
constexpr float kContrastTable[101] = {
    0.0f,  0.01f, 0.02f, 0.04f, 0.05f, 0.06f, 0.07f, 0.08f, 0.1f,  0.11f, 0.12f, 0.14f, 0.15f, 0.16f, 0.17f,
    0.18f, 0.2f,  0.21f, 0.22f, 0.24f, 0.25f, 0.27f, 0.28f, 0.3f,  0.32f, 0.34f, 0.36f, 0.38f, 0.4f,  0.42f,
    0.44f, 0.46f, 0.48f, 0.5f,  0.53f, 0.56f, 0.59f, 0.62f, 0.65f, 0.68f, 0.71f, 0.74f, 0.77f, 0.8f,  0.83f,
    0.86f, 0.89f, 0.92f, 0.95f, 0.98f, 1.0f,  1.06f, 1.12f, 1.18f, 1.24f, 1.3f,  1.36f, 1.42f, 1.48f, 1.54f,
    1.6f,  1.66f, 1.72f, 1.78f, 1.84f, 1.9f,  1.96f, 2.0f,  2.12f, 2.25f, 2.37f, 2.5f,  2.62f, 2.75f, 2.87f,
    3.0f,  3.2f,  3.4f,  3.6f,  3.8f,  4.0f,  4.3f,  4.7f,  4.9f,  5.0f,  5.5f,  6.0f,  6.5f,  6.8f,  7.0f,
    7.3f,  7.5f,  7.8f,  8.0f,  8.4f,  8.7f,  9.0f,  9.4f,  9.6f,  9.8f,  10.0f};

}  // namespace

// The steps run in the order hue, contrast, brightness, saturation, and each is skipped when its
// argument is zero. All four at zero therefore leave the identity from ResetMatrix. Out-of-range
// arguments are clamped rather than rejected.
void TSWFColorMatrixFilter::AdjustColor(int brightness, int contrast, int saturation, int hue) {
  ResetMatrix();
  TMatrix5 a = Identity5();

  if (hue != 0) {
    // Hue is clamped to plus or minus 180 degrees and then turned into radians. For example, 90
    // gives pi/2, so c = 0 and s = 1.
    const float h = static_cast<float>(std::clamp(hue, -180, 180));
    const float angle = h / 180.0f * std::numbers::pi_v<float>;
    const float c = std::cos(angle), s = std::sin(angle);
    const float lr = 0.213f, lg = 0.715f, lb = 0.072f;
    MultiplyInto(a, ColourRows({{
                        {lr + c * (1 - lr) - s * lr, lg - c * lg - s * lg, lb - c * lb + s * (1 - lb), 0, 0},
                        {lr - c * lr + 0.143f * s, lg + c * (1 - lg) + 0.140f * s, lb - c * lb - 0.283f * s, 0, 0},
                        {lr - c * lr - s * (1 - lr), lg - c * lg + s * lg, lb + c * (1 - lb) + s * lb, 0, 0},
                    }}));
  }
  if (contrast != 0) {
    const int v = std::clamp(contrast, -100, 100);
    // Negative contrast scales linearly, while positive contrast looks up kContrastTable by the
    // clamped value. Example: -50 gives r = 63.5, so e = 0.5 and f = 31.75, halving each channel
    // and adding 31.75. At -100, e = 0 and f = 63.5.
    const float r = v < 0 ? static_cast<float>(v) / 100.0f * 127.0f + 127.0f : kContrastTable[v] * 127.0f + 127.0f;
    const float e = r / 127.0f, f = (127.0f - r) * 0.5f;
    MultiplyInto(a, ColourRows({{{e, 0, 0, 0, f}, {0, e, 0, 0, f}, {0, 0, e, 0, f}}}));
  }
  if (brightness != 0) {
    const float v = static_cast<float>(std::clamp(brightness, -100, 100));
    // The clamped value is added as an offset to each colour channel; brightness 40 adds 40 to R,
    // G and B.
    MultiplyInto(a, ColourRows({{{1, 0, 0, 0, v}, {0, 1, 0, 0, v}, {0, 0, 1, 0, v}}}));
  }
  if (saturation != 0) {
    int v = std::clamp(saturation, -100, 100);
    // Positive values are tripled before scaling, so 50 gives x = 2.5 while -50 gives x = 0.5. At
    // -100, x = 0 and every colour row becomes (sr, sg, sb), giving all three channels the same
    // weighted sum.
    if (v > 0) v *= 3;
    const float x = static_cast<float>(v) / 100.0f + 1.0f;
    const float lr = 0.3086f, lg = 0.6094f, lb = 0.082f;
    const float sr = (1 - x) * lr, sg = (1 - x) * lg, sb = (1 - x) * lb;
    MultiplyInto(a, ColourRows({{{x + sr, sg, sb, 0, 0}, {sr, x + sg, sb, 0, 0}, {sr, sg, x + sb, 0, 0}}}));
  }

  // Only the R, G, B and A rows are copied, row-major, into the 20 entries; the constant fifth row
  // is dropped.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 5; ++j) Matrix[static_cast<std::size_t>(i * 5 + j)] = a[i][j];
}

// ---- factory and list

std::unique_ptr<TSWFFilter> MakeFilter(std::uint8_t filterID) {
  // Unknown IDs give null so that each caller can pick its own exception.
  switch (filterID) {
    case kDropShadowFilter: return std::make_unique<TSWFDropShadowFilter>();
    case kBlurFilter: return std::make_unique<TSWFBlurFilter>();
    case kGlowFilter: return std::make_unique<TSWFGlowFilter>();
    case kBevelFilter: return std::make_unique<TSWFBevelFilter>();
    case kGradientGlowFilter: return std::make_unique<TSWFGradientGlowFilter>();
    case kConvolutionFilter: return std::make_unique<TSWFConvolutionFilter>();
    case kColorMatrixFilter: return std::make_unique<TSWFColorMatrixFilter>();
    case kGradientBevelFilter: return std::make_unique<TSWFGradientBevelFilter>();
    default: return nullptr;
  }
}

// The list keeps ownership of the new filter and the caller receives a reference. An unknown ID
// throws invalid_argument and leaves the list unchanged.
TSWFFilter& TSWFFilterList::CreateFilter(std::uint8_t filterID) {
  auto f = MakeFilter(filterID);
  if (!f) throw std::invalid_argument("unknown filter ID " + std::to_string(filterID));
  filters_.push_back(std::move(f));
  return *filters_.back();
}

// The list may hold several filters with one ID; the first one found is returned, or null if there
// is none.
TSWFFilter* TSWFFilterList::FindFilter(std::uint8_t filterID) const {
  for (const auto& f : filters_)
    if (f->FilterID() == filterID) return f.get();
  return nullptr;
}

void TSWFFilterList::Assign(const TSWFFilterList& source) {
  // Without this check, clear() would destroy the source's filters before they were copied.
  if (&source == this) return;
  filters_.clear();
  // AssignSame's typeid check passes here because MakeFilter builds the same class for the same
  // ID.
  for (const auto& f : source.filters_) CreateFilter(f->FilterID()).Assign(*f);
}

void TSWFFilterList::WriteFilterList(TBitsEngine& be) const {
  // The count must fit one byte, and the check throws before anything is written.
  if (filters_.size() > 255)
    throw ESWFRangeError("filter list: " + std::to_string(filters_.size()) + " filters do not fit the count byte (255)");
  be.WriteByte(static_cast<std::uint8_t>(filters_.size()));
  for (const auto& f : filters_) f->WriteToStream(be);
}

void TSWFFilterList::ReadFilterList(TBitsEngine& be) {
  filters_.clear();
  // A count of 0 leaves the list empty.
  const int count = be.ReadByte();
  for (int i = 0; i < count; ++i) {
    const std::uint8_t id = be.ReadByte();
    auto f = MakeFilter(id);
    // An unknown ID stops the read, but the filters read before it stay in the list. A filter
    // whose ReadFromStream throws is discarded.
    if (!f) throw ESWFFormatError("filter list: unknown filter ID " + std::to_string(id));
    f->ReadFromStream(be);
    filters_.push_back(std::move(f));
  }
}

}  // namespace glint

// ---- XML form ------------------------------------------------------------------------------

namespace glint {

namespace {

// Degrees per radian; it is the scale used for Angle by both WriteShadowPart and ReadShadowPart.
constexpr double kDegrees = 180.0 / std::numbers::pi;

void WritePasses(TXMLNode& node, std::uint8_t passes) {
  std::string name = FilterPassesName(passes);
  if (name.empty()) node.SetAttributeInt("Passes", passes);  // counts without a name keep their number
  else node.SetAttribute("Passes", name);
}

std::uint8_t ReadPasses(const TXMLNode& node, int bits) {
  // Passes is required. Names are matched first; otherwise the value must be a number in 0 to
  // 2^bits - 1, that is 0 to 31 for 5 bits and 0 to 15 for 4 bits.
  std::string text = RequiredAttribute(node, "Passes");
  for (std::uint8_t p = 1; p <= 3; ++p)
    if (SameText(text, FilterPassesName(p))) return p;
  return static_cast<std::uint8_t>(ReadXMLInt(node, "Passes", 0, (1 << bits) - 1));
}

void WriteBlurPart(TXMLNode& node, const TSWFBlurFilter& f) {
  WriteXMLSingle(node, "BlurX", f.BlurX);
  WriteXMLSingle(node, "BlurY", f.BlurY);
  WritePasses(node, f.Passes);
}

void ReadBlurPart(const TXMLNode& node, TSWFBlurFilter& f, int passBits) {
  f.BlurX = ReadXMLSingle(node, "BlurX");
  f.BlurY = ReadXMLSingle(node, "BlurY");
  f.Passes = ReadPasses(node, passBits);
}

void WriteShadowPart(TXMLNode& node, const TSWFShadowFilter& f) {
  // The blur part comes first, so every shadow-style element carries the same BlurX, BlurY and
  // Passes attributes as Blur.
  WriteBlurPart(node, f);
  WriteXMLScaled(node, "Angle", f.Angle, kDegrees);
  WriteXMLSingle(node, "Distance", f.Distance);
  WriteXMLScaled(node, "Strength", f.Strength, 100);
  node.SetAttributeBool("InnerShadow", f.InnerShadow);
  node.SetAttributeBool("CompositeSource", f.CompositeSource);
  node.SetAttributeBool("Knockout", f.Knockout);
}

void ReadShadowPart(const TXMLNode& node, TSWFShadowFilter& f, int passBits) {
  // passBits is 5 for drop shadow and 4 for bevel and the gradient filters, matching the flag byte
  // of each binary layout.
  ReadBlurPart(node, f, passBits);
  f.Angle = ReadXMLScaled(node, "Angle", kDegrees);
  f.Distance = ReadXMLSingle(node, "Distance");
  f.Strength = ReadXMLScaled(node, "Strength", 100);
  f.InnerShadow = ReadXMLBool(node, "InnerShadow");
  f.CompositeSource = ReadXMLBool(node, "CompositeSource");
  f.Knockout = ReadXMLBool(node, "Knockout");
}

// A matrix index i maps to the attribute named by row letter kMatrixRows[i / 5] followed by column
// i % 5; index 7 becomes "G2".
const char* const kMatrixRows = "RGBA";

void WriteFilter(TXMLNode& parent, TSWFFilter& filter) {
  // The element is named after the filter ID, and ReadFilter maps the name back through
  // FilterIDByName.
  TXMLNode node = parent.AddChild(FilterName(filter.FilterID()));
  switch (filter.FilterID()) {
    case kBlurFilter: WriteBlurPart(node, static_cast<TSWFBlurFilter&>(filter)); break;
    case kGlowFilter: {
      auto& f = static_cast<TSWFGlowFilter&>(filter);
      WriteBlurPart(node, f);
      WriteXMLScaled(node, "Strength", f.Strength, 100);
      node.SetAttributeBool("InnerGlow", f.InnerGlow);
      node.SetAttributeBool("CompositeSource", f.CompositeSource);
      node.SetAttributeBool("Knockout", f.Knockout);
      WriteXMLRGBA(node, "Color", f.Color.GetRGBA());
      break;
    }
    case kDropShadowFilter: {
      auto& f = static_cast<TSWFDropShadowFilter&>(filter);
      WriteShadowPart(node, f);
      WriteXMLRGBA(node, "Color", f.Color.GetRGBA());
      break;
    }
    case kBevelFilter: {
      auto& f = static_cast<TSWFBevelFilter&>(filter);
      WriteShadowPart(node, f);
      node.SetAttributeBool("OnTop", f.OnTop);
      WriteXMLRGBA(node, "ShadowColor", f.ShadowColor.GetRGBA());
      WriteXMLRGBA(node, "HighlightColor", f.HighlightColor.GetRGBA());
      break;
    }
    case kGradientGlowFilter:
    case kGradientBevelFilter: {
      auto& f = static_cast<TSWFGradientGlowFilter&>(filter);
      WriteShadowPart(node, f);
      node.SetAttributeBool("OnTop", f.OnTop);
      // GradientRatio and GradientColor take 1-based indexes and may grow the vectors, which is
      // why the filter is not const here.
      for (int i = 1; i <= f.NumColors; ++i) {
        TXMLNode c = node.AddChild("Color");
        c.SetAttributeInt("Ratio", f.GradientRatio(i));
        c.SetText(RGBAToXMLText(f.GradientColor(i).GetRGBA()));
      }
      break;
    }
    case kConvolutionFilter: {
      auto& f = static_cast<TSWFConvolutionFilter&>(filter);
      WriteXMLSingle(node, "Bias", f.Bias);
      node.SetAttributeBool("Clamp", f.Clamp);
      WriteXMLSingle(node, "Divisor", f.Divisor);
      node.SetAttributeBool("PreserveAlpha", f.PreserveAlpha);
      node.SetAttributeInt("MatrixX", f.MatrixX);
      node.SetAttributeInt("MatrixY", f.MatrixY);
      WriteXMLRGBA(node, "DefaultColor", f.DefaultColor.GetRGBA());
      // As in the binary writer, missing values are written as 0. The attributes are named M0
      // through M(n-1).
      const std::size_t n = std::size_t{f.MatrixX} * f.MatrixY;
      for (std::size_t i = 0; i < n; ++i)
        WriteXMLSingle(node, "M" + std::to_string(i), i < f.Values.size() ? f.Values[i] : 0.0f);
      break;
    }
    case kColorMatrixFilter: {
      auto& f = static_cast<TSWFColorMatrixFilter&>(filter);
      for (int i = 0; i < 20; ++i)
        WriteXMLSingle(node, std::string(1, kMatrixRows[i / 5]) + std::to_string(i % 5), f.Matrix[static_cast<std::size_t>(i)]);
      break;
    }
    default: break;
  }
}

void ReadFilter(const TXMLNode& node, TSWFFilterList& list) {
  const int id = FilterIDByName(node.Name());
  if (id < 0) XMLFail(node, "unknown filter");
  TSWFFilter& filter = list.CreateFilter(static_cast<std::uint8_t>(id));
  // Every filter except the gradient ones is checked against an empty list of allowed child
  // elements. The gradient filters check their Color children below.
  if (id != kGradientGlowFilter && id != kGradientBevelFilter) XMLChildElements(node, {});
  switch (id) {
    case kBlurFilter:
      CheckXMLAttributes(node, {"BlurX", "BlurY", "Passes"});
      ReadBlurPart(node, static_cast<TSWFBlurFilter&>(filter), 5);
      break;
    case kGlowFilter: {
      CheckXMLAttributes(node, {"BlurX", "BlurY", "Passes", "Strength", "InnerGlow", "CompositeSource", "Knockout", "Color"});
      auto& f = static_cast<TSWFGlowFilter&>(filter);
      ReadBlurPart(node, f, 5);
      f.Strength = ReadXMLScaled(node, "Strength", 100);
      f.InnerGlow = ReadXMLBool(node, "InnerGlow");
      f.CompositeSource = ReadXMLBool(node, "CompositeSource");
      f.Knockout = ReadXMLBool(node, "Knockout");
      // Color is demanded explicitly before its value is parsed.
      RequiredAttribute(node, "Color");
      f.Color.SetRGBA(ReadXMLRGBA(node, "Color"));
      break;
    }
    case kDropShadowFilter: {
      CheckXMLAttributes(node, {"BlurX", "BlurY", "Passes", "Angle", "Distance", "Strength", "InnerShadow",
                                "CompositeSource", "Knockout", "Color"});
      auto& f = static_cast<TSWFDropShadowFilter&>(filter);
      ReadShadowPart(node, f, 5);
      RequiredAttribute(node, "Color");
      f.Color.SetRGBA(ReadXMLRGBA(node, "Color"));
      break;
    }
    case kBevelFilter: {
      CheckXMLAttributes(node, {"BlurX", "BlurY", "Passes", "Angle", "Distance", "Strength", "InnerShadow",
                                "CompositeSource", "Knockout", "OnTop", "ShadowColor", "HighlightColor"});
      auto& f = static_cast<TSWFBevelFilter&>(filter);
      // Bevel has an on-top switch, so its passes must fit in 4 bits.
      ReadShadowPart(node, f, 4);
      f.OnTop = ReadXMLBool(node, "OnTop");
      RequiredAttribute(node, "ShadowColor");
      RequiredAttribute(node, "HighlightColor");
      f.ShadowColor.SetRGBA(ReadXMLRGBA(node, "ShadowColor"));
      f.HighlightColor.SetRGBA(ReadXMLRGBA(node, "HighlightColor"));
      break;
    }
    case kGradientGlowFilter:
    case kGradientBevelFilter: {
      CheckXMLAttributes(node, {"BlurX", "BlurY", "Passes", "Angle", "Distance", "Strength", "InnerShadow",
                                "CompositeSource", "Knockout", "OnTop"});
      auto& f = static_cast<TSWFGradientGlowFilter&>(filter);
      ReadShadowPart(node, f, 4);
      f.OnTop = ReadXMLBool(node, "OnTop");
      std::vector<TXMLNode> colors = XMLChildElements(node, {"Color"});
      // The 1 to 255 range matches both the binary count byte and the index range of
      // GradientColor.
      if (colors.empty() || colors.size() > 255) XMLFail(node, "a gradient filter needs 1 to 255 \"Color\" children");
      f.NumColors = static_cast<std::uint8_t>(colors.size());
      for (std::size_t i = 0; i < colors.size(); ++i) {
        CheckXMLAttributes(colors[i], {"Ratio"});
        // XML children are 0-based while gradient entries are 1-based, hence i + 1.
        f.GradientRatio(static_cast<int>(i + 1)) = ReadXMLInt<std::uint8_t>(colors[i], "Ratio");
        try {
          f.GradientColor(static_cast<int>(i + 1)).SetRGBA(ColorFromText(colors[i].Text()));
        } catch (const EXMLError& e) {
          XMLFail(colors[i], e.what());
        }
      }
      break;
    }
    case kConvolutionFilter: {
      auto& f = static_cast<TSWFConvolutionFilter&>(filter);
      // MatrixX and MatrixY are read first because the set of allowed M attributes depends on
      // their product.
      f.MatrixX = ReadXMLInt<std::uint8_t>(node, "MatrixX");
      f.MatrixY = ReadXMLInt<std::uint8_t>(node, "MatrixY");
      const std::size_t n = std::size_t{f.MatrixX} * f.MatrixY;
      for (pugi::xml_attribute a : node.Native().attributes()) {
        std::string_view name = a.name();
        static const std::string_view kNamed[] = {"Bias", "Clamp", "Divisor", "PreserveAlpha", "MatrixX", "MatrixY", "DefaultColor"};
        if (std::find(std::begin(kNamed), std::end(kNamed), name) != std::end(kNamed)) continue;
        // Only M followed by an index below n passes. For a 3x2 matrix, n = 6, so M0 to M5 are
        // accepted and M6 is rejected. An explicit sign after M is refused, so "M+1" does not
        // stand in for M1.
        auto index = name.size() > 1 && name[0] == 'M' ? XMLTextToInt(name.substr(1)) : std::nullopt;
        if (!index || *index < 0 || static_cast<std::size_t>(*index) >= n || name[1] == '+' || name[1] == '-')
          XMLFail(node, "unknown attribute \"" + std::string(name) + "\"");
      }
      f.Bias = ReadXMLSingle(node, "Bias");
      f.Clamp = ReadXMLBool(node, "Clamp");
      f.Divisor = ReadXMLSingle(node, "Divisor");
      f.PreserveAlpha = ReadXMLBool(node, "PreserveAlpha");
      // Older documents have no DefaultColor: transparent black, as a new filter has.
      if (node.HasAttribute("DefaultColor")) f.DefaultColor.SetRGBA(ReadXMLRGBA(node, "DefaultColor"));
      // Values is sized to exactly n, and each entry is read by its M name.
      f.Values.assign(n, 0.0f);
      for (std::size_t i = 0; i < n; ++i) f.Values[i] = ReadXMLSingle(node, "M" + std::to_string(i));
      break;
    }
    case kColorMatrixFilter: {
      auto& f = static_cast<TSWFColorMatrixFilter&>(filter);
      // The matrix comes either from the four adjustment settings or from the 20 raw entries. Any
      // one adjustment attribute selects the first form, and the check below then rejects raw
      // entry attributes on the same element. A missing setting counts as 0.
      if (node.HasAttribute("Brightness") || node.HasAttribute("Contrast") || node.HasAttribute("Saturation") ||
          node.HasAttribute("Hue")) {
        CheckXMLAttributes(node, {"Brightness", "Contrast", "Saturation", "Hue"});
        f.AdjustColor(static_cast<int>(FindXMLInt(node, "Brightness", -100, 100).value_or(0)),
                      static_cast<int>(FindXMLInt(node, "Contrast", -100, 100).value_or(0)),
                      static_cast<int>(FindXMLInt(node, "Saturation", -100, 100).value_or(0)),
                      static_cast<int>(FindXMLInt(node, "Hue", -180, 180).value_or(0)));
        break;
      }
      // The raw form allows exactly the 20 names built from kMatrixRows and the column digits 0 to
      // 4.
      CheckXMLAttributes(node, {"R0", "R1", "R2", "R3", "R4", "G0", "G1", "G2", "G3", "G4", "B0", "B1", "B2", "B3",
                                "B4", "A0", "A1", "A2", "A3", "A4"});
      for (int i = 0; i < 20; ++i)
        f.Matrix[static_cast<std::size_t>(i)] = ReadXMLSingle(node, std::string(1, kMatrixRows[i / 5]) + std::to_string(i % 5));
      break;
    }
    default: break;
  }
}

}  // namespace

void WriteFilterListXML(TXMLNode& node, const TSWFFilterList& list) {
  // Filters are written in list order, which ReadFilterListXML preserves when reading back.
  for (std::size_t i = 0; i < list.Count(); ++i) WriteFilter(node, list.Filter(i));
}

void ReadFilterListXML(const TXMLNode& node, TSWFFilterList& list) {
  // The list is cleared first. The 255 limit matches the binary count byte written by
  // WriteFilterList.
  list.Clear();
  std::vector<TXMLNode> children = XMLChildElements(node);
  if (children.size() > 255) XMLFail(node, "more than 255 filters");
  for (const TXMLNode& child : children) ReadFilter(child, list);
}

}  // namespace glint
