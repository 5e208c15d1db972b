// The action builder: appends actions to a list one call at a time, or compiles ActionScript
// source into it. The movie takes it as a frame's script (written as one DoAction); sprites,
// buttons and placed clips take its list.
//
//   TFlashActionScript script(&movie);
//   script.PushValues({std::string("hello")});
//   script.Trace();                                 // any action: script.Actions().Add<...>()
//   script.CompileFromText("gotoAndPlay(3);");      // false on an error, message in the movie
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ActionScript_Compiler/Compiler.h"
#include "movie/FlashObject.h"
#include "swf/tags/SWFActions.h"

namespace glint {

class TFlashActionScript : public TFlashObject {
 public:
  // Works on `list` without owning it when one is given; otherwise creates and owns a new list.
  explicit TFlashActionScript(TFlashMovie* movie = nullptr, TSWFActionList* list = nullptr);

  TSWFActionList& Actions() { return *actions_; }
  const TSWFActionList& Actions() const { return *actions_; }
  // Whether the builder owns its list.
  bool SelfDestroy() const { return owned_ != nullptr; }
  // The action at `index`; throws std::out_of_range.
  TSWFAction& Action(std::size_t index) { return (*actions_)[index]; }

  // Copies the source builder's actions (markers re-linked); which list this builder works on
  // does not change.
  void Assign(const TBasedSWFObject& source) override;
  // The largest MinVersion of the actions; 1 for an empty builder.
  std::uint8_t MinVersion() const override;
  // Writes the list as one DoAction tag.
  void WriteToStream(TBitsEngine& be) override;

  // ---- actions without fields, one call each
  void Add() { Append<TSWFActionAdd>(); }
  void Add2() { Append<TSWFActionAdd2>(); }
  void And() { Append<TSWFActionAnd>(); }
  void AsciiToChar() { Append<TSWFActionAsciiToChar>(); }
  void BitAnd() { Append<TSWFActionBitAnd>(); }
  void BitLShift() { Append<TSWFActionBitLShift>(); }
  void BitOr() { Append<TSWFActionBitOr>(); }
  void BitRShift() { Append<TSWFActionBitRShift>(); }
  void BitURShift() { Append<TSWFActionBitURShift>(); }
  void BitXor() { Append<TSWFActionBitXor>(); }
  void Call() { Append<TSWFActionCall>(); }
  void CallFunction() { Append<TSWFActionCallFunction>(); }
  void CallMethod() { Append<TSWFActionCallMethod>(); }
  void CastOp() { Append<TSWFActionCastOp>(); }
  void CharToAscii() { Append<TSWFActionCharToAscii>(); }
  void CloneSprite() { Append<TSWFActionCloneSprite>(); }
  void Decrement() { Append<TSWFActionDecrement>(); }
  void DefineLocal() { Append<TSWFActionDefineLocal>(); }
  void DefineLocal2() { Append<TSWFActionDefineLocal2>(); }
  void Delete() { Append<TSWFActionDelete>(); }
  void Delete2() { Append<TSWFActionDelete2>(); }
  void Divide() { Append<TSWFActionDivide>(); }
  void EndDrag() { Append<TSWFActionEndDrag>(); }
  void Enumerate2() { Append<TSWFActionEnumerate2>(); }
  void Equals() { Append<TSWFActionEquals>(); }
  void Equals2() { Append<TSWFActionEquals2>(); }
  void Extends() { Append<TSWFActionExtends>(); }
  void GetMember() { Append<TSWFActionGetMember>(); }
  void GetProperty() { Append<TSWFActionGetProperty>(); }
  void GetTime() { Append<TSWFActionGetTime>(); }
  void GetVariable() { Append<TSWFActionGetVariable>(); }
  void ImplementsOp() { Append<TSWFActionImplementsOp>(); }
  void Increment() { Append<TSWFActionIncrement>(); }
  void InitArray() { Append<TSWFActionInitArray>(); }
  void InitObject() { Append<TSWFActionInitObject>(); }
  void InstanceOf() { Append<TSWFActionInstanceOf>(); }
  void Less() { Append<TSWFActionLess>(); }
  void Less2() { Append<TSWFActionLess2>(); }
  void MBAsciiToChar() { Append<TSWFActionMBAsciiToChar>(); }
  void MBCharToAscii() { Append<TSWFActionMBCharToAscii>(); }
  void MBStringLength() { Append<TSWFActionMBStringLength>(); }
  void Modulo() { Append<TSWFActionModulo>(); }
  void Multiply() { Append<TSWFActionMultiply>(); }
  void NewMethod() { Append<TSWFActionNewMethod>(); }
  void NewObject() { Append<TSWFActionNewObject>(); }
  void NextFrame() { Append<TSWFActionNextFrame>(); }
  void Not() { Append<TSWFActionNot>(); }
  void Or() { Append<TSWFActionOr>(); }
  void Play() { Append<TSWFActionPlay>(); }
  void Pop() { Append<TSWFActionPop>(); }
  void PreviousFrame() { Append<TSWFActionPreviousFrame>(); }
  void PushDuplicate() { Append<TSWFActionPushDuplicate>(); }
  void RandomNumber() { Append<TSWFActionRandomNumber>(); }
  void RemoveSprite() { Append<TSWFActionRemoveSprite>(); }
  void Return() { Append<TSWFActionReturn>(); }
  void SetMember() { Append<TSWFActionSetMember>(); }
  void SetProperty() { Append<TSWFActionSetProperty>(); }
  void SetTarget2() { Append<TSWFActionSetTarget2>(); }
  void SetVariable() { Append<TSWFActionSetVariable>(); }
  void StackSwap() { Append<TSWFActionStackSwap>(); }
  void StartDrag() { Append<TSWFActionStartDrag>(); }
  void Stop() { Append<TSWFActionStop>(); }
  void StopSounds() { Append<TSWFActionStopSounds>(); }
  void StrictEquals() { Append<TSWFActionStrictEquals>(); }
  void StringAdd() { Append<TSWFActionStringAdd>(); }
  void StringEquals() { Append<TSWFActionStringEquals>(); }
  void StringExtract() { Append<TSWFActionStringExtract>(); }
  void StringLength() { Append<TSWFActionStringLength>(); }
  void StringLess() { Append<TSWFActionStringLess>(); }
  void Subtract() { Append<TSWFActionSubtract>(); }
  void Throw() { Append<TSWFActionThrow>(); }
  void ToInteger() { Append<TSWFActionToInteger>(); }
  void ToNumber() { Append<TSWFActionToNumber>(); }
  void ToString() { Append<TSWFActionToString>(); }
  void Trace() { Append<TSWFActionTrace>(); }
  void TypeOf() { Append<TSWFActionTypeOf>(); }

