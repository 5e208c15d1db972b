// Bitmap tags: JPEG and lossless images, and the data-block tag they build on.
#pragma once

#include <functional>

#include "swf/tags/SWFObject.h"

namespace glint {

// A tag that carries an opaque byte block. The block is owned by the tag (Data); a writer that
// wants to stream its bytes at write time instead (an image builder copying a file) sets
// OnDataWrite, which is then called in place of writing Data.
class TSWFDataObject : public TSWFObject {
 public:
  using TDataWriteEvent = std::function<void(TSWFObject& sender, TBitsEngine& be)>;

  explicit TSWFDataObject(std::uint16_t tagCode) : TSWFObject(tagCode) {}
  // Copies the fields; with a callback set on the source only the callback is copied.
  void Assign(const TBasedSWFObject& source) override;

  std::int32_t DataSize() const { return static_cast<std::int32_t>(Data.size()); }

  std::vector<std::uint8_t> Data;
  TDataWriteEvent OnDataWrite;

 protected:
  // Writes the block through the callback or from Data.
  void WriteData(TBitsEngine& be);
};

class TSWFImageTag : public TSWFDataObject {
 public:
  explicit TSWFImageTag(std::uint16_t tagCode) : TSWFDataObject(tagCode) {}
  void Assign(const TBasedSWFObject& source) override;
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&CharacterId, true});
    return true;
  }

  std::uint16_t CharacterId = 0;
};

// A JPEG image (tag 6: the encoding tables are in the movie's JPEGTables tag).
//
// How the JPEG block of DefineBits, JPEGTables, DefineBitsJPEG2 and DefineBitsJPEG3 sits in Data:
// - a block that runs from a start-of-image to an end-of-image marker keeps what lies between the
//   two, and is written back between them;
// - any other block (one with the header 0xFF 0xD9 0xFF 0xD8 that older writers put in front of
//   the JPEG, a PNG or GIF in a version 8 file, bytes after the end-of-image marker, a block too
//   short for its markers) is kept whole with DataIsBlock set and written back unchanged.
// So every block read is written back byte for byte. Data set by a program is written as it is
// when it is a whole JPEG (it starts with a start-of-image marker), and between the two markers
// otherwise. No header is put in front: players read a plain JPEG in every version, and in
// version 8 files swf-parser reads nothing else.
class TSWFDefineBits : public TSWFImageTag {
 public:
  TSWFDefineBits() : TSWFImageTag(6) {}
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  // Data is the block exactly as stored.
  bool DataIsBlock = false;

 protected:
  explicit TSWFDefineBits(std::uint16_t tagCode) : TSWFImageTag(tagCode) {}
};

// The encoding tables shared by the movie's DefineBits tags; the block is kept as for DefineBits.
class TSWFJPEGTables : public TSWFDataObject {
 public:
  TSWFJPEGTables() : TSWFDataObject(8) {}
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  bool DataIsBlock = false;
};

class TSWFDefineBitsJPEG2 : public TSWFDefineBits {
 public:
  TSWFDefineBitsJPEG2() : TSWFDefineBits(21) {}
  std::uint8_t MinVersion() const override { return 2; }

 protected:
  explicit TSWFDefineBitsJPEG2(std::uint16_t tagCode) : TSWFDefineBits(tagCode) {}
};

// A JPEG with a zlib-compressed alpha plane (one byte per pixel) after it.
class TSWFDefineBitsJPEG3 : public TSWFDefineBitsJPEG2 {
 public:
  TSWFDefineBitsJPEG3() : TSWFDefineBitsJPEG2(35) {}
  std::uint8_t MinVersion() const override { return 3; }
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::int32_t AlphaDataSize() const { return static_cast<std::int32_t>(AlphaData.size()); }

  // The compressed alpha plane as stored.
  std::vector<std::uint8_t> AlphaData;
  TDataWriteEvent OnAlphaDataWrite;
};

// The JPEG block as a tag stores it, built from Data and DataIsBlock; and a stored block split
// back into them (see TSWFDefineBits). The XML form carries the block.
std::vector<std::uint8_t> JPEGBlockOf(const std::vector<std::uint8_t>& data, bool dataIsBlock);
void SplitJPEGBlock(std::vector<std::uint8_t> block, std::vector<std::uint8_t>& data, bool& dataIsBlock);

// Formats of the lossless tags.
enum : std::uint8_t { BitmapFormatColorMapped = 3, BitmapFormatRGB15 = 4, BitmapFormatRGB24 = 5 };

class TSWFDefineBitsLossless : public TSWFImageTag {
 public:
  TSWFDefineBitsLossless() : TSWFImageTag(20) {}
  std::uint8_t MinVersion() const override { return 2; }
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  // Colour-table entries minus one, present when the format is colour-mapped.
  std::uint8_t BitmapColorTableSize = 0;
  // 3 colour-mapped, 4 15-bit RGB, 5 24-bit RGB (32-bit ARGB in DefineBitsLossless2).
  std::uint8_t BitmapFormat = BitmapFormatRGB24;
  std::uint16_t BitmapHeight = 0;
  std::uint16_t BitmapWidth = 0;
  // Data holds the zlib stream exactly as stored; the tag never inflates it.

 protected:
  explicit TSWFDefineBitsLossless(std::uint16_t tagCode) : TSWFImageTag(tagCode) {}
};

class TSWFDefineBitsLossless2 : public TSWFDefineBitsLossless {
 public:
  TSWFDefineBitsLossless2() : TSWFDefineBitsLossless(36) {}
  std::uint8_t MinVersion() const override { return 3; }
};

}  // namespace glint
