// The firmware package: images of every length around the split come back
// byte for byte, the filler is all that differs between two packages, and the
// file functions refuse what is not a package or too large an image.
#include "libprs/box/FirmwarePackage.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

namespace F = FirmwarePackageFormat;

std::vector<uint8_t> Image(std::size_t size) {
  std::vector<uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return image;
}

std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(FirmwarePackage, ImagesOfAnyLengthComeBackAndOnlyTheFillerDiffers) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, F::kSplit - 1, F::kSplit, F::kSplit + 1,
                                 3 * F::kSplit + 17}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> image = Image(size);
    std::mt19937 gen1(1), gen2(2);
    const std::vector<uint8_t> a = PackFirmware(image, gen1);
    const std::vector<uint8_t> b = PackFirmware(image, gen2);
    ASSERT_EQ(a.size(), F::kHeadSize + F::kFillSize + size);
    EXPECT_EQ(AsText(a).substr(0, 4), "firm");

    // Scrambled image bytes before and after the filler floats.
    const std::size_t first = std::min(size, F::kSplit);
    const std::size_t fill = F::kHeadSize + first;
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t at = i < first ? F::kHeadSize + i : fill + F::kFillSize + (i - first);
      ASSERT_EQ(a[at], image[i] ^ F::kKey) << i;
      ASSERT_EQ(a[at], b[at]) << i;
    }
    EXPECT_NE(std::vector<uint8_t>(a.begin() + 4, a.begin() + F::kHeadSize),
              std::vector<uint8_t>(b.begin() + 4, b.begin() + F::kHeadSize));
    EXPECT_NE(std::vector<uint8_t>(a.begin() + static_cast<std::ptrdiff_t>(fill),
                                   a.begin() + static_cast<std::ptrdiff_t>(fill + F::kFillSize)),
              std::vector<uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(fill),
                                   b.begin() + static_cast<std::ptrdiff_t>(fill + F::kFillSize)));

    std::vector<uint8_t> back{1, 2, 3};
    if (size == 0) {
      // A package of nothing is no package the box could take.
      EXPECT_EQ(UnpackFirmware(a, back), "it holds no firmware bytes");
      EXPECT_TRUE(back.empty());
      continue;
    }
    ASSERT_EQ(UnpackFirmware(a, back), "");
    EXPECT_EQ(back, image);
  }
}

TEST(FirmwarePackage, FilesAreRefusedUnlessTheyHoldAnImageBelowOneMebibyte) {
  zr7test::TempDir dir;
  std::mt19937 gen(7);
  const auto packageOf = [&](std::size_t imageSize) { return AsText(PackFirmware(Image(imageSize), gen)); };
  std::string noTag = packageOf(100);
  noTag[0] = 'F';
  // A byte lost or added among the first K image bytes moves the filler.
  std::string lost = packageOf(2 * F::kSplit);
  lost.erase(F::kHeadSize + 10, 1);
  std::string added = packageOf(2 * F::kSplit);
  added.insert(F::kHeadSize + 10, 1, 'x');
  const std::string disagree = "its bytes disagree with its layout: no filler where it belongs (bytes lost or added)";
  struct Case {
    const char* name;
    std::string package;
    std::size_t imageSize;  // 0: refused
    std::string why;        // after "<file> is no firmware package of the box: "
  } cases[] = {
      {"a small image", packageOf(100), 100, ""},
      {"one byte", packageOf(1), 1, ""},
      {"one byte below the limit", packageOf(F::kImageLimit - 1), F::kImageLimit - 1, ""},
      {"no tag", noTag, 0, "it does not begin with \"firm\", the tag of a firmware package"},
      {"shorter than the tag", "fir", 0, "it does not begin with \"firm\", the tag of a firmware package"},
      {"the tag alone", "firm", 0, "it ends inside its head (4 of 132 bytes)"},
      {"only the head", packageOf(100).substr(0, F::kHeadSize), 0, "it holds only its head, no firmware bytes"},
      {"a head and less than the filler", packageOf(0).substr(0, F::kHeadSize + F::kFillSize - 1), 0,
       "it ends early: 255 bytes follow its head, fewer than its 256 bytes of filler"},
      {"a head and the filler", packageOf(0), 0, "it holds no firmware bytes"},
      {"a byte lost before the filler", lost, 0, disagree},
      {"a byte added before the filler", added, 0, disagree},
      {"empty", "", 0, "it does not begin with \"firm\", the tag of a firmware package"},
  };
  ASSERT_EQ(F::kHeadSize, 132u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir / "package.bin";
    ASSERT_TRUE(zr7test::WriteFileBytes(file, c.package));
    std::vector<uint8_t> image{9};
    const std::string error = UnpackFirmwarePackage(file, image);
    EXPECT_EQ(error, c.why.empty() ? "" : file.string() + " is no firmware package of the box: " + c.why);
    EXPECT_EQ(image, Image(c.imageSize));
  }
  // The limit: the file's size alone refuses it, before it is read.
  const std::filesystem::path large = dir / "large.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(large, packageOf(F::kImageLimit)));
  std::vector<uint8_t> image{9};
  EXPECT_EQ(UnpackFirmwarePackage(large, image),
            large.string() + " holds 1048964 bytes: its image would be 1 MiB or more, the box takes less than "
                             "1048576 bytes");
  EXPECT_TRUE(image.empty());
  const std::string missing = UnpackFirmwarePackage(dir / "missing.bin", image);
  EXPECT_NE(missing.find((dir / "missing.bin").string()), std::string::npos) << missing;
  EXPECT_TRUE(image.empty());
  EXPECT_NE(UnpackFirmwarePackage(dir.path(), image), "");
}

