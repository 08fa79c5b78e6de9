// The acquisition parameter dialog's logic (CZr7AcqPrmDlg, "ZR7 Data
// Acquisition Parameters"): one acquisition record (CZr7AcqPrm), read from the
// box when the dialog is made, shown as the dialog's fields, and the
// transfers of the record: `*.prm` files, and the box's start-up file
// "/ZR/Zr7StartUp.prm" (read, save, reset). Plain C++ on the document; a
// window (AcqPrmView) shows the fields and forwards the buttons. Edits reach
// a file or the box only through the save buttons.
#pragma once

#include <cstdint>
#include <string>

#include "libprs/box/Zr7AcqPrm.h"

class CZr7ProDoc;

// Selected item of each combo box, -1 for none. Items in index order:
//   E gain "1" "10" "20"; H gain "1" "2" "5"; record length "32k" "16k" "8k";
//   line frequency "50" "60"; channels "5" "4" "2"; mode "Manual" "By Schedule"
//   (a record of the third acquisition mode selects index 2, which the box
//   offers no item for, so the combo shows none).
struct AcqPrmCombos {
  int eGain = -1;
  int hGain = -1;
  int recLength = -1;
  int lineFreq = -1;
  int channels = -1;
  int mode = -1;
  friend bool operator==(const AcqPrmCombos&, const AcqPrmCombos&) = default;
};

// The window of the dialog.
class AcqPrmView {
 public:
  virtual ~AcqPrmView() = default;
  // Loads the controls from the members (save false) or reads and checks
  // them into the members (save true); false when a field was refused. The
  // schedule fields are read only while "By Schedule" is selected.
  [[nodiscard]] virtual bool UpdateData(bool save) = 0;
  // "Read Prm. From Zr7", "Save Prm. To Zr7" and "Reset Parameters in Zr7".
  virtual void EnableBoxButtons(bool enable) = 0;
  // The schedule hour and minute edits.
  virtual void EnableSchedule(bool enable) = 0;
};

class CZr7AcqPrmDlg {
 public:
  // Reads the box's start-up file; when that fails or is stopped the record
  // gets the defaults for a failed read, and a message says that they are
  // not the box's and why.
  explicit CZr7AcqPrmDlg(CZr7ProDoc& doc);

  void SetView(AcqPrmView* view) { m_view = view; }

  // After the window loaded its controls.
  void OnInitDialog();
  void OnReadPrmFile();
  void OnSavePrmFile();
  void OnReadPrmFromBox();
  void OnSavePrmToBox();
  void OnResetBoxPrm();
  // The mode combo picked another item.
  void OnSelChangeMode(int index);

  // Record to members, members to record, record to combo selections (and
  // the window's controls when redraw is set).
  void PrmToControls();
  void ControlsToPrm();
  void PrmToCombos(bool redraw);

  CZr7AcqPrm m_prm;
  unsigned m_acqMinutes = 0;   // 0 to 10080
  unsigned m_fileMinutes = 0;  // 2 to 60
  int m_schedHour = 0;         // 0 to 23; the byte read signed, so 255 shows -1
  int m_schedMinute = 0;       // 0 to 59
  double m_declination = 0.0;
  double m_exAzimuth = 0.0;
  double m_exLength = 0.0;
  double m_eyLength = 0.0;
  bool m_bBoxRead = false;     // the record came from the box
  std::string m_hxCoil;
  std::string m_hzCoil;
  std::string m_hyCoil;
  std::string m_operator;
  std::string m_siteName;      // at most 16 characters; the record keeps 15
  std::string m_comment;
  AcqPrmCombos m_combos;

 private:
  void ShowRecord(const CZr7AcqPrm& prm);

  CZr7ProDoc& m_doc;
  AcqPrmView* m_view = nullptr;
};
