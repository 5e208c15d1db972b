// The roots of every object in a movie: tag objects (TSWFObject), which mirror SWF tags field by
// field, and builder objects (TFlashObject, in movie/), which write one or more tags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/core/BitsEngine.h"
#include "swf/core/SWFRecords.h"

namespace glint {

class TXMLNode;
class TXMLReadWriteSettings;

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
  // The SWF version of the file the object is read from or written into. The reader tells every tag
  // before its body is read, the movie tells every object before anything is written, so that
  // version-dependent encodings (8-bit code page or UTF-8 strings, clip-event flag width) match the
  // header. Objects without such encodings ignore it.
  virtual void SetSWFVersion(std::uint8_t /*version*/) {}
};

// A character ID held by a tag: its own (a definition) or one it refers to.
struct TCharacterIdSlot {
  std::uint16_t* Id;  // the field inside the tag object
  bool IsDefinition;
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

  // The character IDs this tag defines and refers to, in the order the body holds them, as
  // pointers to its fields: read through them to list the IDs, write through them to renumber.
  // Leave out fields the body does not hold (a placement without character, a text record without
  // font). Returns true when the class reports its IDs this way; the default, false, means the tag
  // is kept as bytes and its IDs are found by walking the body (FindCharacterIds in swf/read).
  // A tag class that holds character IDs overrides it, e.g.
  //   bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
  //     ids.push_back({&CharacterId, true});
  //     if (HasFont) ids.push_back({&FontId, false});
  //     return true;
  //   }
  // The slots stay valid until the object is changed.
  virtual bool CharacterIds(std::vector<TCharacterIdSlot>& /*ids*/) { return false; }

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
