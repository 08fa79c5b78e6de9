// The values of "Go To Record" (CGoToRecDlg): the record to show, by its
// number (counted from 1) or by the time it starts. The view's command fills
// them, shows the window (GoToRecWindow) through DocDialogs and reads them
// after OK.
#pragma once

#include <string>

class CGoToRecDlg {
 public:
  // The box's times are UTC: the three times are shown in it, and a time
  // typed into "Go To By Time:" is read in it, whatever the computer's zone.
  // The window names it beside each time.
  static constexpr const char* kZone = "UTC";

  // "Go To Record:" takes input when going by number, "Go To By Time:" when
  // going by time.
  bool RecNoEnabled() const { return m_nGoToMode == 0; }
  bool TimeEnabled() const { return m_nGoToMode != 0; }

  int m_nRecNo = 0;            // "Go To Record:", from 1
  int m_nTotalRec = 0;         // "Total Records:  ", read-only
  std::string m_strStartTime;  // "Start Time:", read-only, UTC
  std::string m_strEndTime;    // "End Time:", read-only, UTC
  std::string m_strTime;       // "Go To By Time:", "YYYY-MM-DD hh:mm:ss", UTC
  int m_nGoToMode = 0;         // 0 "By Rec No.", 1 "By Time"
};