  // ---- actions with fields
  // Raw bytes from hexadecimal text (throws std::invalid_argument for other text).
  TSWFActionByteCode& ByteCode(std::string_view hex);
  TSWFActionConstantPool& ConstantPool(const std::vector<std::string>& constants);
  // A function whose end the caller places with SetMarker and links with SetEndLabel.
  TSWFActionDefineFunction& DefineFunction(const std::string& name, const std::vector<std::string>& params);
  // Parameters get register 0 (named); RegisterCount as given.
  TSWFActionDefineFunction2& DefineFunction2(const std::string& name, std::uint8_t registerCount,
                                             const std::vector<std::string>& params);
  // GetURL to "FSCommand:" + command with the parameter text as target.
  void FSCommand(const std::string& command, const std::string& parameter);
  void GetUrl(const std::string& url, const std::string& target);
  // Method: 0 none, 1 GET, 2 POST.
  void GetUrl2(bool loadTarget, bool loadVariables, std::uint8_t method);
  void GotoFrame(std::uint16_t frame);
  void GotoFrame2(bool play, std::uint16_t sceneBias = 0);
  void StoreRegister(std::uint8_t reg);
  // The skip counts actions: values pushed right after it are never merged into a Push it skips.
  void WaitForFrame(std::uint16_t frame, std::uint8_t skipCount);
  // Branches and blocks; the caller links their labels.
  TSWFActionJump& Jump() { return Append<TSWFActionJump>(); }
  TSWFActionIf& If() { return Append<TSWFActionIf>(); }
  TSWFActionTry& Try() { return Append<TSWFActionTry>(); }
  TSWFActionWith& With() { return Append<TSWFActionWith>(); }
  // Places a label at the end: the given marker (its JumpToBack set to `jumpToBack`), or a new
  // backward target. Values pushed after a label never merge into a Push before it.
  std::shared_ptr<TSWFOffsetMarker> SetMarker(std::shared_ptr<TSWFOffsetMarker> marker = nullptr,
                                              bool jumpToBack = false);
  // Appends the values to the last action when it is a Push, else to a new Push; returns it.
  TSWFActionPush& PushValues(const std::vector<TPushVariant>& values);
  // The same with a forced encoding per value (TSWFValueType; a shorter list leaves the rest
  // to their own type).
  TSWFActionPush& PushValues(const std::vector<TPushVariant>& values, const std::vector<TSWFValueType>& types);
  // Constant indices: below 256 as constant8, else constant16.
  TSWFActionPush& PushConstants(const std::vector<std::uint16_t>& indices);

  // ---- compiling source into the list
  // Include folders and class path used by the compiles; the SWF version is the movie's (8
  // without a movie, and never below 5).
  as::TCompileOptions CompileOptions;
  // Compiles the text (a frame script) and appends its actions. Returns false on an error,
  // whose message (file:line:column: message) is added as one line to the movie's message
  // stream; nothing of a failed compile stays in the list.
  bool CompileFromText(const std::string& text, const std::string& fileName = "");
  bool CompileFromStream(TStream& stream, const std::string& fileName = "");
  bool CompileFromFile(const std::string& path);
  // Classes the compiles used, each registered by its init script (to be placed in an exported
  // sprite "__Packages.<name>", as the compile command does).
  const std::vector<std::unique_ptr<as::TCompiledClass>>& CompiledClasses() const;

 private:
  template <class T>
  T& Append() {
    return actions_->Add<T>();
  }
  TSWFActionPush& LastPush();
  void Report(const std::string& message);

  std::unique_ptr<TSWFActionList> owned_;
  TSWFActionList* actions_;
  std::unique_ptr<as::TActionScriptCompiler> compiler_;
  std::vector<std::unique_ptr<as::TCompiledClass>> noClasses_;
};

}  // namespace glint
