// Bitmap filters of placed characters (SWF 8): the eight filter records, the filter list carried by
// PlaceObject3, and the colour adjustment that builds a colour-matrix filter from brightness,
// contrast, saturation and hue.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/core/BitsEngine.h"
#include "swf/core/SWFRecords.h"

namespace glint {

enum TSWFFilterID : std::uint8_t {
  kDropShadowFilter = 0,
  kBlurFilter = 1,
  kGlowFilter = 2,
  kBevelFilter = 3,
  kGradientGlowFilter = 4,
  kConvolutionFilter = 5,
  kColorMatrixFilter = 6,
  kGradientBevelFilter = 7,
};
constexpr std::uint8_t kMaxFilterID = kGradientBevelFilter;

// "DropShadow", "Blur", ... for the IDs 0..7; "" for any other ID.
std::string FilterName(std::uint8_t filterID);
// The ID of a filter name compared without regard to case, or -1.
int FilterIDByName(const std::string& name);
// "Low", "Medium", "High" for 1..3 passes; "" otherwise.
std::string FilterPassesName(std::uint8_t passes);

class TSWFFilter {
 public:
  virtual ~TSWFFilter() = default;

  std::uint8_t FilterID() const { return id_; }
  // Copies every field from a filter of the same class; another class throws std::invalid_argument.
  virtual void Assign(const TSWFFilter& source) = 0;
  // Reads the body that follows the ID byte.
  virtual void ReadFromStream(TBitsEngine& be) = 0;
  // Writes the ID byte and the body.
  void WriteToStream(TBitsEngine& be);

 protected:
  explicit TSWFFilter(std::uint8_t id) : id_(id) {}
  TSWFFilter(const TSWFFilter&) = default;
  // The ID belongs to the class and is never copied.
  TSWFFilter& operator=(const TSWFFilter&) { return *this; }
  virtual void WriteBody(TBitsEngine& be) = 0;

 private:
  std::uint8_t id_;
};

class TSWFBlurFilter : public TSWFFilter {
 public:
  TSWFBlurFilter() : TSWFFilter(kBlurFilter) { Passes = 1; }
  void Assign(const TSWFFilter& source) override;
  void ReadFromStream(TBitsEngine& be) override;

  float BlurX = 0, BlurY = 0;
  // Stored in 5 bits (4 bits in bevels and gradient filters); larger values are written as the
  // field's maximum so that they never spill into the neighbouring flags.
  std::uint8_t Passes = 0;

 protected:
  explicit TSWFBlurFilter(std::uint8_t id) : TSWFFilter(id) {}
  void WriteBody(TBitsEngine& be) override;
};

class TSWFGlowFilter : public TSWFBlurFilter {
 public:
  TSWFGlowFilter() : TSWFBlurFilter(kGlowFilter) {}
  void Assign(const TSWFFilter& source) override;
  void ReadFromStream(TBitsEngine& be) override;

  float Strength = 0;
  TSWFRGBA Color{true};
  bool InnerGlow = false;
  bool Knockout = false;
  bool CompositeSource = true;

 protected:
  void WriteBody(TBitsEngine& be) override;
};

// The common part of drop shadows, bevels and gradient filters: an offset effect with strength and
// the inner, knockout and composite-source switches.
class TSWFShadowFilter : public TSWFBlurFilter {
 public:
  float Angle = 0;  // radians
  bool CompositeSource = true;
  float Distance = 0;
  bool InnerShadow = false;
  bool Knockout = false;
  float Strength = 0;

 protected:
  using TSWFBlurFilter::TSWFBlurFilter;
  // BlurX, BlurY, Angle, Distance, Strength, then the flag byte. With onTop (bevels and gradient
  // filters) the flag byte holds OnTop in bit 4 and 4 bits of passes, otherwise 5 bits of passes.
  void WriteShadow(TBitsEngine& be, const bool* onTop);
  void ReadShadow(TBitsEngine& be, bool* onTop);
};

class TSWFDropShadowFilter : public TSWFShadowFilter {
 public:
  TSWFDropShadowFilter();
  void Assign(const TSWFFilter& source) override;
  void ReadFromStream(TBitsEngine& be) override;

  TSWFRGBA Color{true};  // opaque black on creation

 protected:
  void WriteBody(TBitsEngine& be) override;
};

// Bevel. Players draw the first colour of the record on the lit edge, so the record holds the
// highlight colour first, then the shadow colour; reading and writing both use that order.
class TSWFBevelFilter : public TSWFShadowFilter {
 public:
  TSWFBevelFilter() : TSWFShadowFilter(kBevelFilter) {}
  void Assign(const TSWFFilter& source) override;
  void ReadFromStream(TBitsEngine& be) override;

  TSWFRGBA ShadowColor{true};
  TSWFRGBA HighlightColor{true};
  bool OnTop = false;

