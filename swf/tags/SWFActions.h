// ActionScript byte code as objects: one class per action record, the value list of Push, the
// label markers through which branch offsets and block sizes are resolved while a list is
// written, the raw-bytes record that keeps what the reader does not understand, and the owning
// action list with its reader and copier.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "swf/core/BitsEngine.h"

namespace glint {

class TSWFOffsetMarker;
class TSWFActionList;
class TXMLNode;
class TXMLReadWriteSettings;
struct TActionXML;

// Pseudo-codes of the library's own records. They are never written as codes: a raw record
// writes its bytes as they are, a marker writes nothing.
constexpr std::uint8_t kActionByteCode = 0xFE;
constexpr std::uint8_t kActionOffsetMarker = 0xFF;

// ---- the action base -----------------------------------------------------------------------

class TSWFAction {
 public:
  explicit TSWFAction(std::uint8_t code) : ActionCode(code) {}
  virtual ~TSWFAction() = default;
  TSWFAction(const TSWFAction&) = delete;
  TSWFAction& operator=(const TSWFAction&) = delete;

  // Copies the fields of an action of the same class (links to markers are not copied: see
  // CopyActionList).
  virtual void Assign(const TSWFAction& source);
  virtual std::uint8_t MinVersion() const { return 3; }
  // Reads the body; `be` stands after the code and length and is limited to the body. Actions
  // without fields read nothing: a body they do not use makes the list reader keep the record
  // as found.
  virtual void ReadData(TBitsEngine& /*be*/) {}
  virtual void WriteData(TBitsEngine& /*be*/) {}
  // Writes the whole record: code, then for codes of 0x80 and above the body length and body.
  // Throws ESWFRangeError when the body is longer than the 16-bit length field.
  virtual void WriteToStream(TBitsEngine& be);
  // Markers this action refers to (Jump target, block ends), for copying and for the list
  // writer. Empty slots are included; a slot is a marker created on first access.
  virtual std::vector<std::shared_ptr<TSWFOffsetMarker>*> MarkerSlots() { return {}; }

  // Bytes the record occupies in a stream.
  virtual std::uint32_t GetFullSize() const { return ActionCode < 0x80 ? 1u : BodySize + 3u; }
  // The action's name as shown in listings and error messages.
  std::string Name() const;

