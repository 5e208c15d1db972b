// Feeds arbitrary bytes to the metafile reader and plays every record on the reference device,
// computing each drawing record's figure and reading its text and bitmap. Any outcome but a clean
// run or an EEmfError is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/emf/EmfDevice.h"
#include "platform/emf/EmfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    glint::TEmfReader reader(std::span<const std::uint8_t>(data, size));
    glint::TEmfDevice device(reader.Header());
    for (const glint::TEmfRecord& r : reader.Records()) {
      try {
        (void)device.Figure(r);
        switch (r.Type()) {
          case glint::EmrExtTextOutA:
          case glint::EmrExtTextOutW:
          case glint::EmrSmallTextOut: (void)glint::EmfReadText(r); break;
          case glint::EmrStretchDIBits: (void)glint::EmfReadDib(r, 48, 52, 56, 60); break;
          case glint::EmrBitBlt:
          case glint::EmrStretchBlt: (void)glint::EmfReadDib(r, 84, 88, 92, 96); break;
          default: break;
        }
        device.Play(r);
      } catch (const glint::EEmfError&) {
      }
    }
  } catch (const glint::EEmfError&) {
  }
  return 0;
}
