// The values of the small dialogs of the commands that change every site:
// "Rotate All Sites" (CRotAllSiteDlg), "Set All Sites Imp. Ref. Type"
// (CSetImpRefTypeDlg), "Set All Sites Impedance Mode" (CSetImpModeDlg) and
// "Delete Frequencies" (CDelFreqDlg). The command fills them, shows the
// window through DocDialogs and reads them after OK; the dialogs change no
// data themselves. Their windows are in App/ui/SiteWideWindows.
#pragma once

#include <cstdint>

#include "libprs/mt/records/MtCodes.h"

// The choice of "Rotate All Sites", numbered like its radio buttons. The
// first four turn every site by the rotate type of the same code; the fifth
// turns them to the profile azimuth, which is no rotate type of a site
// (RotateType's 4 is a further quarter turn).
enum class RotateAllChoice : int32_t {
  OrigAxis = 0,   // "Original Axis"
  MaxZxy = 1,     // "Max Zxy"
  MaxZyx = 2,     // "Max Zyx"
  FixStrike = 3,  // "Fix Strike"
  ToProfile = 4,  // "Rotate To Profile Azimuth"
};

class CRotAllSiteDlg {
 public:
  // A choice of the radio group: "Fix Strike" enables the angle, the first
  // three disable it, "Rotate To Profile Azimuth" leaves it as it was.
  void OnRotateType(RotateAllChoice choice) {
    m_rotateType = choice;
    if (choice != RotateAllChoice::ToProfile) m_strikeEnabled = choice == RotateAllChoice::FixStrike;
  }

  RotateAllChoice m_rotateType = RotateAllChoice::ToProfile;
  double m_strike = 0.0;          // degrees, used with "Fix Strike"
  int32_t m_profileAzimuth = 0;   // degrees, shown only
  bool m_strikeEnabled = false;   // the angle can be typed
};

class CSetImpRefTypeDlg {
 public:
  // 0 "Remote", 1 "Local H", 2 "Local E", 3 "Scalar": the codes of the
  // impedance reference type.
  int32_t m_refType = 0;
};

class CSetImpModeDlg {
 public:
  // 0 "Undefined", 1 "Zxy as TM", 2 "Zxy as TE": the TE/TM mode codes.
  int32_t m_mode = 1;
};

class CDelFreqDlg {
 public:
  double m_freqMax = 70000.0;  // Hz, "Max. Freq.:"
  double m_freqMin = 1.0;      // Hz, "Min. Freq.:"
  int32_t m_scope = 1;         // 0 "Curremt Site Only", 1 "All Sites"
};
