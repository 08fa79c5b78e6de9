// The EDI import of large files: SPECTRA blocks read while the lines come
// in give what reading every line first gives, and the import into a site
// gives what reading the record and converting it gives.
#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <sstream>

#include "libprs/exchange/EdiFile.h"
#include "libprs/exchange/EdiSite.h"
#include "support/TestSupport.h"

namespace {

// A stream that cannot be positioned: the reader must take all its lines
// before it reads the blocks.
class UnseekableBuf : public std::stringbuf {
 public:
  explicit UnseekableBuf(const std::string& text) : std::stringbuf(text) {}

 protected:
  // Returning pos_type(off_type(-1)) is the standard failure value, so tellg and seekg on an
  // istream over this buffer fail instead of moving, while reading forward works as it does for a
  // plain stringbuf.
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
  pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
};

// The same numbers, a missing one (NaN) where the other has one.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Both stacks must have the same Size before the Size×Size matrix is walked entry by entry with
// Same, so a NaN in the same cell of both counts as equal; a failing cell prints its row and
// column. The ASSERT_EQ returns only from this helper, so the calling test goes on.
void ExpectSameStack(const CCrossPow& a, const CCrossPow& b) {
  ASSERT_EQ(a.Size(), b.Size());
  for (int r = 0; r < a.Size(); ++r) {
    for (int c = 0; c < a.Size(); ++c) EXPECT_TRUE(Same(a.Matrix[r][c], b.Matrix[r][c])) << r << " " << c;
  }
  EXPECT_TRUE(Same(a.Weight, b.Weight));
}

// Header fields and per-frequency vectors must match exactly; the spectra are compared stack by
// stack, and of each impedance only Zxy and Zyx are compared.
void ExpectSameRecord(const CEdiFile& a, const CEdiFile& b) {
  EXPECT_EQ(a.m_dataId, b.m_dataId);
  EXPECT_EQ(a.m_acqTime, b.m_acqTime);
  EXPECT_EQ(a.m_lat, b.m_lat);
  EXPECT_EQ(a.m_lon, b.m_lon);
  EXPECT_EQ(a.m_refLat, b.m_refLat);
  EXPECT_EQ(a.m_exDipole, b.m_exDipole);
  EXPECT_EQ(a.m_eyDipole, b.m_eyDipole);
  EXPECT_EQ(a.m_hzId, b.m_hzId);
  EXPECT_EQ(a.m_azimuth, b.m_azimuth);
  EXPECT_EQ(a.m_refCode, b.m_refCode);
  EXPECT_EQ(a.m_warnings, b.m_warnings);
  EXPECT_EQ(a.m_freqs, b.m_freqs);
  EXPECT_EQ(a.m_rotAngles, b.m_rotAngles);
  EXPECT_EQ(a.m_bandwidths, b.m_bandwidths);
  EXPECT_EQ(a.m_rhoFlags, b.m_rhoFlags);
  EXPECT_EQ(a.m_phsFlags, b.m_phsFlags);
  ASSERT_EQ(a.m_spectra.size(), b.m_spectra.size());
  for (std::size_t i = 0; i < a.m_spectra.size(); ++i) ExpectSameStack(a.m_spectra[i], b.m_spectra[i]);
  ASSERT_EQ(a.m_impedances.size(), b.m_impedances.size());
  for (std::size_t i = 0; i < a.m_impedances.size(); ++i) {
    EXPECT_EQ(a.m_impedances[i].Zxy, b.m_impedances[i].Zxy);
    EXPECT_EQ(a.m_impedances[i].Zyx, b.m_impedances[i].Zyx);
  }
}

// Each case is read twice, once from a seekable istringstream and once through UnseekableBuf, and
// the two reads must agree.
TEST(EdiStream, ReadsTheBlocksAsTheyComeAsFromAllLines) {
  const std::string head = ">HEAD\nDATAID=\"S1\"\nLAT=1:30:00\nLONG=-2.5\n";
  const std::string eFirst =
      ">=DEFINEMEAS\n>EMEAS ID=1 CHTYPE=EX X=-50 Y=0 X2=50 Y2=0\n>EMEAS ID=2 CHTYPE=EY X=0 Y=-40 X2=0 Y2=40\n"
      ">HMEAS ID=3 CHTYPE=HX X=0 Y=0 AZM=10\n>HMEAS ID=4 CHTYPE=HY X=0 Y=0 AZM=100\n";
  const std::string hFirst =
      ">=DEFINEMEAS\n>HMEAS ID=3 CHTYPE=HX X=0 Y=0 AZM=10\n>HMEAS ID=4 CHTYPE=HY X=0 Y=0 AZM=100\n"
      ">EMEAS ID=5 CHTYPE=EX X=-50 Y=0 X2=50 Y2=0\n>EMEAS ID=6 CHTYPE=EY X=0 Y=-40 X2=0 Y2=40\n";
  // The matrix order EX EY HX HY, unlike the order of hFirst's IDs.
  const std::string section = ">=SPECTRASECT\nNCHAN=4\nNFREQ=3\n// 4\n5 6\n3 4\n";
  // Builds a SPECTRA block of 16 values v*freq, six to a line, so freq 8 gives 8, 16, …, 128 on
  // lines of 6, 6 and 4 values. Because the values scale with the frequency, a block read from the
  // wrong place or in the wrong order shows up in the comparison.
  const auto blockAt = [](int freq) {
    std::string text = ">SPECTRA FREQ=" + std::to_string(freq) + " ROTSPEC=2 BW=0.5 AVGT=7 PhsYFlag=0 // 16\n";
    for (int v = 1; v <= 16; ++v) text += std::to_string(v * freq) + (v % 6 == 0 ? "\n" : " ");
    return text + "\n";
  };
  // Three blocks with descending frequencies 8, 4 and 2.
  const std::string three = blockAt(8) + blockAt(4) + blockAt(2);
  // The impedance form with two frequencies, 10 and 5, and one value per frequency in each of
  // ZROT, ZXYR and ZXYI.
  const std::string impedance = ">FREQ //2\n10 5\n>ZROT //2\n0 0\n>ZXYR //2\n1 2\n>ZXYI //2\n3 4\n";
  struct Case {
    const char* name;
    std::string text;
  };
  // Several cases are malformed on purpose; what is checked is that both reads give the same error
  // text, not which error it is.
  const Case cases[] = {
      {"definitions first", head + eFirst + three + ">END\n"},
      {"matrix order in the section", head + hFirst + section + three + ">END\n"},
      {"definitions after the data", head + three + hFirst + ">END\n"},
      {"section after the data", head + hFirst + three + section + ">END\n"},
      {"head keys after the data", ">HEAD\nDATAID=\"S1\"\n" + eFirst + three + "LAT=5\nLONG=6\n>END\n"},
      {"lines between blocks", head + eFirst + blockAt(8) + ">COMMENT\nx\n" + blockAt(4) + ">END\n"},
      {"blocks after >END are not data", head + eFirst + blockAt(8) + ">END\n" + blockAt(4)},
      {"a block in the first line is not data", blockAt(8) + head + eFirst + blockAt(4)},
      {"a broken block names its line", head + eFirst + blockAt(8) + ">SPECTRA FREQ=3 // 4\n1 2 3\n" + blockAt(4)},
      {"too many values", head + eFirst + blockAt(8) + "99\n" + blockAt(4)},
      {"NFREQ disagrees", head + hFirst + section + blockAt(8) + ">END\n"},
      {"impedance form beside blocks", head + eFirst + blockAt(8) + impedance + ">END\n"},
      {"impedance form only", head + eFirst + impedance + ">END\n"},
      {"no frequency", head + eFirst + ">END\n"},
      {"a block with a missing value", head + eFirst + blockAt(8) + ">SPECTRA FREQ=3 // 16\n" +
                                           std::string("1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1.0E32\n") + blockAt(2) + ">END\n"},
      {"EMPTY after the data", head + eFirst + blockAt(8) + ">SPECTRA FREQ=3 // 16\n" +
                                   std::string("1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 -7\n") + blockAt(2) + "EMPTY=-7\n>END\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEdiFile streamed;
    std::istringstream in(c.text);
    // Both reads take the same second argument, so any difference can only come from how the
    // stream is read.
    const std::string streamedError = streamed.Read(in, 50.0);
    CEdiFile whole;
    UnseekableBuf buffer(c.text);
    std::istream unseekable(&buffer);
    const std::string wholeError = whole.Read(unseekable, 50.0);
    // The error strings are compared even when they are non-empty, but the records are compared
    // only when the read succeeds.
    EXPECT_EQ(streamedError, wholeError);
    if (wholeError.empty()) ExpectSameRecord(streamed, whole);
  }
}

TEST(EdiStream, ImportsIntoTheSiteAsReadAndConvertGive) {
  zr7test::TempDir dir;
  // The broken file has a SPECTRA block that declares four values and gives three.
  const std::string broken = (dir / "broken.edi").string();
  {
    std::ofstream out(broken);
    out << ">HEAD\n>SPECTRA FREQ=3 // 4\n1 2 3\n>END\n";
  }
  // Two fixtures that should import, the broken file, and a path that is never created, so both
  // the success path and the failure path are run.
  for (const std::string& path : {(zr7test::DataDir() / "exchange/spectra.edi").string(),
                                  (zr7test::DataDir() / "exchange/impedance.edi").string(), broken,
                                  (dir / "missing.edi").string()}) {
    SCOPED_TRACE(path);
    CEdiFile edi;
    // The expected site is built the slow way: read the whole record, then convert it with
    // FromEdiFile.
    const std::string readError = edi.Read(path, 50.0);
    CMtStn expected;
    FromEdiFile(expected, edi);
    CMtStn site;
    // The list starts with a stale entry, so the comparison with the record's warnings shows
    // whether the import leaves earlier entries behind.
    std::vector<std::string> warnings{"old"};
    const std::string error = ImportEdiFile(path, 50.0, site, warnings);
    EXPECT_EQ(error, readError);
    // On failure only the message is compared, since the contents of the site are not checked
    // then.
    if (!readError.empty()) continue;
    EXPECT_EQ(warnings, edi.m_warnings);
    EXPECT_EQ(site.m_siteName, expected.m_siteName);
    EXPECT_EQ(site.m_lat, expected.m_lat);
    EXPECT_EQ(site.m_impRefType, expected.m_impRefType);
    EXPECT_EQ(site.m_exDipole, expected.m_exDipole);
    // Without at least one frequency the loop below would check nothing.
    ASSERT_FALSE(expected.m_freqs.empty());
    ASSERT_EQ(site.m_freqs.size(), expected.m_freqs.size());
    for (std::size_t i = 0; i < site.m_freqs.size(); ++i) {
      const CMtFreq& a = site.m_freqs[i];
      const CMtFreq& b = expected.m_freqs[i];
      EXPECT_EQ(a.m_freq, b.m_freq);
      EXPECT_EQ(a.m_angle, b.m_angle);
      EXPECT_EQ(a.m_bandwidth, b.m_bandwidth);
      EXPECT_EQ(a.m_bRhoX, b.m_bRhoX);
      EXPECT_EQ(a.m_bPhsY, b.m_bPhsY);
      EXPECT_EQ(a.m_bTipper, b.m_bTipper);
      EXPECT_EQ(a.m_tensor.Zxy, b.m_tensor.Zxy);
      EXPECT_EQ(a.m_tensor.Zyx, b.m_tensor.Zyx);
      // The cross-power stack is compared entry by entry through ExpectSameStack, so NaNs in the
      // same cells match.
      ExpectSameStack(a.m_crossPow, b.m_crossPow);
    }
  }
}

}  // namespace
