/*
 * Converts SWF action records between their binary form, a list of typed action objects and an XML
 * form. A code table supplies each action's name and factory. ReadActionList parses records into
 * that list and keeps any record it cannot model exactly as raw bytes; TLabelPlacer then inserts
 * offset markers wherever a branch or block offset lands on a record boundary. When a list is
 * written, its markers are reset first, branching actions emit zero placeholders for labels not
 * yet reached, and each marker patches those fields in the output stream once its own position is
 * known. The XML writer names the markers and prints label names in place of offsets; the XML
 * reader builds all the actions first and links label names to markers afterwards, so a label may
 * be referenced before it appears.
 */
#include "swf/tags/SWFActions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "platform/Streams.h"
#include "platform/XMLDocument.h"
#include "swf/xml/XMLData.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

namespace {

// Copies the fields of `source` into `self` when both are of class T.
template <typename T, typename F>
void AssignAs(T& self, const TSWFAction& source, F copy) {
  // The base fields (BodySize) are copied from any source. The class-specific fields are copied
  // only when `source` really is a T, so assigning from another action class leaves them
  // untouched.
  self.TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const T*>(&source)) copy(*s);
}

// Wraps a label name in single quotes for the error messages below.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

// ---- names and the factory -----------------------------------------------------------------

namespace {

// One row of the action table: the record code, the name used for XML element names and messages,
// and a factory that makes an empty action of the matching class.
struct TActionEntry {
  std::uint8_t Code;
  const char* Name;
  std::unique_ptr<TSWFAction> (*Make)();
};

// One factory function per action class, so the table can hold plain function pointers.
template <typename T>
std::unique_ptr<TSWFAction> Make() {
  return std::make_unique<T>();
}

// Lookup by code goes through the 256-slot index built in FindAction. Only ActionCodeByName walks
// this array in order, and it takes the first name that matches.
const TActionEntry kActions[] = {
    {0x04, "NextFrame", Make<TSWFActionNextFrame>},
    {0x05, "PreviousFrame", Make<TSWFActionPreviousFrame>},
    {0x06, "Play", Make<TSWFActionPlay>},
    {0x07, "Stop", Make<TSWFActionStop>},
    {0x08, "ToggleQuality", Make<TSWFActionToggleQuality>},
    {0x09, "StopSounds", Make<TSWFActionStopSounds>},
    {0x81, "GotoFrame", Make<TSWFActionGotoFrame>},
    {0x83, "GetURL", Make<TSWFActionGetUrl>},
    {0x8A, "WaitForFrame", Make<TSWFActionWaitForFrame>},
    {0x8B, "SetTarget", Make<TSWFActionSetTarget>},
    {0x8C, "GoToLabel", Make<TSWFActionGoToLabel>},
    {0x0A, "Add", Make<TSWFActionAdd>},
    {0x0B, "Subtract", Make<TSWFActionSubtract>},
    {0x0C, "Multiply", Make<TSWFActionMultiply>},
    {0x0D, "Divide", Make<TSWFActionDivide>},
    {0x0E, "Equals", Make<TSWFActionEquals>},
    {0x0F, "Less", Make<TSWFActionLess>},
    {0x10, "And", Make<TSWFActionAnd>},
    {0x11, "Or", Make<TSWFActionOr>},
    {0x12, "Not", Make<TSWFActionNot>},
    {0x13, "StringEquals", Make<TSWFActionStringEquals>},
    {0x14, "StringLength", Make<TSWFActionStringLength>},
    {0x15, "StringExtract", Make<TSWFActionStringExtract>},
    {0x17, "Pop", Make<TSWFActionPop>},
    {0x18, "ToInteger", Make<TSWFActionToInteger>},
    {0x1C, "GetVariable", Make<TSWFActionGetVariable>},
    {0x1D, "SetVariable", Make<TSWFActionSetVariable>},
    {0x20, "SetTarget2", Make<TSWFActionSetTarget2>},
    {0x21, "StringAdd", Make<TSWFActionStringAdd>},
    {0x22, "GetProperty", Make<TSWFActionGetProperty>},
    {0x23, "SetProperty", Make<TSWFActionSetProperty>},
    {0x24, "CloneSprite", Make<TSWFActionCloneSprite>},
    {0x25, "RemoveSprite", Make<TSWFActionRemoveSprite>},
    {0x26, "Trace", Make<TSWFActionTrace>},
    {0x27, "StartDrag", Make<TSWFActionStartDrag>},
    {0x28, "EndDrag", Make<TSWFActionEndDrag>},
    {0x29, "StringLess", Make<TSWFActionStringLess>},
    {0x2D, "FSCommand2", Make<TSWFActionFSCommand2>},
    {0x30, "RandomNumber", Make<TSWFActionRandomNumber>},
    {0x31, "MBStringLength", Make<TSWFActionMBStringLength>},
    {0x32, "CharToAscii", Make<TSWFActionCharToAscii>},
    {0x33, "AsciiToChar", Make<TSWFActionAsciiToChar>},
    {0x34, "GetTime", Make<TSWFActionGetTime>},
    {0x35, "MBStringExtract", Make<TSWFActionMBStringExtract>},
    {0x36, "MBCharToAscii", Make<TSWFActionMBCharToAscii>},
    {0x37, "MBAsciiToChar", Make<TSWFActionMBAsciiToChar>},
    {0x8D, "WaitForFrame2", Make<TSWFActionWaitForFrame2>},
    {0x96, "Push", Make<TSWFActionPush>},
    {0x99, "Jump", Make<TSWFActionJump>},
    {0x9A, "GetURL2", Make<TSWFActionGetURL2>},
    {0x9D, "If", Make<TSWFActionIf>},
    {0x9E, "Call", Make<TSWFActionCall>},
    {0x9F, "GotoFrame2", Make<TSWFActionGotoFrame2>},
    {0x3A, "Delete", Make<TSWFActionDelete>},
    {0x3B, "Delete2", Make<TSWFActionDelete2>},
    {0x3C, "DefineLocal", Make<TSWFActionDefineLocal>},
    {0x3D, "CallFunction", Make<TSWFActionCallFunction>},
    {0x3E, "Return", Make<TSWFActionReturn>},
    {0x3F, "Modulo", Make<TSWFActionModulo>},
    {0x40, "NewObject", Make<TSWFActionNewObject>},
    {0x41, "DefineLocal2", Make<TSWFActionDefineLocal2>},
    {0x42, "InitArray", Make<TSWFActionInitArray>},
    {0x43, "InitObject", Make<TSWFActionInitObject>},
    {0x44, "TypeOf", Make<TSWFActionTypeOf>},
    {0x45, "TargetPath", Make<TSWFActionTargetPath>},
    {0x46, "Enumerate", Make<TSWFActionEnumerate>},
    {0x47, "Add2", Make<TSWFActionAdd2>},
    {0x48, "Less2", Make<TSWFActionLess2>},
    {0x49, "Equals2", Make<TSWFActionEquals2>},
    {0x4A, "ToNumber", Make<TSWFActionToNumber>},
    {0x4B, "ToString", Make<TSWFActionToString>},
    {0x4C, "PushDuplicate", Make<TSWFActionPushDuplicate>},
    {0x4D, "StackSwap", Make<TSWFActionStackSwap>},
    {0x4E, "GetMember", Make<TSWFActionGetMember>},
    {0x4F, "SetMember", Make<TSWFActionSetMember>},
    {0x50, "Increment", Make<TSWFActionIncrement>},
    {0x51, "Decrement", Make<TSWFActionDecrement>},
    {0x52, "CallMethod", Make<TSWFActionCallMethod>},
    {0x53, "NewMethod", Make<TSWFActionNewMethod>},
    {0x60, "BitAnd", Make<TSWFActionBitAnd>},
    {0x61, "BitOr", Make<TSWFActionBitOr>},
    {0x62, "BitXor", Make<TSWFActionBitXor>},
    {0x63, "BitLShift", Make<TSWFActionBitLShift>},
    {0x64, "BitRShift", Make<TSWFActionBitRShift>},
    {0x65, "BitURShift", Make<TSWFActionBitURShift>},
    {0x87, "StoreRegister", Make<TSWFActionStoreRegister>},
    {0x88, "ConstantPool", Make<TSWFActionConstantPool>},
    {0x94, "With", Make<TSWFActionWith>},
    {0x9B, "DefineFunction", Make<TSWFActionDefineFunction>},
    {0x54, "InstanceOf", Make<TSWFActionInstanceOf>},
    {0x55, "Enumerate2", Make<TSWFActionEnumerate2>},
    {0x66, "StrictEquals", Make<TSWFActionStrictEquals>},
    {0x67, "Greater", Make<TSWFActionGreater>},
    {0x68, "StringGreater", Make<TSWFActionStringGreater>},
    {0x2A, "Throw", Make<TSWFActionThrow>},
    {0x2B, "CastOp", Make<TSWFActionCastOp>},
    {0x2C, "ImplementsOp", Make<TSWFActionImplementsOp>},
    {0x69, "Extends", Make<TSWFActionExtends>},
    {0x8E, "DefineFunction2", Make<TSWFActionDefineFunction2>},
    {0x8F, "Try", Make<TSWFActionTry>},
    {0xFE, "ByteCode", Make<TSWFActionByteCode>},
    {0xFF, "Offset marker (only for work)", Make<TSWFOffsetMarker>},
};

const TActionEntry* FindAction(int code) {
  // Built once, on first use, as a direct index from code byte to row; codes with no row stay
  // null.
  static const auto byCode = [] {
    std::array<const TActionEntry*, 256> t{};
    for (const auto& e : kActions) t[e.Code] = &e;
    return t;
  }();
  // Codes outside 0..255, for instance -1 from a failed name lookup, give null instead of indexing
  // past the array.
  return code >= 0 && code < 256 ? byCode[static_cast<std::size_t>(code)] : nullptr;
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
  // Names are compared ignoring ASCII case. Each byte is converted to unsigned char first, so
  // bytes above 127 do not reach tolower as negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Null for codes that have no row; ReadActionList turns those into raw ByteCode records.
std::unique_ptr<TSWFAction> CreateActionByCode(std::uint8_t code) {
  const TActionEntry* e = FindAction(code);
  return e ? e->Make() : nullptr;
}

// Unknown codes get a readable "Unknown N" instead of throwing, so error messages about foreign
// records still work. The offset marker never gets the "Action" prefix.
std::string ActionName(int code, bool withPrefix) {
  const TActionEntry* e = FindAction(code);
  if (!e) return "Unknown " + std::to_string(code);
  if (withPrefix && code != kActionOffsetMarker) return std::string("Action") + e->Name;
  return e->Name;
}

int ActionCodeByName(std::string_view name) {
  // "Offset" is the XML element name of a marker. The marker's table name is a longer descriptive
  // one that would not match it.
  if (SameTextNoCase(name, "Offset")) return kActionOffsetMarker;
  for (const auto& e : kActions)
    if (SameTextNoCase(name, e.Name)) return e.Code;
  return -1;
}

// ---- the base ------------------------------------------------------------------------------

void TSWFAction::Assign(const TSWFAction& source) { BodySize = source.BodySize; }


// Used in every error message an action raises while being written.
std::string TSWFAction::Name() const { return ActionName(ActionCode); }

// Raw ByteCode data already holds its own code and length bytes, and markers write no bytes of
// their own but only note their position, so both skip the header below.
void TSWFAction::WriteToStream(TBitsEngine& be) {
  if (ActionCode == kActionByteCode || ActionCode == kActionOffsetMarker) {
    WriteData(be);
    return;
  }
  be.WriteByte(ActionCode);
  // Codes below 0x80 are single-byte records with no length field and no body.
  if (ActionCode < 0x80) return;
  // The body goes to a separate memory stream first, because its length has to be written before
  // it and is only known afterwards.
  TMemoryStream body;
  {
    TBitsEngine bodyEngine(body);
    // The body engine encodes strings the same way as the outer one, so the measured length equals
    // what ends up in the file.
    bodyEngine.SetStringVersion(be.StringVersion());
    WriteData(bodyEngine);
    // Flushing inside the scope pads a partly filled last byte, so Size() below counts it.
    bodyEngine.FlushLastByte(true);
  }
  if (body.Size() > 0xFFFF)
    throw ESWFRangeError(Name() + ": record body of " + std::to_string(body.Size()) +
                         " bytes does not fit its 16-bit length field");
  // BodySize is refreshed on every write, so it reflects the body just written rather than the one
  // that was read.
  BodySize = static_cast<std::uint16_t>(body.Size());
  be.WriteWord(BodySize);
  be.WriteBytes(body.Data(), body.Size());
}

// ---- simple records ------------------------------------------------------------------------

void TSWFActionGotoFrame::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionGotoFrame& s) { Frame = s.Frame; });
}
// GotoFrame's body is just the 16-bit frame index.
void TSWFActionGotoFrame::ReadData(TBitsEngine& be) { Frame = be.ReadWord(); }
void TSWFActionGotoFrame::WriteData(TBitsEngine& be) { be.WriteWord(Frame); }

