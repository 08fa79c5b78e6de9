// KML placemark files of the sites.
#include <gtest/gtest.h>

#include <filesystem>

#include "libprs/exchange/KmzExport.h"
#include "libprs/mt/records/MtStn.h"
#include "support/TestSupport.h"

namespace {

// Remote coordinates default to 0; the expectations show that a remote longitude of 0 counts as no
// remote, so the first North's remote latitude of 25.1 makes no Rmt file.
CMtStn Site(const std::string& name, double lat, double lon, double rmtLat = 0.0, double rmtLon = 0.0) {
  CMtStn site;
  site.m_siteName = name;
  site.m_lat = lat;
  site.m_lon = lon;
  site.m_rmtLat = rmtLat;
  site.m_rmtLon = rmtLon;
  return site;
}

TEST(Kmz, WritesOnePlacemarkOfKml22) {
  // The name is XML-escaped and the coordinates run lon,lat,alt: latitude cut to eight decimals,
  // altitude rounded to one (12.26 gives 12.3), whole numbers written without decimals; lines end
  // in LF here.
  EXPECT_EQ(MakeKmlPlacemark("A&B <1>", 31.987654321, 120.0, 0.0),
            "<?xml version='1.0' encoding='utf-8'?>\n"
            "<kml xmlns='http://www.opengis.net/kml/2.2'>\n"
            "  <Placemark>\n"
            "    <name>A&amp;B &lt;1&gt;</name>\n"
            "    <Point>\n"
            "      <coordinates>120,31.98765432,0</coordinates>\n"
            "    </Point>\n"
            "  </Placemark>\n"
            "</kml>\n");
  EXPECT_NE(MakeKmlPlacemark("x", -0.5, 116.4, 12.26).find("<coordinates>116.4,-0.5,12.3</coordinates>"),
            std::string::npos);
}

TEST(Kmz, ExportsEveryEnabledSiteAndItsRemoteSite) {
  zr7test::TempDir dir;
  // Off is disabled and gets no file, the nameless third site is named Site3 by its one-based
  // position with Rmt-Site3 for its remote, and the second North gets the suffix (1).
  std::vector<CMtStn> sites = {Site("North", 1.0, 2.0, 25.1, 0.0), Site("Off", 3.0, 4.0, 5.0, 6.0),
                               Site("", 7.0, 8.0, 1.5, -2.25), Site("North", 9.0, 10.0)};
  sites[1].m_enabled = false;
  EXPECT_TRUE(ExportKmzFiles(sites, dir.path().string()).empty());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"North(1).kmz", "North.kmz", "Rmt-Site3.kmz", "Site3.kmz"}));
  // Two sites of one name keep a file each, both placemarks named as their
  // site; lines end in CR LF.
  const std::string north = zr7test::ReadFileBytes(dir / "North.kmz").value_or("");
  EXPECT_NE(north.find("<coordinates>2,1,0</coordinates>\r\n"), std::string::npos);
  const std::string second = zr7test::ReadFileBytes(dir / "North(1).kmz").value_or("");
  EXPECT_NE(second.find("<name>North</name>\r\n"), std::string::npos);
  EXPECT_NE(second.find("<coordinates>10,9,0</coordinates>\r\n"), std::string::npos);
  const std::string remote = zr7test::ReadFileBytes(dir / "Rmt-Site3.kmz").value_or("");
  EXPECT_NE(remote.find("<name>Rmt-Site3</name>\r\n"), std::string::npos);
  EXPECT_NE(remote.find("<coordinates>-2.25,1.5,0</coordinates>"), std::string::npos);

  // A later export into the same folder writes the same files again, in
  // place of the earlier ones; names that differ only in letter case get a
  // file each.
  std::vector<CMtStn> again = {Site("North", 11.0, 12.0), Site("north", 13.0, 14.0)};
  // Both files are rewritten; north clashes with North regardless of case and so takes (1) on its
  // own spelling.
  EXPECT_TRUE(ExportKmzFiles(again, dir.path().string()).empty());
  EXPECT_NE(zr7test::ReadFileBytes(dir / "North.kmz").value_or("").find("<coordinates>12,11,0</coordinates>"),
            std::string::npos);
  EXPECT_NE(zr7test::ReadFileBytes(dir / "north(1).kmz").value_or("").find("<coordinates>14,13,0</coordinates>"),
            std::string::npos);

  std::string error;
  // sites[0] has a remote latitude but a remote longitude of 0, so no remote file is written and
  // the error is set instead.
  ExportKmzRmt(sites[0], error, dir.path().string(), 1);
  EXPECT_EQ(error, "No Remote Reference!");
  const std::string gone = (dir / "gone").string();
  // The folder gone does not exist and the export does not create it; the error joins the full
  // file path with the system's message.
  ExportKmz(sites[3], error, gone, 4);
  EXPECT_EQ(error, "Cannot open file:" + (dir / "gone" / "North.kmz").string() + ": No such file or directory");
}

}  // namespace
