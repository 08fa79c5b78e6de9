// The records behind the EDI fixtures.
#include "EdiRecords.h"

#include <cctype>
#include <sstream>

#include "libprs/common/TimeHelpers.h"
#include "platform/archive/Archive.h"

namespace edirecords {

CEdiFile Impedance() {
  CEdiFile e;
  e.m_dataId = "Hill 7";
  e.m_boxSn = 1234;
  e.m_acqBy = "J. Doe";
  e.m_acqTime = MakeTime(2021, 5, 4, 10, 30) + 15;
  e.m_refCode = 0;
  e.m_progVers = "Zr7Pro Ver1";
  e.m_lat = -33.865;
  e.m_lon = 151.2093;
  e.m_elev = 123.4;
  e.m_refLat = -33.75;
  e.m_refLon = 151.25;
  e.m_refElev = 99.6;
  e.m_maxMeas = 7;
  e.m_azimuth = -10.0;
  e.m_exDipole = 80.0;
  e.m_eyDipole = 75.5;
  e.m_hxId = "H101";
  e.m_hyId = "H102";
  e.m_hzId = "H103";
  e.m_rmtHxId = "R201";
  e.m_rmtHyId = "R202";
  // Seven frequencies, each half the one before, from 1000 down to 15.625.
  e.m_freqs = {1000, 500, 250, 125, 62.5, 31.25, 15.625};
  e.m_rotAngles = {0, 0, 0, -10, -10, -10, -10};
  for (int k = 0; k < 7; ++k) {
    // Each entry shifts with k, so no two frequencies share a tensor; the variances grow with k+1,
    // e.g. k=2 gives VarZxy 0.06.
    CImpTensor z(0.5 + k * 0.01, -0.25, 10.0 + k, 12.5 - k * 0.5, -9.0 - k, -11.0 + k * 0.25, -0.125, 0.0625 * k);
    z.VarZxx = 0.001 * (k + 1);
    z.VarZxy = 0.02 * (k + 1);
    z.VarZyx = 0.03 * (k + 1);
    z.VarZyy = 0.004 * (k + 1);
    e.m_impedances.push_back(z);
  }
  // Both flag sets get rows 0 and 1 of seven trues each, one flag per frequency.
  for (auto* flags : {&e.m_rhoFlags, &e.m_phsFlags}) {
    (*flags)[0].assign(7, true);
    (*flags)[1].assign(7, true);
  }
  return e;
}

CEdiFile Spectra() {
  CEdiFile e;
  e.m_dataId = "S-02";
  e.m_boxSn = 77;
  e.m_acqTime = MakeTime(2020, 12, 31, 23, 59) + 59;
  e.m_refCode = 1;
  e.m_progVers = "Zr7Pro Ver1";
  e.m_lat = 45.5;
  e.m_lon = -0.5;
  e.m_elev = -0.4;
  e.m_refLat = 0.0;  // a reference on the equator has no reference lines
  e.m_refLon = 5.0;
  e.m_maxMeas = 5;
  e.m_azimuth = 350.0;
  e.m_hxId = "C1";
  e.m_hyId = "C2";
  e.m_hzId = "C3";
  e.m_freqs = {256.0, 128.0, 64.0};
  e.m_rotAngles = {12.4, 0.0, -30.6};
  e.m_bandwidths = {1.0, 2.0, 3.0};
  const double weights[] = {12.0, 0.0, 3.5};
  for (int k = 0; k < 3; ++k) {
    CCrossPow s(7, weights[k]);
    for (int r = 0; r < 7; ++r) {
      for (int c = 0; c < 7; ++c) {
        // Value is (r*7+c+1), times 1.5 on or above the diagonal and -0.5 below, times k+1, times
        // 10 on the diagonal: r=0,c=0,k=0 gives 15; r=1,c=0,k=1 gives -8.
        s.Matrix[r][c] = (r * 7 + c + 1) * (r <= c ? 1.5 : -0.5) * (k + 1) * (r == c ? 10.0 : 1.0);
      }
    }
    e.m_spectra.push_back(s);
  }
  // Each row holds one flag for each of the three frequencies.
  e.m_rhoFlags = {std::vector<bool>{true, true, false}, std::vector<bool>{false, true, true}};
  e.m_phsFlags = {std::vector<bool>{true, true, true}, std::vector<bool>{true, true, false}};
  return e;
}

std::string MaskFileDate(const std::string& text) {
  const std::string key = "\n    FILEDATE=";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return "";
  const std::size_t value = at + key.size();
  const std::string date = text.substr(value, 12);
  // The value must be ten characters with dashes at 4 and 7 and digits elsewhere; the size check
  // also rejects text ending under 12 characters after the key.
  for (std::size_t i = 0; i < 10; ++i) {
    const bool dash = i == 4 || i == 7;
    if (date.size() < 12 || (dash ? date[i] != '-' : !std::isdigit(static_cast<unsigned char>(date[i])))) return "";
  }
  // The date must be followed by CRLF.
  if (date.substr(10) != "\r\n") return "";
  // Only the ten date characters are swapped; the CRLF and everything after stay.
  return text.substr(0, value) + "YYYY-MM-DD" + text.substr(value + 10);
}

CMtStn StoreAndOpen(const CMtStn& site, std::string* note) {
  std::ostringstream bytes;
  {
    CArchive ar(bytes);
    CMtStn copy = site;
    copy.Serialize(ar);
  }
  CMtStn opened;
  std::istringstream in(bytes.str());
  CArchive ar(in);
  opened.Serialize(ar);
  const std::string done = CheckLoadedValues(opened);
  // The check runs every time, but its result is kept only when note is given.
  if (note) *note = done;
  return opened;
}

}  // namespace edirecords
