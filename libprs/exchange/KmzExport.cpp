// KML placemark files of the sites.
#include "libprs/exchange/KmzExport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "libprs/common/NumberHelpers.h"
#include "libprs/exchange/detail/TextFile.h"
#include "libprs/mt/records/MtStn.h"

namespace {

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : exchange_detail::OneLine(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string PlacemarkName(const CMtStn& site, int32_t n) {
  return site.m_siteName.empty() ? "Site" + std::to_string(n) : site.m_siteName;
}

// Writes folder/STEM.kmz (STEM: the name, made safe for a file name, unless
// given); error is "" or the failure with its cause. Returns the system's
// error number of the failure (0 on success).
int WritePlacemark(std::string& error, const std::string& folder, const std::string& name, double lat,
                   double lon, const std::string& stem = {}) {
  const std::string path =
      (std::filesystem::path(folder) / ((stem.empty() ? exchange_detail::SafeFileNamePart(name) : stem) + ".kmz"))
          .string();
  const std::string text = exchange_detail::ToCrLf(MakeKmlPlacemark(name, lat, lon, 0.0));
  const exchange_detail::ExportWrite written = exchange_detail::WriteExportFile(path, text, false);
  error = written.errorCode == 0 ? "" : "Cannot open file:" + path + ": " + written.reason;
  return written.errorCode;
}

// A remote-reference position: both coordinates not 0 (a NaN counts).
bool HasRemote(const CMtStn& site) { return site.m_rmtLat != 0.0 && site.m_rmtLon != 0.0; }

// The file name of a placemark within one export: its safe name, or, when an
// earlier file of the same export took that name (two sites of one name),
// the name followed by (1), (2), ... as the EDI export numbers its files.
// Letter case does not tell names apart, so that no file replaces another on
// a file system that ignores it.
std::string FreeStem(std::set<std::string>& taken, const std::string& name) {
  const std::string safe = exchange_detail::SafeFileNamePart(name);
  const auto key = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  std::string stem = safe;
  for (int k = 1; !taken.insert(key(stem)).second; ++k) stem = safe + "(" + std::to_string(k) + ")";
  return stem;
}

}  // namespace

std::string MakeKmlPlacemark(const std::string& name, double lat, double lon, double elev) {
  return "<?xml version='1.0' encoding='utf-8'?>\n"
         "<kml xmlns='http://www.opengis.net/kml/2.2'>\n"
         "  <Placemark>\n"
         "    <name>" + XmlEscaped(name) + "</name>\n"
         "    <Point>\n"
         "      <coordinates>" + DoubleToString(lon, 8, true) + "," + DoubleToString(lat, 8, true) + "," +
         DoubleToString(elev, 1, true) + "</coordinates>\n"
         "    </Point>\n"
         "  </Placemark>\n"
         "</kml>\n";
}

void ExportKmz(const CMtStn& site, std::string& error, const std::string& folder, int32_t n) {
  WritePlacemark(error, folder, PlacemarkName(site, n), site.m_lat, site.m_lon);
}

void ExportKmzRmt(const CMtStn& site, std::string& error, const std::string& folder, int32_t n) {
  if (!HasRemote(site)) {
    error = "No Remote Reference!";
    return;
  }
  WritePlacemark(error, folder, "Rmt-" + PlacemarkName(site, n), site.m_rmtLat, site.m_rmtLon);
}

std::vector<std::string> ExportKmzFiles(const std::vector<CMtStn>& sites, const std::string& folder) {
  std::vector<std::string> errors;
  // The files of the sites after position i.
  const auto laterFiles = [&](std::size_t i) {
    std::size_t files = 0;
    for (std::size_t k = i + 1; k < sites.size(); ++k) {
      if (sites[k].m_enabled) files += HasRemote(sites[k]) ? 2 : 1;
    }
    return files;
  };
  std::string error;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const CMtStn& site = sites[i];
    if (!site.m_enabled) continue;
    const int32_t n = static_cast<int32_t>(i + 1);
    const bool remote = HasRemote(site);
    const std::string name = PlacemarkName(site, n);
    for (const bool rmt : {false, true}) {
      if (rmt && !remote) break;
      const std::string placemark = rmt ? "Rmt-" + name : name;
      const int code = WritePlacemark(error, folder, placemark, rmt ? site.m_rmtLat : site.m_lat,
                                      rmt ? site.m_rmtLon : site.m_lon, FreeStem(taken, placemark));
      if (error.empty()) continue;
      if (exchange_detail::FailsWholeFolder(code)) {
        // Every later file would fail the same way: the folder's failure is
        // told once.
        const std::size_t notWritten = laterFiles(i) + (!rmt && remote ? 1 : 0);
        errors.push_back(error + exchange_detail::ExportStopped(notWritten));
        return errors;
      }
      errors.push_back(error);
    }
  }
  return errors;
}
