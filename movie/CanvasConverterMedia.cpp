// Text, bitmap and gradient records of the metafile canvas.
#include <algorithm>
#include <bit>
#include <cmath>

#include "media/ImageReader.h"
#include "movie/CanvasConverter.h"
#include "movie/FlashFont.h"
#include "movie/FlashImage.h"
#include "movie/FlashMovie.h"
#include "movie/FlashPlaceObject.h"
#include "movie/FlashShape.h"
#include "movie/FlashText.h"
#include "platform/Fonts.h"
#include "platform/Streams.h"

namespace glint {

namespace {

std::int32_t Twips(double px) { return static_cast<std::int32_t>(std::clamp(std::round(px * 20), -1e9, 1e9)); }

TSWFRGBAValue Colour(std::uint32_t c) { return MakeSWFRGBA(EmfRed(c), EmfGreen(c), EmfBlue(c), 255); }

std::string Utf8Face(const std::u16string& face) {
  std::string s;
  // Each code unit of 0x80 or more becomes '?'; an empty name becomes "Sans".
  for (char16_t c : face) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return s.empty() ? "Sans" : s;
}

// The four corners of a rectangle (left, top, right, bottom) through a transform, clockwise from
// the top left.
void Corners(const TEmfXForm& x, const TEmfRectL& r, TEmfPoint (&out)[4]) {
  out[0] = x.Apply({double(r.Left), double(r.Top)});
  out[1] = x.Apply({double(r.Right), double(r.Top)});
  out[2] = x.Apply({double(r.Right), double(r.Bottom)});
  out[3] = x.Apply({double(r.Left), double(r.Bottom)});
}

// A BMP file image of a record's bitmap: file header, then the info block and the bits as stored.
std::vector<std::uint8_t> BmpFile(const TEmfDib& dib) {
  std::vector<std::uint8_t> out;
  auto put32 = [&](std::uint32_t v) {
    // Little-endian, low byte first.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // The 14-byte file header: "BM", total size, a zero reserved word, and the offset of the bits,
  // which start right after the info block.
  out.push_back('B');
  out.push_back('M');
  put32(static_cast<std::uint32_t>(14 + dib.Info.size() + dib.Bits.size()));
  put32(0);
  put32(static_cast<std::uint32_t>(14 + dib.Info.size()));
  out.insert(out.end(), dib.Info.begin(), dib.Info.end());
  out.insert(out.end(), dib.Bits.begin(), dib.Bits.end());
  return out;
}

}  // namespace

// Joins the corners in order and closes the outline. No style is set here; callers add a fill.
TFlashShape& TCanvasConverter::RectShape(const TEmfPoint (&corners)[4]) {
  TFlashShape& shape = NewShape();
  TFlashEdges& e = shape.Edges();
  e.MoveTo(Twips(corners[0].X), Twips(corners[0].Y));
  for (int i = 1; i < 4; ++i) e.LineTo(Twips(corners[i].X), Twips(corners[i].Y));
  e.CloseShape();
  shape.CalcBounds();
  return shape;
}

// Counts one shape and returns the placement, so callers can add a blend mode or colour transform.
TFlashPlaceObject& TCanvasConverter::FillRect(const TEmfPoint (&corners)[4], std::uint32_t colour) {
  TFlashShape& shape = RectShape(corners);
  shape.SetSolidColor(Colour(colour));
  ++result_.Shapes;
  return Place(shape);
}

TCanvasConverter::TTextFont& TCanvasConverter::TextFont(const TEmfLogFont& lf) {
  const std::string face = Utf8Face(lf.FaceName);
  // One movie font per face, boldness and italic, reused across records; a weight of 600 or more
  // counts as bold.
  const bool bold = lf.Weight >= 600, italic = lf.Italic != 0;
  for (auto& f : fonts_)
    if (f.Face == face && f.Bold == bold && f.Italic == italic) return f;
  TFontRequest request;
  request.FaceName = face;
  // A fixed measuring height; Text scales every measurement by em / EmHeight().
  request.Height = -1024;
  request.Weight = bold ? 700 : 400;
  request.Italic = italic;
  TTextFont f;
  f.Face = face;
  f.Bold = bold;
  f.Italic = italic;
  f.Font = &movie_.AddFont(face, bold, italic, 12, !canvas_.EmbedFonts);
  f.Metrics = std::make_shared<TFont>(request);
  // fonts_ holds entries by value and this returns a reference into it, so a later push_back may
  // move it. Text uses the reference only within one record.
  fonts_.push_back(std::move(f));
  return fonts_.back();
}

void TCanvasConverter::Text(const TEmfRecord& r) {
  const TEmfText t = EmfReadText(r);
  const TEmfDCState& s = device_.State();
  const bool updateCP = (s.TextAlign & 1) != 0;
  // Option bit 2 with a rectangle fills that rectangle with the background colour, even when there
  // are no characters.
  const bool opaque = (t.Options & 2) != 0 && t.HasRect;
  if (t.Chars.empty() && !opaque) return;
  const TEmfXForm x = device_.ToOutput();
  if (opaque) {
    const TEmfRectL& b = t.Rect;
    TEmfPoint c[4];
    Corners(x, b, c);
    FillRect(c, s.BkColor);
  }
  if (t.Chars.empty()) return;
  std::u16string chars = t.Chars;
  if (t.Options & 0x10) {
    // Glyph indexes: without the font's character map, the usual layout of the first glyphs.
    device_.Warn(r, "glyph indexes taken as character codes less 29");
    for (char16_t& c : chars) c = static_cast<char16_t>(c + 29);
  }
  const TEmfLogFont& lf = s.Font.FontValue;
  TTextFont& font = TextFont(lf);
  // Em height in output pixels: a negative height is the em, a positive one the cell, which holds
  // the internal leading as well.
  double em = std::abs(device_.LengthY(lf.Height));
  // A height of 0 takes 16 output pixels.
  if (lf.Height == 0) em = 16;
  // E.g. a 20-pixel cell with a metrics height of 1200 and internal leading of 200 gives an em of
  // 20 x 1000 / 1200 ≈ 16.7 px.
  if (lf.Height > 0) {
    const TTextMetrics m = font.Metrics->TextMetrics();
    if (m.Height > 0) em = em * (m.Height - m.InternalLeading) / m.Height;
  }
  // An em under 0.05 pixels, or of 4096 or more, drops the text with a warning.
  if (em < 0.05 || em >= 4096) {
    device_.Warn(r, "font height out of range; text skipped");
    return;
  }
  // E.g. an em of 16 px with EmHeight 1024 gives 1/64 output pixel per font pixel, so an advance
  // of 640 becomes 10 px.
  const double unit = em / font.Metrics->EmHeight();  // output pixels per font pixel
  const TTextMetrics m = font.Metrics->TextMetrics();
  const double ascent = m.Ascent * unit, height = m.Height * unit;
  // Advances: the record's spacing (logical, along x) when it has one, else the font's.
  std::vector<double> advance(chars.size());
  double fontWidth = 0;
  // The string's width by the font alone, compared below with the record's spacing.
  for (std::size_t i = 0; i < chars.size(); ++i) fontWidth += font.Metrics->CharABCWidths(chars[i]).Advance() * unit;
  double total = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // Characters past the Dx list fall back to the font's advance; record spacing is taken as an
    // absolute length.
    advance[i] = i < t.Dx.size() ? std::abs(device_.LengthX(t.Dx[i]))
                                 : font.Metrics->CharABCWidths(chars[i]).Advance() * unit;
    total += advance[i];
  }
  // Characters are placed one by one only when the record gives spacing for two or more of them
  // and that spacing's total differs from the font's by more than 2 pixels. Otherwise one text
  // object keeps the font's spacing.
  const bool perChar = !t.Dx.empty() && chars.size() > 1 && std::abs(total - fontWidth) > 2;
  // Offsets from the reference point by the alignment bits.
  const std::uint32_t a = s.TextAlign;
  // (a & 24) == 24 shifts the text up by the ascent, 8 alone by the full height, anything else not
  // at all. (a & 6) == 2 shifts it left by the whole advance, 6 by half.
  const double dy = (a & 24) == 24 ? -ascent : (a & 24) == 8 ? -height : 0;
  const double dx = (a & 6) == 2 ? -total : (a & 6) == 6 ? -total / 2 : 0;
  const TEmfPoint ref = updateCP ? device_.OutputPos() : device_.Output(t.Reference);
  // E.g. an escapement of 900 gives -90 degrees.
  const double angle = -lf.Escapement / 10.0;  // degrees, counter-clockwise on the output
  const double rad = angle * 3.14159265358979323846 / 180;
  // Maps an offset along and across the text line to an output point, rotated by rad about the
  // reference point; at angle 0 this is ref + (ox, oy).
  auto at = [&](double ox, double oy) {
    return TEmfPoint{ref.X + ox * std::cos(rad) + oy * std::sin(rad), ref.Y - ox * std::sin(rad) + oy * std::cos(rad)};
  };
  // Background mode 2 paints the text cell in the background colour unless the opaque rectangle
  // already filled it.
  if (s.BkMode == 2 && !opaque) {
    const TEmfPoint c[4] = {at(dx, dy), at(dx + total, dy), at(dx + total, dy + height), at(dx, dy + height)};
    FillRect(c, s.BkColor);
  }
  // E.g. an em of 12 px gives 240 twips; kept between 1 and 65535.
  const auto fontHeight = static_cast<std::uint16_t>(std::clamp(std::round(em * 20), 1.0, 65535.0));
  auto place = [&](const std::u16string& text, double ox) {
    TFlashText& txt = movie_.AddText(text, Colour(s.TextColor), font.Font, 0, 0, 0);
    txt.IgnoreMovieUnits = true;
    txt.FontHeight = fontHeight;
    if (!canvas_.EmbedFonts) {
      txt.SetDynamic(true);
      txt.NoSelect = true;
      txt.ReadOnly = true;
    }
    TFlashPlaceObject& p = movie_.PlaceObject(txt, TakeDepth());
    const TEmfPoint o = at(dx + ox, dy);
    // The placement matrix carries the rotation and the translation to the rotated start point.
    TSWFMatrix& mx = p.PlaceTag().Matrix();
    if (angle != 0) mx.SetRotate(static_cast<float>(angle));
    mx.SetTranslate(Twips(o.X), Twips(o.Y));
    ++result_.Texts;
  };
  if (perChar) {
    double ox = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      // Spaces place nothing but still advance.
      if (chars[i] != u' ') place(std::u16string(1, chars[i]), ox);
      ox += advance[i];
    }
  } else {
    place(chars, 0);
  }
  // Underline and strike-out bars.
  const double bar = std::max(1.0, em / 14);
  auto line = [&](double oy) {
    const TEmfPoint c[4] = {at(dx, oy), at(dx + total, oy), at(dx + total, oy + bar), at(dx, oy + bar)};
    FillRect(c, s.TextColor);
  };
  if (lf.Underline) line(dy + ascent + bar);
  if (lf.StrikeOut) line(dy + ascent - em * 0.3);
  if (updateCP) device_.AdvancePosition(total);
}