  std::uint8_t ActionCode;
  std::uint16_t BodySize = 0;  // found when read, recomputed on every write
};

class TSWFAction4 : public TSWFAction {
 public:
  using TSWFAction::TSWFAction;
  std::uint8_t MinVersion() const override { return 4; }
};
class TSWFAction5 : public TSWFAction {
 public:
  using TSWFAction::TSWFAction;
  std::uint8_t MinVersion() const override { return 5; }
};
class TSWFAction6 : public TSWFAction {
 public:
  using TSWFAction::TSWFAction;
  std::uint8_t MinVersion() const override { return 6; }
};
class TSWFAction7 : public TSWFAction {
 public:
  using TSWFAction::TSWFAction;
  std::uint8_t MinVersion() const override { return 7; }
};

// Actions that consist of their code alone.
#define GLINT_PLAIN_ACTION(ClassName, Code, Base) \
  class ClassName : public Base {                 \
   public:                                        \
    ClassName() : Base(Code) {}                   \
  }

// SWF 3
GLINT_PLAIN_ACTION(TSWFActionNextFrame, 0x04, TSWFAction);
GLINT_PLAIN_ACTION(TSWFActionPreviousFrame, 0x05, TSWFAction);
GLINT_PLAIN_ACTION(TSWFActionPlay, 0x06, TSWFAction);
GLINT_PLAIN_ACTION(TSWFActionStop, 0x07, TSWFAction);
GLINT_PLAIN_ACTION(TSWFActionToggleQuality, 0x08, TSWFAction);
GLINT_PLAIN_ACTION(TSWFActionStopSounds, 0x09, TSWFAction);
// SWF 4
GLINT_PLAIN_ACTION(TSWFActionAdd, 0x0A, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionSubtract, 0x0B, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionMultiply, 0x0C, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionDivide, 0x0D, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionEquals, 0x0E, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionLess, 0x0F, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionAnd, 0x10, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionOr, 0x11, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionNot, 0x12, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionStringEquals, 0x13, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionStringLength, 0x14, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionStringExtract, 0x15, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionPop, 0x17, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionToInteger, 0x18, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionGetVariable, 0x1C, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionSetVariable, 0x1D, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionSetTarget2, 0x20, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionStringAdd, 0x21, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionGetProperty, 0x22, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionSetProperty, 0x23, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionCloneSprite, 0x24, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionRemoveSprite, 0x25, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionTrace, 0x26, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionStartDrag, 0x27, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionEndDrag, 0x28, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionStringLess, 0x29, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionFSCommand2, 0x2D, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionRandomNumber, 0x30, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionMBStringLength, 0x31, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionCharToAscii, 0x32, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionAsciiToChar, 0x33, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionGetTime, 0x34, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionMBStringExtract, 0x35, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionMBCharToAscii, 0x36, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionMBAsciiToChar, 0x37, TSWFAction4);
GLINT_PLAIN_ACTION(TSWFActionCall, 0x9E, TSWFAction4);  // long form with an empty body
// SWF 5
GLINT_PLAIN_ACTION(TSWFActionDelete, 0x3A, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionDelete2, 0x3B, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionDefineLocal, 0x3C, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionCallFunction, 0x3D, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionReturn, 0x3E, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionModulo, 0x3F, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionNewObject, 0x40, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionDefineLocal2, 0x41, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionInitArray, 0x42, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionInitObject, 0x43, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionTypeOf, 0x44, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionTargetPath, 0x45, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionEnumerate, 0x46, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionAdd2, 0x47, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionLess2, 0x48, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionEquals2, 0x49, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionToNumber, 0x4A, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionToString, 0x4B, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionPushDuplicate, 0x4C, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionStackSwap, 0x4D, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionGetMember, 0x4E, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionSetMember, 0x4F, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionIncrement, 0x50, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionDecrement, 0x51, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionCallMethod, 0x52, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionNewMethod, 0x53, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionBitAnd, 0x60, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionBitOr, 0x61, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionBitXor, 0x62, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionBitLShift, 0x63, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionBitRShift, 0x64, TSWFAction5);
GLINT_PLAIN_ACTION(TSWFActionBitURShift, 0x65, TSWFAction5);
// SWF 6
GLINT_PLAIN_ACTION(TSWFActionInstanceOf, 0x54, TSWFAction6);
GLINT_PLAIN_ACTION(TSWFActionEnumerate2, 0x55, TSWFAction6);
GLINT_PLAIN_ACTION(TSWFActionStrictEquals, 0x66, TSWFAction6);
GLINT_PLAIN_ACTION(TSWFActionGreater, 0x67, TSWFAction6);
GLINT_PLAIN_ACTION(TSWFActionStringGreater, 0x68, TSWFAction6);
// SWF 7
GLINT_PLAIN_ACTION(TSWFActionThrow, 0x2A, TSWFAction7);
GLINT_PLAIN_ACTION(TSWFActionCastOp, 0x2B, TSWFAction7);
GLINT_PLAIN_ACTION(TSWFActionImplementsOp, 0x2C, TSWFAction7);
GLINT_PLAIN_ACTION(TSWFActionExtends, 0x69, TSWFAction7);

#undef GLINT_PLAIN_ACTION

// ---- actions with fields -------------------------------------------------------------------

class TSWFActionGotoFrame : public TSWFAction {
 public:
  TSWFActionGotoFrame() : TSWFAction(0x81) {}
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  std::uint16_t Frame = 0;
};

// URL and Target are written as the bytes they hold (UTF-8 inside the library) and read back
// unchanged.
class TSWFActionGetUrl : public TSWFAction {
 public:
  TSWFActionGetUrl() : TSWFAction(0x83) {}
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  std::string URL, Target;
};

class TSWFActionWaitForFrame : public TSWFAction {
 public:
  TSWFActionWaitForFrame() : TSWFAction(0x8A) {}
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  std::uint16_t Frame = 0;
  std::uint8_t SkipCount = 0;  // actions skipped when the frame is not loaded
};

class TSWFActionSetTarget : public TSWFAction {
 public:
  TSWFActionSetTarget() : TSWFAction(0x8B) {}
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  std::string TargetName;
};

class TSWFActionGoToLabel : public TSWFAction {
 public:
  TSWFActionGoToLabel() : TSWFAction(0x8C) {}
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  std::string Label;
};

class TSWFActionWaitForFrame2 : public TSWFAction4 {
 public:
  TSWFActionWaitForFrame2() : TSWFAction4(0x8D) {}
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  std::uint8_t SkipCount = 0;
};

class TSWFActionGetURL2 : public TSWFAction4 {
  friend struct TActionXML;  // the XML form keeps the unused bits too
 public:
  TSWFActionGetURL2() : TSWFAction4(0x9A) {}
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  std::uint8_t SendVarsMethod = 0;  // 0 none, 1 GET, 2 POST (3 is kept when read)
  bool LoadTargetFlag = false;
  bool LoadVariablesFlag = false;

