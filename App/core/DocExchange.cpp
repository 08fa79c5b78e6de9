// The exchange-format commands: EDI and KZM exports of the sites, and the
// imports that replace the site list by the sites of EDI, CSAMT USF or the
// older box's "@" files.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/core/CommandIds.h"
#include "App/core/Zr7ProDoc.h"
#include "libprs/exchange/EdiSite.h"
#include "libprs/exchange/ImportFinish.h"
#include "libprs/exchange/KmzExport.h"
#include "libprs/exchange/UsfFile.h"
#include "libprs/exchange/Zr6Import.h"
#include "libprs/plot/SiteMapPlot.h"

namespace {

// The default dipole length of an EDI file that defines no EX channel, metres.
constexpr double kEdiDefaultDipole = 50.0;

// An export into a folder the user picks, under the wait cursor. Files that
// cannot be written mostly fail for one cause (a full disk, a folder gone),
// so one message gives the first failure with its reason and counts the
// others.
void RunExport(UiServices& ui, const std::string& title, const std::string& start,
               const std::function<std::vector<std::string>(const std::string&)>& exportInto) {
  const std::optional<std::string> folder = ui.PickFolder(title, start);
  if (!folder) return;
  std::vector<std::string> errors;
  {
    WaitCursor wait(ui);
    errors = exportInto(*folder);
  }
  if (errors.empty()) return;
  std::string text = errors.front();
  if (const size_t more = errors.size() - 1; more > 0) {
    text += "\n" + std::to_string(more) + (more == 1 ? " more file" : " more files") + " could not be written.";
  }
  ui.Message(text, MsgButtons::Ok, MsgIcon::Error);
}

}  // namespace

void CZr7ProDoc::MapExchangeCommands() {
  OnCommand(Cmd::ExportEdi, [this] { OnExportEdiFiles(); });
  OnCommand(Cmd::ExportKmz, [this] { OnExportKmzFiles(); });
  const auto anySite = [this](CmdUI& ui) { ui.Enable(!Sites().empty()); };
  OnUpdate(Cmd::ExportEdi, anySite);
  OnUpdate(Cmd::ExportKmz, anySite);
  OnCommand(Cmd::ImportEdi, [this] { OnImportEdiFiles(); });
  OnCommand(Cmd::ImportUsf, [this] { OnImportUsfFile(); });
  OnCommand(Cmd::ImportZr6, [this] { OnImportZr6File(); });
}

void CZr7ProDoc::OnExportEdiFiles() {
  RunExport(m_ui, "Choose Folder To Export EDI Files", StartFolder(),
            [this](const std::string& folder) { return ExportEdiFiles(Sites(), folder); });
}

void CZr7ProDoc::OnExportKmzFiles() {
  RunExport(m_ui, "Choose Folder To Export KZM Files", StartFolder(),
            [this](const std::string& folder) { return ExportKmzFiles(Sites(), folder); });
}

void CZr7ProDoc::OnImportEdiFiles() {
  FileDialogRequest request;
  request.title = "Import EDI File(s)";
  request.filter = "EDI File (*.EDI)|*.EDI|All Files (*.*)|*.*||";
  request.defaultExt = "EDI";
  request.multiSelect = true;
  request.initialPath = StartFolder();
  const std::vector<std::string> paths = m_ui.PickOpenFiles(request);
  if (paths.empty()) return;
  std::vector<CMtStn> sites;
  // One message per file that cannot be taken, or taken with warnings,
  // naming the file; the other files go on.
  std::vector<std::string> notes;
  {
    WaitCursor wait(m_ui);
    for (const std::string& path : paths) {
      // A record of its own for every file: nothing of one file reaches the next.
      CMtStn site;
      std::vector<std::string> warnings;
      const std::string error = ImportEdiFile(path, kEdiDefaultDipole, site, warnings);
      if (!error.empty()) {
        notes.push_back(path + ": " + error);
        continue;
      }
      if (!warnings.empty()) {
        std::string note = path + ":";
        for (const std::string& warning : warnings) note += "\n" + warning;
        notes.push_back(std::move(note));
      }
      sites.push_back(std::move(site));
    }
  }
  for (const std::string& note : notes) m_ui.Message(note, MsgButtons::Ok, MsgIcon::None);
  if (!sites.empty()) (void)TakeImportedSites(std::move(sites), false);
}