 protected:
  void WriteBody(TBitsEngine& be) override;
};

// Gradient glow; also the base of the gradient bevel, which differs only by its ID. Gradient
// entries are numbered from 1 to NumColors (at most 255, the width of the count); entries 1 and 2
// exist from creation, later ones are created on first access as opaque black with ratio 0.
class TSWFGradientGlowFilter : public TSWFShadowFilter {
 public:
  TSWFGradientGlowFilter() : TSWFGradientGlowFilter(kGradientGlowFilter) {}
  void Assign(const TSWFFilter& source) override;
  void ReadFromStream(TBitsEngine& be) override;

  // index 1..255; throws std::out_of_range otherwise.
  TSWFRGBA& GradientColor(int index);
  std::uint8_t& GradientRatio(int index);

  std::uint8_t NumColors = 2;
  bool OnTop = false;

 protected:
  explicit TSWFGradientGlowFilter(std::uint8_t id);
  void WriteBody(TBitsEngine& be) override;

 private:
  void Grow(int count);
  std::vector<TSWFRGBA> colors_;
  std::vector<std::uint8_t> ratios_;
};

class TSWFGradientBevelFilter : public TSWFGradientGlowFilter {
 public:
  TSWFGradientBevelFilter() : TSWFGradientGlowFilter(kGradientBevelFilter) {}
  void Assign(const TSWFFilter& source) override;
};

class TSWFConvolutionFilter : public TSWFFilter {
 public:
  TSWFConvolutionFilter() : TSWFFilter(kConvolutionFilter) {}
  void Assign(const TSWFFilter& source) override;
  void ReadFromStream(TBitsEngine& be) override;

  // Value `index` of the matrix (row by row); an index beyond the list extends it with zeros.
  float& MatrixValue(std::size_t index);
  // MatrixX * MatrixY values are written; missing ones are written as 0.
  std::vector<float> Values;

  float Bias = 0;
  bool Clamp = false;
  TSWFRGBA DefaultColor{true};
  float Divisor = 0;
  std::uint8_t MatrixX = 0, MatrixY = 0;
  bool PreserveAlpha = false;

 protected:
  void WriteBody(TBitsEngine& be) override;
};

class TSWFColorMatrixFilter : public TSWFFilter {
 public:
  TSWFColorMatrixFilter() : TSWFFilter(kColorMatrixFilter) {}
  void Assign(const TSWFFilter& source) override;
  void ReadFromStream(TBitsEngine& be) override;

  // The identity: 1 at positions 0, 6, 12 and 18.
  void ResetMatrix();
  // Replaces the matrix by the adjustment for brightness, contrast and saturation (-100..100) and
  // hue (degrees, -180..180); values beyond the ranges are clamped.
  void AdjustColor(int brightness, int contrast, int saturation, int hue);

  // Rows red, green, blue, alpha; each row: red, green, blue and alpha factors, then the offset.
  std::array<float, 20> Matrix{};

 protected:
  void WriteBody(TBitsEngine& be) override;
};

// A new filter of the class for `filterID`, or nullptr for an ID outside 0..7.
std::unique_ptr<TSWFFilter> MakeFilter(std::uint8_t filterID);

// The filters of one placement, owned.
class TSWFFilterList {
 public:
  TSWFFilterList() = default;
  TSWFFilterList(const TSWFFilterList&) = delete;
  TSWFFilterList& operator=(const TSWFFilterList&) = delete;

  // Appends a new filter of the class for the ID; an ID outside 0..7 throws std::invalid_argument.
  TSWFFilter& CreateFilter(std::uint8_t filterID);
  template <typename T>
  T& Create() {
    auto f = std::make_unique<T>();
    T& ref = *f;
    filters_.push_back(std::move(f));
    return ref;
  }
  // The first filter with that ID, or nullptr.
  TSWFFilter* FindFilter(std::uint8_t filterID) const;

  std::size_t Count() const { return filters_.size(); }
  bool Empty() const { return filters_.empty(); }
  TSWFFilter& Filter(std::size_t index) const { return *filters_.at(index); }
  void Delete(std::size_t index) { filters_.erase(filters_.begin() + static_cast<std::ptrdiff_t>(index)); }
  void Clear() { filters_.clear(); }
  // Replaces the list by copies of the source's filters.
  void Assign(const TSWFFilterList& source);

  // Count byte, then each filter. More than 255 filters do not fit the count: ESWFRangeError.
  void WriteFilterList(TBitsEngine& be) const;
  // Replaces the list by the filters read. An ID outside 0..7 is ESWFFormatError.
  void ReadFilterList(TBitsEngine& be);

 private:
  std::vector<std::unique_ptr<TSWFFilter>> filters_;
};

class TXMLNode;

// XML form of a filter list: one child of `node` per filter, named by FilterName. Reading checks
// names, attributes and ranges, and raises an error naming the element for anything else.
void WriteFilterListXML(TXMLNode& node, const TSWFFilterList& list);
void ReadFilterListXML(const TXMLNode& node, TSWFFilterList& list);

}  // namespace glint
