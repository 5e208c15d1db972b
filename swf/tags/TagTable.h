// The tag table: codes, names and the factory that makes an empty tag object for a code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace glint {

class TSWFObject;

// A new empty object for the code. Codes without a modelled class (and NameCharacter, 40) give a
// TSWFByteCodeTag that keeps the body as raw bytes.
std::unique_ptr<TSWFObject> CreateTagObject(std::uint16_t code);
// The table's name, or "Unknown " followed by the code.
std::string TagName(int code);
// The code of a table name (ignoring case), or of "tagNNN" for NNN in 0..1023; otherwise -1.
int TagCodeByName(std::string_view name);

}  // namespace glint
