// Feeds arbitrary source text to the ActionScript compiler: the first byte picks the SWF version
// and whether the text is compiled as a frame script or as event handlers. Any outcome but a
// compiled list or an ECompileError is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ActionScript_Compiler/Compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  glint::as::TCompileOptions options;
  options.SwfVersion = 5 + (data[0] & 3);
  try {
    const std::string text =
        glint::as::DecodeSource(std::string(reinterpret_cast<const char*>(data + 1), size - 1), "fuzz.as");
    glint::as::TActionScriptCompiler compiler(options);
    if (data[0] & 4) {
      compiler.CompileHandlers(text, "fuzz.as");
    } else {
      glint::TSWFActionList list;
      compiler.CompileScript(text, "fuzz.as", list);
      list.ToBytes();
    }
  } catch (const glint::as::ECompileError&) {
  }
  return 0;
}
