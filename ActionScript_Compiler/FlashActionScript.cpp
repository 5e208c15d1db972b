/*
 * Implements the action builder: each call appends to a list that is either borrowed from the
 * caller or owned by the builder, and that same list is written, versioned and copied. Consecutive
 * value pushes share one Push action unless a WaitForFrame's skip range reaches it. Source
 * compiles go through one compiler, made on the first compile and kept afterwards, so classes from
 * all compiles collect in it. Failures become lines in the owning movie's message stream instead
 * of exceptions.
 */
#include "ActionScript_Compiler/FlashActionScript.h"

#include <algorithm>
#include <stdexcept>

#include "movie/FlashMovie.h"
#include "swf/tags/ActionTags.h"

namespace glint {

namespace {

// The largest source accepted from a stream: 64 << 20 bytes, that is 67,108,864.
constexpr std::uint64_t kMaxStreamSource = 64u << 20;

// Whether a WaitForFrame before the last action counts that action among those it skips: a
// value merged into it would then move the end of the skipped range.
bool InsideSkipRange(const TSWFActionList& list) {
  const std::size_t last = list.Count() - 1;
  // A skip count is at most 255, so only the 256 actions before the last can reach it. For
  // example, last = 300 scans indices 299 down to 44.
  const std::size_t first = last > 256 ? last - 256 : 0;
  for (std::size_t i = last; i-- > first;) {
    std::size_t skip = 0;
    if (auto* w = dynamic_cast<const TSWFActionWaitForFrame*>(&list[i]))
      skip = w->SkipCount;
    else if (auto* w2 = dynamic_cast<const TSWFActionWaitForFrame2*>(&list[i]))
      skip = w2->SkipCount;
    // A WaitForFrame at index 3 skipping 2 covers indices 4 and 5, so with last = 5 the test 3 + 2
    // >= 5 holds. Other actions have skip 0 and never pass, since i < last.
    if (i + skip >= last) return true;
  }
  return false;
}

}  // namespace

TFlashActionScript::TFlashActionScript(TFlashMovie* movie, TSWFActionList* list) : TFlashObject(movie) {
  // Without a caller's list the builder owns a fresh one. A borrowed list is held by raw pointer
  // and must outlive the builder.
  if (!list) {
    owned_ = std::make_unique<TSWFActionList>();
    list = owned_.get();
  }
  actions_ = list;
}

void TFlashActionScript::Assign(const TBasedSWFObject& source) {
  const auto& s = dynamic_cast<const TFlashActionScript&>(source);
  // Self-assignment would clear the source list before copying it.
  if (&s == this) return;
  actions_->Clear();
  CopyActionList(*s.actions_, *actions_);
}

std::uint8_t TFlashActionScript::MinVersion() const {
  // Starts at 1 so an empty list still reports a usable version.
  std::uint8_t v = 1;
  for (const auto& a : *actions_) v = std::max(v, a->MinVersion());
  return v;
}

void TFlashActionScript::WriteToStream(TBitsEngine& be) {
  TSWFDoAction tag(*actions_);
  tag.WriteToStream(be);
}

TSWFActionByteCode& TFlashActionScript::ByteCode(std::string_view hex) {
  auto code = std::make_shared<TSWFActionByteCode>();
  code->SetHexString(hex);  // before appending: bad text leaves the list as it was
  actions_->Add(code);
  return *code;
}

TSWFActionConstantPool& TFlashActionScript::ConstantPool(const std::vector<std::string>& constants) {
  auto& pool = Append<TSWFActionConstantPool>();
  pool.Constants = constants;
  return pool;
}

TSWFActionDefineFunction& TFlashActionScript::DefineFunction(const std::string& name,
                                                             const std::vector<std::string>& params) {
  auto& f = Append<TSWFActionDefineFunction>();
  f.FunctionName = name;
  f.Params = params;
  return f;
}

TSWFActionDefineFunction2& TFlashActionScript::DefineFunction2(const std::string& name, std::uint8_t registerCount,
                                                               const std::vector<std::string>& params) {
  auto& f = Append<TSWFActionDefineFunction2>();
  f.FunctionName = name;
  f.RegisterCount = registerCount;
  for (const auto& p : params) f.AddParam(p, 0);
  return f;
}

void TFlashActionScript::FSCommand(const std::string& command, const std::string& parameter) {
  GetUrl("FSCommand:" + command, parameter);
}

void TFlashActionScript::GetUrl(const std::string& url, const std::string& target) {
  auto& a = Append<TSWFActionGetUrl>();
  a.URL = url;
  a.Target = target;
}

void TFlashActionScript::GetUrl2(bool loadTarget, bool loadVariables, std::uint8_t method) {
  if (method > 2) throw std::invalid_argument("GetUrl2: method must be 0 (none), 1 (GET) or 2 (POST)");
  auto& a = Append<TSWFActionGetURL2>();
  a.LoadTargetFlag = loadTarget;
  a.LoadVariablesFlag = loadVariables;
  a.SendVarsMethod = method;
}

void TFlashActionScript::GotoFrame(std::uint16_t frame) { Append<TSWFActionGotoFrame>().Frame = frame; }

void TFlashActionScript::GotoFrame2(bool play, std::uint16_t sceneBias) {
  auto& a = Append<TSWFActionGotoFrame2>();
  a.PlayFlag = play;
  a.SceneBiasFlag = sceneBias != 0;
  a.SceneBias = sceneBias;
}

void TFlashActionScript::StoreRegister(std::uint8_t reg) { Append<TSWFActionStoreRegister>().RegisterNumber = reg; }

void TFlashActionScript::WaitForFrame(std::uint16_t frame, std::uint8_t skipCount) {
  auto& a = Append<TSWFActionWaitForFrame>();
  a.Frame = frame;
  a.SkipCount = skipCount;
}

std::shared_ptr<TSWFOffsetMarker> TFlashActionScript::SetMarker(std::shared_ptr<TSWFOffsetMarker> marker,
                                                                bool jumpToBack) {
  if (marker) {
    marker->JumpToBack = jumpToBack;
  } else {
    // A new marker is always a backward target; `jumpToBack` applies only to a given marker.
    marker = std::make_shared<TSWFOffsetMarker>();
    marker->JumpToBack = true;
  }
  actions_->Add(marker);
  return marker;
}

TSWFActionPush& TFlashActionScript::LastPush() {
  // Merging only into a Push at the very end makes any label, branch or other action between
  // pushes a boundary.
  if (!actions_->Empty())
    if (auto* push = dynamic_cast<TSWFActionPush*>(&actions_->Last()); push && !InsideSkipRange(*actions_))
      return *push;
  return Append<TSWFActionPush>();
}

TSWFActionPush& TFlashActionScript::PushValues(const std::vector<TPushVariant>& values) {
  return PushValues(values, {});
}

TSWFActionPush& TFlashActionScript::PushValues(const std::vector<TPushVariant>& values,
                                               const std::vector<TSWFValueType>& types) {
  // For example, 3 values with 1 type force only the first value's encoding.
  TSWFActionPush& push = LastPush();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i < types.size())
      push.AddValue(values[i], types[i]);
    else
      push.AddValue(values[i]);
  }
  return push;
}

