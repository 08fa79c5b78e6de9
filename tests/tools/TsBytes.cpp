// Plain little-endian reads of a TS file's bytes.
#include "TsBytes.h"

#include <bit>
#include <stdexcept>

#include "support/TestSupport.h"

namespace tsgentest {

TsBytes::TsBytes(const std::filesystem::path& path) {
  auto bytes = zr7test::ReadFileBytes(path);
  if (!bytes) throw std::runtime_error("cannot read " + path.string());
  m_bytes = std::move(*bytes);
}

uint16_t TsBytes::U16(int64_t at) const { return static_cast<uint16_t>(U8(at) | (U8(at + 1) << 8)); }

uint32_t TsBytes::U32(int64_t at) const {
  return static_cast<uint32_t>(U8(at)) | static_cast<uint32_t>(U8(at + 1)) << 8 |
         static_cast<uint32_t>(U8(at + 2)) << 16 | static_cast<uint32_t>(U8(at + 3)) << 24;
}

float TsBytes::F32(int64_t at) const { return std::bit_cast<float>(U32(at)); }

}  // namespace tsgentest