 private:
  std::uint8_t reserved_ = 0;  // unused flag bits, kept as read
};

class TSWFActionGotoFrame2 : public TSWFAction4 {
  friend struct TActionXML;  // the XML form keeps the unused bits too
 public:
  TSWFActionGotoFrame2() : TSWFAction4(0x9F) {}
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  bool PlayFlag = false;
  bool SceneBiasFlag = false;
  std::uint16_t SceneBias = 0;  // written only with SceneBiasFlag

 private:
  std::uint8_t reserved_ = 0;  // unused flag bits, kept as read
};

class TSWFActionStoreRegister : public TSWFAction5 {
 public:
  TSWFActionStoreRegister() : TSWFAction5(0x87) {}
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  std::uint8_t RegisterNumber = 0;
};

// Throws ESWFRangeError on write for more than 65535 constants.
class TSWFActionConstantPool : public TSWFAction5 {
 public:
  TSWFActionConstantPool() : TSWFAction5(0x88) {}
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  std::vector<std::string> Constants;
};

// ---- Push ----------------------------------------------------------------------------------

// Push value types, numbered as the format numbers them.
enum class TSWFValueType : std::uint8_t {
  String = 0, Float = 1, Null = 2, Undefined = 3, Register = 4, Boolean = 5, Double = 6,
  Integer = 7, Constant8 = 8, Constant16 = 9, Default = 10
};

// The kinds of value a push value can hold: undefined (monostate), null, boolean, integer,
// single, double, string.
using TPushVariant = std::variant<std::monostate, std::nullptr_t, bool, std::int64_t, float, double, std::string>;

class TPushValueInfo {
 public:
  // Sets the value and derives its type: integers within the 32-bit signed range give Integer,
  // larger ones Double (the integer field holds 32 bits); float gives Float; double Double;
  // bool Boolean; null Null; undefined (monostate) Undefined; a string String, except the
  // strings "FlashVar_undefined" and "FlashVar_null", which give Undefined and Null.
  void SetValue(const TPushVariant& value);
  // Any integer type (bool gives Boolean).
  template <std::integral I>
  void SetValue(I v) {
    if constexpr (std::is_same_v<I, bool>)
      SetValue(TPushVariant(v));
    else if constexpr (std::is_signed_v<I>)
      SetValue(TPushVariant(static_cast<std::int64_t>(v)));
    else
      SetUnsigned(static_cast<std::uint64_t>(v));
  }
  void SetValue(const char* s) { SetValue(TPushVariant(std::string(s))); }

  const TPushVariant& Value() const { return value_; }
  TSWFValueType ValueType() const { return type_; }
  // Forces an encoding (register, constant index, integer, double ...); Default is ignored.
  void SetValueType(TSWFValueType t);
  bool IsValid() const { return valid_; }
  // Stores a value with its type exactly as given (the reader's way: a string read stays a
  // string whatever its text).
  void SetStored(TPushVariant value, TSWFValueType type) {
    value_ = std::move(value);
    type_ = type;
    valid_ = true;
  }

