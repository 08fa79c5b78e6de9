// The values of "Ts File Information" (CTsFileInfoDlg): the head of the
// displayed TS file with the fields the user may correct (coil ids, dipole
// lengths, Ex azimuth, declination, site name, comment, operator). The view's
// head command fills every value, shows the window (TsFileInfoWindow)
// through DocDialogs and, after OK, writes the editable ones back into the
// head in memory. Texts of any length are accepted here; the head's fields
// keep what fits.
#pragma once

#include <string>

class CTsFileInfoDlg {
 public:
  double m_lat = 0.0;         // "Latitude:", degrees, read-only
  double m_lon = 0.0;         // "Longitude:", degrees, read-only
  double m_elev = 0.0;        // "Elevation:", metres, read-only
  std::string m_hxCoil;       // "Hx Coil ID:"
  std::string m_hyCoil;       // "Hy Coil ID:"
  std::string m_hzCoil;       // "Hz Coil ID:"
  double m_exLength = 0.0;    // "Ex Length:", metres
  double m_eyLength = 0.0;    // "Ey Length:", metres
  double m_exAzimuth = 0.0;   // "Ex Azimuth:", degrees
  double m_declination = 0.0; // "Declination:", degrees
  int m_temperature = 0;      // "Tempture(C):", of the current record, read-only
  std::string m_swVersion;    // "SW Ver:", read-only
  std::string m_hwVersion;    // "HW Ver:", read-only
  int m_eGain = 0;            // "E Gain:", read-only
  int m_hGain = 0;            // "H Gain:", read-only
  unsigned m_chipId1 = 0;     // "Chip ID1:", read-only
  unsigned m_chipId2 = 0;     // "Chip ID2:", read-only
  unsigned m_chipId3 = 0;     // "Chip ID3", read-only
  int m_satellites = 0;       // "GPS Satellites:", of the current record, read-only
  int m_serial = 0;           // "Serial No.:", read-only
  int m_lineFreq = 0;         // "Line Freq:", Hz, read-only
  std::string m_siteName;     // "Site Name:"
  std::string m_comment;      // "Comment:"
  std::string m_operator;     // "Operator:"
};
