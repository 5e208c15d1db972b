// The roots of every object in a movie: tag objects (TSWFObject), which mirror SWF tags field by
// field, and builder objects (TFlashObject, in movie/), which write one or more tags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/core/BitsEngine.h"
#include "swf/core/SWFRecords.h"
#include "swf/xml/XMLSettings.h"

namespace glint {

class TXMLNode;

class TBasedSWFObject {
 public:
  virtual ~TBasedSWFObject() = default;
  TBasedSWFObject() = default;
  TBasedSWFObject(const TBasedSWFObject&) = delete;
  TBasedSWFObject& operator=(const TBasedSWFObject&) = delete;

  // Copies all fields from an object of the same class.
  virtual void Assign(const TBasedSWFObject& source) = 0;
  // 0 for tag and record objects, 1 for builder objects.
  virtual int LibraryLevel() const = 0;
  // The lowest SWF version the object needs.
  virtual std::uint8_t MinVersion() const { return 1; }
  virtual void WriteToStream(TBitsEngine& be) = 0;
  virtual void ReadFromXML(TXMLNode& /*node*/, TXMLReadWriteSettings& /*settings*/) {}
};

class TSWFObject : public TBasedSWFObject {
 public:
  explicit TSWFObject(std::uint16_t tagCode = 0) : TagCode(tagCode) {}

  void Assign(const TBasedSWFObject& source) override;
  int LibraryLevel() const override { return 0; }
  // Writes the tag: header and body. The body is encoded into a buffer first; its size becomes
  // BodySize and picks the short or long header.
  void WriteToStream(TBitsEngine& be) override;
  // Reads the body. The reader has consumed the header, set BodySize, and limited `be` to the body.
  virtual void ReadFromStream(TBitsEngine& /*be*/) {}
  virtual void WriteTagBody(TBitsEngine& /*be*/) {}
  virtual void WriteToXML(TXMLNode& /*node*/, TXMLReadWriteSettings& /*settings*/) {}

  // The tag encoded as it would be written (header and body).
  std::vector<std::uint8_t> ToBytes();
  std::uint32_t GetFullSize() const { return BodySize + 2 + (BodySize > 62 ? 4 : 0); }

  std::uint32_t BodySize = 0;
  std::uint16_t TagCode = 0;
};

// The body an object writes (empty for End and ShowFrame).
std::vector<std::uint8_t> EncodeTagBody(TSWFObject& object);

// A tag kept as its body bytes, written back unchanged.
class TSWFRawBodyTag : public TSWFObject {
 public:
  explicit TSWFRawBodyTag(std::uint16_t tagCode = 0) : TSWFObject(tagCode) {}
  void Assign(const TBasedSWFObject& source) override;
  // Reads everything up to the read limit (the end of the tag body).
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  // XML form: the body as hex text, or in an external "notident" file when the settings send raw
  // tags to files.
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::vector<std::uint8_t> Data;
};

// A tag of a code the library does not model (or a body it could not parse): its bytes are kept
// and written back unchanged under its own code.
class TSWFByteCodeTag : public TSWFRawBodyTag {
 public:
  explicit TSWFByteCodeTag(std::uint16_t tagCode = 0) : TSWFRawBodyTag(tagCode) {}
  std::string Label = "Uniknow tag";
};

// Declares a tag class whose body is kept as raw bytes until its fields are modelled.
#define GLINT_RAW_TAG_CLASS(ClassName, Code, MinVer)                        \
  class ClassName : public TSWFRawBodyTag {                                 \
   public:                                                                  \
    ClassName() : TSWFRawBodyTag(Code) {}                                   \
    std::uint8_t MinVersion() const override { return MinVer; }             \
  }

}  // namespace glint