  // The value converted for the encodings that need a number or a string.
  std::int64_t AsInteger() const;
  double AsDouble() const;
  std::string AsString() const;

 private:
  void SetUnsigned(std::uint64_t v);

  TPushVariant value_;
  TSWFValueType type_ = TSWFValueType::Undefined;
  bool valid_ = false;
};

// Push. MinVersion is 4 when every value is a string or a float, else 5. A value that does not
// fit the encoding forced on it (register 300, integer 2^40) throws ESWFRangeError on write.
class TSWFActionPush : public TSWFAction4 {
 public:
  TSWFActionPush() : TSWFAction4(0x96) {}
  void Assign(const TSWFAction& source) override;
  std::uint8_t MinVersion() const override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;

  // Appends a value and returns its index.
  std::size_t AddValue(const TPushVariant& value);
  template <std::integral I>
  std::size_t AddValue(I v) {
    Values.emplace_back().SetValue(v);
    return Values.size() - 1;
  }
  std::size_t AddValue(const char* s) { return AddValue(TPushVariant(std::string(s))); }
  // Appends a value with a forced encoding (register, constant index, ...).
  std::size_t AddValue(const TPushVariant& value, TSWFValueType type);
  TPushValueInfo& ValueInfo(std::size_t i) { return Values.at(i); }
  const TPushValueInfo& ValueInfo(std::size_t i) const { return Values.at(i); }
  std::size_t ValueCount() const { return Values.size(); }

  std::vector<TPushValueInfo> Values;
};

// ---- markers and branching actions ---------------------------------------------------------

// A label in an action list. Branching actions link to it; when the list is written, the marker
// records its position (target of later branches) or patches the offset fields of the actions
// written before it (forward branches). A distance that does not fit its field throws
// ESWFRangeError naming the action and the label.
class TSWFOffsetMarker : public TSWFAction {
 public:
  TSWFOffsetMarker() : TSWFAction(kActionOffsetMarker) {}
  explicit TSWFOffsetMarker(std::string label) : TSWFAction(kActionOffsetMarker), LabelName(std::move(label)) {}
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& /*be*/) override {}
  // Records the position and patches pending forward fields.
  void WriteData(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override { WriteData(be); }
  std::uint32_t GetFullSize() const override { return 0; }

  // How one offset or size field measures its distance to the marker.
  struct TFieldRef {
    std::uint64_t FieldPosition = 0;  // absolute position of the field in the destination stream
    bool Signed = true;               // branch offsets are signed, block sizes unsigned
    std::uint8_t Width = 0;           // field bytes, 2 or 4; 0 takes the marker's SizeOffset
    std::uint8_t OwnerCode = 0;       // code of the referring action, for messages
    // Distance base: the end of the field unless BaseMarker or BasePosition says otherwise.
    const TSWFOffsetMarker* BaseMarker = nullptr;
    std::int64_t BasePosition = -1;
  };
  // Called by the referring action while it writes its body into `body`: writes the distance
  // when the marker has already been written in this pass, else a placeholder that the marker
  // patches when it is reached.
  void WriteOffset(TBitsEngine& body, const TFieldRef& ref);

  // Forgets the positions of the previous write (the list does this before each write).
  void BeginWrite();
  // Forward fields still waiting for this marker (non-empty after a write: not in the list).
  bool HasPendingFields() const { return !pending_.empty(); }
  bool WrittenInPass() const { return written_; }
  std::uint64_t PlacedPosition() const { return placedPosition_; }
  std::string DisplayName() const;

  bool IsPlaced = false;    // stands in a list
  bool JumpToBack = true;   // last write found it before its referring action
  // False for labels made by the reader: the actions read keep their offsets as read (they are
  // static). A branch added later that links such a label still gets its distance resolved.
  bool IsUsing = true;
  std::string LabelName;
  std::uint64_t RootStreamPosition = 0;  // field position of the last referring action
  std::uint8_t SizeOffset = 2;           // width of fields that do not give their own: 2 or 4
  std::uint64_t StartPosition = 0;       // marker position, or last placeholder position

 private:
  std::uint8_t WidthOf(const TFieldRef& ref) const { return (ref.Width ? ref.Width : SizeOffset) == 4 ? 4 : 2; }
  std::int64_t Distance(const TFieldRef& ref, std::uint64_t target) const;
  void PutField(TBitsEngine& be, const TFieldRef& ref, std::int64_t value) const;

  bool written_ = false;
  std::uint64_t placedPosition_ = 0;
  std::vector<TFieldRef> pending_;
};

// Marker ending one block of a Try. PrevMarker is the marker ending the preceding block of the
// same Try (set when the Try is written); blocks are measured from it.
class TSWFTryOffsetMarker : public TSWFOffsetMarker {
 public:
  using TSWFOffsetMarker::TSWFOffsetMarker;
  const TSWFOffsetMarker* PrevMarker = nullptr;
};

// The common part of actions that hold an offset or size resolved through a marker.
class TSWFBranchingAction : public TSWFAction {
 public:
  using TSWFAction::TSWFAction;
  void WriteToStream(TBitsEngine& be) override;
  bool StaticOffset = false;        // write the stored value; set by the setters and the reader
  std::uint64_t StartPosition = 0;  // position of the record when last written

