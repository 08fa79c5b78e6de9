#include "support/DocTestKit.h"

#include "support/BoxTestKit.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

namespace {

AppFolders FoldersIn(const zr7test::TempDir& dir) {
  std::filesystem::create_directories(dir / "settings");
  std::filesystem::create_directories(dir / "program");
  return {dir / "settings", dir / "program"};
}

}  // namespace

// The box's default address is never contacted by a test: the document's box
// link points at a port of this machine that nothing serves.
AppFolders ProgramFoldersIn(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "settings");
  std::filesystem::create_directories(dir / "program");
  std::ofstream(dir / "settings" / "Zr7Pro.ini") << "[Box]\nHost=127.0.0.1\nPort=9\n";
  return {dir / "settings", dir / "program"};
}

DocFixture::DocFixture() : doc(ui, dialogs, FoldersIn(dir), LoopbackBox(9)) { doc.SetListener(&listener); }

CMtStn MakeSite(const std::string& name, double lat, double lon, int n) {
  CMtStn s;
  s.m_siteName = name;
  s.m_lat = lat;
  s.m_lon = lon;
  s.m_boxSn = 17;
  s.m_fileNames = {"/data/" + name + "/0000202105041020.TS3"};
  double f = 100.0;
  for (int i = 0; i < n; ++i, f /= 2.0) {
    CMtFreq r;
    r.m_freq = f;
    r.m_bandwidth = f / 4.0;
    r.m_tensor.Zxy = {1.0 + i, -0.5};
    r.m_tensor.Zyx = {-1.0, 0.25 * i};
    r.m_tensor.VarZxy = 0.01;
    s.m_freqs.push_back(r);
  }
  return s;
}

CParNoise MakeParTest(const std::string& id) {
  CParNoise t;
  t.m_siteName = id;
  t.m_fileNames = {"/data/par/a.TS3", "/data/par/b.TS3"};
  CParNoiseAcc acc;
  acc.m_count = 3;
  acc.m_sum1 = 1.5;
  acc.m_sum2 = 2.5;
  acc.m_cross = {0.5, -0.25};
  t.m_freqMap[10.0] = {acc, acc};
  return t;
}

std::vector<std::string> SortedSiteNames(const CZr7ProDoc& doc) {
  std::vector<std::string> names;
  for (const CMtStn& s : doc.Sites()) names.push_back(s.m_siteName);
  std::sort(names.begin(), names.end());
  return names;
}

std::string SavedBytes(CZr7ProDoc& doc, const std::filesystem::path& path) {
  if (!doc.OnSaveDocument(path.string())) return {};
  return zr7test::ReadFileBytes(path).value_or("");
}

void ExpectRecordsReadBack(const CMtStn& site, const CMtStn& back) {
  ASSERT_EQ(back.m_freqs.size(), site.m_freqs.size());
  for (std::size_t i = 0; i < site.m_freqs.size(); ++i) {
    const CMtFreq& a = site.m_freqs[i];
    const CMtFreq& b = back.m_freqs[i];
    SCOPED_TRACE(a.m_freq);
    EXPECT_NEAR(b.m_freq, a.m_freq, 1e-6 * a.m_freq);
    EXPECT_EQ((std::array<bool, 4>{b.m_bRhoX, b.m_bRhoY, b.m_bPhsX, b.m_bPhsY}),
              (std::array<bool, 4>{a.m_bRhoX, a.m_bRhoY, a.m_bPhsX, a.m_bPhsY}));
    double e0 = 0.0, e1 = 0.0;
    const double rho = a.CalcRhoXy(&e0, site.m_impRefType, 1.0);
    EXPECT_NEAR(b.CalcRhoXy(&e1, back.m_impRefType, 1.0), rho, 1e-5 * rho);
    EXPECT_NEAR(e1, e0, 1e-5 * rho);
    const double phase = a.CalcPhaseYx(nullptr, site.m_impRefType, true);
    EXPECT_NEAR(b.CalcPhaseYx(nullptr, back.m_impRefType, true), phase, 1e-4);
  }
}