TEST(FirmwarePackage, PackingWritesTheDatedPackageBesideTheImage) {
  zr7test::TempDir dir;
  const std::filesystem::path imagePath = dir / "ZR7EXE.zr7";
  const std::vector<uint8_t> image = Image(2 * F::kSplit + 5);
  ASSERT_TRUE(zr7test::WriteFileBytes(imagePath, AsText(image)));
  const std::filesystem::path package = FirmwarePackagePath(imagePath, "2024-03-09");
  EXPECT_EQ(package, dir / "Zr7FirmWare-2024-03-09.bin");

  EXPECT_EQ(MakeFirmwarePackage(imagePath, package), "");
  std::vector<uint8_t> back;
  ASSERT_EQ(UnpackFirmwarePackage(package, back), "");
  EXPECT_EQ(back, image);
  const std::optional<std::string> first = zr7test::ReadFileBytes(package);

  // A second package of the same image replaces the first, with new filler.
  EXPECT_EQ(MakeFirmwarePackage(imagePath, package), "");
  EXPECT_NE(zr7test::ReadFileBytes(package), first);
  ASSERT_EQ(UnpackFirmwarePackage(package, back), "");
  EXPECT_EQ(back, image);

  // A missing image, or a package that cannot be written, says why and
  // leaves nothing behind.
  const std::string missing = MakeFirmwarePackage(dir / "none.zr7", dir / "none.bin");
  EXPECT_NE(missing.find("none.zr7"), std::string::npos) << missing;
  EXPECT_FALSE(std::filesystem::exists(dir / "none.bin"));
  const std::string unwritable = MakeFirmwarePackage(imagePath, dir / "no folder" / "p.bin");
  EXPECT_NE(unwritable.find("p.bin"), std::string::npos) << unwritable;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(FirmwarePackage, PackingRefusesAnImageTheUpgradeWouldRefuse) {
  zr7test::TempDir dir;
  // The largest image the box takes packs and unpacks; one byte more, or
  // none at all, makes no package.
  const struct {
    std::size_t size;
    bool packed;
  } cases[] = {{F::kImageLimit - 1, true}, {F::kImageLimit, false}, {3u << 20, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::filesystem::path imagePath = dir / ("image" + std::to_string(c.size) + ".zr7");
    ASSERT_TRUE(zr7test::WriteFileBytes(imagePath, std::string(c.size, 'x')));
    const std::filesystem::path package = dir / ("p" + std::to_string(c.size) + ".bin");
    const std::string error = MakeFirmwarePackage(imagePath, package);
    EXPECT_EQ(error.empty(), c.packed) << error;
    EXPECT_EQ(std::filesystem::exists(package), c.packed);
    if (!c.packed) {
      EXPECT_NE(error.find(imagePath.string()), std::string::npos) << error;
      continue;
    }
    std::vector<uint8_t> back;
    EXPECT_EQ(UnpackFirmwarePackage(package, back), "");
    EXPECT_EQ(back.size(), c.size);
  }
}

}  // namespace