 protected:
  // Writes one field: the stored value when static or unlinked, else through the marker.
  void WriteField(TBitsEngine& body, std::int64_t stored, const std::shared_ptr<TSWFOffsetMarker>& marker,
                  bool isSigned, std::int64_t basePosition = -1, const TSWFOffsetMarker* baseMarker = nullptr);
};

// Jump and If: a signed 16-bit offset from the end of the record.
class TSWFActionJump : public TSWFBranchingAction {
 public:
  TSWFActionJump() : TSWFBranchingAction(0x99) {}
  std::uint8_t MinVersion() const override { return 4; }
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  std::vector<std::shared_ptr<TSWFOffsetMarker>*> MarkerSlots() override { return {&jumpLabel_}; }

  std::int16_t BranchOffset = 0;
  void SetBranchOffset(std::int16_t v) { BranchOffset = v; StaticOffset = true; }
  // The target label, created on first access.
  const std::shared_ptr<TSWFOffsetMarker>& JumpLabel();
  bool HasJumpLabel() const { return jumpLabel_ != nullptr; }
  void SetJumpLabel(std::shared_ptr<TSWFOffsetMarker> m) { jumpLabel_ = std::move(m); }

 protected:
  explicit TSWFActionJump(std::uint8_t code) : TSWFBranchingAction(code) {}

 private:
  std::shared_ptr<TSWFOffsetMarker> jumpLabel_;
};

class TSWFActionIf : public TSWFActionJump {
 public:
  TSWFActionIf() : TSWFActionJump(0x9D) {}
};

// Actions whose last field is the byte length of the block that follows them (With, the two
// function definitions). EndLabel, placed after the block, yields that length.
class TSWFBlockAction : public TSWFBranchingAction {
 public:
  using TSWFBranchingAction::TSWFBranchingAction;
  std::vector<std::shared_ptr<TSWFOffsetMarker>*> MarkerSlots() override { return {&endLabel_}; }
  const std::shared_ptr<TSWFOffsetMarker>& EndLabel();
  bool HasEndLabel() const { return endLabel_ != nullptr; }
  void SetEndLabel(std::shared_ptr<TSWFOffsetMarker> m) { endLabel_ = std::move(m); }

 protected:
  void WriteBlockSize(TBitsEngine& body, std::uint16_t stored) { WriteField(body, stored, endLabel_, false); }

 private:
  std::shared_ptr<TSWFOffsetMarker> endLabel_;
};

class TSWFActionWith : public TSWFBlockAction {
 public:
  TSWFActionWith() : TSWFBlockAction(0x94) {}
  std::uint8_t MinVersion() const override { return 5; }
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  std::uint16_t Size = 0;
  void SetSize(std::uint16_t v) { Size = v; StaticOffset = true; }
};

class TSWFActionDefineFunction : public TSWFBlockAction {
 public:
  TSWFActionDefineFunction() : TSWFBlockAction(0x9B) {}
  std::uint8_t MinVersion() const override { return 5; }
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  std::string FunctionName;  // empty for a function literal
  std::vector<std::string> Params;
  std::uint16_t CodeSize = 0;
  void SetCodeSize(std::uint16_t v) { CodeSize = v; StaticOffset = true; }
};

struct TSWFFunctionParam {
  std::string Name;
  std::uint8_t Register = 0;  // 0: the parameter lives in a variable
  bool operator==(const TSWFFunctionParam&) const = default;
};

class TSWFActionDefineFunction2 : public TSWFBlockAction {
  friend struct TActionXML;  // the XML form keeps the unused bits too
 public:
  TSWFActionDefineFunction2() : TSWFBlockAction(0x8E) {}
  std::uint8_t MinVersion() const override { return 7; }
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;

