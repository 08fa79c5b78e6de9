// Low-level writers of TS files and of the acquisition parameter block files,
// and the interleaving of channel vectors back into sample-major records.
//
// Writers return 0 on success and 1 on failure; every write and close is
// checked.
#pragma once

#include "libprs/common/TsFormat.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Size of the box's acquisition parameter record (CZr7AcqPrm), the whole
// content of a "*.prm" file.
inline constexpr std::size_t kPrmBlockSize = 256;

// Creates (or truncates) path and writes the 256 bytes of head; a non-zero
// nchOverride replaces the head's channel count first.
[[nodiscard]] int WriteTsHead(const std::string& path, uint8_t nchOverride, TsHead head);

// Appends one record to path: nch x nsamp floats of samples (sample-major),
// then the 32 bytes of block. 1 also for a non-positive nch or nsamp.
[[nodiscard]] int AppendTsRecord(const std::string& path, const float* samples, TsRecInfo block, int nch,
                   int nsamp);

// Interleaves the first n channel vectors into out: out[s * n + c] =
// channels[c][s] for every sample s of the first vector. False, with nothing
// written, when there is no channel, the first is empty, n is not 1 to the
// channel count, a vector of the first n is shorter than the first, or
// capacity (floats) is below samples x n.
[[nodiscard]] bool InterleaveChannels(const std::vector<std::vector<float>>& channels, int n, float* out,
                        int64_t capacity);

// Writes the 256-byte block as the whole file (through a temporary file, so
// that a failed write leaves path as it was).
[[nodiscard]] int WritePrmFile(const std::string& path, std::span<const uint8_t, kPrmBlockSize> block);

// Reads the first 256 bytes of path into block; 1 when the file cannot be
// opened or holds fewer bytes (the bytes read before the shortfall stay in
// block).
[[nodiscard]] int ReadPrmFile(std::span<uint8_t, kPrmBlockSize> block, const std::string& path);
