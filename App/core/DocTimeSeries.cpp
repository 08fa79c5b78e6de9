// The document's time-series commands: the ASCII export of the shown record,
// the enabling of the current site's file list, and stepping the open file's
// records with the messages that go with it.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "App/core/CommandIds.h"
#include "App/core/Zr7ProDoc.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/plot/TsPlot.h"

void CZr7ProDoc::MapTimeSeriesCommands() {
  OnCommand(Cmd::SaveRecordAscii, [this] { OnSaveRecordToAscii(); });
  // The record saved is the one the time-series page shows.
  OnUpdate(Cmd::SaveRecordAscii, [this](CmdUI& ui) { ui.Enable(m_nDisplayMode == DisplayMode::TimeSeries); });
  OnUpdate(Cmd::CheckCurSiteTs, [this](CmdUI& ui) { ui.Enable(!GetCurTsFiles().empty()); });
}

int CZr7ProDoc::ReadTsRecord(int32_t index, int step) {
  CTsFileModel& model = m_tsPlot.m_tsFile;
  const int status = model.ReadSkippingDamaged(index, step);
  if (status != 0) m_ui.Message(model.m_file.m_lastError, MsgButtons::Ok, MsgIcon::Error);
  ShowSkipNotes(model.TakeSkipNote());
  return status;
}

void CZr7ProDoc::ShowSkipNotes(const std::string& notes) {
  // Sites that share a remote file each name its damaged records: a line
  // is told once.
  std::vector<std::string> lines;
  std::string text;
  std::istringstream in(notes);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || std::find(lines.begin(), lines.end(), line) != lines.end()) continue;
    text += (text.empty() ? "" : "\n") + line;
    lines.push_back(std::move(line));
  }
  if (!text.empty()) m_ui.Message(text, MsgButtons::Ok, MsgIcon::Warning);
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
  request.initialPath = GetParentPath(m_tsPlot.File().m_path);  // beside the record's file
  const std::optional<std::string> path = m_ui.PickSaveFile(request);
  if (!path) return;
  const WaitCursor wait(m_ui);
  if (m_tsPlot.File().SaveRecordToAscii(*path) != 0) {
    m_ui.Message("Failed to write " + *path, MsgButtons::Ok, MsgIcon::Error);
  }
}
