// The view's time-series commands: opening a TS file into the time-series
// display (from a file dialog or from the current site's list), saving it
// with its toggled records, its head, going to a record by number or time,
// the display gain, and the keys of display mode 10.
#include <algorithm>
#include <cfloat>
#include <cstdlib>

#include "App/core/CheckCurSiteTsDlg.h"
#include "App/core/CommandIds.h"
#include "App/core/GoToRecDlg.h"
#include "App/core/SetDisplayGainDlg.h"
#include "App/core/TsFileInfoDlg.h"
#include "App/core/Zr7ProDoc.h"
#include "App/core/Zr7ProView.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/common/TextHelpers.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/plot/TsPlot.h"

namespace {

constexpr const char* kTsOpenFilter = "TS File (*.TS)|*.TS?|All Files (*.*)|*.*||";

// The first size - 1 bytes of text at most, never splitting a UTF-8
// character, into a head's zero-terminated text field.
void StoreText(const std::string& text, char* field, std::size_t size) {
  std::size_t n = std::min(text.size(), size - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  StringToChars(text.substr(0, n), field, size);
}

// A number typed into the head dialog as the head's 32-bit float.
float ToHeadFloat(double value) { return static_cast<float>(std::clamp(value, -double{FLT_MAX}, double{FLT_MAX})); }

}  // namespace

void CZr7ProView::MapTsCommands() {
  OnCommand(Cmd::OpenTsFile, [this] { OnOpenTsFile(); });
  OnCommand(Cmd::CheckCurSiteTs, [this] { OnCheckCurSiteTs(); });
  OnCommand(Cmd::SaveTsFile, [this] { OnSaveTsFile(); });
  OnCommand(Cmd::TsHeadInfo, [this] { OnTsFileHeadInfo(); });
  OnCommand(Cmd::GoToRecord, [this] { OnGoToRecord(); });
  OnCommand(Cmd::TsDisplayGain, [this] { OnSetTsDisplayGain(); });
  for (const int id : {Cmd::SaveTsFile, Cmd::TsHeadInfo, Cmd::GoToRecord, Cmd::TsDisplayGain}) {
    OnUpdate(id, [this](CmdUI& ui) { OnUpdateTsCmd(ui); });
  }
}

void CZr7ProView::OnUpdateTsCmd(CmdUI& ui) { ui.Enable(m_doc.m_tsPlot.IsFileOpen()); }

bool CZr7ProView::OpenTsInDisplay(const std::string& path) {
  CTsPlot& ts = m_doc.m_tsPlot;
  ts.Reset({}, 1.0);
  if (!ts.OpenTsFile(path)) {
    if (m_doc.m_nDisplayMode == DisplayMode::TimeSeries) Invalidate();  // the closed file's record goes
    return false;
  }
  m_doc.EndStackEditing();
  m_doc.ShowMode(DisplayMode::TimeSeries);
  m_doc.UpdateBarCombos();  // the plot-type box names the page shown
  if (ts.File().m_head.nrec == 0) {
    m_doc.Ui().Message(path + " holds no record.", MsgButtons::Ok, MsgIcon::Information);
  } else {
    (void)m_doc.ReadTsRecord(0, 1);  // a failed read shows its own message
  }
  Invalidate();
  return true;
}

void CZr7ProView::OnOpenTsFile() {
  FileDialogRequest request;
  request.title = "Open Time Series File";
  request.filter = kTsOpenFilter;
  request.defaultExt = "TS";
  // Beside the file shown, else in the data folder.
  request.initialPath = m_doc.m_tsPlot.IsFileOpen() ? m_doc.m_tsPlot.File().m_path : m_doc.StartFolder();
  const std::vector<std::string> files = m_doc.Ui().PickOpenFiles(request);
  if (files.empty()) return;
  // A file opened here starts at its first record: a playback of the file
  // shown before does not run on into this one.
  StopPlayback();
  // The project keeps its title and state: the page names the file shown.
  if (!OpenTsInDisplay(files.front())) {
    // The file and why: one that cannot be opened as it is, else what its
    // head lacks.
    std::string why = ReadRefusal(files.front());
    if (why.empty()) why = m_doc.m_tsPlot.File().m_lastError;
    m_doc.Ui().Message("Wrong in reading TS file! " + files.front() + (why.empty() ? "" : ": " + why),
                       MsgButtons::Ok, MsgIcon::Error);
  }
}

void CZr7ProView::OnCheckCurSiteTs() {
  std::vector<std::string> files = m_doc.GetCurTsFiles();
  if (files.empty()) return;
  CCheckCurSiteTsDlg dialog(m_doc, std::move(files));
  if (!m_doc.Dialogs().RunCheckCurSiteTs(dialog)) return;
  if (!OpenTsInDisplay(dialog.GetSelFile())) return;
  if (!m_doc.m_bPlaying) {
    m_doc.m_bPlaying = true;
    if (m_host) m_host->SetTimer(kPlayTimer, m_doc.m_playMs);
  }
}

void CZr7ProView::OnSaveTsFile() {
  CTsPlot& ts = m_doc.m_tsPlot;
  if (!ts.IsFileOpen()) return;
  const std::string path = ts.File().m_path;
  const std::string ext = GetFileExt(path);
  FileDialogRequest request;
  request.title = "Save As Time Series File";
  // The open file's own extension first: *.TS3 for a file ending in TS3.
  request.filter = "TS File (*.TS)|*.TS" + path.substr(path.size() - 1) + "|All Files (*.*)|*.*||";
  // A typed name takes the open file's extension, so that the picker's own
  // question about an existing file asks about the file that is written.
  request.defaultExt = ext.empty() ? "TS" : ext.substr(1);
  // A new name beside the recording, never the recording itself.
  request.initialPath = MakeUniqueFileName(std::filesystem::path(GetParentPath(path)) /
                                               (GetFileNameNoExt(path) + "_edited" + ext),
                                           "");
  const std::optional<std::string> chosen = m_doc.Ui().PickSaveFile(request);
  if (!chosen) return;
  // The file written takes the open file's extension: ask before it replaces
  // a file the picker did not name, and always before it replaces the open
  // recording.
  std::string target = *chosen;
  ChangeFileExt(target, ext);
  std::error_code ec;
  if (std::filesystem::equivalent(target, path, ec)) {
    if (m_doc.Ui().Message(target + " is the recording shown. Do you want to replace it with the edited file?",
                           MsgButtons::YesNo, MsgIcon::Warning, {}, MsgResult::No) != MsgResult::Yes) {
      return;
    }
  } else if (target != *chosen && std::filesystem::exists(std::filesystem::symlink_status(target, ec)) &&
             m_doc.Ui().Message(target + " already exists. Do you want to replace it?", MsgButtons::YesNo,
                                MsgIcon::Warning, {}, MsgResult::No) != MsgResult::Yes) {
    return;
  }
  int status = 0;
  {
    const WaitCursor wait(m_doc.Ui());
    // Every channel of the source: a five-channel file keeps its Hz.
    status = ts.SaveTsFile(target, 0);
  }
  if (status != 0) {
    m_doc.Ui().Message(ts.File().m_lastError, MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  m_doc.ShowSkipNotes(ts.m_tsFile.TakeSkipNote());
  Invalidate();
}

void CZr7ProView::OnTsFileHeadInfo() {
  CTsPlot& ts = m_doc.m_tsPlot;
  if (!ts.IsFileOpen()) return;
  TsHead& head = ts.File().m_head;
  const TsRecInfo& block = ts.File().m_recInfo;
  CTsFileInfoDlg dialog;
  dialog.m_serial = head.serial;
  dialog.m_hwVersion = CharsToString(head.hwVersion, sizeof head.hwVersion);
  dialog.m_swVersion = CharsToString(head.swVersion, sizeof head.swVersion);
  dialog.m_chipId1 = head.chipId1;
  dialog.m_chipId2 = head.chipId2;
  dialog.m_chipId3 = head.chipId3;
  dialog.m_satellites = block.satellites;
  dialog.m_temperature = block.temperature;
  dialog.m_declination = head.declination;
  dialog.m_exAzimuth = head.exAzimuth;
  dialog.m_eGain = head.eGain;
  dialog.m_hGain = head.hGain;
  dialog.m_hxCoil = CharsToString(head.hxCoil, sizeof head.hxCoil);
  dialog.m_hyCoil = CharsToString(head.hyCoil, sizeof head.hyCoil);
  dialog.m_hzCoil = CharsToString(head.hzCoil, sizeof head.hzCoil);
  dialog.m_elev = head.elev;
  dialog.m_exLength = head.exDipole;
  dialog.m_eyLength = head.eyDipole;
  dialog.m_lat = head.lat;
  dialog.m_lon = head.lon;
  dialog.m_lineFreq = head.lineFreq;
  dialog.m_siteName = CharsToString(head.siteName, sizeof head.siteName);
  dialog.m_comment = CharsToString(head.comment, sizeof head.comment);
  dialog.m_operator = CharsToString(head.operatorName, sizeof head.operatorName);
  if (!m_doc.Dialogs().RunTsFileInfo(dialog)) return;
  // Into the head in memory only: the file changes when it is saved.
  StoreText(dialog.m_hxCoil, head.hxCoil, sizeof head.hxCoil);
  StoreText(dialog.m_hyCoil, head.hyCoil, sizeof head.hyCoil);
  StoreText(dialog.m_hzCoil, head.hzCoil, sizeof head.hzCoil);
  StoreText(dialog.m_siteName, head.siteName, sizeof head.siteName);
  StoreText(dialog.m_operator, head.operatorName, sizeof head.operatorName);
  StoreText(dialog.m_comment, head.comment, sizeof head.comment);
  head.exDipole = ToHeadFloat(dialog.m_exLength);
  head.eyDipole = ToHeadFloat(dialog.m_eyLength);
  head.exAzimuth = ToHeadFloat(dialog.m_exAzimuth);
  head.declination = ToHeadFloat(dialog.m_declination);
}

void CZr7ProView::GoToRecordByTime(const std::string& text) {
  // The record of that time wherever it lies in the file: records may be
  // missing anywhere before it.
  bool found = false;
  if (m_doc.m_tsPlot.m_tsFile.ReadRecordAtTime(StringToTime(text), found) != 0) return;  // the read's own error
  if (!found) m_doc.m_tsPlot.File().m_lastError = "Error in Read Record By Time!";
}

void CZr7ProView::OnGoToRecord() {
  CTsPlot& ts = m_doc.m_tsPlot;
  if (!ts.IsFileOpen()) return;
  CZr7TsFile& file = ts.File();
  const int64_t start = file.m_startTime;
  CGoToRecDlg dialog;
  dialog.m_nRecNo = file.m_curRec + 1;
  dialog.m_nTotalRec = file.m_head.nrec;
  dialog.m_strStartTime = TimeToString(start, false);
  dialog.m_strEndTime = TimeToString(file.RecordsEndTime(), false);
  dialog.m_strTime = TimeToString(TsRecordTime(start, file.m_recInfo), false);
  if (!m_doc.Dialogs().RunGoToRec(dialog)) return;
  if (dialog.m_nGoToMode == 0) {
    // A number outside the file, or the record shown, reads nothing; a
    // damaged record gives the next sound one.
    file.m_lastError.clear();
    // A failure is read from the file's last error below.
    (void)ts.m_tsFile.ReadSkippingDamaged(dialog.m_nRecNo - 1, 1);
  } else {
    GoToRecordByTime(dialog.m_strTime);
  }
  m_doc.ShowSkipNotes(ts.m_tsFile.TakeSkipNote());
  if (!file.m_lastError.empty()) {
    m_doc.Ui().Message(file.m_lastError, MsgButtons::Ok, MsgIcon::None);
    return;
  }
  Invalidate();
  StopPlayback();
}

void CZr7ProView::OnSetTsDisplayGain() {
  CTsPlot& ts = m_doc.m_tsPlot;
  CSetDisplayGainDlg dialog;
  dialog.m_eGainDb = ts.m_eGainDb;
  dialog.m_hGainDb = ts.m_hGainDb;
  dialog.m_gainType = ts.m_gainMode;
  if (!m_doc.Dialogs().RunSetDisplayGain(dialog)) return;
  ts.m_eGainDb = dialog.m_eGainDb;
  ts.m_hGainDb = dialog.m_hGainDb;
  ts.m_gainMode = dialog.m_gainType;
  ts.ScaleRecord();
  Invalidate();
}

void CZr7ProView::StepTsRecord(int step) {
  (void)m_doc.ReadTsRecord(m_doc.m_tsPlot.File().m_curRec + step, step);  // a failed read shows its own message
  Invalidate();
}

void CZr7ProView::OnTsKey(int vk) {
  CTsPlot& ts = m_doc.m_tsPlot;
  if (!ts.IsFileOpen()) return;
  switch (vk) {
    case Vk::Back:
    case Vk::Left:
      StepTsRecord(-1);
      break;
    case Vk::Tab:
    case Vk::Return:
    case Vk::Right:
      StepTsRecord(1);
      break;
    case Vk::Escape:
      ts.m_viewKind = ts.m_viewKind == TsViewKind::Time ? TsViewKind::Spectrum : TsViewKind::Time;
      Invalidate();
      if (ts.m_viewKind == TsViewKind::Spectrum && m_host) {
        // The spectra take a moment: they are computed under the wait cursor.
        const WaitCursor wait(m_doc.Ui());
        m_host->UpdateBuffer();
      }
      break;
    case Vk::Up:
    case Vk::Down:
      if (ts.ShiftWindow(vk == Vk::Down)) Invalidate();
      break;
    case Vk::Delete:
      ts.ToggleRecord();
      Invalidate();
      break;
    default:
      break;
  }
}
