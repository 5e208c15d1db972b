// Text, bitmap and gradient records of the metafile canvas.
#include <algorithm>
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
  for (char16_t c : face) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return s.empty() ? "Sans" : s;
}

// A BMP file image of a record's bitmap: file header, then the info block and the bits as stored.
std::vector<std::uint8_t> BmpFile(const TEmfDib& dib) {
  std::vector<std::uint8_t> out;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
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

TFlashShape& TCanvasConverter::RectShape(const TEmfPoint (&corners)[4]) {
  TFlashShape& shape = NewShape();
  TFlashEdges& e = shape.Edges();
  e.MoveTo(Twips(corners[0].X), Twips(corners[0].Y));
  for (int i = 1; i < 4; ++i) e.LineTo(Twips(corners[i].X), Twips(corners[i].Y));
  e.CloseShape();
  shape.CalcBounds();
  return shape;
}

void TCanvasConverter::FillRect(const TEmfPoint (&corners)[4], std::uint32_t colour) {
  TFlashShape& shape = RectShape(corners);
  shape.SetSolidColor(Colour(colour));
  Place(shape);
  ++result_.Shapes;
}

TCanvasConverter::TTextFont& TCanvasConverter::TextFont(const TEmfLogFont& lf) {
  const std::string face = Utf8Face(lf.FaceName);
  const bool bold = lf.Weight >= 600, italic = lf.Italic != 0;
  for (auto& f : fonts_)
    if (f.Face == face && f.Bold == bold && f.Italic == italic) return f;
  TFontRequest request;
  request.FaceName = face;
  request.Height = -1024;
  request.Weight = bold ? 700 : 400;
  request.Italic = italic;
  TTextFont f;
  f.Face = face;
  f.Bold = bold;
  f.Italic = italic;
  f.Font = &movie_.AddFont(face, bold, italic, 12, !canvas_.EmbedFonts);
  f.Metrics = std::make_shared<TFont>(request);
  fonts_.push_back(std::move(f));
  return fonts_.back();
}

void TCanvasConverter::Text(const TEmfRecord& r) {
  const TEmfText t = EmfReadText(r);
  const TEmfDCState& s = device_.State();
  const bool updateCP = (s.TextAlign & 1) != 0;
  const bool opaque = (t.Options & 2) != 0 && t.HasRect;
  if (t.Chars.empty() && !opaque) return;
  const TEmfXForm x = device_.ToOutput();
  if (opaque) {
    const TEmfRectL& b = t.Rect;
    const TEmfPoint c[4] = {x.Apply({double(b.Left), double(b.Top)}), x.Apply({double(b.Right), double(b.Top)}),
                            x.Apply({double(b.Right), double(b.Bottom)}), x.Apply({double(b.Left), double(b.Bottom)})};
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
  if (lf.Height == 0) em = 16;
  if (lf.Height > 0) {
    const TTextMetrics m = font.Metrics->TextMetrics();
    if (m.Height > 0) em = em * (m.Height - m.InternalLeading) / m.Height;
  }
  if (em < 0.05 || em >= 4096) {
    device_.Warn(r, "font height out of range; text skipped");
    return;
  }
  const double unit = em / font.Metrics->EmHeight();  // output pixels per font pixel
  const TTextMetrics m = font.Metrics->TextMetrics();
  const double ascent = m.Ascent * unit, height = m.Height * unit;
  // Advances: the record's spacing (logical, along x) when it has one, else the font's.
  std::vector<double> advance(chars.size());
  double fontWidth = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) fontWidth += font.Metrics->CharABCWidths(chars[i]).Advance() * unit;
  double total = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    advance[i] = i < t.Dx.size() ? std::abs(device_.LengthX(t.Dx[i]))
                                 : font.Metrics->CharABCWidths(chars[i]).Advance() * unit;
    total += advance[i];
  }
  const bool perChar = !t.Dx.empty() && chars.size() > 1 && std::abs(total - fontWidth) > 2;
  // Offsets from the reference point by the alignment bits.
  const std::uint32_t a = s.TextAlign;
  const double dy = (a & 24) == 24 ? -ascent : (a & 24) == 8 ? -height : 0;
  const double dx = (a & 6) == 2 ? -total : (a & 6) == 6 ? -total / 2 : 0;
  const TEmfPoint ref = updateCP ? device_.OutputPos() : device_.Output(t.Reference);
  const double angle = -lf.Escapement / 10.0;  // degrees, counter-clockwise on the output
  const double rad = angle * 3.14159265358979323846 / 180;
  auto at = [&](double ox, double oy) {
    return TEmfPoint{ref.X + ox * std::cos(rad) + oy * std::sin(rad), ref.Y - ox * std::sin(rad) + oy * std::cos(rad)};
  };
  if (s.BkMode == 2 && !opaque) {
    const TEmfPoint c[4] = {at(dx, dy), at(dx + total, dy), at(dx + total, dy + height), at(dx, dy + height)};
    FillRect(c, s.BkColor);
  }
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
    TSWFMatrix& mx = p.PlaceTag().Matrix();
    if (angle != 0) mx.SetRotate(static_cast<float>(angle));
    mx.SetTranslate(Twips(o.X), Twips(o.Y));
    ++result_.Texts;
  };
  if (perChar) {
    double ox = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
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

void TCanvasConverter::Bitmap(const TEmfRecord& r) {
  const std::uint32_t type = r.Type();
  TEmfRectL dest;
  std::uint32_t rop = 0xCC0020;
  TEmfDib dib;
  TEmfRectL src{0, 0, 0, 0};
  if (type == EmrStretchDIBits) {
    dest = {r.I32(24), r.I32(28), r.I32(24) + r.I32(72), r.I32(28) + r.I32(76)};
    src = {r.I32(32), r.I32(36), r.I32(32) + r.I32(40), r.I32(36) + r.I32(44)};
    rop = r.U32(68);
    dib = EmfReadDib(r, 48, 52, 56, 60);
  } else {
    dest = {r.I32(24), r.I32(28), r.I32(24) + r.I32(32), r.I32(28) + r.I32(36)};
    rop = type == EmrAlphaBlend ? 0xCC0020 : r.U32(40);
    dib = EmfReadDib(r, 84, 88, 92, 96);
    if (!dib.Empty()) {
      const bool stretch = type != EmrBitBlt;
      src = {r.I32(44), r.I32(48), r.I32(44) + (stretch ? r.I32(100) : r.I32(32)),
             r.I32(48) + (stretch ? r.I32(104) : r.I32(36))};
    }
  }
  if (rop == 0x00AA0029) return;  // leaves the destination as it is
  const TEmfXForm x = device_.ToOutput();
  const TEmfPoint c[4] = {x.Apply({double(dest.Left), double(dest.Top)}), x.Apply({double(dest.Right), double(dest.Top)}),
                          x.Apply({double(dest.Right), double(dest.Bottom)}),
                          x.Apply({double(dest.Left), double(dest.Bottom)})};
  if (rop == 0x42 || rop == 0xFF0062) {
    FillRect(c, rop == 0x42 ? 0 : 0xFFFFFF);
    return;
  }
  if (dib.Empty() || rop == 0xF00021) {
    // Pattern copy: the brush.
    const TEmfBrush& b = device_.State().Brush.BrushValue;
    if (b.Style != 1) FillRect(c, b.Color);
    return;
  }
  // The bitmap, cut to the source rectangle when that is smaller.
  TMemoryStream stream(BmpFile(dib));
  auto bmp = std::make_unique<TBMPReader>();
  bmp->LoadFromStream(stream);
  const int w = bmp->Width(), h = bmp->Height();
  const TEmfRectL cut{std::clamp(std::min(src.Left, src.Right), 0, w), std::clamp(std::min(src.Top, src.Bottom), 0, h),
                      std::clamp(std::max(src.Left, src.Right), 0, w), std::clamp(std::max(src.Top, src.Bottom), 0, h)};
  if (cut.Right > cut.Left && cut.Bottom > cut.Top && (cut.Right - cut.Left < w || cut.Bottom - cut.Top < h)) {
    auto part = std::make_unique<TBMPReader>();
    part->SetFormat(cut.Right - cut.Left, cut.Bottom - cut.Top, bmp->BitCount() <= 8 ? 24 : bmp->BitCount());
    part->CopyRect(0, 0, *bmp, cut.Left, cut.Top, cut.Right - cut.Left, cut.Bottom - cut.Top);
    bmp = std::move(part);
  }
  if (bmp->BitCount() == 32 && !bmp->HasAlphaValues()) bmp->SetAlpha(255);
  TFlashImage& image = movie_.AddCharacter(std::make_unique<TFlashImage>(&movie_), &movie_.Images());
  image.LoadFromBitmap(*bmp);
  TFlashShape& shape = RectShape(c);
  shape.SetImageFill(image, TFlashShape::kImageFit);
  TFlashPlaceObject& p = Place(shape);
  ++result_.Images;
  switch (rop) {
    case 0x550009: p.SetBlendMode(10); break;                // invert
    case 0x5A0049: case 0x660046: p.SetBlendMode(7); break;  // difference
    case 0x8800C6: case 0xA000C9: p.SetBlendMode(6); break;  // darken
    case 0xEE0086: case 0xFB0A09: p.SetBlendMode(5); break;  // lighten
    case 0xCC0020: break;
    default: device_.Warn(r, "raster operation drawn as a copy");
  }
}

void TCanvasConverter::Gradient(const TEmfRecord& r) {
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
    if (a >= vertices || b >= vertices) r.Fail("gradient rectangle names a vertex past the list");
    auto vertex = [&](std::uint32_t v) { return TEmfPointL{r.I32(36 + v * 16), r.I32(40 + v * 16)}; };
    auto colour = [&](std::uint32_t v) {
      const std::size_t at = 36 + v * 16 + 8;
      return MakeSWFRGBA(static_cast<std::uint8_t>(r.U16(at) >> 8), static_cast<std::uint8_t>(r.U16(at + 2) >> 8),
                         static_cast<std::uint8_t>(r.U16(at + 4) >> 8), 255);
    };
    const TEmfPointL p = vertex(a), q = vertex(b);
    const TEmfPoint c[4] = {x.Apply({double(p.X), double(p.Y)}), x.Apply({double(q.X), double(p.Y)}),
                            x.Apply({double(q.X), double(q.Y)}), x.Apply({double(p.X), double(q.Y)})};
    TFlashShape& shape = RectShape(c);
    shape.SetLinearGradient(colour(a), colour(b), mode == 1 ? 90.0f : 0.0f);
    Place(shape);
    ++result_.Shapes;
  }
}

}  // namespace glint
