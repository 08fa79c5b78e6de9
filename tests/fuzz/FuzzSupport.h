// Helpers of the fuzz targets: each target defines LLVMFuzzerTestOneInput and
// hands the bytes to one reader of outside data, the way the program does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace zr7fuzz {

// The input as text (any bytes, NULs included).
inline std::string_view Text(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process, made on first use and removed at exit.
const std::string& ScratchFolder();

// Writes bytes to ScratchFolder()/name (replacing it) and returns the path.
std::string WriteScratchFile(const std::string& name, std::string_view bytes);

// Empties ScratchFolder().
void ClearScratchFolder();

}  // namespace zr7fuzz