TSWFActionPush& TFlashActionScript::PushConstants(const std::vector<std::uint16_t>& indices) {
  TSWFActionPush& push = LastPush();
  // Index 255 is encoded as constant8; 256 and above as constant16.
  for (std::uint16_t i : indices)
    push.AddValue(TPushVariant(static_cast<std::int64_t>(i)),
                  i < 256 ? TSWFValueType::Constant8 : TSWFValueType::Constant16);
  return push;
}

void TFlashActionScript::Report(const std::string& message) {
  // Without an owning movie the message is dropped.
  if (!Owner()) return;
  const std::string line = message + "\n";
  Owner()->MessageStream().Write(line.data(), line.size());
}

bool TFlashActionScript::CompileFromText(const std::string& text, const std::string& fileName) {
  try {
    // The compiler is made once, so CompileOptions and the movie's version are captured at the
    // first compile and later changes are ignored. The version is clamped to 5..10, so a version 4
    // movie compiles as 5.
    if (!compiler_) {
      as::TCompileOptions options = CompileOptions;
      options.SwfVersion = Owner() ? std::clamp<int>(Owner()->Version(), 5, 10) : 8;
      compiler_ = std::make_unique<as::TActionScriptCompiler>(options);
    }
    compiler_->CompileScript(as::DecodeSource(text, fileName), fileName, *actions_);
    return true;
  } catch (const as::ECompileError& e) {
    // When the error carries no file, the given file name is used, or "script" when that is empty
    // too.
    const std::string file = e.File.empty() ? (fileName.empty() ? std::string("script") : fileName) : e.File;
    Report(file + ":" + std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": " + e.what());
  } catch (const std::exception& e) {
    Report((fileName.empty() ? std::string("script") : fileName) + ": " + e.what());
  }
  return false;
}

bool TFlashActionScript::CompileFromStream(TStream& stream, const std::string& fileName) {
  std::string text;
  try {
    // Rewinds first, so the whole stream is read however much of it was consumed before.
    stream.SetPosition(0);
    if (stream.Remaining() > kMaxStreamSource) throw std::length_error("source larger than 64 MB");
    text.resize(static_cast<std::size_t>(stream.Remaining()));
    stream.ReadBuffer(text.data(), text.size());
  } catch (const std::exception& e) {
    Report((fileName.empty() ? std::string("script") : fileName) + ": " + e.what());
    return false;
  }
  return CompileFromText(text, fileName);
}

bool TFlashActionScript::CompileFromFile(const std::string& path) {
  std::string text;
  try {
    // Reading errors are reported as "path: reason" without line and column, and nothing is
    // compiled.
    text = as::ReadSourceFile(path, path);
  } catch (const as::ECompileError& e) {
    Report(path + ": " + e.what());
    return false;
  }
  return CompileFromText(text, path);
}

const std::vector<std::unique_ptr<as::TCompiledClass>>& TFlashActionScript::CompiledClasses() const {
  // Before any compile there is no compiler, so an empty member vector is returned.
  return compiler_ ? compiler_->Classes() : noClasses_;
}

}  // namespace glint
