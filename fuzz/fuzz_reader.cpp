// libFuzzer entry for the SWF reader: reads arbitrary bytes, writes the tags back, reads that
// again, and renumbers the characters. Only the library's own exceptions are expected; a crash, a
// hang, an unbounded allocation or a rewrite that does not read back the same is a finding.
#include <cstdint>
#include <cstdlib>

#include "swf/read/SWFStreams.h"

using namespace glint;

namespace {

constexpr std::uint64_t kMaxFileLength = 8ull << 20;

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    TMemoryStream in(data, size);
    TSWFStreamReader first;
    first.MaxFileLength = kMaxFileLength;
    first.LoadFromStream(in);
    first.ReadTags();
    first.MakeStream();
    TMemoryStream written;
    first.SaveToStream(written);

    // What the reader writes is well framed and reads back to the same tags.
    written.SetPosition(0);
    TSWFStreamReader second;
    second.MaxFileLength = kMaxFileLength;
    second.LoadFromStream(written);
    second.ReadTags();
    Check(!second.Truncated());
    Check(second.TagList.size() == first.TagList.size());
    second.MakeStream();
    Check(second.GetBodyStream().Bytes() == first.GetBodyStream().Bytes());

    second.RenumberCharacters(1000);
    second.MakeStream();
  } catch (const ESWFFormatError&) {
  } catch (const ESWFRangeError&) {
  } catch (const EStreamError&) {
  }
  return 0;
}