  void AddParam(std::string name, std::uint8_t reg) { Params.push_back({std::move(name), reg}); }
  std::uint8_t& ParamRegister(std::size_t i) { return Params.at(i).Register; }

  std::string FunctionName;
  std::vector<TSWFFunctionParam> Params;
  std::uint8_t RegisterCount = 0;
  bool PreloadArguments = false, PreloadGlobal = false, PreloadParent = false, PreloadRoot = false,
       PreloadSuper = false, PreloadThis = false, SuppressArguments = false, SuppressSuper = false,
       SuppressThis = false;
  std::uint16_t CodeSize = 0;
  void SetCodeSize(std::uint16_t v) { CodeSize = v; StaticOffset = true; }

 private:
  std::uint8_t reserved_ = 0;  // unused bits of the second flag byte, kept as read
};

// Try: the try block follows the record, then the catch block, then the finally block. Each
// block's length is resolved by the marker placed at its end (TryLabel, CatchLabel, FinallyLabel).
class TSWFActionTry : public TSWFBranchingAction {
  friend struct TActionXML;  // the XML form keeps the unused bits too
 public:
  TSWFActionTry() : TSWFBranchingAction(0x8F) {}
  std::uint8_t MinVersion() const override { return 7; }
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& be) override;
  void WriteData(TBitsEngine& be) override;
  std::vector<std::shared_ptr<TSWFOffsetMarker>*> MarkerSlots() override;

  bool CatchBlockFlag = false, FinallyBlockFlag = false, CatchInRegisterFlag = false;
  std::string CatchName;
  std::uint8_t CatchRegister = 0;
  std::uint16_t TrySize = 0, CatchSize = 0, FinallySize = 0;
  void SetTrySize(std::uint16_t v) { TrySize = v; StaticOffset = true; }
  void SetCatchSize(std::uint16_t v) { CatchSize = v; StaticOffset = true; }
  void SetFinallySize(std::uint16_t v) { FinallySize = v; StaticOffset = true; }

  // Block-end labels (TSWFTryOffsetMarker), created on first access.
  const std::shared_ptr<TSWFOffsetMarker>& TryLabel() { return Label(tryLabel_); }
  const std::shared_ptr<TSWFOffsetMarker>& CatchLabel() { return Label(catchLabel_); }
  const std::shared_ptr<TSWFOffsetMarker>& FinallyLabel() { return Label(finallyLabel_); }

 private:
  const std::shared_ptr<TSWFOffsetMarker>& Label(std::shared_ptr<TSWFOffsetMarker>& slot);
  std::shared_ptr<TSWFOffsetMarker> tryLabel_, catchLabel_, finallyLabel_;
  std::uint8_t reserved_ = 0;  // unused flag bits, kept as read
};

// ---- raw bytes -----------------------------------------------------------------------------

// Bytes kept as found: an action the library does not know (complete with its code and length)
// or a whole undecoded script. Written back unchanged.
class TSWFActionByteCode : public TSWFAction4 {
 public:
  TSWFActionByteCode() : TSWFAction4(kActionByteCode) {}
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& /*be*/) override {}
  void WriteData(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override { WriteData(be); }
  std::uint32_t GetFullSize() const override { return static_cast<std::uint32_t>(Data.size()); }

  std::uint32_t DataSize() const { return static_cast<std::uint32_t>(Data.size()); }
  void SetSize(std::size_t n) { Data.assign(n, 0); }
  std::uint8_t& ByteAt(std::size_t i) { return Data.at(i); }
  // Two upper-case hexadecimal digits per byte.
  std::string GetHexString() const;
  // Throws std::invalid_argument for text that is not pairs of hexadecimal digits.
  void SetHexString(std::string_view text);

  std::vector<std::uint8_t> Data;
};

