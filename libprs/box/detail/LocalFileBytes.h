// Whole local files read into memory for packing and uploading (prs_box only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace box_detail {

// Reads the whole file into bytes when it holds at most maxBytes. Returns ""
// or what failed with the path and the reason (bytes then empty).
[[nodiscard]] std::string ReadLocalFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<uint8_t>& bytes);

}  // namespace box_detail