void TSWFActionGetUrl::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionGetUrl& s) {
    URL = s.URL;
    Target = s.Target;
  });
}
void TSWFActionGetUrl::ReadData(TBitsEngine& be) {
  // The URL comes first, then the target; each is a null-terminated string read with the engine's
  // string version.
  URL = be.ReadSWFString();
  Target = be.ReadSWFString();
}
void TSWFActionGetUrl::WriteData(TBitsEngine& be) {
  be.WriteSWFString(URL, "GetURL URL");
  be.WriteSWFString(Target, "GetURL target");
}

void TSWFActionWaitForFrame::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionWaitForFrame& s) {
    Frame = s.Frame;
    SkipCount = s.SkipCount;
  });
}
// The frame word comes before the skip-count byte, the same order WriteData uses.
void TSWFActionWaitForFrame::ReadData(TBitsEngine& be) {
  Frame = be.ReadWord();
  SkipCount = be.ReadByte();
}
void TSWFActionWaitForFrame::WriteData(TBitsEngine& be) {
  be.WriteWord(Frame);
  be.WriteByte(SkipCount);
}

void TSWFActionSetTarget::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionSetTarget& s) { TargetName = s.TargetName; });
}
void TSWFActionSetTarget::ReadData(TBitsEngine& be) { TargetName = be.ReadSWFString(); }
void TSWFActionSetTarget::WriteData(TBitsEngine& be) { be.WriteSWFString(TargetName, "SetTarget target"); }

void TSWFActionGoToLabel::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionGoToLabel& s) { Label = s.Label; });
}
void TSWFActionGoToLabel::ReadData(TBitsEngine& be) { Label = be.ReadSWFString(); }
void TSWFActionGoToLabel::WriteData(TBitsEngine& be) { be.WriteSWFString(Label, "GotoLabel label"); }

void TSWFActionWaitForFrame2::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionWaitForFrame2& s) { SkipCount = s.SkipCount; });
}
void TSWFActionWaitForFrame2::ReadData(TBitsEngine& be) { SkipCount = be.ReadByte(); }
void TSWFActionWaitForFrame2::WriteData(TBitsEngine& be) { be.WriteByte(SkipCount); }

void TSWFActionGetURL2::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionGetURL2& s) {
    SendVarsMethod = s.SendVarsMethod;
    LoadTargetFlag = s.LoadTargetFlag;
    LoadVariablesFlag = s.LoadVariablesFlag;
    reserved_ = s.reserved_;
  });
}
void TSWFActionGetURL2::ReadData(TBitsEngine& be) {
  // In the flag byte, 0x80 is load variables, 0x40 is load target and the low two bits are the
  // send method. Bits 0x3C are kept as they are, so the byte writes back unchanged. Example: 0xC2
  // gives both flags set and method 2.
  std::uint8_t b = be.ReadByte();
  LoadVariablesFlag = (b & 0x80) != 0;
  LoadTargetFlag = (b & 0x40) != 0;
  SendVarsMethod = b & 0x03;
  reserved_ = b & 0x3C;
}
void TSWFActionGetURL2::WriteData(TBitsEngine& be) {
  // The method has two bits. A value of 4 or more would spill into the reserved bits, so it is
  // refused.
  if (SendVarsMethod > 3)
    throw ESWFRangeError("GetURL2: SendVarsMethod " + std::to_string(SendVarsMethod) + " does not fit its 2 bits");
  be.WriteByte(static_cast<std::uint8_t>((LoadVariablesFlag ? 0x80 : 0) | (LoadTargetFlag ? 0x40 : 0) | reserved_ |
                                         SendVarsMethod));
}

void TSWFActionGotoFrame2::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionGotoFrame2& s) {
    PlayFlag = s.PlayFlag;
    SceneBiasFlag = s.SceneBiasFlag;
    // SceneBias is copied only when the source's flag says it is meaningful.
    if (SceneBiasFlag) SceneBias = s.SceneBias;
    reserved_ = s.reserved_;
  });
}
void TSWFActionGotoFrame2::ReadData(TBitsEngine& be) {
  // In the flag byte, 0x02 means a scene bias word follows and 0x01 is the play flag. The six
  // upper bits are kept for writing back.
  std::uint8_t b = be.ReadByte();
  SceneBiasFlag = (b & 0x02) != 0;
  PlayFlag = (b & 0x01) != 0;
  reserved_ = b & 0xFC;
  // Without the flag no bias word is read, and SceneBias keeps whatever value it had.
  if (SceneBiasFlag) SceneBias = be.ReadWord();
}
void TSWFActionGotoFrame2::WriteData(TBitsEngine& be) {
  be.WriteByte(static_cast<std::uint8_t>(reserved_ | (SceneBiasFlag ? 2 : 0) | (PlayFlag ? 1 : 0)));
  if (SceneBiasFlag) be.WriteWord(SceneBias);
}

void TSWFActionStoreRegister::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionStoreRegister& s) { RegisterNumber = s.RegisterNumber; });
}
void TSWFActionStoreRegister::ReadData(TBitsEngine& be) { RegisterNumber = be.ReadByte(); }
void TSWFActionStoreRegister::WriteData(TBitsEngine& be) { be.WriteByte(RegisterNumber); }

namespace {
// A count field of the record: every counted item takes at least `minBytes`, so a count beyond
// what is left cannot be right.
std::uint16_t ReadCount(TBitsEngine& be, const char* what, std::uint64_t minBytes) {
  // Each counted item needs at least `minBytes` in the body, so a count that could not fit is
  // rejected before anything is reserved. Example: a count of 10 with minBytes 2 and 15 bytes left
  // needs 20 bytes and throws.
  std::uint16_t n = be.ReadWord();
  // The product is taken in 64 bits, so no 16-bit count can overflow it.
  if (n * minBytes > be.BytesLeft())
    throw ESWFFormatError(std::string(what) + " count " + std::to_string(n) + " exceeds the " +
                          std::to_string(be.BytesLeft()) + " bytes left in the record");
  return n;
}
void WriteCount(TBitsEngine& be, const std::string& owner, const char* what, std::size_t n) {
  // Counts are 16-bit words in the record, so more than 65535 items throw instead of being
  // truncated.
  if (n > 0xFFFF)
    throw ESWFRangeError(owner + ": " + std::to_string(n) + " " + what + " do not fit the 16-bit count");
  be.WriteWord(static_cast<std::uint16_t>(n));
}
}  // namespace

void TSWFActionConstantPool::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionConstantPool& s) { Constants = s.Constants; });
}
void TSWFActionConstantPool::ReadData(TBitsEngine& be) {
  Constants.clear();
  // Each constant takes at least its terminating zero byte, hence the minimum of 1.
  std::uint16_t n = ReadCount(be, "constant", 1);
  // The reserve is bounded because ReadCount has already checked the count against the remaining
  // bytes.
  Constants.reserve(n);
  for (std::uint16_t i = 0; i < n; ++i) Constants.push_back(be.ReadSWFString());
}
void TSWFActionConstantPool::WriteData(TBitsEngine& be) {
  WriteCount(be, Name(), "constants", Constants.size());
  for (const auto& c : Constants) be.WriteSWFString(c, "constant pool string");
}

// ---- Push ----------------------------------------------------------------------------------

namespace {
// Bounds of the 32-bit integer push type, held as 64-bit values for comparison.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
}  // namespace

// Stores the value and picks the push type from the variant alternative: undefined, null, boolean,
// integer, float, double or string, in the variant's index order.
void TPushValueInfo::SetValue(const TPushVariant& value) {
  valid_ = true;
  value_ = value;
  switch (value.index()) {
    case 0: type_ = TSWFValueType::Undefined; break;
    case 1: type_ = TSWFValueType::Null; break;
    case 2: type_ = TSWFValueType::Boolean; break;
    case 3: {
      std::int64_t v = std::get<std::int64_t>(value);
      // Example: 3000000000 lies above 2147483647, so it is kept as the double 3e9 with the Double
      // type.
      if (v >= kInt32Min && v <= kInt32Max) {
        type_ = TSWFValueType::Integer;
      } else {  // the integer field holds 32 bits
        value_ = static_cast<double>(v);
        type_ = TSWFValueType::Double;
      }
      break;
    }
    case 4: type_ = TSWFValueType::Float; break;
    case 5: type_ = TSWFValueType::Double; break;
    default: {
      const std::string& s = std::get<std::string>(value);
      // These two reserved strings stand for undefined and null, so text input can ask for those
      // types. The stored value is replaced as well.
      if (s == "FlashVar_undefined") {
        value_ = std::monostate{};
        type_ = TSWFValueType::Undefined;
      } else if (s == "FlashVar_null") {
        value_ = nullptr;
        type_ = TSWFValueType::Null;
      } else {
        type_ = TSWFValueType::String;
      }
    }
  }
}

// Values above the int64 maximum cannot go through the integer path, so they are pushed as
// doubles.
void TPushValueInfo::SetUnsigned(std::uint64_t v) {
  if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    SetValue(static_cast<std::int64_t>(v));
  else
    SetValue(TPushVariant(static_cast<double>(v)));
}

void TPushValueInfo::SetValueType(TSWFValueType t) {
  // Default means "keep the type SetValue chose". Codes above 10 have no push type.
  if (t == TSWFValueType::Default) return;
  if (static_cast<std::uint8_t>(t) > 10) throw ESWFRangeError("push value type " + std::to_string(static_cast<int>(t)));
  type_ = t;
}

// Converts the stored alternative to an integer, both for range checks and for writing
// integer-typed fields; undefined and null count as 0.
std::int64_t TPushValueInfo::AsInteger() const {
  struct V {
    std::int64_t operator()(std::monostate) const { return 0; }
    std::int64_t operator()(std::nullptr_t) const { return 0; }
    std::int64_t operator()(bool b) const { return b ? 1 : 0; }
    std::int64_t operator()(std::int64_t i) const { return i; }
    std::int64_t operator()(float f) const { return (*this)(static_cast<double>(f)); }
    std::int64_t operator()(double d) const {
      // NaN, the infinities and magnitudes near the int64 limits give the int64 maximum, which
      // every range check in WriteData rejects. Other doubles are rounded by nearbyint, so 2.6
      // gives 3.
      if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return std::numeric_limits<std::int64_t>::max();
      return static_cast<std::int64_t>(std::nearbyint(d));
    }
    std::int64_t operator()(const std::string& s) const {
      try {
        // stoll parses a leading number and throws when there is none.
        return std::stoll(s);
      } catch (const std::exception&) {
        return std::numeric_limits<std::int64_t>::max();  // not a number: fails every range check
      }
    }
  };
  return std::visit(V{}, value_);
}

// Undefined, and text that is not a number, give NaN; null gives 0.
double TPushValueInfo::AsDouble() const {
  struct V {
    double operator()(std::monostate) const { return std::numeric_limits<double>::quiet_NaN(); }
    double operator()(std::nullptr_t) const { return 0; }
    double operator()(bool b) const { return b ? 1 : 0; }
    double operator()(std::int64_t i) const { return static_cast<double>(i); }
    double operator()(float f) const { return f; }
    double operator()(double d) const { return d; }
    double operator()(const std::string& s) const {
      try {
        return std::stod(s);
      } catch (const std::exception&) {
        return std::numeric_limits<double>::quiet_NaN();
      }
    }
  };
  return std::visit(V{}, value_);
}