// Reads fixed record offsets by record type. StretchDIBits gives its own destination and source
// sizes. MaskBlt and BitBlt take the source size from the destination. The stretching blits read
// their source size at 100 and 104.
TCanvasConverter::TBlit TCanvasConverter::ReadBlit(const TEmfRecord& r) const {
  const std::uint32_t type = r.Type();
  TBlit b;
  TEmfDib dib;
  TEmfRectL src{0, 0, 0, 0};
  switch (type) {
    case EmrStretchDIBits:
      b.Dest = {r.I32(24), r.I32(28), r.I32(24) + r.I32(72), r.I32(28) + r.I32(76)};
      src = {r.I32(32), r.I32(36), r.I32(32) + r.I32(40), r.I32(36) + r.I32(44)};
      b.Rop = r.U32(68);
      b.Background = 0;
      dib = EmfReadDib(r, 48, 52, 56, 60);
      break;
    case EmrMaskBlt:
      b.Dest = {r.I32(24), r.I32(28), r.I32(24) + r.I32(32), r.I32(28) + r.I32(36)};
      b.Rop = r.U32(40);
      b.Background = r.U32(76);
      dib = EmfReadDib(r, 84, 88, 92, 96);
      src = {r.I32(44), r.I32(48), r.I32(44) + r.I32(32), r.I32(48) + r.I32(36)};
      break;
    default: {  // BitBlt, StretchBlt, AlphaBlend, TransparentBlt
      b.Dest = {r.I32(24), r.I32(28), r.I32(24) + r.I32(32), r.I32(28) + r.I32(36)};
      // Offset 40 holds other data for these two (read later as the blend value or the key), so
      // they count as a copy.
      b.Rop = type == EmrAlphaBlend || type == EmrTransparentBlt ? 0xCC0020 : r.U32(40);
      b.Background = r.U32(76);
      dib = EmfReadDib(r, 84, 88, 92, 96);
      if (!dib.Empty()) {
        const bool stretch = type != EmrBitBlt;
        src = {r.I32(44), r.I32(48), r.I32(44) + (stretch ? r.I32(100) : r.I32(32)),
               r.I32(48) + (stretch ? r.I32(104) : r.I32(36))};
      }
    }
  }
  if (b.Dest.Right == b.Dest.Left) ++b.Dest.Right;  // a zero width draws one pixel
  // Without a bitmap Image stays null, and Bitmap() draws with the brush instead.
  if (dib.Empty()) return b;
  // The bitmap, cut to the source rectangle when that is smaller.
  TMemoryStream stream(BmpFile(dib));
  auto bmp = std::make_unique<TBMPReader>();
  bmp->LoadFromStream(stream);
  const int w = bmp->Width(), h = bmp->Height();
  // E.g. a source of (-5,0)-(10,10) on a 20 x 20 bitmap is cut to (0,0)-(10,10).
  const TEmfRectL cut{std::clamp(std::min(src.Left, src.Right), 0, w), std::clamp(std::min(src.Top, src.Bottom), 0, h),
                      std::clamp(std::max(src.Left, src.Right), 0, w), std::clamp(std::max(src.Top, src.Bottom), 0, h)};
  // Cut only when the result is non-empty and smaller than the bitmap; bitmaps of 8 bits or fewer
  // become 24-bit copies.
  if (cut.Right > cut.Left && cut.Bottom > cut.Top && (cut.Right - cut.Left < w || cut.Bottom - cut.Top < h)) {
    auto part = std::make_unique<TBMPReader>();
    part->SetFormat(cut.Right - cut.Left, cut.Bottom - cut.Top, bmp->BitCount() <= 8 ? 24 : bmp->BitCount());
    part->CopyRect(0, 0, *bmp, cut.Left, cut.Top, cut.Right - cut.Left, cut.Bottom - cut.Top);
    bmp = std::move(part);
  }
  // Bit 24 of the blend value marks per-pixel alpha. E.g. a channel stored as 64 with alpha 128
  // becomes (64 x 255 + 64) / 128 = 128; pixels of alpha 0 become black.
  if (type == EmrAlphaBlend && (r.U32(40) >> 24 & 1) && bmp->BitCount() == 32 && bmp->HasAlphaValues()) {
    // A blend of per-pixel alpha stores its colours multiplied by alpha; the image builder wants
    // them as they are (it multiplies them itself).
    for (int row = 0; row < bmp->Height(); ++row) {
      std::uint8_t* p = bmp->ScanLine(row);
      for (int col = 0; col < bmp->Width(); ++col, p += 4) {
        const unsigned a = p[3];
        for (int k = 0; k < 3; ++k) p[k] = a ? static_cast<std::uint8_t>(std::min(255u, (p[k] * 255u + a / 2) / a)) : 0;
      }
    }
  }
  b.Image = std::move(bmp);
  return b;
}

