// Whole local files read into memory.
#include "libprs/box/detail/LocalFileBytes.h"

#include "libprs/common/FileHelpers.h"

#include <system_error>

namespace box_detail {

std::string ReadLocalFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<uint8_t>& bytes) {
  bytes.clear();
  RegularFileStream in(path);
  if (!in) return "Cannot open " + path.string() + ": " + OpenErrorText(in.OpenError());
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return "Cannot read " + path.string() + ": " + ec.message();
  if (size > maxBytes) return "Cannot read " + path.string() + ": larger than " + std::to_string(maxBytes) + " bytes";
  bytes.resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    bytes.clear();
    return "Cannot read " + path.string() + ": it changed while it was read";
  }
  return {};
}

}  // namespace box_detail