// The text form, used for string pushes and for XML output.
std::string TPushValueInfo::AsString() const {
  struct V {
    std::string operator()(std::monostate) const { return "undefined"; }
    std::string operator()(std::nullptr_t) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(float f) const { return (*this)(static_cast<double>(f)); }
    std::string operator()(double d) const {
      char buf[32];
      // Uses fifteen significant digits, so 0.1 prints as "0.1" rather than its exact binary
      // expansion.
      std::snprintf(buf, sizeof buf, "%.15g", d);
      return buf;
    }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(V{}, value_);
}

void TSWFActionPush::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionPush& s) { Values = s.Values; });
}

// Only string and float values are allowed at version 4; any other value type raises the
// requirement to 5.
std::uint8_t TSWFActionPush::MinVersion() const {
  for (const auto& v : Values)
    if (v.ValueType() != TSWFValueType::String && v.ValueType() != TSWFValueType::Float) return 5;
  return 4;
}

std::size_t TSWFActionPush::AddValue(const TPushVariant& value) {
  // The new value's type comes from SetValue. The returned index lets the caller adjust that
  // entry.
  Values.emplace_back().SetValue(value);
  return Values.size() - 1;
}

std::size_t TSWFActionPush::AddValue(const TPushVariant& value, TSWFValueType type) {
  std::size_t i = AddValue(value);
  // Overrides the type SetValue picked, unless `type` is Default.
  Values[i].SetValueType(type);
  return i;
}

void TSWFActionPush::ReadData(TBitsEngine& be) {
  Values.clear();
  // A Push body is a run of typed values with no count, so values are read until the body limit
  // set by ReadActionList is reached.
  while (be.BytesLeft() > 0) {
    const std::uint8_t type = be.ReadByte();
    TPushVariant v;
    switch (type) {
      case 0: v = be.ReadSWFString(); break;
      case 1: v = be.ReadSingle(); break;
      case 2: v = nullptr; break;
      case 3: break;
      case 4:
      case 5:
      // Register, boolean and constant8 values are one byte each.
      case 8: v = static_cast<std::int64_t>(be.ReadByte()); break;
      case 6: {
        // The two 32-bit halves are read high half first, the same order WriteData uses. Example:
        // 0x3FF00000 followed by 0 gives 1.0.
        std::uint64_t hi = be.ReadDWord();
        std::uint64_t lo = be.ReadDWord();
        v = std::bit_cast<double>((hi << 32) | lo);
        break;
      }
      // The value is sign-extended through int32, so 0xFFFFFFFF reads as -1.
      case 7: v = static_cast<std::int64_t>(static_cast<std::int32_t>(be.ReadDWord())); break;
      case 9: v = static_cast<std::int64_t>(be.ReadWord()); break;
      default: throw ESWFFormatError("Push: unknown value type " + std::to_string(type));
    }
    // SetStored keeps the type code as read rather than recomputing it, so the value writes back
    // under the same type.
    Values.emplace_back().SetStored(std::move(v), static_cast<TSWFValueType>(type));
  }
}

void TSWFActionPush::WriteData(TBitsEngine& be) {
  // Throws with the action's name and the allowed range; otherwise it passes the value through for
  // the narrowing cast.
  auto inRange = [this](std::int64_t v, std::int64_t lo, std::int64_t hi, const char* what) {
    if (v < lo || v > hi)
      throw ESWFRangeError(Name() + ": " + what + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
                           ".." + std::to_string(hi));
    return v;
  };
  for (const auto& v : Values) {
    // Invalid entries are left out of the body.
    if (!v.IsValid()) continue;
    const auto type = v.ValueType();
    // The type byte comes first, then a payload whose size depends on that type; null, undefined
    // and default have no payload.
    be.WriteByte(static_cast<std::uint8_t>(type));
    switch (type) {
      case TSWFValueType::String: be.WriteSWFString(v.AsString(), "pushed string"); break;
      case TSWFValueType::Float: {
        const float* f = std::get_if<float>(&v.Value());  // a float read is written bit for bit
        be.WriteSingle(f ? *f : static_cast<float>(v.AsDouble()));
        break;
      }
      case TSWFValueType::Null:
      case TSWFValueType::Undefined:
      case TSWFValueType::Default: break;
      case TSWFValueType::Register:
        // AsInteger maps non-numbers to the int64 maximum, so a bad register value throws here
        // instead of being truncated.
        be.WriteByte(static_cast<std::uint8_t>(inRange(v.AsInteger(), 0, 255, "register")));
        break;
      case TSWFValueType::Boolean:
        // Booleans are written as their byte value, so a value other than 0 or 1 that was read
        // from a file writes back unchanged.
        be.WriteByte(static_cast<std::uint8_t>(inRange(v.AsInteger(), 0, 255, "boolean")));
        break;
      case TSWFValueType::Double: {
        // The high half goes first, matching ReadData.
        std::uint64_t bits = std::bit_cast<std::uint64_t>(v.AsDouble());
        be.WriteDWord(static_cast<std::uint32_t>(bits >> 32));
        be.WriteDWord(static_cast<std::uint32_t>(bits));
        break;
      }
      case TSWFValueType::Integer:
        // Values typed Integer are checked against the 32-bit range before the cast.
        be.WriteInt(static_cast<std::int32_t>(inRange(v.AsInteger(), kInt32Min, kInt32Max, "integer")));
        break;
      case TSWFValueType::Constant8:
        be.WriteByte(static_cast<std::uint8_t>(inRange(v.AsInteger(), 0, 255, "constant index")));
        break;
      case TSWFValueType::Constant16:
        be.WriteWord(static_cast<std::uint16_t>(inRange(v.AsInteger(), 0, 65535, "constant index")));
        break;
    }
  }
}

// ---- markers -------------------------------------------------------------------------------

void TSWFOffsetMarker::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFOffsetMarker& s) {
    IsPlaced = s.IsPlaced;
    JumpToBack = s.JumpToBack;
    LabelName = s.LabelName;
    SizeOffset = s.SizeOffset;
    IsUsing = s.IsUsing;
  });
}

std::string TSWFOffsetMarker::DisplayName() const { return LabelName.empty() ? "(unnamed)" : LabelName; }

// Clears the state left by an earlier write, so a label written last time is not taken as already
// behind the fields of this pass.
void TSWFOffsetMarker::BeginWrite() {
  written_ = false;
  placedPosition_ = 0;
  pending_.clear();
}

// The stored distance is the target minus a base. The base is the base marker's position when one
// is given, else an explicit base position, else the end of the field itself; for Jump that is the
// end of the record.
std::int64_t TSWFOffsetMarker::Distance(const TFieldRef& ref, std::uint64_t target) const {
  std::int64_t base;
  if (ref.BaseMarker) {
    // A block measured from an earlier label needs that label written first, because until then
    // its position is not known.
    if (!ref.BaseMarker->WrittenInPass())
      throw ESWFRangeError(ActionName(ref.OwnerCode) + ": label " + Quoted(DisplayName()) + " comes before the label " +
                           Quoted(ref.BaseMarker->DisplayName()) + " that starts its block");
    base = static_cast<std::int64_t>(ref.BaseMarker->PlacedPosition());
  } else if (ref.BasePosition >= 0) {
    base = ref.BasePosition;
  } else {
    // Example: a 2-byte field at 203 whose target is at 250 stores 250 - 205 = 45.
    base = static_cast<std::int64_t>(ref.FieldPosition + WidthOf(ref));
  }
  return static_cast<std::int64_t>(target) - base;
}

void TSWFOffsetMarker::PutField(TBitsEngine& be, const TFieldRef& ref, std::int64_t value) const {
  // Example: a signed 2-byte field accepts -32768..32767 and an unsigned one 0..65535.
  const int bits = WidthOf(ref) * 8;
  const std::int64_t lo = ref.Signed ? -(std::int64_t{1} << (bits - 1)) : 0;
  const std::int64_t hi = ref.Signed ? (std::int64_t{1} << (bits - 1)) - 1 : (std::int64_t{1} << bits) - 1;
  if (value < lo || value > hi)
    throw ESWFRangeError(ActionName(ref.OwnerCode) + ": distance " + std::to_string(value) + " to label " + Quoted(DisplayName()) +
                         " does not fit its " + std::to_string(bits) + "-bit " +
                         (ref.Signed ? "branch offset" : "block size") + " field");
  // Only 4-byte and 2-byte fields are written.
  if (bits == 32)
    be.WriteDWord(static_cast<std::uint32_t>(value));
  else
    be.WriteWord(static_cast<std::uint16_t>(value));
}

// Records where a branching action's field lies, so the marker can fill it in. The field's
// absolute position in the output is remembered as RootStreamPosition.
void TSWFOffsetMarker::WriteOffset(TBitsEngine& body, const TFieldRef& ref) {
  RootStreamPosition = ref.FieldPosition;
  // The marker has already been placed earlier in this write, so the distance is known and is
  // written at once as a backward reference.
  if (written_) {
    JumpToBack = true;
    PutField(body, ref, Distance(ref, placedPosition_));
    return;
  }
  JumpToBack = false;
  // This is a forward reference: the field is kept in pending_, and zero bytes of its width hold
  // its place until the marker is reached.
  StartPosition = ref.FieldPosition;
  pending_.push_back(ref);
  for (int i = 0; i < WidthOf(ref); ++i) body.WriteByte(0);
}

// Called when the list reaches the marker. It writes no bytes and only fixes its own position,
// then patches every field that referred to it forward.
void TSWFOffsetMarker::WriteData(TBitsEngine& be) {
  IsPlaced = true;
  // The marker's position in the output stream. The engine here is the list's own, because
  // WriteToStream passes markers straight to WriteData.
  const std::uint64_t here = be.Position();
  placedPosition_ = here;
  written_ = true;
  if (pending_.empty()) {
    StartPosition = here;
    return;
  }
  TStream& s = be.Stream();
  // The pending fields have already been copied into this stream along with their actions' bodies,
  // so they can be overwritten in place.
  for (const auto& ref : pending_) {
    const std::int64_t value = Distance(ref, here);
    s.SetPosition(ref.FieldPosition);
    PutField(be, ref, value);
  }
  // Returns to the marker's place, so the next action is written after it and not over a patched
  // field.
  s.SetPosition(here);
  pending_.clear();
  StartPosition = here;
}

// ---- branching actions ---------------------------------------------------------------------

void TSWFBranchingAction::WriteToStream(TBitsEngine& be) {
  // WriteField needs the record's start to turn body offsets into positions in the output stream.
  StartPosition = be.Position();
  TSWFAction::WriteToStream(be);
}

void TSWFBranchingAction::WriteField(TBitsEngine& body, std::int64_t stored,
                                     const std::shared_ptr<TSWFOffsetMarker>& marker, bool isSigned,
                                     std::int64_t basePosition, const TSWFOffsetMarker* baseMarker) {
  // When there is no marker, or the action is set to keep its number, the stored value goes out as
  // a plain word.
  if (StaticOffset || !marker) {
    body.WriteWord(static_cast<std::uint16_t>(stored));
    return;
  }
  TSWFOffsetMarker::TFieldRef ref;
  // The body is written to its own stream starting at 0, so the action's start plus 3 (the code
  // byte and the length word) gives the absolute position. Example: for an action at 200, a field
  // at body offset 0 is at 203.
  ref.FieldPosition = StartPosition + 3 + body.Position();
  ref.Signed = isSigned;
  ref.Width = 2;
  ref.OwnerCode = ActionCode;
  ref.BasePosition = basePosition;
  ref.BaseMarker = baseMarker;
  marker->WriteOffset(body, ref);
}

