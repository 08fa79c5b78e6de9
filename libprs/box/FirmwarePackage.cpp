// The firmware package: packing, unpacking and the files around them.
#include "libprs/box/FirmwarePackage.h"

#include "libprs/box/detail/LocalFileBytes.h"
#include "libprs/common/AtomicFile.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

namespace F = FirmwarePackageFormat;

// Written unscrambled as the first four bytes of every package, and checked first when unpacking.
constexpr char kTag[4] = {'f', 'i', 'r', 'm'};

// Writes v least significant byte first whatever the host order, so 0x01020304 becomes 04 03 02
// 01.
void PutLe32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// XOR with the same key byte is its own inverse, so this one call both scrambles and unscrambles.
void Scramble(uint8_t* begin, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) begin[i] ^= F::kKey;
}

}  // namespace

// The tag is followed by kHeadWords random 32-bit words in little-endian order; UnpackFirmware
// checks only the tag and the head's length.
void FillPackageHeader(std::span<uint8_t, F::kHeadSize> head, std::mt19937& gen) {
  std::memcpy(head.data(), kTag, sizeof kTag);
  for (std::size_t i = 0; i < F::kHeadWords; ++i) PutLe32(head.data() + 4 + 4 * i, gen());
}

// Every value is drawn from [-1, 1), the range UnpackFirmware tests to find the filler.
void FillPackageFloats(std::span<float, F::kFillFloats> floats, std::mt19937& gen) {
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (float& f : floats) f = value(gen);
}

// Layout: the head, then the first min(size, kSplit) image bytes scrambled, then the filler floats
// as little-endian bit patterns, then the rest of the image scrambled. An image no longer than
// kSplit leaves the rest empty, so the filler ends the package. The head is drawn from gen before
// the floats.
std::vector<uint8_t> PackFirmware(std::span<const uint8_t> image, std::mt19937& gen) {
  // The floats written below take four bytes each, and together they must add up to kFillSize to
  // fit this size.
  std::vector<uint8_t> package(F::kHeadSize + image.size() + F::kFillSize);
  FillPackageHeader(std::span<uint8_t, F::kHeadSize>(package.data(), F::kHeadSize), gen);
  float fill[F::kFillFloats];
  FillPackageFloats(fill, gen);

  const std::size_t first = std::min(image.size(), F::kSplit);
  uint8_t* out = package.data() + F::kHeadSize;
  std::copy_n(image.begin(), first, out);
  Scramble(out, first);
  out += first;
  for (float f : fill) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    PutLe32(out, bits);
    out += 4;
  }
  std::copy(image.begin() + static_cast<std::ptrdiff_t>(first), image.end(), out);
  Scramble(out, image.size() - first);
  return package;
}

// Returns an empty string on success and a reason otherwise. image is cleared first, so it stays
// empty on every failure.
std::string UnpackFirmware(std::span<const uint8_t> package, std::vector<uint8_t>& image) {
  image.clear();
  if (package.size() < sizeof kTag || std::memcmp(package.data(), kTag, sizeof kTag) != 0)
    return "it does not begin with \"firm\", the tag of a firmware package";
  if (package.size() < F::kHeadSize)
    return "it ends inside its head (" + std::to_string(package.size()) + " of " + std::to_string(F::kHeadSize) +
           " bytes)";
  // The filler floats follow the first K image bytes, or the whole image when
  // it is shorter: the image is what the body holds besides them.
  const std::span<const uint8_t> body = package.subspan(F::kHeadSize);
  if (body.empty()) return "it holds only its head, no firmware bytes";
  if (body.size() < F::kFillSize)
    return "it ends early: " + std::to_string(body.size()) + " bytes follow its head, fewer than its " +
           std::to_string(F::kFillSize) + " bytes of filler";
  // Mirrors PackFirmware: a body of N bytes holds an image of N - kFillSize bytes, with the filler
  // after min(that, kSplit) of them.
  const std::size_t size = body.size() - F::kFillSize;
  const std::size_t first = std::min(size, F::kSplit);
  // The packer draws every filler float from [-1, 1): bytes of the image in
  // their place mean that bytes were lost or added before them.
  for (std::size_t i = 0; i < F::kFillFloats; ++i) {
    const uint8_t* at = body.data() + first + 4 * i;
    const uint32_t bits = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                          static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    // The negated range test also rejects a NaN bit pattern.
    if (!(value >= -1.0f && value < 1.0f))
      return "its bytes disagree with its layout: no filler where it belongs (bytes lost or added)";
  }
  // Reached when the body is exactly kFillSize bytes of valid filler.
  if (size == 0) return "it holds no firmware bytes";
  image.reserve(size);
  image.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(first));
  const std::span<const uint8_t> rest = body.subspan(first + F::kFillSize);
  image.insert(image.end(), rest.begin(), rest.end());
  // The two pieces were scrambled separately, but a per-byte XOR lets one pass over the joined
  // image undo both.
  Scramble(image.data(), image.size());
  return {};
}

