// The noise-test commands: processing short-circuit and parallel-noise
// tests from the processing dialog, and the two noise-test lists.
#include <functional>

#include "App/core/CommandIds.h"
#include "App/core/JobPool.h"
#include "App/core/MtPrcesDlg.h"
#include "App/core/NoiseListDlg.h"
#include "App/core/Zr7ProDoc.h"

namespace {

// The processing dialog's minimum frequency for noise tests, Hz.
constexpr double kNoiseMinFreq = 3.0;
// Reference choice of a short-circuit test: inputs shorted, no coil.

// The road both commands share: the dialog in its noise mode, one job per
// test on its own record (with its own notes of skipped records), the failed
// tests' messages in test order and the others appended to the list, their
// notes in one message; then the noise page shows the list's last test.
// rememberFolder keeps the dialog's calibration folder for later runs; add,
// select and list are the workspace's mutators and reader of the list.
template <typename Record>
void ProcessNoiseTests(CZr7ProDoc& doc, int32_t dialogMode, const std::string& title, bool rememberFolder,
                       const std::function<std::string(Record&, const TsDataset&, const CMtPrcesDlg&, std::string&)>&
                           process,
                       void (SiteWorkspace::*add)(Record), void (SiteWorkspace::*select)(int32_t),
                       const std::vector<Record>& (SiteWorkspace::*list)() const, DisplayMode displayMode) {
  CMtPrcesDlg dialog(doc.Ui(), dialogMode, false);
  doc.FindCalFiles("");
  dialog.m_calFolder = doc.m_calFolder;
  dialog.m_minFreq = kNoiseMinFreq;
  if (!doc.Dialogs().ShowMtPrcesDlg(dialog)) return;
  doc.EndStackEditing();  // the noise page takes the place of the stack page
  doc.m_downloadPaneDone = true;  // the download pane's word on the last run is done with

  const std::vector<TsDataset>& tests = dialog.m_datasets;
  std::vector<Record> results(tests.size());
  std::vector<std::string> errors;
  std::vector<std::string> notes(tests.size());
  {
    WaitCursor wait(doc.Ui());
    if (rememberFolder) doc.FindCalFiles(dialog.m_calFolder);
    if (!tests.empty()) {
      std::vector<CJobPool::Job> jobs;
      for (size_t i = 0; i < tests.size(); ++i) {
        jobs.push_back([&, i] { return process(results[i], tests[i], dialog, notes[i]); });
      }
      CJobPool pool(std::move(jobs));
      doc.Dialogs().WaitForJobs(pool, title, "Noise Tests");
      errors = pool.Wait();
    }
  }
  bool appended = false;
  std::string skipped;
  for (size_t i = 0; i < results.size(); ++i) {
    if (!errors[i].empty()) {
      doc.Ui().Message(errors[i], MsgButtons::Ok);
      continue;
    }
    (doc.Work().*add)(std::move(results[i]));
    skipped += notes[i];
    appended = true;
  }
  doc.ShowSkipNotes(skipped);
  doc.m_nDisplayMode = displayMode;
  (doc.Work().*select)(static_cast<int32_t>((doc.Work().*list)().size()) - 1);
  if (appended) doc.SetModifiedFlag();
  doc.UpdateBarCombos();
  doc.UpdateAllViews();
}

}  // namespace

// The lists' enabling rules (a test in the list) are among the document's
// enable rules.
void CZr7ProDoc::MapNoiseCommands() {
  OnCommand(Cmd::ShortNoiseProcess, [this] { OnShortNoiseProcess(); });
  OnCommand(Cmd::ParNoiseProcess, [this] { OnParNoiseProcess(); });
  OnCommand(Cmd::ParNoiseList, [this] { OnParNoiseList(); });
  OnCommand(Cmd::ShortNoiseList, [this] { OnShortNoiseList(); });
}

void CZr7ProDoc::OnShortNoiseProcess() {
  ProcessNoiseTests<CMtStn>(
      *this, CMtPrcesDlg::kShortNoise, "Short Circuit Noise Processing", false,
      [](CMtStn& test, const TsDataset& files, const CMtPrcesDlg& dialog, std::string& notes) {
        return test.ProcessTs(files, dialog.m_calFolder, RefChoice::ShortTest,
                              {.hasHz = true, .useInputNet = false, .stackOn = false,
                               .minFreq = dialog.m_minFreq, .notes = &notes});
      },
      &SiteWorkspace::AddShortTest, &SiteWorkspace::SelectShort, &SiteWorkspace::ShortTests, DisplayMode::ShortNoise);
}

void CZr7ProDoc::OnParNoiseProcess() {
  ProcessNoiseTests<CParNoise>(
      *this, CMtPrcesDlg::kParNoise, "Parallel Noise Processing", true,
      [](CParNoise& test, const TsDataset& files, const CMtPrcesDlg& dialog, std::string& notes) {
        return test.Process(files, dialog.m_calFolder, dialog.m_minFreq, &notes);
      },
      &SiteWorkspace::AddParTest, &SiteWorkspace::SelectPar, &SiteWorkspace::ParTests, DisplayMode::ParNoise);
}

void CZr7ProDoc::OnParNoiseList() {
  CParNoiseListDlg dialog(*this);
  dialog.m_nCurItem = CurPar();
  dialog.m_bLocalTime = true;
  m_dialogs.ShowNoiseList(dialog);
  m_work.SelectPar(dialog.m_nCurItem);
  if (m_nDisplayMode == DisplayMode::ParNoise) UpdateAllViews();
}

void CZr7ProDoc::OnShortNoiseList() {
  CShortNoiseListDlg dialog(*this);
  dialog.m_nCurItem = CurShort();
  dialog.m_bLocalTime = false;
  m_dialogs.ShowNoiseList(dialog);
  m_work.SelectShort(dialog.m_nCurItem);
  if (m_nDisplayMode == DisplayMode::ShortNoise) UpdateAllViews();
}