const std::shared_ptr<TSWFOffsetMarker>& TSWFActionJump::JumpLabel() {
  // The label is made on first request, so actions that were read or built without one carry no
  // marker.
  if (!jumpLabel_) jumpLabel_ = std::make_shared<TSWFOffsetMarker>();
  return jumpLabel_;
}
void TSWFActionJump::Assign(const TSWFAction& source) {
  // Labels are not copied here; CopyActionList relinks them to the copied markers.
  AssignAs(*this, source, [this](const TSWFActionJump& s) {
    BranchOffset = s.BranchOffset;
    StaticOffset = s.StaticOffset;
  });
}
// The offset is a signed 16-bit value, so 0xFFF6 reads as -10, a branch backwards.
void TSWFActionJump::ReadData(TBitsEngine& be) { SetBranchOffset(static_cast<std::int16_t>(be.ReadWord())); }
void TSWFActionJump::WriteData(TBitsEngine& be) { WriteField(be, BranchOffset, jumpLabel_, true); }

const std::shared_ptr<TSWFOffsetMarker>& TSWFBlockAction::EndLabel() {
  if (!endLabel_) endLabel_ = std::make_shared<TSWFOffsetMarker>();
  return endLabel_;
}

void TSWFActionWith::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionWith& s) {
    Size = s.Size;
    StaticOffset = s.StaticOffset;
  });
}
// With's body is only the size of the block that follows the record.
void TSWFActionWith::ReadData(TBitsEngine& be) { SetSize(be.ReadWord()); }
void TSWFActionWith::WriteData(TBitsEngine& be) { WriteBlockSize(be, Size); }

void TSWFActionDefineFunction::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionDefineFunction& s) {
    FunctionName = s.FunctionName;
    Params = s.Params;
    CodeSize = s.CodeSize;
    StaticOffset = s.StaticOffset;
  });
}
void TSWFActionDefineFunction::ReadData(TBitsEngine& be) {
  FunctionName = be.ReadSWFString();
  // Each parameter name needs at least its terminating zero byte.
  std::uint16_t n = ReadCount(be, "parameter", 1);
  Params.clear();
  Params.reserve(n);
  for (std::uint16_t i = 0; i < n; ++i) Params.push_back(be.ReadSWFString());
  // The code size is the last field. The function's code follows the record rather than being part
  // of its body.
  SetCodeSize(be.ReadWord());
}
void TSWFActionDefineFunction::WriteData(TBitsEngine& be) {
  be.WriteSWFString(FunctionName, "function name");
  WriteCount(be, Name(), "parameters", Params.size());
  for (const auto& p : Params) be.WriteSWFString(p, "parameter name");
  WriteBlockSize(be, CodeSize);
}

void TSWFActionDefineFunction2::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionDefineFunction2& s) {
    FunctionName = s.FunctionName;
    Params = s.Params;
    RegisterCount = s.RegisterCount;
    PreloadArguments = s.PreloadArguments;
    PreloadGlobal = s.PreloadGlobal;
    PreloadParent = s.PreloadParent;
    PreloadRoot = s.PreloadRoot;
    PreloadSuper = s.PreloadSuper;
    PreloadThis = s.PreloadThis;
    SuppressArguments = s.SuppressArguments;
    SuppressSuper = s.SuppressSuper;
    SuppressThis = s.SuppressThis;
    reserved_ = s.reserved_;
    CodeSize = s.CodeSize;
    StaticOffset = s.StaticOffset;
  });
}
void TSWFActionDefineFunction2::ReadData(TBitsEngine& be) {
  FunctionName = be.ReadSWFString();
  // Each parameter takes at least two bytes: its register byte and the zero that ends its name.
  std::uint16_t n = ReadCount(be, "parameter", 2);
  RegisterCount = be.ReadByte();
  std::uint8_t f = be.ReadByte();
  // The first flag byte, from the highest bit down: preload parent, preload root, suppress super,
  // preload super, suppress arguments, preload arguments, suppress this, preload this.
  PreloadParent = f & 0x80;
  PreloadRoot = f & 0x40;
  SuppressSuper = f & 0x20;
  PreloadSuper = f & 0x10;
  SuppressArguments = f & 0x08;
  PreloadArguments = f & 0x04;
  SuppressThis = f & 0x02;
  PreloadThis = f & 0x01;
  // Only the lowest bit of the second flag byte is defined (preload global); the rest is kept for
  // writing back.
  const std::uint8_t f2 = be.ReadByte();
  PreloadGlobal = f2 & 0x01;
  reserved_ = f2 & 0xFE;
  Params.clear();
  Params.reserve(n);
  for (std::uint16_t i = 0; i < n; ++i) {
    // Each parameter is stored as its register byte followed by its name, so the register is read
    // first.
    std::uint8_t reg = be.ReadByte();
    Params.push_back({be.ReadSWFString(), reg});
  }
  SetCodeSize(be.ReadWord());
}
void TSWFActionDefineFunction2::WriteData(TBitsEngine& be) {
  be.WriteSWFString(FunctionName, "function name");
  WriteCount(be, Name(), "parameters", Params.size());
  be.WriteByte(RegisterCount);
  // Uses the same bit layout as ReadData, so a record that is read and written back keeps both
  // flag bytes.
  be.WriteByte(static_cast<std::uint8_t>((PreloadParent ? 0x80 : 0) | (PreloadRoot ? 0x40 : 0) |
                                         (SuppressSuper ? 0x20 : 0) | (PreloadSuper ? 0x10 : 0) |
                                         (SuppressArguments ? 0x08 : 0) | (PreloadArguments ? 0x04 : 0) |
                                         (SuppressThis ? 0x02 : 0) | (PreloadThis ? 0x01 : 0)));
  be.WriteByte(static_cast<std::uint8_t>(reserved_ | (PreloadGlobal ? 1 : 0)));
  for (const auto& p : Params) {
    be.WriteByte(p.Register);
    be.WriteSWFString(p.Name, "parameter name");
  }
  WriteBlockSize(be, CodeSize);
}

// ---- Try -----------------------------------------------------------------------------------

const std::shared_ptr<TSWFOffsetMarker>& TSWFActionTry::Label(std::shared_ptr<TSWFOffsetMarker>& slot) {
  // Try labels are made as TSWFTryOffsetMarker, so each one can record the label its block is
  // measured from.
  if (!slot) slot = std::make_shared<TSWFTryOffsetMarker>();
  return slot;
}

std::vector<std::shared_ptr<TSWFOffsetMarker>*> TSWFActionTry::MarkerSlots() {
  // The order is try, catch, finally; the XML writer and reader index the slots by this order.
  return {&tryLabel_, &catchLabel_, &finallyLabel_};
}

void TSWFActionTry::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionTry& s) {
    CatchBlockFlag = s.CatchBlockFlag;
    FinallyBlockFlag = s.FinallyBlockFlag;
    CatchInRegisterFlag = s.CatchInRegisterFlag;
    CatchName = s.CatchName;
    CatchRegister = s.CatchRegister;
    TrySize = s.TrySize;
    CatchSize = s.CatchSize;
    FinallySize = s.FinallySize;
    StaticOffset = s.StaticOffset;
    reserved_ = s.reserved_;
  });
}

void TSWFActionTry::ReadData(TBitsEngine& be) {
  // In the flag byte, 0x04 means the catch variable is in a register, 0x02 that a finally block is
  // present and 0x01 that a catch block is present. The upper five bits are kept.
  std::uint8_t f = be.ReadByte();
  CatchInRegisterFlag = f & 0x04;
  FinallyBlockFlag = f & 0x02;
  CatchBlockFlag = f & 0x01;
  reserved_ = f & 0xF8;
  TrySize = be.ReadWord();
  CatchSize = be.ReadWord();
  FinallySize = be.ReadWord();
  // Sizes read from a file are kept as numbers, so WriteData writes them back as read until
  // StaticOffset is cleared.
  StaticOffset = true;
  // The catch target is either a register byte or a variable name, never both.
  if (CatchInRegisterFlag)
    CatchRegister = be.ReadByte();
  else
    CatchName = be.ReadSWFString();
}

void TSWFActionTry::WriteData(TBitsEngine& be) {
  be.WriteByte(static_cast<std::uint8_t>(reserved_ | (CatchInRegisterFlag ? 4 : 0) | (FinallyBlockFlag ? 2 : 0) |
                                         (CatchBlockFlag ? 1 : 0)));
  // Sizes kept as numbers are written even for blocks that are absent.
  if (StaticOffset) {
    be.WriteWord(TrySize);
    be.WriteWord(CatchSize);
    be.WriteWord(FinallySize);
  } else {
    // Blocks follow the record one after another; each is measured from the end of the one before.
    const std::int64_t recordEnd = static_cast<std::int64_t>(StartPosition) + 3 + 7 +
                                   (CatchInRegisterFlag ? 1 : static_cast<std::int64_t>(CatchName.size()) + 1);
    // Records, on a try marker, which label its block starts from; plain markers are left alone.
    auto setPrev = [](const std::shared_ptr<TSWFOffsetMarker>& m, const TSWFOffsetMarker* prev) {
      if (auto* t = dynamic_cast<TSWFTryOffsetMarker*>(m.get())) t->PrevMarker = prev;
    };
    // The try block starts right at the record's end: 3 header bytes, 7 bytes of flags and sizes,
    // then the register byte or the name with its zero. Example: for a record at 500 with catch
    // name "e" that is 500 + 3 + 7 + 2 = 512.
    WriteField(be, TrySize, tryLabel_, false, recordEnd);
    const TSWFOffsetMarker* prev = tryLabel_.get();
    // Used only when there is no try label: the catch block then starts this many bytes after the
    // record's end.
    const std::int64_t afterTry = recordEnd + TrySize;
    if (CatchBlockFlag) {
      setPrev(catchLabel_, prev);
      // With a try label, the catch size is measured from that label; without one, from the
      // computed end of the try block.
      WriteField(be, CatchSize, catchLabel_, false, prev ? -1 : afterTry, prev);
      if (catchLabel_) prev = catchLabel_.get();
    } else {
      // An absent block keeps size 0.
      be.WriteWord(0);
    }
    if (FinallyBlockFlag) {
      setPrev(finallyLabel_, prev);
      // As for catch, the size is measured from the last label written before this block, or from
      // the end of the try and catch blocks as given by their stored sizes.
      WriteField(be, FinallySize, finallyLabel_, false, prev ? -1 : afterTry + (CatchBlockFlag ? CatchSize : 0),
                 prev);
    } else {
      be.WriteWord(0);
    }
  }
  // The catch target ends the body, after the sizes.
  if (CatchInRegisterFlag)
    be.WriteByte(CatchRegister);
  else
    be.WriteSWFString(CatchName, "catch variable");
}

// ---- raw bytes -----------------------------------------------------------------------------

void TSWFActionByteCode::Assign(const TSWFAction& source) {
  AssignAs(*this, source, [this](const TSWFActionByteCode& s) { Data = s.Data; });
}
// The data is written as it is, including its own code and length bytes.
void TSWFActionByteCode::WriteData(TBitsEngine& be) { be.WriteBytes(Data.data(), Data.size()); }

// Two uppercase hex digits per byte, high nibble first.
std::string TSWFActionByteCode::GetHexString() const {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(Data.size() * 2);
  for (std::uint8_t b : Data) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 15]);
  }
  return s;
}

void TSWFActionByteCode::SetHexString(std::string_view text) {
  // Upper and lower case digits are accepted; any other character throws.
  auto digit = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("'" + std::string(text) + "' is not a hexadecimal byte string");
  };
  // Digits are read in pairs.
  std::vector<std::uint8_t> bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(digit(text[2 * i]) * 16 + digit(text[2 * i + 1]));
  Data = std::move(bytes);
}

// ---- the list ------------------------------------------------------------------------------

TSWFAction& TSWFActionList::Add(std::shared_ptr<TSWFAction> action) {
  // Goes through Insert, so a marker added here is marked as placed.
  Insert(items_.size(), std::move(action));
  return *items_.back();
}

std::shared_ptr<TSWFOffsetMarker> TSWFActionList::AddMarker(std::string label) {
  // The marker is both placed in the list and returned, so actions can be pointed at it.
  auto m = std::make_shared<TSWFOffsetMarker>(std::move(label));
  Add(m);
  return m;
}

void TSWFActionList::Insert(std::size_t index, std::shared_ptr<TSWFAction> action) {
  // Null actions and positions past the end are refused before the list changes.
  if (!action) throw std::invalid_argument("TSWFActionList: null action");
  if (index > items_.size()) throw std::out_of_range("TSWFActionList: insert index out of range");
  if (action->ActionCode == kActionOffsetMarker)  // the code first: a cast per action is costly
    if (auto* m = dynamic_cast<TSWFOffsetMarker*>(action.get())) m->IsPlaced = true;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(action));
}

