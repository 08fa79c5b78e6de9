// The firmware package: packing, unpacking and the files around them.
#include "libprs/box/FirmwarePackage.h"

#include "libprs/box/LocalFileBytes.h"
#include "libprs/common/AtomicFile.h"

#include <algorithm>
#include <cstring>

namespace {

namespace F = FirmwarePackageFormat;

constexpr char kTag[4] = {'f', 'i', 'r', 'm'};

void PutLe32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

void Scramble(uint8_t* begin, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) begin[i] ^= F::kKey;
}

}  // namespace

void FillPackageHeader(std::span<uint8_t, F::kHeadSize> head, std::mt19937& gen) {
  std::memcpy(head.data(), kTag, sizeof kTag);
  for (std::size_t i = 0; i < F::kHeadWords; ++i) PutLe32(head.data() + 4 + 4 * i, gen());
}

void FillPackageFloats(std::span<float, F::kFillFloats> floats, std::mt19937& gen) {
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (float& f : floats) f = value(gen);
}

std::vector<uint8_t> PackFirmware(std::span<const uint8_t> image, std::mt19937& gen) {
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

bool UnpackFirmware(std::span<const uint8_t> package, std::vector<uint8_t>& image) {
  image.clear();
  if (package.size() < sizeof kTag || std::memcmp(package.data(), kTag, sizeof kTag) != 0) return false;
  if (package.size() <= F::kHeadSize) return true;
  // The filler floats follow the first K image bytes, or the whole image when
  // it is shorter: the image is what the body holds besides them.
  const std::span<const uint8_t> body = package.subspan(F::kHeadSize);
  if (body.size() < F::kFillSize) return false;
  const std::size_t size = body.size() - F::kFillSize;
  const std::size_t first = std::min(size, F::kSplit);
  image.reserve(size);
  image.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(first));
  const std::span<const uint8_t> rest = body.subspan(first + F::kFillSize);
  image.insert(image.end(), rest.begin(), rest.end());
  Scramble(image.data(), image.size());
  return true;
}

std::string MakeFirmwarePackage(const std::filesystem::path& imagePath, const std::filesystem::path& packagePath) {
  std::vector<uint8_t> image;
  // Any image that can reach the box is far below this; the bound only keeps
  // a wrong choice from filling the memory.
  if (std::string error = box_detail::ReadLocalFile(imagePath, 64 * F::kImageLimit, image); !error.empty()) return error;
  std::random_device source;
  std::mt19937 gen(source());
  const std::vector<uint8_t> package = PackFirmware(image, gen);
  return WriteFileAtomically(packagePath, std::string_view(reinterpret_cast<const char*>(package.data()), package.size()));
}

bool UnpackFirmwarePackage(const std::filesystem::path& packagePath, std::vector<uint8_t>& image) {
  image.clear();
  // The longest package whose image stays below the limit.
  constexpr std::size_t kMaxPackage = F::kHeadSize + F::kFillSize + F::kImageLimit - 1;
  std::vector<uint8_t> package;
  if (!box_detail::ReadLocalFile(packagePath, kMaxPackage, package).empty()) return false;
  if (!UnpackFirmware(package, image)) return false;
  if (image.size() >= F::kImageLimit) {
    image.clear();
    return false;
  }
  return true;
}

std::filesystem::path FirmwarePackagePath(const std::filesystem::path& imagePath, const std::string& date) {
  return imagePath.parent_path() / ("Zr7FirmWare-" + date + ".bin");
}