namespace {

// 0x00RRGGBB (bitmap) and 0x00BBGGRR (metafile) colours, either way.
std::uint32_t SwapRB(std::uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Set pixels of the 8 x 8 monochrome pattern of a brush (0 when it has none).
int PatternCoverage(const TEmfBrush& brush) {
  if (brush.Bits.size() < 8) return 0;
  // Rows are four bytes apart when there are at least 32 bytes of bits, otherwise one; only each
  // row's first byte is counted.
  const std::size_t stride = brush.Bits.size() >= 32 ? 4 : 1;
  int set = 0;
  for (std::size_t row = 0; row < 8 && row * stride < brush.Bits.size(); ++row)
    set += std::popcount(static_cast<unsigned>(brush.Bits[row * stride]));
  return set;
}

}  // namespace

// Top-down pixels in the metafile's colour order. Alpha is kept only for 32-bit bitmaps with alpha
// values, from each pixel's fourth byte.
TEmfImage TCanvasConverter::ToImage(const TBMPReader& bmp) {
  TEmfImage image;
  image.Width = bmp.Width();
  image.Height = bmp.Height();
  image.Pixels.resize(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
  const bool alpha = bmp.BitCount() == 32 && bmp.HasAlphaValues();
  if (alpha) image.Alpha.resize(image.Pixels.size());
  for (int y = 0; y < image.Height; ++y) {
    const int row = image.Height - 1 - y;  // memory rows are bottom-up
    const std::uint8_t* line = bmp.ScanLine(row);
    for (int x = 0; x < image.Width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) + static_cast<std::size_t>(x);
      image.Pixels[at] = SwapRB(bmp.GetPixel(row, x));
      if (alpha) image.Alpha[at] = line[4 * x + 3];
    }
  }
  return image;
}

TFlashPlaceObject& TCanvasConverter::PlaceImage(const TEmfPoint (&corners)[4], TBMPReader& bmp) {
  // The image becomes a movie character, shown as the fit-image fill of the corner shape; it
  // counts as an image, not a shape.
  TFlashImage& image = movie_.AddCharacter(std::make_unique<TFlashImage>(&movie_), &movie_.Images());
  image.LoadFromBitmap(bmp);
  TFlashShape& shape = RectShape(corners);
  shape.SetImageFill(image, TFlashShape::kImageFit);
  ++result_.Images;
  return Place(shape);
}

// Cases are tried in order: the no-op code, the masked-pattern sequence, solid black or white,
// brush operations, a single pixel, masked and keyed blits, and finally the image with a blend
// mode.
void TCanvasConverter::Bitmap(const TEmfRecord& r) {
  const std::uint32_t type = r.Type();
  TBlit b = ReadBlit(r);
  std::uint32_t rop = b.Rop;
  if (rop == 0x00AA0029) return;  // leaves the destination as it is
  const TEmfXForm x = device_.ToOutput();
  const TEmfRectL& d = b.Dest;
  TEmfPoint c[4];
  Corners(x, d, c);
  const TEmfBrush& brush = device_.State().Brush.BrushValue;
  if (entry_ && entry_->DrawAsMask) {
    // The masked-pattern sequence: the brush's colour, as translucent as the pattern is sparse.
    FillRect(c, brush.Color).ColorTransform().SetAddA(-static_cast<std::int32_t>(std::lround(PatternCoverage(brush) / 64.0 * 255)));
    return;
  }
  if (rop == 0x42 || rop == 0xFF0062) {
    FillRect(c, rop == 0x42 ? 0 : 0xFFFFFF);
    return;
  }
  // These four codes, and any blit without a bitmap, fill the destination with the brush unless it
  // is style 1, blended by the code.
  if (rop == 0x5A0049 || rop == 0xA000C9 || rop == 0xF00021 || rop == 0xFB0A09 || !b.Image) {
    // Pattern operations: the brush.
    if (brush.Style != 1) BlendByRop(r, FillRect(c, brush.Color), rop);
    return;
  }
  TBMPReader& bmp = *b.Image;
  // A single-pixel image is drawn as a rectangle of its colour, unless it is masked, keyed or
  // carries alpha.
  if (bmp.Width() == 1 && bmp.Height() == 1 && type != EmrMaskBlt && type != EmrTransparentBlt &&
      !(bmp.BitCount() == 32 && bmp.HasAlphaValues())) {
    BlendByRop(r, FillRect(c, SwapRB(bmp.GetPixel(0, 0))), rop);
    return;
  }
  if (rop == 0x330008) {  // the inverted source, copied
    for (int row = 0; row < bmp.Height(); ++row)
      for (int col = 0; col < bmp.Width(); ++col) bmp.SetPixel(row, col, ~bmp.GetPixel(row, col) & 0xFFFFFF);
    // Inverted in place, so from here it is a plain copy.
    rop = 0xCC0020;
  }
  if (type == EmrMaskBlt || type == EmrTransparentBlt) {
    // Made 32-bit with the pixels that leave the destination as it is transparent: for a mask
    // blit, the mask's set pixels take the foreground operation (the low three bytes of the
    // four-operation code) and the others the background one (its high byte); 0xAA keeps what is
    // below. For a keyed blit, the pixels of the key colour.
    auto rgba = std::make_unique<TBMPReader>();
    rgba->SetFormat(bmp.Width(), bmp.Height(), 32);
    std::unique_ptr<TBMPReader> mask;
    if (type == EmrMaskBlt) {
      const TEmfDib m = EmfReadDib(r, 112, 116, 120, 124);
      if (!m.Empty()) {
        TMemoryStream ms(BmpFile(m));
        mask = std::make_unique<TBMPReader>();
        mask->LoadFromStream(ms);
      }
    }
    const std::uint32_t rop4 = r.U32(40);
    // E.g. 0xAACC0020: bits 16-23 are 0xCC, so foreground pixels show; bits 24-31 are 0xAA, so
    // background pixels are hidden.
    const bool foreShown = ((rop4 >> 16) & 0xFF) != 0xAA, backShown = ((rop4 >> 24) & 0xFF) != 0xAA;
    // The key, the low 24 bits, is swapped to the bitmap's order to compare with its pixels.
    const std::uint32_t key = type == EmrTransparentBlt ? SwapRB(rop4 & 0xFFFFFF) : 0;
    // The mask's origin, read only for MaskBlt.
    const int mx = type == EmrMaskBlt ? r.I32(100) : 0, my = type == EmrMaskBlt ? r.I32(104) : 0;
    for (int row = 0; row < bmp.Height(); ++row) {
      std::uint8_t* line = rgba->ScanLine(row);
      for (int col = 0; col < bmp.Width(); ++col) {
        const std::uint32_t px = bmp.GetPixel(row, col);
        bool shown = type == EmrTransparentBlt ? px != key : foreShown;
        if (mask) {
          const int top = bmp.Height() - 1 - row;  // the mask is addressed from the top
          const int mr = mask->Height() - 1 - (top + my), mc = col + mx;
          bool set = true;
          // Pixels outside the mask count as set.
          if (mr >= 0 && mc >= 0 && mr < mask->Height() && mc < mask->Width())
            set = mask->BitCount() <= 8 ? mask->GetPixelIndex(mr, mc) != 0 : (mask->GetPixel(mr, mc) & 0xFFFFFF) != 0;
          shown = set ? foreShown : backShown;
        }
        line[4 * col] = static_cast<std::uint8_t>(px), line[4 * col + 1] = static_cast<std::uint8_t>(px >> 8);
        line[4 * col + 2] = static_cast<std::uint8_t>(px >> 16), line[4 * col + 3] = shown ? 255 : 0;
      }
    }
    PlaceImage(c, *rgba);
    return;
  }
  // 32-bit bitmaps without alpha values, or drawn with 0xEE0086, are made fully opaque first.
  if (bmp.BitCount() == 32 && (!bmp.HasAlphaValues() || rop == 0xEE0086)) bmp.SetAlpha(255);
  BlendByRop(r, PlaceImage(c, bmp), rop);
}

void TCanvasConverter::BlendByRop(const TEmfRecord& r, TFlashPlaceObject& p, std::uint32_t rop) {
  switch (rop) {
    case 0x550009: p.SetBlendMode(10); break;                // invert
    case 0x5A0049: case 0x660046: p.SetBlendMode(7); break;  // difference
    case 0x8800C6: case 0xA000C9: p.SetBlendMode(6); break;  // darken
    case 0xEE0086: case 0xFB0A09: p.SetBlendMode(5); break;  // lighten
    // These keep the normal blend; an unlisted code is drawn as a copy with a warning.
    case 0xCC0020: case 0x42: case 0xFF0062: case 0xF00021: case 0x330008: break;
    default: device_.Warn(r, "raster operation drawn as a copy");
  }
}

// Returning false leaves the record to vector conversion. Text, gradients and images over the
// raster's pixel limit return false before any drawing. Everything else is drawn onto the
// reference bitmap with its output bounds tracked, and only when needsRaster is that area cut out
// and placed. Returning true means the record is handled, even if nothing was placed.
bool TCanvasConverter::RasterRecord(const TEmfRecord& r, bool needsRaster) {
  const std::uint32_t type = r.Type();
  const TEmfDCState& s = device_.State();
  const std::uint32_t mix = s.Rop2;
  // The bounds start inverted, so a record that grows nothing leaves them so.
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  auto grow = [&](const std::vector<TEmfPathPoint>& pts, double pad) {
    for (const TEmfPathPoint& p : pts) {
      minX = std::min(minX, p.P.X - pad), maxX = std::max(maxX, p.P.X + pad);
      minY = std::min(minY, p.P.Y - pad), maxY = std::max(maxY, p.P.Y + pad);
    }
  };
  auto figure = [&](const std::vector<TEmfPathPoint>& pts, bool fill, bool stroke) {
    if (fill && s.Brush.BrushValue.Style != 1) raster_->Fill(pts, s.PolyFillMode != 2, s.Brush.BrushValue.Color, mix);
    if (stroke && s.Pen.PenValue.Style != 5) raster_->Stroke(pts, device_.PenWidth(), s.Pen.PenValue.Color, mix);
    // Padded by half the pen width plus one pixel when stroking, otherwise by one pixel.
    grow(pts, stroke ? device_.PenWidth() / 2 + 1 : 1);
  };
  switch (type) {
    case EmrFillPath:
    case EmrStrokePath:
    case EmrStrokeAndFillPath: figure(device_.Path(), type != EmrStrokePath, type != EmrFillPath); break;
    case EmrBitBlt:
    case EmrStretchBlt:
    case EmrStretchDIBits:
    case EmrAlphaBlend: {
      const TBlit b = ReadBlit(r);
      if (b.Image && std::int64_t{b.Image->Width()} * b.Image->Height() > TEmfRaster::kMaxPixels) return false;
      const TEmfXForm x = device_.ToOutput();
      const TEmfPoint p = x.Apply({double(b.Dest.Left), double(b.Dest.Top)});
      const TEmfPoint q = x.Apply({double(b.Dest.Right), double(b.Dest.Bottom)});
      // Clamped to ±1e9 before rounding, so lround stays in range.
      const TEmfRectL dest{static_cast<std::int32_t>(std::lround(std::clamp(p.X, -1e9, 1e9))),
                           static_cast<std::int32_t>(std::lround(std::clamp(p.Y, -1e9, 1e9))),
                           static_cast<std::int32_t>(std::lround(std::clamp(q.X, -1e9, 1e9))),
                           static_cast<std::int32_t>(std::lround(std::clamp(q.Y, -1e9, 1e9)))};
      const TEmfImage image = b.Image ? ToImage(*b.Image) : TEmfImage{};
      // Brush style 1 passes colour 0.
      const std::uint32_t brush = s.Brush.BrushValue.Style == 1 ? 0 : s.Brush.BrushValue.Color;
      if (type == EmrAlphaBlend) {
        const std::uint32_t blend = r.U32(40);  // operation, flags, constant alpha, alpha format
        // Constant alpha comes from bits 16-23 of the blend value.
        raster_->Blit(dest, &image, brush, 0xCC0020, true, static_cast<std::uint8_t>(blend >> 16));
      } else {
        raster_->Blit(dest, &image, brush, b.Rop);
      }
      // The bounds are just the destination's two transformed corners, with no padding.
      minX = std::min(p.X, q.X), maxX = std::max(p.X, q.X), minY = std::min(p.Y, q.Y), maxY = std::max(p.Y, q.Y);
      break;
    }
    case EmrExtTextOutA:
    case EmrExtTextOutW:
    case EmrSmallTextOut:
    case EmrGradientFill:
    case EmrPolyTextOutA:
    case EmrPolyTextOutW: return false;  // not drawn on the reference bitmap
    default: {
      const TEmfFigure f = device_.Figure(r);
      if (f.Empty()) return false;
      if (type == EmrSetPixelV) {
        raster_->Fill(f.Points, true, r.U32(16), mix);
        grow(f.Points, 1);
      } else {
        figure(f.Points, f.Fill, f.Stroke);
      }
    }
  }
  // Without needsRaster the record is only mirrored on the bitmap, and vector conversion still
  // draws it.
  if (!needsRaster) return false;
  // Nothing grew the bounds: handled, with nothing placed.
  if (minX > maxX || minY > maxY) return true;
  const TEmfRectL area{static_cast<std::int32_t>(std::floor(std::clamp(minX, -1e9, 1e9))),
                       static_cast<std::int32_t>(std::floor(std::clamp(minY, -1e9, 1e9))),
                       static_cast<std::int32_t>(std::ceil(std::clamp(maxX, -1e9, 1e9))),
                       static_cast<std::int32_t>(std::ceil(std::clamp(maxY, -1e9, 1e9)))};
  const TEmfImage taken = raster_->Area(area);
  if (taken.Empty()) return true;
  // The bounds the area was clipped to.
  const TEmfRectL& rb = raster_->Bounds();
  // The area may be cut to the bitmap's bounds, so the image's corner is the greater of the two
  // left and top edges.
  const double l = std::max<double>(area.Left, rb.Left), t = std::max<double>(area.Top, rb.Top);
  TBMPReader bmp;
  bmp.SetFormat(taken.Width, taken.Height, 24);
  // BMP rows are bottom-up, hence the flipped row; colours are swapped to the bitmap's order.
  for (int y = 0; y < taken.Height; ++y)
    for (int x = 0; x < taken.Width; ++x)
      bmp.SetPixel(taken.Height - 1 - y, x, SwapRB(taken.Pixels[static_cast<std::size_t>(y) * taken.Width + x]));
  const TEmfPoint c[4] = {{l, t}, {l + taken.Width, t}, {l + taken.Width, t + taken.Height}, {l, t + taken.Height}};
  PlaceImage(c, bmp);
  return true;
}

void TCanvasConverter::Gradient(const TEmfRecord& r) {
  // Vertices are 16 bytes each from offset 36: x, y, then 16-bit channels whose high bytes give
  // the colour (0xFF00 gives 255). The 8-byte rectangle pairs follow them.
  const std::uint32_t vertices = r.U32(24), count = r.U32(28), mode = r.U32(32);
  r.Slice(36, vertices, 16);
  const std::size_t meshAt = 36 + std::size_t{vertices} * 16;
  if (mode == 2) {
    device_.Warn(r, "triangle gradients are not converted");
    return;
  }
  r.Slice(meshAt, count, 8);
  const TEmfXForm x = device_.ToOutput();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t a = r.U32(meshAt + i * 8), b = r.U32(meshAt + i * 8 + 4);
    // A vertex index past the list goes to r.Fail.
    if (a >= vertices || b >= vertices) r.Fail("gradient rectangle names a vertex past the list");
    auto vertex = [&](std::uint32_t v) { return TEmfPointL{r.I32(36 + v * 16), r.I32(40 + v * 16)}; };
    auto colour = [&](std::uint32_t v) {
      const std::size_t at = 36 + v * 16 + 8;
      return MakeSWFRGBA(static_cast<std::uint8_t>(r.U16(at) >> 8), static_cast<std::uint8_t>(r.U16(at + 2) >> 8),
                         static_cast<std::uint8_t>(r.U16(at + 4) >> 8), 255);
    };
    const TEmfPointL p = vertex(a), q = vertex(b);
    TEmfPoint c[4];
    Corners(x, {p.X, p.Y, q.X, q.Y}, c);
    TFlashShape& shape = RectShape(c);
    // Mode 1 rotates the gradient by 90 degrees; the other modes that reach here leave it at 0.
    shape.SetLinearGradient(colour(a), colour(b), mode == 1 ? 90.0f : 0.0f);
    Place(shape);
    ++result_.Shapes;
  }
}

}  // namespace glint