void TSWFActionList::Delete(std::size_t index) {
  if (index >= items_.size()) throw std::out_of_range("TSWFActionList: delete index out of range");
  // A marker taken out of the list is no longer placed.
  if (items_[index]->ActionCode == kActionOffsetMarker)
    if (auto* m = dynamic_cast<TSWFOffsetMarker*>(items_[index].get())) m->IsPlaced = false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Compares pointers, so a copy of an action is not found.
int TSWFActionList::IndexOf(const TSWFAction* action) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == action) return static_cast<int>(i);
  return -1;
}

std::uint8_t TSWFActionList::MinVersion() const {
  // Version 3 is the floor even for an empty list; otherwise the result is the highest version any
  // action needs.
  std::uint8_t v = 3;
  for (const auto& a : items_) v = std::max(v, a->MinVersion());
  return v;
}

void TSWFActionList::WriteToStream(TBitsEngine& be) {
  // Every marker is reset before anything is written, both those in the list and those the actions
  // point to through their slots, which covers labels kept outside the list.
  for (const auto& a : items_) {
    if (a->ActionCode == kActionOffsetMarker)
      if (auto* m = dynamic_cast<TSWFOffsetMarker*>(a.get())) m->BeginWrite();
    for (auto* slot : a->MarkerSlots())
      if (*slot) (*slot)->BeginWrite();
  }
  // Markers write no bytes, so the output is the actions' records alone, with each forward field
  // patched when its marker comes.
  for (const auto& a : items_) a->WriteToStream(be);
  // A marker that still holds pending fields was never reached during the write, so those fields
  // still hold zeros.
  for (const auto& a : items_)
    for (auto* slot : a->MarkerSlots())
      if (*slot && (*slot)->HasPendingFields())
        throw ESWFRangeError(a->Name() + ": label " + Quoted((*slot)->DisplayName()) +
                             " is not placed after it in the action list");
}

std::vector<std::uint8_t> TSWFActionList::ToBytes(bool endByte) {
  TMemoryStream out;
  TBitsEngine be(out);
  WriteToStream(be);
  // The optional zero byte is the end-of-actions record that readers stop at.
  if (endByte) be.WriteByte(0);
  // The stream's bytes are moved out instead of being copied.
  return std::move(out.Bytes());
}

// ---- reading -------------------------------------------------------------------------------

namespace {

// Label placement after reading: every branch target and block end that falls on an action
// boundary gets a label in the list. Positions are found by binary search over the record
// offsets and the labels merged in one pass, so long scripts with many branches stay linear.
class TLabelPlacer {
 public:
  // starts_[k] is the byte offset of the k-th action read, counted from the first one, and the
  // last entry is where the list ends. Example: records of 3, 5 and 2 bytes give 0, 3, 8, 10.
  TLabelPlacer(TSWFActionList& list, std::size_t first) : list_(list), first_(first) {
    starts_.reserve(list.Count() - first + 1);
    std::int64_t pos = 0;
    for (std::size_t i = first; i < list.Count(); ++i) {
      starts_.push_back(pos);
      // GetFullSize counts the whole record including its header, which is what branch offsets
      // count.
      pos += list[i].GetFullSize();
    }
    starts_.push_back(pos);  // the end of the list
  }

  // Places `marker` `offset` bytes after the end of action i (before it when negative).
  void Place(std::size_t i, const std::shared_ptr<TSWFOffsetMarker>& marker, std::int64_t offset) {
    marker->IsUsing = false;
    // A negative offset points back to an earlier record.
    marker->JumpToBack = offset < 0;
    // An offset of 0 adds no label: the marker stays out of the list and the action keeps its
    // number.
    if (offset == 0) return;
    // Offsets count from the end of action i, which is the start of the action after it. Example:
    // with starts 0, 3, 8, 10, action 1 with offset 2 targets 8 + 2 = 10, the end of the list, and
    // offset -5 targets 3, action 1 itself.
    const std::int64_t target = starts_[i - first_ + 1] + offset;
    // Binary search works because starts_ is ascending.
    auto it = std::lower_bound(starts_.begin(), starts_.end(), target);
    if (it == starts_.end() || *it != target) {
      // Not on an action boundary, or outside the list: the action keeps its offset as read.
      marker->LabelName = "Error Size offset: " + std::to_string(offset);
      return;
    }
    // Names are numbered per read list, and Try labels share this counter.
    if (marker->LabelName.empty()) marker->LabelName = "label " + std::to_string(++counter_);
    // The label goes before the action at the found index; the last index, the end of the list,
    // puts it after all of them.
    labels_.push_back({static_cast<std::size_t>(it - starts_.begin()), marker});
  }

  // Creates each branching action's label markers, places them, then rebuilds the tail of the list
  // with the placed markers merged in.
  void PlaceAll() {
    for (std::size_t i = first_; i < list_.Count(); ++i) {
      TSWFAction& a = list_[i];
      // If records are TSWFActionJump objects too (the XML code casts them so) and are handled
      // here.
      if (auto* j = dynamic_cast<TSWFActionJump*>(&a)) {
        Place(i, j->JumpLabel(), j->BranchOffset);
      } else if (auto* w = dynamic_cast<TSWFActionWith*>(&a)) {
        Place(i, w->EndLabel(), w->Size);
      } else if (auto* f = dynamic_cast<TSWFActionDefineFunction*>(&a)) {
        Place(i, f->EndLabel(), f->CodeSize);
      } else if (auto* f2 = dynamic_cast<TSWFActionDefineFunction2*>(&a)) {
        Place(i, f2->EndLabel(), f2->CodeSize);
      } else if (auto* t = dynamic_cast<TSWFActionTry*>(&a)) {
        // One number names all three labels of a Try, for example "Try 4", "Catch 4" and "Finally
        // 4".
        const std::string n = std::to_string(++counter_);
        t->TryLabel()->LabelName = "Try " + n;
        Place(i, t->TryLabel(), t->TrySize);
        // The blocks follow one another, so each label lies at the sum of the sizes so far,
        // counted from the record's end. Example: a try size of 10 and a catch size of 6 put the
        // catch label 16 bytes after it.
        std::int64_t end = t->TrySize;
        if (t->CatchBlockFlag) {
          end += t->CatchSize;
          t->CatchLabel()->LabelName = "Catch " + n;
          Place(i, t->CatchLabel(), end);
        }
        if (t->FinallyBlockFlag) {
          end += t->FinallySize;
          t->FinallyLabel()->LabelName = "Finally " + n;
          Place(i, t->FinallyLabel(), end);
        }
      }
    }
    // When no label landed on a boundary, the list stays as read.
    if (labels_.empty()) return;
    // The sort is stable, so several labels before the same action keep the order they were placed
    // in.
    std::stable_sort(labels_.begin(), labels_.end(),
                     [](const TLabel& a, const TLabel& b) { return a.Before < b.Before; });
    // The read actions are taken out and re-added with the labels merged in, in one pass over
    // both, instead of inserting each label into the vector.
    std::vector<std::shared_ptr<TSWFAction>> items;
    items.reserve(list_.Count() - first_);
    for (std::size_t i = first_; i < list_.Count(); ++i) items.push_back(list_.Item(i));
    while (list_.Count() > first_) list_.Delete(list_.Count() - 1);
    auto next = labels_.begin();
    // k runs one past the last action, so labels at the very end of the list are added too.
    for (std::size_t k = 0; k <= items.size(); ++k) {
      for (; next != labels_.end() && next->Before == k; ++next) list_.Add(next->Marker);
      if (k < items.size()) list_.Add(std::move(items[k]));
    }
  }

 private:
  struct TLabel {
    std::size_t Before;  // index (among the actions read) of the action the label precedes
    std::shared_ptr<TSWFOffsetMarker> Marker;
  };
  TSWFActionList& list_;
  std::size_t first_;
  std::vector<std::int64_t> starts_;
  std::vector<TLabel> labels_;
  // Numbers the made-up label names; it is shared by plain labels and Try groups.
  int counter_ = 0;
};

}  // namespace

// Reads records from the engine's position until a zero code, `size` bytes or the end of the data,
// and appends them to `list`. Labels are placed only among the records this call adds.
void ReadActionList(TBitsEngine& be, TSWFActionList& list, std::uint64_t size) {
  const std::uint64_t start = be.Position();
  // The size is clamped to what the stream holds, so a size larger than the data stops at its end.
  const std::uint64_t end = start + std::min(size, be.BytesLeft());
  // Reads inside this scope cannot run past `end`, so a bad record fails here instead of consuming
  // the next tag.
  TReadLimitScope limit(be, end);
  // Actions already in the list are left out of label placement.
  const std::size_t first = list.Count();
  while (be.Position() < end) {
    const std::uint64_t recordStart = be.Position();
    auto where = [&] { return " at byte " + std::to_string(recordStart - start) + " of the action list"; };
    const std::uint8_t code = be.ReadByte();
    // Code 0 ends the list, and its byte is consumed.
    if (code == 0) break;
    std::uint16_t length = 0;
    if (code >= 0x80) {
      // Error messages tell where the record starts, counted from the start of the list.
      if (be.BytesLeft() < 2)
        throw ESWFFormatError("action " + ActionName(code) + where() + " is cut short before its length field");
      length = be.ReadWord();
      if (length > be.BytesLeft())
        throw ESWFFormatError("action " + ActionName(code) + where() + " declares " + std::to_string(length) +
                              " bytes, but only " + std::to_string(be.BytesLeft()) + " are left");
    }
    // 0xFE and 0xFF are the library's own pseudo-codes: in a file they are unknown actions.
    std::unique_ptr<TSWFAction> action;
    // Codes that get no object here, the pseudo-codes included, go to the raw branch below.
    if (code != kActionByteCode && code != kActionOffsetMarker) action = CreateActionByCode(code);
    if (!action) {
      auto raw = std::make_unique<TSWFActionByteCode>();
      // The raw record rebuilds the header as found, code byte then the length low byte then high
      // byte, followed by the body, so writing it back reproduces the bytes.
      raw->Data.push_back(code);
      if (code >= 0x80) {
        raw->Data.push_back(static_cast<std::uint8_t>(length));
        raw->Data.push_back(static_cast<std::uint8_t>(length >> 8));
        raw->Data.resize(3 + std::size_t{length});
        be.ReadBytes(raw->Data.data() + 3, length);
      }
      list.Add(std::move(raw));
      continue;
    }
    // Single-byte records keep BodySize 0.
    action->BodySize = length;
    if (code >= 0x80) {
      const std::uint64_t bodyEnd = be.Position() + length;
      // The inner limit keeps ReadData within this record's body.
      TReadLimitScope body(be, bodyEnd);
      try {
        action->ReadData(be);
      } catch (const ESWFFormatError& e) {
        throw ESWFFormatError("action " + action->Name() + where() + " (" + std::to_string(length) +
                              "-byte body) is malformed: " + e.what());
      }
      if (be.Position() != bodyEnd) {
        // The length covers more than the fields (padding, or junk in obfuscated files). The
        // record is kept as found, so that it writes back to the same length and offsets read
        // across it stay right.
        be.Stream().SetPosition(recordStart);
        auto raw = std::make_unique<TSWFActionByteCode>();
        // Example: a GotoFrame whose length field says 4 but whose frame uses 2 bytes is kept as a
        // 7-byte raw record (1 + 2 + 4).
        raw->Data.resize(static_cast<std::size_t>(bodyEnd - recordStart));
        be.ReadBytes(raw->Data.data(), raw->Data.size());
        list.Add(std::move(raw));
        continue;
      }
    }
    list.Add(std::move(action));
  }
  // Labels are placed only after the whole list is read, because offsets can point forward to
  // records not read yet.
  TLabelPlacer(list, first).PlaceAll();
}

