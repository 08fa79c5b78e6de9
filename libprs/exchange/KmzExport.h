// Site maps for map viewers: for a site, one small KML 2.2 document with a
// single placemark at its position (and one at its remote-reference site's).
// The files carry the extension ".kmz" but hold plain KML text, CR LF line
// ends; no archive is made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMtStn;

// The KML text of one placemark, lines ending in LF. Longitude and latitude
// with at most 8 decimals, the elevation with at most 1 (trailing zeros and
// point dropped: 116.4, -0.5, 0). The name is escaped for XML (&, <, >, ',
// ") so that any site name gives a well-formed document.
std::string MakeKmlPlacemark(const std::string& name, double lat, double lon, double elev);

// Writes folder/NAME.kmz for the site at position n (1-based) of its list:
// NAME is the site name, or "Site" and n when it is empty (path separators
// and control characters of a name become '_'); an existing file is
// replaced. error is "" or "Cannot open file:" followed at once by the
// path, then ": " and the system's reason.
void ExportKmz(const CMtStn& site, std::string& error, const std::string& folder, int32_t n);
// The same for the remote-reference site: folder/Rmt-NAME.kmz at the remote
// latitude and longitude; error "No Remote Reference!" when either is 0.
void ExportKmzRmt(const CMtStn& site, std::string& error, const std::string& folder, int32_t n);

// For every enabled site in list order its file (ExportKmz) and, when its
// remote latitude and longitude are both not 0, its remote site's
// (ExportKmzRmt); n is the site's 1-based position, disabled sites counted.
// Two files of one export never share a name: a later site of a name an
// earlier file took (letter case aside) gets NAME(1).kmz, NAME(2).kmz, ...
// Returns the error texts of the files that could not be written. A failure
// that every later file would meet as well (a missing or read-only folder,
// a full disk) ends the export: its text, the last, says how many files
// were not written after it.
std::vector<std::string> ExportKmzFiles(const std::vector<CMtStn>& sites, const std::string& folder);
