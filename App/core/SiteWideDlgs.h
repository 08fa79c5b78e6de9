// The values of the small dialogs of the commands that change every site:
// "Rotate All Sites" (CRotAllSiteDlg), "Set All Sites Imp. Ref. Type"
// (CSetImpRefTypeDlg), "Set All Sites Impedance Mode" (CSetImpModeDlg) and
// "Delete Frequencies" (CDelFreqDlg). The command fills them, shows the
// window through DocDialogs and reads them after OK; the dialogs change no
// data themselves. Their windows are in App/ui/SiteWideWindows.
#pragma once

#include <cstdint>

class CRotAllSiteDlg {
 public:
  // A choice of the radio group: "Fix Strike" enables the angle, the first
  // three disable it, "Rotate To Profile Azimuth" leaves it as it was.
  void OnRotateType(int32_t choice) {
    m_rotateType = choice;
    if (choice >= 0 && choice <= 3) m_strikeEnabled = choice == 3;
  }

  // 0 "Original Axis", 1 "Max Zxy", 2 "Max Zyx", 3 "Fix Strike", 4 "Rotate To
  // Profile Azimuth".
  int32_t m_rotateType = 4;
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