// ---- the list ------------------------------------------------------------------------------

// An ordered list that owns its actions. Markers are shared with the actions that link to them,
// so a marker stays alive while either the list or a referring action holds it.
class TSWFActionList {
 public:
  TSWFActionList() = default;
  TSWFActionList(const TSWFActionList&) = delete;
  TSWFActionList& operator=(const TSWFActionList&) = delete;
  TSWFActionList(TSWFActionList&&) = default;
  TSWFActionList& operator=(TSWFActionList&&) = default;
  virtual ~TSWFActionList() = default;

  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  // Throws std::out_of_range for a bad index.
  TSWFAction& operator[](std::size_t i) const { return *items_.at(i); }
  TSWFAction& Last() const { return *items_.at(items_.size() - 1); }
  const std::shared_ptr<TSWFAction>& Item(std::size_t i) const { return items_.at(i); }

  // Creates an action of class T at the end and returns it.
  template <typename T, typename... Args>
  T& Add(Args&&... args) {
    auto p = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *p;
    Add(std::shared_ptr<TSWFAction>(std::move(p)));
    return ref;
  }
  // Appends an action (a marker is marked placed). Returns it.
  TSWFAction& Add(std::shared_ptr<TSWFAction> action);
  // Creates a marker, places it at the end and returns it for linking (a backward target).
  std::shared_ptr<TSWFOffsetMarker> AddMarker(std::string label = {});
  void Insert(std::size_t index, std::shared_ptr<TSWFAction> action);
  void Delete(std::size_t index);
  void Clear() { items_.clear(); }
  // Index of the action, or -1.
  int IndexOf(const TSWFAction* action) const;

  // Largest MinVersion of the actions, at least 3.
  std::uint8_t MinVersion() const;
  // Writes the actions in order (no end byte) and resolves every linked offset. Throws
  // ESWFRangeError when a distance does not fit its field or a linked label is not in the list.
  void WriteToStream(TBitsEngine& be);
  // The actions as written, followed by the end byte 0 when endByte (as DoAction stores them).
  std::vector<std::uint8_t> ToBytes(bool endByte = true);

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::shared_ptr<TSWFAction>> items_;
};

// A new action of the class for `code` (kActionByteCode and kActionOffsetMarker included), or
// nullptr for a code the library does not know.
std::unique_ptr<TSWFAction> CreateActionByCode(std::uint8_t code);
// "Push", "GetURL2" ... ("ActionPush" with prefix); "Unknown N" for codes not in the table.
std::string ActionName(int code, bool withPrefix = false);
// Code for a name compared without case ("Offset" gives 0xFF); -1 when unknown.
int ActionCodeByName(std::string_view name);

// XML form of a list: one child element per action, named by the action table, label markers as
// "Offset" elements. Branch targets and block ends that fall on a marker of the list are written as
// label names, any other as the stored number. In external files when the settings say so.
void WriteActionListXML(TXMLNode& node, TSWFActionList& list, TXMLReadWriteSettings& settings);
// Appends the actions of the element's children and links every label name to the one marker of
// that name. Unknown names, unknown or missing attributes, labels that name no marker or a marker
// given twice are errors naming the element.
void ReadActionListXML(const TXMLNode& node, TSWFActionList& list, TXMLReadWriteSettings& settings);

// Reads actions from the engine's position until the end code 0 or until `size` bytes are read.
// Reads stay within `size` and within each action's declared length; truncated or malformed
// records throw ESWFFormatError. Unknown codes (0xFE and 0xFF included) become raw records that
// write back unchanged. Branch targets are marked with labels that keep the offsets as read.
void ReadActionList(TBitsEngine& be, TSWFActionList& list, std::uint64_t size);
// Appends copies of Source's actions to Dest, linking copied branches to the copied markers.
void CopyActionList(const TSWFActionList& source, TSWFActionList& dest);
// Position after the next end code, or the current position when none is found; the stream
// position is restored.
std::uint64_t FindActionsEnd(TBitsEngine& be);

}  // namespace glint
