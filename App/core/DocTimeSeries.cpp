// The document's time-series commands: the ASCII export of the shown record
// and the enabling of the current site's file list.
#include "App/core/CommandIds.h"
#include "App/core/Zr7ProDoc.h"
#include "libprs/plot/TsPlot.h"

void CZr7ProDoc::MapTimeSeriesCommands() {
  OnCommand(Cmd::SaveRecordAscii, [this] { OnSaveRecordToAscii(); });
  OnUpdate(Cmd::CheckCurSiteTs, [this](CmdUI& ui) { ui.Enable(!GetCurTsFiles().empty()); });
}

void CZr7ProDoc::OnSaveRecordToAscii() {
  if (m_nDisplayMode != DisplayMode::TimeSeries) return;
  // Without a record there are no samples for the count the head announces.
  if (!m_tsPlot.HasRecord()) {
    m_ui.Message("No Time Series Record to Save!", MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  FileDialogRequest request;
  request.filter = "ASCII File (*.txt)|*.txt|All Files (*.*)|*.*||";
  request.defaultExt = "txt";
  const std::optional<std::string> path = m_ui.PickSaveFile(request);
  if (!path) return;
  const WaitCursor wait(m_ui);
  if (m_tsPlot.File().SaveRecordToAscii(*path) != 0) {
    m_ui.Message("Failed to write " + *path, MsgButtons::Ok, MsgIcon::Error);
  }
}