std::string MakeFirmwarePackage(const std::filesystem::path& imagePath, const std::filesystem::path& packagePath) {
  std::vector<uint8_t> image;
  // The box takes an image below the limit: a larger one is refused here,
  // before a package is made that the upgrade would refuse.
  std::error_code ec;
  // The size is checked only when the size and the file type can be read; otherwise the read
  // below, capped at kImageLimit - 1 bytes, decides.
  if (const std::uintmax_t size = std::filesystem::file_size(imagePath, ec);
      !ec && std::filesystem::is_regular_file(imagePath, ec) && size >= F::kImageLimit) {
    return imagePath.string() + " holds " + std::to_string(size) +
           " bytes: a firmware image of the box is smaller than " + std::to_string(F::kImageLimit) +
           " bytes (1 MiB); no package was made";
  }
  if (std::string error = box_detail::ReadLocalFile(imagePath, F::kImageLimit - 1, image); !error.empty()) return error;
  if (image.empty()) return imagePath.string() + " is empty: it holds no firmware image; no package was made";
  std::random_device source;
  // Seeded anew from random_device on each call, so two packages of one image differ in head and
  // filler.
  std::mt19937 gen(source());
  const std::vector<uint8_t> package = PackFirmware(image, gen);
  return WriteFileAtomically(packagePath, std::string_view(reinterpret_cast<const char*>(package.data()), package.size()));
}

std::string UnpackFirmwarePackage(const std::filesystem::path& packagePath, std::vector<uint8_t>& image) {
  image.clear();
  // The longest package whose image stays below the limit.
  constexpr std::size_t kMaxPackage = F::kHeadSize + F::kFillSize + F::kImageLimit - 1;
  const std::string tooLarge = " bytes: its image would be 1 MiB or more, the box takes less than " +
                               std::to_string(F::kImageLimit) + " bytes";
  std::error_code ec;
  if (const std::uintmax_t fileSize = std::filesystem::file_size(packagePath, ec); !ec && fileSize > kMaxPackage)
    return packagePath.string() + " holds " + std::to_string(fileSize) + tooLarge;
  std::vector<uint8_t> package;
  if (std::string error = box_detail::ReadLocalFile(packagePath, kMaxPackage, package); !error.empty()) return error;
  if (std::string error = UnpackFirmware(package, image); !error.empty())
    return packagePath.string() + " is no firmware package of the box: " + error;
  // Rejects any image at or above the limit, whatever the read let through.
  if (image.size() >= F::kImageLimit) {
    image.clear();
    return packagePath.string() + " holds " + std::to_string(package.size()) + tooLarge;
  }
  return {};
}

// Example: image /fw/a.bin and date D give /fw/Zr7FirmWare-D.bin; the image's own name is not
// used.
std::filesystem::path FirmwarePackagePath(const std::filesystem::path& imagePath, const std::string& date) {
  return imagePath.parent_path() / ("Zr7FirmWare-" + date + ".bin");
}
