#include "support/DocTestKit.h"

#include "support/BoxTestKit.h"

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

std::string SavedBytes(CZr7ProDoc& doc, const std::filesystem::path& path) {
  if (!doc.OnSaveDocument(path.string())) return {};
  return zr7test::ReadFileBytes(path).value_or("");
}
