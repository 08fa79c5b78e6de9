// KML placemark files of the sites.
#include "libprs/exchange/KmzExport.h"

#include <filesystem>

#include "libprs/common/AtomicFile.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/exchange/detail/TextFile.h"
#include "libprs/mt/MtStn.h"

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

void WritePlacemark(std::string& error, const std::string& folder, const std::string& name, double lat,
                    double lon) {
  const std::string path = (std::filesystem::path(folder) / (exchange_detail::SafeFileNamePart(name) + ".kmz")).string();
  const std::string text = exchange_detail::ToCrLf(MakeKmlPlacemark(name, lat, lon, 0.0));
  error = WriteFileAtomically(path, text, false);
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
  if (site.m_rmtLat == 0.0 || site.m_rmtLon == 0.0) {
    error = "No Remote Reference!";
    return;
  }
  WritePlacemark(error, folder, "Rmt-" + PlacemarkName(site, n), site.m_rmtLat, site.m_rmtLon);
}

std::vector<std::string> ExportKmzFiles(const std::vector<CMtStn>& sites, const std::string& folder) {
  std::vector<std::string> errors;
  std::string error;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const CMtStn& site = sites[i];
    if (!site.m_enabled) continue;
    const int32_t n = static_cast<int32_t>(i + 1);
    ExportKmz(site, error, folder, n);
    if (!error.empty()) errors.push_back(error);
    // A NaN counts as a position.
    if (site.m_rmtLat != 0.0 && site.m_rmtLon != 0.0) {
      ExportKmzRmt(site, error, folder, n);
      if (!error.empty()) errors.push_back(error);
    }
  }
  return errors;
}