// Deep-copies `source` onto the end of `dest`. Markers are copied too, and the copies' label slots
// point to the copied markers rather than the originals.
void CopyActionList(const TSWFActionList& source, TSWFActionList& dest) {
  const std::size_t first = dest.Count();
  // Maps each source marker to its copy, so every action that refers to one marker gets the same
  // copy.
  std::unordered_map<const TSWFOffsetMarker*, std::shared_ptr<TSWFOffsetMarker>> markers;
  auto copyMarker = [](const TSWFOffsetMarker& m) {
    std::shared_ptr<TSWFOffsetMarker> c;
    // The copy keeps the marker's class, so a try label can still record its preceding label.
    if (dynamic_cast<const TSWFTryOffsetMarker*>(&m))
      c = std::make_shared<TSWFTryOffsetMarker>();
    else
      c = std::make_shared<TSWFOffsetMarker>();
    c->Assign(m);
    return c;
  };
  for (const auto& a : source) {
    if (auto* m = dynamic_cast<const TSWFOffsetMarker*>(a.get())) {
      auto c = copyMarker(*m);
      markers[m] = c;
      // Add marks the copy as placed.
      dest.Add(c);
      continue;
    }
    // A fresh object of the same class, filled by Assign; the class-specific fields come over
    // because both objects are of the same class.
    auto c = CreateActionByCode(a->ActionCode);
    // Every copied action needs a factory entry, otherwise the copy stops with a logic error.
    if (!c) throw std::logic_error("CopyActionList: no class for action code " + std::to_string(a->ActionCode));
    c->Assign(*a);
    dest.Add(std::move(c));
  }
  // The k-th source action became dest[first + k], since each source entry added exactly one entry
  // to dest above.
  for (std::size_t k = 0; k < source.Count(); ++k) {
    auto src = source[k].MarkerSlots();
    auto dst = dest[first + k].MarkerSlots();
    // Both sides are of the same class, so their slot lists line up.
    for (std::size_t s = 0; s < src.size() && s < dst.size(); ++s) {
      const TSWFOffsetMarker* m = src[s]->get();
      if (!m) continue;
      auto it = markers.find(m);
      if (it == markers.end()) {
        // A label that is not in the source list (unplaced, or kept outside after an offset
        // error) is copied unplaced.
        auto c = copyMarker(*m);
        c->IsPlaced = false;
        // The copy is kept in the map, so other actions that share this label get the same copy.
        it = markers.emplace(m, std::move(c)).first;
      }
      *dst[s] = it->second;
    }
  }
}

// Finds where an action list ends without building objects. It returns the position just after the
// zero end code, or the start position when the data runs out or a record is cut short before an
// end code. The read position is restored either way. Example: the bytes 07 00 give start + 2.
std::uint64_t FindActionsEnd(TBitsEngine& be) {
  const std::uint64_t start = be.Position();
  std::uint64_t result = start;
  while (be.BytesLeft() > 0) {
    std::uint8_t code = be.ReadByte();
    if (code == 0) {
      result = be.Position();
      break;
    }
    if (code >= 0x80) {
      // A cut-short length field or body ends the scan with no end found.
      if (be.BytesLeft() < 2) break;
      std::uint16_t length = be.ReadWord();
      if (length > be.BytesLeft()) break;
      be.Skip(length);
    }
  }
  be.Stream().SetPosition(start);
  return result;
}

}  // namespace glint

// ---- XML form ------------------------------------------------------------------------------

namespace glint {

namespace {

// Push type names indexed by type code 0..10, so "def" is the Default type.
const char* const kValueTypeNames[] = {"str", "float", "null", "undef", "reg", "bool", "double", "int", "const8", "const16", "def"};

std::string DoubleText(double v) { return FloatToXMLText(v); }

// Three special words stand for NaN and the two infinities. Anything else goes through the usual
// number parser, which may fail and give no value.
std::optional<double> TextDouble(std::string_view t) {
  if (t == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (t == "INF") return std::numeric_limits<double>::infinity();
  if (t == "-INF") return -std::numeric_limits<double>::infinity();
  return XMLTextToFloat(t);
}

// Names of the markers placed in a list: the marker's own name when it is unique there, otherwise
// a made-up one, so that every label written names exactly one "Offset".
using TLabelNames = std::unordered_map<const TSWFOffsetMarker*, std::string>;

TLabelNames NameLabels(const TSWFActionList& list) {
  TLabelNames names;
  // Counts how often each name occurs among the list's markers; made-up names are added as they
  // are taken.
  std::unordered_map<std::string, int> uses;
  for (const auto& a : list)
    if (auto* m = dynamic_cast<const TSWFOffsetMarker*>(a.get())) ++uses[m->LabelName];
  int made = 0;
  for (const auto& a : list) {
    auto* m = dynamic_cast<const TSWFOffsetMarker*>(a.get());
    if (!m) continue;
    std::string name = m->LabelName;
    // Example: two markers both called "loop" are each counted twice, so both get made-up names
    // such as L1 and L2, and neither keeps "loop".
    if (name.empty() || uses[name] > 1 || !XMLCanCarry(name)) {
      // A made-up name that a marker already uses is skipped, so L1 is passed over when some
      // marker is called L1.
      do name = "L" + std::to_string(++made);
      while (uses.count(name));
      uses[name] = 1;
    }
    names[m] = name;
  }
  return names;
}

}  // namespace

// Writes single actions as XML elements, using the names NameLabels chose for the list being
// written.
struct TActionXML {
  const TLabelNames& Labels;

  // The unused flag bits some actions keep as read.
  template <typename A>
  static std::uint8_t& Reserved(A& action) { return action.reserved_; }

  // The label name of a slot when its marker stands in the list and the action does not keep a
  // number of its own that differs from what the marker gives.
  const std::string* Placed(const std::shared_ptr<TSWFOffsetMarker>& m) const {
    // A missing marker, or one not placed in this list, has no name here.
    if (!m) return nullptr;
    auto it = Labels.find(m.get());
    return it == Labels.end() ? nullptr : &it->second;
  }

  // Jump, If, With and the function definitions: the label when its marker is in the list,
  // otherwise the stored number under `numberName`.
  void Branch(TXMLNode& node, const std::shared_ptr<TSWFOffsetMarker>* slot,
              const char* numberName, std::int64_t stored) const {
    const std::string* label = slot ? Placed(*slot) : nullptr;
    // The reader places a marker exactly where a stored offset points, so the label gives back the
    // same number; an offset off the action grid has no marker in the list and stays a number.
    if (label) node.SetAttribute("Label", *label);
    else node.SetAttributeInt(numberName, stored);
  }

  void Write(TXMLNode& parent, TSWFAction& a) const {
    // Markers become "Offset" elements that carry only their label name.
    if (auto* m = dynamic_cast<TSWFOffsetMarker*>(&a)) {
      TXMLNode node = parent.AddChild("Offset");
      // at() cannot miss, because NameLabels named every marker in the list being written.
      node.SetAttribute("Label", Labels.at(m));
      return;
    }
    // Raw records are written as hex text, header bytes included.
    if (a.ActionCode == kActionByteCode) {
      TXMLNode node = parent.AddChild("ByteCode");
      node.SetText(static_cast<TSWFActionByteCode&>(a).GetHexString());
      return;
    }
    // The element name is the action's table name, which the reader maps back with
    // ActionCodeByName.
    TXMLNode node = parent.AddChild(ActionName(a.ActionCode));
    switch (a.ActionCode) {
      case 0x81: node.SetAttributeInt("Frame", static_cast<TSWFActionGotoFrame&>(a).Frame); break;
      case 0x83: {
        auto& u = static_cast<TSWFActionGetUrl&>(a);
        WriteXMLString(node, "URL", u.URL);
        WriteXMLString(node, "Target", u.Target);
        break;
      }
      case 0x8A: {
        auto& w = static_cast<TSWFActionWaitForFrame&>(a);
        node.SetAttributeInt("Frame", w.Frame);
        node.SetAttributeInt("SkipCount", w.SkipCount);
        break;
      }
      case 0x8B: WriteXMLString(node, "TargetName", static_cast<TSWFActionSetTarget&>(a).TargetName); break;
      case 0x8C: WriteXMLString(node, "Label", static_cast<TSWFActionGoToLabel&>(a).Label); break;
      case 0x8D: node.SetAttributeInt("SkipCount", static_cast<TSWFActionWaitForFrame2&>(a).SkipCount); break;
      case 0x9A: {
        auto& u = static_cast<TSWFActionGetURL2&>(a);
        static const char* const kMethods[] = {"", "GET", "POST"};
        // Method 0 is written as an empty Method, 1 and 2 as GET and POST, and 3 as its number;
        // the reader accepts all four forms.
        if (u.SendVarsMethod < 3) node.SetAttribute("Method", kMethods[u.SendVarsMethod]);
        else node.SetAttributeInt("Method", u.SendVarsMethod);
        node.SetAttributeBool("LoadTargetFlag", u.LoadTargetFlag);
        node.SetAttributeBool("LoadVariablesFlag", u.LoadVariablesFlag);
        // Reserved bits are written only when set, and the reader defaults them to 0.
        if (u.reserved_) node.SetAttributeInt("Reserved", u.reserved_);
        break;
      }
      case 0x9F: {
        auto& g = static_cast<TSWFActionGotoFrame2&>(a);
        node.SetAttributeBool("PlayFlag", g.PlayFlag);
        // SceneBias appears only together with its flag; the reader sets the flag when the
        // attribute is present.
        if (g.SceneBiasFlag) node.SetAttributeInt("SceneBias", g.SceneBias);
        if (g.reserved_) node.SetAttributeInt("Reserved", g.reserved_);
        break;
      }
      case 0x87: node.SetAttributeInt("RegisterNumber", static_cast<TSWFActionStoreRegister&>(a).RegisterNumber); break;
      case 0x88:
        for (const auto& c : static_cast<TSWFActionConstantPool&>(a).Constants) {
          TXMLNode v = node.AddChild("Variable");
          SetXMLStringText(v, c);
        }
        break;
      case 0x96:
        for (const auto& v : static_cast<TSWFActionPush&>(a).Values) WritePushValue(node, v);
        break;
      case 0x99:
      case 0x9D: {
        auto& j = static_cast<TSWFActionJump&>(a);
        // If and Jump share this field, and slot 0 is their branch label.
        Branch(node, a.MarkerSlots()[0], "BranchOffset", j.BranchOffset);
        break;
      }
      case 0x94: Branch(node, a.MarkerSlots()[0], "Size", static_cast<TSWFActionWith&>(a).Size); break;
      case 0x9B: {
        auto& f = static_cast<TSWFActionDefineFunction&>(a);
        WriteXMLString(node, "Name", f.FunctionName);
        Branch(node, a.MarkerSlots()[0], "CodeSize", f.CodeSize);
        for (const auto& p : f.Params) {
          TXMLNode v = node.AddChild("Variable");
          SetXMLStringText(v, p);
        }
        break;
      }
      case 0x8E: {
        auto& f = static_cast<TSWFActionDefineFunction2&>(a);
        WriteXMLString(node, "Name", f.FunctionName);
        node.SetAttributeInt("RegisterCount", f.RegisterCount);
        Branch(node, a.MarkerSlots()[0], "CodeSize", f.CodeSize);
        const std::pair<const char*, bool> flags[] = {
            {"PreloadParent", f.PreloadParent},     {"PreloadRoot", f.PreloadRoot},
            {"SuppressSuper", f.SuppressSuper},     {"PreloadSuper", f.PreloadSuper},
            {"SuppressArguments", f.SuppressArguments}, {"PreloadArguments", f.PreloadArguments},
            {"SuppressThis", f.SuppressThis},       {"PreloadThis", f.PreloadThis},
            {"PreloadGlobal", f.PreloadGlobal}};
        // Only flags that are set are written; the reader takes missing ones as false.
        for (const auto& [name, on] : flags)
          if (on) node.SetAttributeBool(name, true);
        if (f.reserved_) node.SetAttributeInt("Reserved", f.reserved_);
        for (const auto& p : f.Params) {
          TXMLNode v = node.AddChild("Variable");
          SetXMLStringText(v, p.Name);
          v.SetAttributeInt("Register", p.Register);
        }
        break;
      }
      case 0x8F: WriteTry(node, static_cast<TSWFActionTry&>(a)); break;
      default: break;
    }
  }