void CZr7ProDoc::OnImportUsfFile() {
  FileDialogRequest request;
  request.title = "Import USF File";
  request.filter = "CSAMT USF (*.usf)|*.usf|All Files (*.*)|*.*||";
  request.defaultExt = "usf";
  request.initialPath = StartFolder();
  const std::vector<std::string> paths = m_ui.PickOpenFiles(request);
  if (paths.empty()) return;
  std::string text;
  std::vector<CMtStn> sites;
  {
    WaitCursor wait(m_ui);
    std::vector<CUsfSounding> soundings;
    text = ReadUsfFile(paths.front(), soundings);
    // Every row left out, and every sounding that gives no site, by name.
    // Soundings are named by their place in the file, from 1, as the
    // reader names those it leaves out.
    for (const CUsfSounding& sounding : soundings) {
      const std::string which =
          "In sounding " + std::to_string(sounding.m_place) + (sounding.m_name.empty() ? "" : " (" + sounding.m_name + ")");
      for (const std::string& row : sounding.m_leftOut) text += (text.empty() ? "" : "\n") + which + ", " + row;
      for (const std::string& row : sounding.m_notes) text += (text.empty() ? "" : "\n") + which + ", " + row;
      CMtStn site;
      std::string turnedOff;
      FromUsfSounding(site, sounding, &turnedOff);
      if (!turnedOff.empty()) text += (text.empty() ? "" : "\n") + which + ": " + turnedOff + ".";
      if (!site.m_freqs.empty()) {
        sites.push_back(std::move(site));
      } else {
        text += (text.empty() ? "" : "\n") + which + ", no row is left: it gives no site.";
      }
    }
  }
  // The soundings read before an error are still imported; the message
  // says where the file went wrong and what was left out, once the sites
  // are in place (or at once when there is none).
  ShowImportNotes(text, std::move(sites));
}

void CZr7ProDoc::OnImportZr6File() {
  FileDialogRequest request;
  request.title = "Import ZR7 @ File";
  // The index files are named "@" and "@l"; with no extension to add, a
  // typed "@" is taken as it is.
  request.filter = "ZR6 @ File |@;@?|All Files (*.*)|*.*||";
  request.initialPath = StartFolder();
  const std::vector<std::string> paths = m_ui.PickOpenFiles(request);
  if (paths.empty()) return;
  std::vector<CMtStn> sites;
  std::string error;
  {
    WaitCursor wait(m_ui);
    ImportZr6Files(paths.front(), sites, error);
  }
  // The sites read are imported; the lines and files left out are named.
  ShowImportNotes(error, std::move(sites));
}

void CZr7ProDoc::ShowImportNotes(const std::string& notes, std::vector<CMtStn> sites) {
  if (!sites.empty() && !TakeImportedSites(std::move(sites), true)) return;
  if (!notes.empty()) m_ui.Message(notes);
}

bool CZr7ProDoc::TakeImportedSites(std::vector<CMtStn> sites, bool fromPlaneOffsets) {
  // The sites held now go only after the user could save them.
  if (!SaveModified()) return false;
  WaitCursor wait(m_ui);
  DisplayMode mode = DisplayMode::SiteMap;
  if (fromPlaneOffsets) {
    if (sites.size() == 1) mode = DisplayMode::SiteCurves;
    CalcAutoPlotRange(sites, m_freqMin, m_freqMax, m_rhoMin, m_rhoMax);
    // Soundings of 1 kHz and below reach deeper than the default depth axis.
    if (m_freqMax <= 1000.0) {
      m_depthMin = 10.0;
      m_depthMax = 10000.0;
    }
    // Refused only for a single site, which keeps its own position.
    (void)SetLatLonFromOffsets(sites);
  }
  m_work.SetSites(std::move(sites));
  // Nothing of the sites held before stays on a page: the map fits the
  // imported sites with a profile of their own.
  ForgetProject();
  ReturnFreedMemory();  // what the sites replaced held
  // The sites in their profile order first: the first of them is shown.
  OnSitesChanged();
  m_work.SelectStn(0);
  m_nDisplayMode = mode;
  // The document is no longer the project it was opened from: a save must
  // not put the imported sites in place of that project's.
  SetPathName("");
  SetModifiedFlag();
  UpdateBarCombos();
  UpdateAllViews();
  ClearSectionData();
  return true;
}
