// A firmware package chosen for upload to the box: unpacked from memory and
// from its file.
#include "FuzzSupport.h"

#include "libprs/box/FirmwarePackage.h"

#include <cstdlib>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> image;
  const bool unpacked = UnpackFirmware({data, size}, image).empty();
  zr7fuzz::ClearScratchFolder();
  const std::string path = zr7fuzz::WriteScratchFile("fw.bin", zr7fuzz::Text(data, size));
  std::vector<uint8_t> fromFile;
  if (UnpackFirmwarePackage(path, fromFile).empty() && (!unpacked || fromFile != image)) std::abort();
  if (unpacked) {
    // The image packed again unpacks to itself.
    std::mt19937 gen(1);
    std::vector<uint8_t> again;
    if (!UnpackFirmware(PackFirmware(image, gen), again).empty() || again != image) std::abort();
  }
  return 0;
}