  // Try blocks are written either all by label or all by size.
  void WriteTry(TXMLNode& node, TSWFActionTry& t) const {
    if (t.CatchInRegisterFlag) node.SetAttributeInt("CatchRegister", t.CatchRegister);
    else WriteXMLString(node, "CatchName", t.CatchName);
    if (t.reserved_) node.SetAttributeInt("Reserved", t.reserved_);
    auto slots = t.MarkerSlots();  // try, catch, finally
    // The try block always counts as used; the catch and finally blocks only when their flags are
    // set.
    const bool used[3] = {true, t.CatchBlockFlag, t.FinallyBlockFlag};
    // Labels only when every block used ends on a marker of the list (an empty try block or one
    // ending off the action grid has none): the sizes are written as numbers otherwise.
    bool labels = true;
    for (int i = 0; i < 3; ++i)
      if (used[i] && !Placed(*slots[static_cast<std::size_t>(i)])) labels = false;
    const std::uint16_t sizes[3] = {t.TrySize, t.CatchSize, t.FinallySize};
    // A nonzero size kept for an absent block cannot be expressed with labels, so numbers are
    // used.
    if (!t.CatchBlockFlag && t.CatchSize != 0) labels = false;
    if (!t.FinallyBlockFlag && t.FinallySize != 0) labels = false;
    node.SetAttributeBool("CatchBlock", t.CatchBlockFlag);
    node.SetAttributeBool("FinallyBlock", t.FinallyBlockFlag);
    const char* const labelNames[3] = {"TryLabel", "CatchLabel", "FinallyLabel"};
    const char* const sizeNames[3] = {"TrySize", "CatchSize", "FinallySize"};
    for (int i = 0; i < 3; ++i) {
      if (labels) {
        if (used[i]) node.SetAttribute(labelNames[i], *Placed(*slots[static_cast<std::size_t>(i)]));
      } else {
        // All three sizes are written, even for absent blocks, so the reader gets back the same
        // numbers.
        node.SetAttributeInt(sizeNames[i], sizes[i]);
      }
    }
  }

  // Writes one "Variable" child per valid value, with its type given as a name from
  // kValueTypeNames.
  static void WritePushValue(TXMLNode& node, const TPushValueInfo& v) {
    if (!v.IsValid()) return;
    TXMLNode x = node.AddChild("Variable");
    const auto type = v.ValueType();
    x.SetAttribute("Type", kValueTypeNames[static_cast<int>(type)]);
    switch (type) {
      case TSWFValueType::String: SetXMLStringText(x, v.AsString()); break;
      case TSWFValueType::Float: {
        const float* f = std::get_if<float>(&v.Value());
        // A float read from a file is written from its own bits; a value held as another
        // alternative is narrowed first.
        x.SetText(f ? SingleToXMLText(*f) : SingleToXMLText(static_cast<float>(v.AsDouble())));
        break;
      }
      case TSWFValueType::Null:
      case TSWFValueType::Undefined: break;
      case TSWFValueType::Boolean: {
        std::int64_t b = v.AsInteger();
        // 0 and 1 are written as words and other byte values as numbers; the reader accepts both
        // forms.
        x.SetText(b == 0 ? "false" : b == 1 ? "true" : std::to_string(b));
        break;
      }
      case TSWFValueType::Double: x.SetText(DoubleText(v.AsDouble())); break;
      // Register, Integer and the constant types are written as decimal integers.
      default: x.SetText(std::to_string(v.AsInteger())); break;
    }
  }
};

namespace {

// Reading: one action per element, then the labels linked.
class TActionListXMLReader {
 public:
  // Reads into `list`, appending.
  explicit TActionListXMLReader(TSWFActionList& list) : list_(list) {}

  void ReadAll(const TXMLNode& node) {
    for (const TXMLNode& child : XMLChildElements(node)) Read(child);
    // Linking comes after all elements, so a label may name an Offset further down.
    Link();
  }

 private:
  // A slot waiting for the marker named `Label`; the node is kept for the error message if that
  // name is never found.
  struct TRef {
    std::shared_ptr<TSWFOffsetMarker>* Slot;
    std::string Label;
    TXMLNode Node;
  };

  static std::int64_t Int(const TXMLNode& n, const char* name, std::int64_t lo, std::int64_t hi) {
    return ReadXMLInt(n, name, lo, hi);
  }

  void Read(const TXMLNode& n) {
    const std::string name = n.Name();
    // Names compare ignoring case, and "Offset" maps to the marker code.
    const int code = ActionCodeByName(name);
    if (code < 0) XMLFail(n, "unknown action");
    // CreateActionByCode is null only for codes without a row.
    std::shared_ptr<TSWFAction> action(CreateActionByCode(static_cast<std::uint8_t>(code)));
    if (!action) XMLFail(n, "unknown action");
    switch (code) {
      case kActionOffsetMarker: {
        CheckXMLAttributes(n, {"Label"});
        XMLChildElements(n, {});
        auto m = std::static_pointer_cast<TSWFOffsetMarker>(action);
        m->LabelName = ReadXMLString(n, "Label");
        if (m->LabelName.empty()) XMLFail(n, "a label needs a name");
        // Names must be unique within the list, because Link looks markers up by name.
        if (!markers_.emplace(m->LabelName, m).second) XMLFail(n, "label \"" + m->LabelName + "\" is given twice");
        break;
      }
      case kActionByteCode: {
        CheckXMLAttributes(n, {});
        auto& b = static_cast<TSWFActionByteCode&>(*action);
        b.Data = HexToBytes(XMLStringText(n));
        // A raw record must hold at least its code byte.
        if (b.Data.empty()) XMLFail(n, "raw action bytes are empty");
        break;
      }
      case 0x81:
        CheckXMLAttributes(n, {"Frame"});
        static_cast<TSWFActionGotoFrame&>(*action).Frame = static_cast<std::uint16_t>(Int(n, "Frame", 0, 65535));
        break;
      case 0x83: {
        CheckXMLAttributes(n, {"URL", "Target"});
        auto& u = static_cast<TSWFActionGetUrl&>(*action);
        u.URL = ReadXMLString(n, "URL");
        u.Target = ReadXMLString(n, "Target");
        break;
      }
      case 0x8A: {
        CheckXMLAttributes(n, {"Frame", "SkipCount"});
        auto& w = static_cast<TSWFActionWaitForFrame&>(*action);
        w.Frame = static_cast<std::uint16_t>(Int(n, "Frame", 0, 65535));
        w.SkipCount = static_cast<std::uint8_t>(Int(n, "SkipCount", 0, 255));
        break;
      }
      case 0x8B:
        CheckXMLAttributes(n, {"TargetName"});
        static_cast<TSWFActionSetTarget&>(*action).TargetName = ReadXMLString(n, "TargetName");
        break;
      case 0x8C:
        CheckXMLAttributes(n, {"Label"});
        static_cast<TSWFActionGoToLabel&>(*action).Label = ReadXMLString(n, "Label");
        break;
      case 0x8D:
        CheckXMLAttributes(n, {"SkipCount"});
        static_cast<TSWFActionWaitForFrame2&>(*action).SkipCount = static_cast<std::uint8_t>(Int(n, "SkipCount", 0, 255));
        break;
      case 0x9A: {
        CheckXMLAttributes(n, {"Method", "LoadTargetFlag", "LoadVariablesFlag", "Reserved"});
        auto& u = static_cast<TSWFActionGetURL2&>(*action);
        // Method may be missing or empty, which both mean 0.
        std::string method = AttributeOrDefault(n, "Method", "");
        if (method.empty()) u.SendVarsMethod = 0;
        else if (SameText(method, "GET")) u.SendVarsMethod = 1;
        else if (SameText(method, "POST")) u.SendVarsMethod = 2;
        else u.SendVarsMethod = static_cast<std::uint8_t>(Int(n, "Method", 0, 3));
        u.LoadTargetFlag = ReadXMLBool(n, "LoadTargetFlag");
        u.LoadVariablesFlag = ReadXMLBool(n, "LoadVariablesFlag");
        // Only the bits the action keeps as reserved are taken, so this attribute cannot set the
        // flags or the method. Example: 0xFF keeps 0x3C.
        TActionXML::Reserved(u) = static_cast<std::uint8_t>(FindXMLInt(n, "Reserved", 0, 255).value_or(0) & 0x3C);
        break;
      }
      case 0x9F: {
        CheckXMLAttributes(n, {"PlayFlag", "SceneBias", "Reserved"});
        auto& g = static_cast<TSWFActionGotoFrame2&>(*action);
        g.PlayFlag = ReadXMLBool(n, "PlayFlag");
        // A SceneBias that is present turns the flag on; without it the flag stays as constructed.
        if (auto bias = FindXMLInt(n, "SceneBias", 0, 65535)) {
          g.SceneBiasFlag = true;
          g.SceneBias = static_cast<std::uint16_t>(*bias);
        }
        TActionXML::Reserved(g) = static_cast<std::uint8_t>(FindXMLInt(n, "Reserved", 0, 255).value_or(0) & 0xFC);
        break;
      }
      case 0x87:
        CheckXMLAttributes(n, {"RegisterNumber"});
        static_cast<TSWFActionStoreRegister&>(*action).RegisterNumber = static_cast<std::uint8_t>(Int(n, "RegisterNumber", 0, 255));
        break;
      case 0x88: {
        CheckXMLAttributes(n, {});
        auto& pool = static_cast<TSWFActionConstantPool&>(*action);
        for (const TXMLNode& v : XMLChildElements(n, {"Variable"})) {
          CheckXMLAttributes(v, {"Hex", "sp"});
          std::string text = XMLStringText(v);
          // Text marked "sp" has its line breaks written in an older escaped form, which is
          // converted back here.
          if (v.HasAttribute("sp")) text = OldLineBreaks(text);
          pool.Constants.push_back(std::move(text));
        }
        break;
      }
      case 0x96: {
        CheckXMLAttributes(n, {});
        auto& push = static_cast<TSWFActionPush&>(*action);
        for (const TXMLNode& v : XMLChildElements(n, {"Variable"})) ReadPushValue(v, push);
        break;
      }
      case 0x99:
      case 0x9D: {
        CheckXMLAttributes(n, {"Label", "BranchOffset"});
        auto& j = static_cast<TSWFActionJump&>(*action);
        // The number is read only when no label is given; Target refuses both together.
        if (!Target(n, action->MarkerSlots()[0], "BranchOffset"))
          j.SetBranchOffset(static_cast<std::int16_t>(Int(n, "BranchOffset", -32768, 32767)));
        break;
      }
      case 0x94: {
        CheckXMLAttributes(n, {"Label", "Size"});
        auto& w = static_cast<TSWFActionWith&>(*action);
        if (!Target(n, action->MarkerSlots()[0], "Size")) w.SetSize(static_cast<std::uint16_t>(Int(n, "Size", 0, 65535)));
        break;
      }
      case 0x9B: {
        CheckXMLAttributes(n, {"Name", "Label", "CodeSize"});
        auto& f = static_cast<TSWFActionDefineFunction&>(*action);
        f.FunctionName = ReadXMLString(n, "Name");
        if (!Target(n, action->MarkerSlots()[0], "CodeSize")) f.SetCodeSize(static_cast<std::uint16_t>(Int(n, "CodeSize", 0, 65535)));
        for (const TXMLNode& v : XMLChildElements(n, {"Variable"})) {
          CheckXMLAttributes(v, {"Hex"});
          f.Params.push_back(XMLStringText(v));
        }
        break;
      }
      case 0x8E: {
        CheckXMLAttributes(n, {"Name", "RegisterCount", "Label", "CodeSize", "PreloadParent", "PreloadRoot",
                               "SuppressSuper", "PreloadSuper", "SuppressArguments", "PreloadArguments",
                               "SuppressThis", "PreloadThis", "PreloadGlobal", "Reserved"});
        auto& f = static_cast<TSWFActionDefineFunction2&>(*action);
        f.FunctionName = ReadXMLString(n, "Name");
        f.RegisterCount = static_cast<std::uint8_t>(Int(n, "RegisterCount", 0, 255));
        if (!Target(n, action->MarkerSlots()[0], "CodeSize")) f.SetCodeSize(static_cast<std::uint16_t>(Int(n, "CodeSize", 0, 65535)));
        f.PreloadParent = ReadXMLBoolOr(n, "PreloadParent", false);
        f.PreloadRoot = ReadXMLBoolOr(n, "PreloadRoot", false);
        f.SuppressSuper = ReadXMLBoolOr(n, "SuppressSuper", false);
        f.PreloadSuper = ReadXMLBoolOr(n, "PreloadSuper", false);
        f.SuppressArguments = ReadXMLBoolOr(n, "SuppressArguments", false);
        f.PreloadArguments = ReadXMLBoolOr(n, "PreloadArguments", false);
        f.SuppressThis = ReadXMLBoolOr(n, "SuppressThis", false);
        f.PreloadThis = ReadXMLBoolOr(n, "PreloadThis", false);
        f.PreloadGlobal = ReadXMLBoolOr(n, "PreloadGlobal", false);
        // The same masking as for GetURL2: only the bits the second flag byte keeps as reserved
        // are taken.
        TActionXML::Reserved(f) = static_cast<std::uint8_t>(FindXMLInt(n, "Reserved", 0, 255).value_or(0) & 0xFE);
        for (const TXMLNode& v : XMLChildElements(n, {"Variable"})) {
          CheckXMLAttributes(v, {"Hex", "Register"});
          f.AddParam(XMLStringText(v), static_cast<std::uint8_t>(Int(v, "Register", 0, 255)));
        }
        break;
      }
      case 0x8F: ReadTry(n, static_cast<TSWFActionTry&>(*action)); break;
      default:
        CheckXMLAttributes(n, {});
        XMLChildElements(n, {});
        break;
    }
    list_.Add(std::move(action));
  }

