// The older box's "@" index files and their data files.
#include "libprs/exchange/Zr6Import.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TextHelpers.h"
#include "libprs/exchange/detail/TextFile.h"
#include "libprs/mt/records/MtStn.h"

namespace {

constexpr double kRadToDeg = 180.0 / 3.141592653589793;

// Last write time of a file in UTC seconds since 1970; 0 when it cannot be read.
int64_t WriteTime(const std::string& path) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return 0;
  const auto utc = std::chrono::file_clock::to_sys(written);
  return std::chrono::duration_cast<std::chrono::seconds>(utc.time_since_epoch()).count();
}

double PhaseDeg(std::complex<double> z) { return std::atan2(z.imag(), z.real()) * kRadToDeg; }

}  // namespace

bool ImportZr6Files(const std::string& indexPath, std::vector<CMtStn>& sites, std::string& error) {
  error.clear();
  sites.clear();
  std::ifstream in(indexPath, std::ios::binary);
  if (!FileExists(indexPath) || !in) {
    error = "Fail to Open " + indexPath;
    return false;
  }
  std::vector<std::string> lines = exchange_detail::ReadTrimmedLines(in);
  if (in.bad()) {
    error = "Fail to Open " + indexPath;
    return false;
  }
  for (const std::string& line : lines) {
    if (line.size() <= 20) continue;
    CMtStn site;
    if (ParseZr6IndexLine(site, indexPath, line, error)) sites.push_back(std::move(site));
  }
  for (CMtStn& site : sites) FixImportedPhase(site);
  return !sites.empty();
}

bool ParseZr6IndexLine(CMtStn& site, const std::string& indexPath, const std::string& line, std::string& error) {
  error.clear();
  std::vector<std::string> pieces;
  if (SplitString(line, pieces, " =") < 17) return false;
  const std::string indexName = GetFileName(indexPath);
  const char* prefix = indexName == "@" ? "z" : indexName == "@l" ? "w" : nullptr;
  if (!prefix) {
    error = indexPath + " is not valide Zr6 @ file!";
    return false;
  }
  // The name comes from the file: it must name a file beside the index.
  if (!exchange_detail::IsPlainFileName(pieces[0])) return false;
  const std::string dataPath = (std::filesystem::path(GetParentPath(indexPath)) / (prefix + pieces[0])).string();
  if (!FileExists(dataPath)) return false;

  site.m_siteName = pieces[0];
  site.m_startTime = WriteTime(dataPath);
  site.m_operator.clear();
  site.m_boxSn = 0;
  site.m_lat = site.m_lon = site.m_elev = 0.0;
  site.m_hxCoil.clear();
  site.m_hyCoil.clear();
  site.m_hzCoil.clear();
  site.m_planeY = StringToDouble(pieces[8], true);
  site.m_planeX = StringToDouble(pieces[10], true);
  site.m_exDipole = StringToDouble(pieces[14], true) * 0.01;
  site.m_eyDipole = StringToDouble(pieces[16], true) * 0.01;
  site.m_azimuth = 90.0;
  site.m_rmtLat = site.m_rmtLon = site.m_rmtElev = 0.0;
  site.m_rmtExDipole = site.m_rmtEyDipole = 0.0;
  site.m_rmtHxCoil.clear();
  site.m_rmtHyCoil.clear();
  site.m_impRefType = ImpRefType::SingleStation;
  site.m_teTmMode = TeTmMode::XyIsTm;
  site.m_staticShift[CMtStn::kSsXyFactor] = 1.0;
  return ReadZr6DataFile(site, dataPath, error);
}

bool ReadZr6DataFile(CMtStn& site, const std::string& path, std::string& error) {
  error.clear();
  site.m_freqs.clear();
  std::ifstream in(path, std::ios::binary);
  if (!FileExists(path) || !in) {
    error = "Fail to Open " + path;
    return false;
  }
  return ReadZr6Data(site, in);
}

bool ReadZr6Data(CMtStn& site, std::istream& in) {
  site.m_freqs.clear();
  const std::vector<std::string> lines = exchange_detail::ReadTrimmedLines(in);
  std::vector<std::string> head;
  std::vector<std::string> values;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (SplitString(lines[i], head, " ") != 7 || head[1] == "0") continue;
    const double freq = StringToDouble(head[0], true);
    if (!(freq > 0.0)) continue;
    if (SplitString(lines[i + 1], values, " ") != 8) continue;
    const double s = std::sqrt(5.0 * freq);
    const auto v = [&](std::size_t k) { return StringToDouble(values[k], true) * s; };
    site.m_freqs.emplace_back(CImpTensor(v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7)), freq, 0.0);
  }
  SortFreqsDescending(site.m_freqs);
  return !site.m_freqs.empty();
}

void FixImportedPhase(CMtStn& site) {
  double sumXy = 0.0;
  double sumYx = 0.0;
  int countXy = 0;
  int countYx = 0;
  for (const CMtFreq& f : site.m_freqs) {
    const bool tensor = f.m_crossPow.Weight == 0.0;
    if (f.m_bPhsX) {
      sumXy += tensor ? PhaseDeg(f.m_tensor.Zxy) : f.m_crossPow.GetPhaseXy(nullptr, site.m_impRefType);
      ++countXy;
    }
    if (f.m_bPhsY) {
      sumYx += tensor ? PhaseDeg(-f.m_tensor.Zyx) : f.m_crossPow.GetPhaseYx(nullptr, site.m_impRefType, true);
      ++countYx;
    }
  }
  const bool flipXy = countXy > 0 && sumXy < 0.0;
  const bool flipYx = countYx > 0 && sumYx < 0.0;
  for (CMtFreq& f : site.m_freqs) {
    const bool tensor = f.m_crossPow.Weight == 0.0;
    if (flipXy) {
      if (tensor) {
        f.m_tensor.Zxy = -f.m_tensor.Zxy;
      } else {
        f.m_crossPow.ReverseChannel(ChannelSlot::Ex);
      }
    }
    if (flipYx) {
      if (tensor) {
        f.m_tensor.Zyx = -f.m_tensor.Zyx;
      } else {
        f.m_crossPow.ReverseChannel(ChannelSlot::Ey);
      }
    }
  }
}
