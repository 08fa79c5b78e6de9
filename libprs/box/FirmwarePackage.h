// The box's firmware package (`*.bin`): the raw firmware image (`*.zr7`)
// scrambled byte by byte and wrapped in random filler, so that an image copied
// by mistake is never taken for a package. Layout, little-endian:
//
//   0               4 bytes        tag "firm"
//   4               4 * N bytes    N random 32-bit words
//   4 + 4N          K bytes        the first K scrambled image bytes (all of
//                                  them when the image is shorter)
//   4 + 4N + K      4 * M bytes    M random 32-bit floats
//   4 + 4N + K + 4M to the end     the rest of the scrambled image
//
// Scrambling is an exclusive or of every byte with one key byte, so doing it
// twice restores the image. The filler carries nothing; a new package of the
// same image differs only in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace FirmwarePackageFormat {
inline constexpr std::size_t kHeadWords = 32;     // N
inline constexpr std::size_t kSplit = 4096;       // K
inline constexpr std::size_t kFillFloats = 64;    // M
inline constexpr uint8_t kKey = 0x6B;
inline constexpr std::size_t kHeadSize = 4 + 4 * kHeadWords;
inline constexpr std::size_t kFillSize = 4 * kFillFloats;
// An unpacked image must be smaller than this (1 MiB).
inline constexpr std::size_t kImageLimit = 1048576;
}  // namespace FirmwarePackageFormat

// The tag followed by N random words; head holds kHeadSize bytes.
void FillPackageHeader(std::span<uint8_t, FirmwarePackageFormat::kHeadSize> head, std::mt19937& gen);
// M random floats in [-1, 1).
void FillPackageFloats(std::span<float, FirmwarePackageFormat::kFillFloats> floats, std::mt19937& gen);

// The package of an image, with filler drawn from gen.
std::vector<uint8_t> PackFirmware(std::span<const uint8_t> image, std::mt19937& gen);
// The image of a package, or "" and image emptied when the package is no
// sound package of an image: it does not begin with the tag, ends inside its
// head, holds no image bytes, is shorter than its filler, or has no filler
// floats (finite, in [-1, 1)) where its layout puts them (a package that lost
// or gained bytes before its filler). The text says what is wrong, without a
// file name. The format carries no length, so a package cut after its filler
// reads as a shorter image. The size limit is the caller's test.
[[nodiscard]] std::string UnpackFirmware(std::span<const uint8_t> package, std::vector<uint8_t>& image);

// Packs the image file into the package file, with filler from a generator
// seeded by the system's random source. The package is written beside its
// target and renamed over it. Returns "" or what failed, with the path and
// the system's reason; an empty image, or one of 1 MiB or more (which the
// upgrade would refuse), makes no package.
[[nodiscard]] std::string MakeFirmwarePackage(const std::filesystem::path& imagePath,
                                const std::filesystem::path& packagePath);
// Reads a package file and unpacks it into image (in memory; the box link
// uploads it from there). Returns "" or, with image emptied, what is wrong,
// naming the file: it cannot be read, is no sound package (UnpackFirmware),
// or holds an image of 1 MiB or more (a file too long for a smaller image is
// refused before it is read).
[[nodiscard]] std::string UnpackFirmwarePackage(const std::filesystem::path& packagePath, std::vector<uint8_t>& image);

// The package name that packing an image gives on a local date
// ("YYYY-MM-DD"): "Zr7FirmWare-<date>.bin" in the image's folder.
std::filesystem::path FirmwarePackagePath(const std::filesystem::path& imagePath, const std::string& date);