  void ReadTry(const TXMLNode& n, TSWFActionTry& t) {
    CheckXMLAttributes(n, {"CatchRegister", "CatchName", "Catch", "Reserved", "CatchBlock", "FinallyBlock", "TryLabel",
                           "CatchLabel", "FinallyLabel", "TrySize", "CatchSize", "FinallySize"});
    // CatchRegister wins over CatchName, which wins over the older "Catch" attribute.
    if (auto reg = FindXMLInt(n, "CatchRegister", 0, 255)) {
      t.CatchInRegisterFlag = true;
      t.CatchRegister = static_cast<std::uint8_t>(*reg);
    } else if (auto name = FindXMLString(n, "CatchName")) {
      t.CatchName = *name;
    } else if (auto old = n.FindAttribute("Catch")) {  // older documents: a number is a register
      // In the older attribute, a number within 0..255 means a register and anything else a
      // variable name. Example: "3" is register 3 and "e" is the name e.
      if (auto reg2 = XMLTextToInt(*old); reg2 && *reg2 >= 0 && *reg2 <= 255) {
        t.CatchInRegisterFlag = true;
        t.CatchRegister = static_cast<std::uint8_t>(*reg2);
      } else {
        t.CatchName = *old;
      }
    } else {
      XMLFail(n, "needs \"CatchName\" or \"CatchRegister\"");
    }
    TActionXML::Reserved(t) = static_cast<std::uint8_t>(FindXMLInt(n, "Reserved", 0, 255).value_or(0) & 0xF8);
    // Without an explicit flag, a block counts as present when its label is given.
    t.CatchBlockFlag = ReadXMLBoolOr(n, "CatchBlock", n.HasAttribute("CatchLabel"));
    t.FinallyBlockFlag = ReadXMLBoolOr(n, "FinallyBlock", n.HasAttribute("FinallyLabel"));
    // A TryLabel selects label mode; otherwise all three sizes are read as numbers.
    if (n.HasAttribute("TryLabel")) {
      auto slots = t.MarkerSlots();
      // TryLabel is present here, so this call always records a reference.
      Target(n, slots[0], "TrySize", "TryLabel");
      if (t.CatchBlockFlag) {
        if (!Target(n, slots[1], "CatchSize", "CatchLabel")) XMLFail(n, "a catch block needs \"CatchLabel\"");
      }
      if (t.FinallyBlockFlag) {
        if (!Target(n, slots[2], "FinallySize", "FinallyLabel")) XMLFail(n, "a finally block needs \"FinallyLabel\"");
      }
    } else {
      t.SetTrySize(static_cast<std::uint16_t>(Int(n, "TrySize", 0, 65535)));
      t.SetCatchSize(static_cast<std::uint16_t>(Int(n, "CatchSize", 0, 65535)));
      t.SetFinallySize(static_cast<std::uint16_t>(Int(n, "FinallySize", 0, 65535)));
    }
  }

  // A "Label" (or `labelAttr`) names the marker the slot links to; false when there is none.
  bool Target(const TXMLNode& n, std::shared_ptr<TSWFOffsetMarker>* slot, const char* numberName,
              const char* labelAttr = "Label") {
    // Returns false when the label attribute is absent, so the caller reads the number instead.
    auto label = FindXMLString(n, labelAttr);
    if (label && n.HasAttribute(numberName))
      XMLFail(n, std::string("give either \"") + labelAttr + "\" or \"" + numberName + "\"");
    if (!label) return false;
    if (label->empty()) XMLFail(n, std::string("\"") + labelAttr + "\" is empty");
    // Only the slot's address is kept; Link fills it once all markers are known.
    refs_.push_back({slot, *label, n});
    return true;
  }

  void Link() {
    for (auto& ref : refs_) {
      auto it = markers_.find(ref.Label);
      // A name with no Offset in the same list fails, pointing at the action that used it.
      if (it == markers_.end()) XMLFail(ref.Node, "label \"" + ref.Label + "\" names no \"Offset\" in this list");
      *ref.Slot = it->second;  // several actions may share one marker
    }
  }

  // Replaces each "#$D" with a carriage return and each "#$A" with a line feed.
  static std::string OldLineBreaks(std::string text) {
    for (auto [from, to] : {std::pair<std::string_view, char>{"#$D", '\r'}, {"#$A", '\n'}}) {
      std::size_t pos = 0;
      while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), 1, to);
        // Moves past the single character just inserted, so the search continues after it.
        ++pos;
      }
    }
    return text;
  }

  static void ReadPushValue(const TXMLNode& v, TSWFActionPush& push) {
    CheckXMLAttributes(v, {"Type", "Hex"});
    // A missing Type means "def", and the type is then guessed from the text.
    std::string typeName = AttributeOrDefault(v, "Type", "def");
    int type = -1;
    // Type names compare ignoring case, so "STR" matches "str".
    for (int i = 0; i <= 10; ++i)
      if (SameText(typeName, kValueTypeNames[i])) type = i;
    if (type < 0) XMLFail(v, "unknown value type \"" + typeName + "\"");
    const std::string text = XMLStringText(v);
    auto fail = [&](const char* what) { XMLFail(v, "\"" + text.substr(0, 40) + "\" is not " + what); };
    auto integer = [&](std::int64_t lo, std::int64_t hi) {
      auto i = XMLTextToInt(text);
      if (!i) fail("an integer");
      if (*i < lo || *i > hi) fail(("within " + std::to_string(lo) + ".." + std::to_string(hi)).c_str());
      return *i;
    };
    // The entry is added first and filled according to its type; the default case removes it again
    // and adds its own.
    TPushValueInfo& info = push.Values.emplace_back();
    switch (static_cast<TSWFValueType>(type)) {
      case TSWFValueType::String: info.SetStored(text, TSWFValueType::String); break;
      case TSWFValueType::Float: {
        auto f = XMLTextToSingle(text);
        if (!f) fail("a single-precision number");
        info.SetStored(*f, TSWFValueType::Float);
        break;
      }
      case TSWFValueType::Null: info.SetStored(nullptr, TSWFValueType::Null); break;
      case TSWFValueType::Undefined: info.SetStored(std::monostate{}, TSWFValueType::Undefined); break;
      // Each typed value is checked against the range its field has in the binary form, so values
      // read here fit the ranges WriteData checks.
      case TSWFValueType::Register: info.SetStored(integer(0, 255), TSWFValueType::Register); break;
      // Booleans accept either a number 0..255 or a word that the XML bool parser takes.
      case TSWFValueType::Boolean: {
        std::int64_t b = 0;
        if (auto i = XMLTextToInt(text)) b = *i;
        else if (auto t = XMLTextToBool(text)) b = *t;
        else fail("a boolean");
        if (b < 0 || b > 255) fail("a boolean");
        info.SetStored(b, TSWFValueType::Boolean);
        break;
      }
      case TSWFValueType::Double: {
        auto d = TextDouble(text);
        if (!d) fail("a number");
        info.SetStored(*d, TSWFValueType::Double);
        break;
      }
      case TSWFValueType::Integer: info.SetStored(integer(INT32_MIN, INT32_MAX), TSWFValueType::Integer); break;
      case TSWFValueType::Constant8: info.SetStored(integer(0, 255), TSWFValueType::Constant8); break;
      case TSWFValueType::Constant16: info.SetStored(integer(0, 65535), TSWFValueType::Constant16); break;
      case TSWFValueType::Default:
        push.Values.pop_back();
        // Types are guessed in this order: integer text, then a number, then true or false, else a
        // string, which SetValue may still turn into undefined or null. Example: "7" is an
        // integer, "7.5" a double and "yes" a string.
        if (auto i = XMLTextToInt(text)) push.AddValue(*i);
        else if (auto d = XMLTextToFloat(text)) push.AddValue(TPushVariant(*d));
        else if (SameText(text, "true") || SameText(text, "false")) push.AddValue(SameText(text, "true"));
        else push.AddValue(TPushVariant(text));
        break;
    }
  }

  TSWFActionList& list_;
  // Markers by label name, filled while reading.
  std::unordered_map<std::string, std::shared_ptr<TSWFOffsetMarker>> markers_;
  // References waiting for Link.
  std::vector<TRef> refs_;
};

}  // namespace

// Writes `list` under `node`, either as elements or into an external file, as the settings ask.
void WriteActionListXML(TXMLNode& node, TSWFActionList& list, TXMLReadWriteSettings& settings) {
  // With raw external data, the list's bytes are written without the trailing end byte; the reader
  // turns them back into one ByteCode action.
  if (settings.IsExternal(TXMLFileKind::Actions) && !list.Empty() && settings.DataFileType == 1) {
    WriteExternalByteCode(node, settings, TXMLFileKind::Actions, list.ToBytes(false));
    return;
  }
  // Names are chosen once for the whole list, so every action that refers to a marker writes the
  // same name.
  const TLabelNames labels = NameLabels(list);
  TActionXML writer{labels};
  for (const auto& a : list) writer.Write(node, *a);
  // For the external XML form, WriteExternalXML is called after the elements are in place.
  if (settings.IsExternal(TXMLFileKind::Actions) && !list.Empty()) WriteExternalXML(node, settings, TXMLFileKind::Actions);
}

// Reads actions from `node`, or from the external file it names, and appends them to `list`.
void ReadActionListXML(const TXMLNode& node, TSWFActionList& list, TXMLReadWriteSettings& settings) {
  std::optional<TXMLExternalForm> external;
  try {
    // Errors from reading the external form are reported against this node.
    external = ReadExternalForm(node, settings);
  } catch (const EXMLError& e) {
    XMLFail(node, e.what());
  }
  if (external && external->ByteCode) {
    if (!XMLChildElements(node).empty()) XMLFail(node, "actions are given both in a file and as elements");
    // Empty external bytes add no action.
    if (!external->Bytes.empty()) list.Add<TSWFActionByteCode>().Data = std::move(external->Bytes);
    return;
  }
  if (external) {
    if (!XMLChildElements(node).empty()) XMLFail(node, "actions are given both in a file and as elements");
    TXMLNode root = external->Root();
    // External files are not followed any further, so an actions file cannot chain to another one.
    if (root.HasAttribute("File")) XMLFail(root, "an actions file may not name another file");
    TActionListXMLReader(list).ReadAll(root);
    return;
  }
  // With no external form, the actions are the node's own child elements.
  TActionListXMLReader(list).ReadAll(node);
}

}  // namespace glint