namespace glint {

void TCanvasConverter::FillRegion(const TEmfRecord& r) {
  // FillRgn names its brush; PaintRgn uses the selected one. The rectangles are device units.
  const bool named = r.Type() == EmrFillRgn;
  const std::uint32_t size = r.U32(24);
  // Rectangles start at 32 for FillRgn, after its brush handle at 28, and at 28 for PaintRgn.
  const auto rects = EmfRegionRects(r, named ? 32 : 28, size);
  TEmfBrush brush = device_.State().Brush.BrushValue;
  if (named) {
    const std::uint32_t handle = r.U32(28);
    // Stock brushes up to StockBlackBrush take their grey from the table in order; any other stock
    // object fills nothing, as style 1.
    if (handle & kEmfStockObject) {
      const std::uint32_t stock = handle & ~kEmfStockObject;
      static const std::uint32_t kGreys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
      if (stock <= StockBlackBrush) brush = {0, kGreys[stock], 0, {}, {}};
      else brush.Style = 1;
    } else if (const TEmfObject* o = device_.Object(handle); o && o->Kind == TEmfObject::Brush) {
      brush = o->BrushValue;
    } else {
      device_.Warn(r, "region brush " + std::to_string(handle) + " is not a brush; nothing is drawn");
      return;
    }
  }
  if (brush.Style == 1 || rects.empty()) return;
  TFlashShape& shape = NewShape();
  TFlashEdges& e = shape.Edges();
  // The rectangles are device units, so they go through the playback transform rather than
  // ToOutput.
  const TEmfXForm& x = device_.Playback();
  for (const TEmfRectL& rc : rects) {
    TEmfPoint c[4];
    Corners(x, rc, c);
    e.MoveTo(Twips(c[0].X), Twips(c[0].Y));
    for (int i = 1; i < 4; ++i) e.LineTo(Twips(c[i].X), Twips(c[i].Y));
    // Each rectangle closes back to its first corner; all of them share one fill style in one
    // shape.
    e.LineTo(Twips(c[0].X), Twips(c[0].Y));
  }
  shape.CalcBounds();
  shape.SetSolidColor(Colour(brush.Color));
  Place(shape);
  ++result_.Shapes;
}

}  // namespace glint
