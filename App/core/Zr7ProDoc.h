// The one document of the program (CZr7ProDoc): it owns the site lists (the
// sites, the undo copy of one site, the two noise-test lists with their
// current indices, kept by SiteWorkspace), the display mode, the display,
// processing and static-shift settings, every plot page and the time-series
// display (DocPages.h, one object it owns) and the instrument link. It
// lives from start-up to exit; "new", opening a project and "Close" change
// its contents, never replace it.
//
// The document is plain C++: it reaches the user through UiServices and its
// dialogs through DocDialogs, and tells the window what changed through a
// DocListener. Its commands are routed to it as a CommandTarget. The
// handlers are spread over topic files (Doc*.cpp); each topic registers its
// commands in a Map*Commands member that the constructor calls.
//
// Members carry the names the program's design gives them and, apart from
// the site lists, are public: the view, the dialogs and the pages work on
// them directly, on the user-interface thread only (the instrument link
// guards its own shared state). The site lists are read through const
// accessors and changed through the workspace's mutators (Work()).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/core/AppFolders.h"
#include "App/core/DisplayMode.h"
#include "App/core/DocDialogs.h"
#include "App/core/DocListener.h"
#include "App/core/DocSettings.h"
#include "App/core/SiteWideDlgs.h"
#include "App/core/SiteWorkspace.h"
#include "libprs/box/BoxLinkSettings.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/common/FileVersion.h"
#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/plot/ImgPrm.h"
#include "platform/ui/CommandMap.h"
#include "platform/ui/UiServices.h"

class CArchive;
class CBoxLink;
struct BackgroundRun;
class CZr7AcqPrm;
// The pages, defined in libprs/plot and held together in DocPages.
struct DocPages;
class CEmapSection;
class CMtCurvePlot;
class CMultiSitePlot;
class CParNoisePlot;
class CPhaseRespPlot;
class CPlotFrame;
class CPolarPlot;
class CShortNoisePlot;
class CSiteMapPlot;
class CStackPlot;
class CTipperPlot;
class CTsPlot;

// The settings are a base of the document so that its members keep their
// names (m_rhoMin, m_nDisplayMode, ...); Settings() is the whole value.
class CZr7ProDoc : public CommandTarget, public DocSettings {
 public:
  // The box link is built from its connection settings (the box's defaults
  // unless the settings file says otherwise).
  CZr7ProDoc(UiServices& ui, DocDialogs& dialogs, AppFolders folders, BoxLinkSettings box = {});
  ~CZr7ProDoc() override;
  CZr7ProDoc(const CZr7ProDoc&) = delete;
  CZr7ProDoc& operator=(const CZr7ProDoc&) = delete;

  void SetListener(DocListener* listener) { m_listener = listener; }
  UiServices& Ui() { return m_ui; }
  DocDialogs& Dialogs() { return m_dialogs; }
  const AppFolders& Folders() const { return m_folders; }

  // --- Lifecycle and accessors (Zr7ProDoc.cpp) ---
  DocSettings& Settings() { return *this; }
  const DocSettings& Settings() const { return *this; }
  // The settings' defaults, the current site and short-circuit test 0, no
  // undo index, the section's axis defaults (CImgPrm) with no depth range
  // and no colour table (the next section takes both from its data), then
  // the local download folder (ReadDataFolder).
  void ResetSettings();
  // The framework's new-document step: no path, title "Untitled", not
  // modified; the data stays. Clears m_bFirstOpen.
  bool OnNewDocument();
  // After every change of the site list: the profile line, which re-orders
  // the sites along it (FollowSiteOrder). The undo copy stays with its site
  // (SiteWorkspace), never with another of the same name and place.
  void OnSitesChanged();
  // The site list was put in a new order (order[j]: the former position of
  // the site now at j; CalcProfileLine tells it): the current index, the
  // undo copy and the pages' site indices follow their sites
  // (FollowSiteIndices), and the multi-site page refills.
  void FollowSiteOrder(const std::vector<int32_t>& order);
  // The site lists with their current indices and the undo copy
  // (SiteWorkspace): read here, changed through Work()'s mutators, which
  // keep the undo copy and the pages on their sites by identity.
  SiteWorkspace& Work() { return m_work; }
  const SiteWorkspace& Work() const { return m_work; }
  const std::vector<CMtStn>& Sites() const { return m_work.Sites(); }
  const std::vector<CMtStn>& ShortTests() const { return m_work.ShortTests(); }
  const std::vector<CParNoise>& ParTests() const { return m_work.ParTests(); }
  int32_t CurStn() const { return m_work.CurStn(); }
  int32_t CurShort() const { return m_work.CurShort(); }
  int32_t CurPar() const { return m_work.CurPar(); }
  const CMtStn& UndoStn() const { return m_work.UndoStn(); }
  int32_t UndoIndex() const { return m_work.UndoIndex(); }
  // True when any of the site, short-circuit and parallel-noise lists holds a record.
  bool HasAnyList() const { return m_work.HasAnyList(); }
  CMtStn* GetCurStn();
  const CMtStn* GetCurStn() const;
  CMtStn* GetCurShortNoise();
  const CMtStn* GetCurShortNoise() const;
  CParNoise* GetCurParNoise();
  const CParNoise* GetCurParNoise() const;
  // True when the current site exists and one of its file groups holds
  // segments at the frequency of one of its records: stack editing can start.
  bool HasStackData() const;
  // True in display mode 0 when the stack page was loaded for the current
  // site and holds its saved segment sets.
  bool IsCurStnStkLoaded() const;
  // The TS file paths of the current item of the display mode: mode 11 the
  // parallel-noise test's, 12 the short-circuit test's, else the site's.
  std::vector<std::string> GetCurTsFiles() const;
  // Command "Close": empties the site list, the pages forget the project
  // (ForgetProject) and the settings return to their defaults; the noise
  // tests, the undo copy, CurPar() and the multi-site layout stay. Asks
  // first to save a changed document.
  void OnClose();
  // First line of "DataFolder.txt" as the box link's local download folder
  // (kept when there is none); returns the folder.
  std::string ReadDataFolder();
  // Where a file picker starts that has no file of its own to start from:
  // the data folder (the local download folder, "DataFolder.txt") while it
  // exists, else "" (the toolkit's choice).
  std::string StartFolder() const;
  // Empties the section's colour table and depth range, fixed or not, so
  // that the next section takes both from its data; then refreshes.
  void ClearSectionData();
  // Puts the toolbar boxes in step with the document.
  void UpdateBarCombos();
  // The end of every command and change of the document: it normalises
  // itself (Normalize), then every view redraws.
  void UpdateAllViews();
  // The page of a display mode, as the view's keys and clicks choose it
  // (the toolbar boxes are not put in step): a section mode entered asks its
  // questions first (CheckSectionMode); then the document normalises itself.
  void ShowMode(DisplayMode mode);
  // The current site, short-circuit test or parallel-noise test as the
  // view's keys and clicks choose it (an index outside its list becomes 0);
  // then the document normalises itself.
  void SelectStn(int32_t index);
  void SelectShortNoise(int32_t index);
  void SelectParNoise(int32_t index);
  // A profile the user drew on the map, from (north1, east1) to (north2,
  // east2) in plane metres: it replaces the default profile, is shown, and
  // the sites take their order along it (OnSitesChanged).
  void SetUserProfile(double north1, double east1, double north2, double east2);
  // The status-bar hint of the document as it is: on the stack page its
  // frequency while it holds its site's segments; on the site curves
  // "Ctrl+Click Stk" when the current site can be stack-edited; else empty.
  std::string StatusHint() const;
  // Rotates every site: ToProfile turns them to the profile azimuth (as a
  // fixed strike, TE/TM mode 1), any other choice by the rotate type of its
  // code with angle as the fixed strike (TE/TM mode 0); the XY and YX
  // static-shift factors return to 1.
  void RotateAllSites(RotateAllChoice choice, double angle);

  // --- Section display modes (DocSection.cpp) ---
  // Mode 8 (EMAP section) and 13 to 24 (section quantities).
  static bool IsSectionMode(DisplayMode mode) { return InfoOf(mode).section; }
  // False when a section cannot be drawn: the sites lie at fewer than two
  // distinct positions (sites closer than m_maxGpsErr count once), or in the
  // TE/TM modes 19 to 24 an enabled site's TE/TM mode is undefined.
  bool CanDrawSection() const;
  // The questions of a section mode, asked when the mode is entered (never
  // while drawing): whether to combine duplicate sites (Yes combines them),
  // then in modes 19 to 24 the message about an undefined TE/TM mode. Nothing
  // in other modes or with fewer than two distinct positions.
  void CheckSectionMode();
  // "Export EMAP To XYZ File(Right Click)...", in mode 8 only: the section's
  // XYZ lines as the last layout left them into a file chosen in a save
  // dialog titled with the section's title (WriteXyzFile: CR LF line ends,
  // through a temporary file); "Fail to  open file" when the file cannot be
  // made, and a failed write names the file and the cause.
  void OnExportEmapXyz();
  // "EMAP Display Settings (Double Click)...", in mode 8 only: the section
  // settings dialog over m_imgPrm; OK writes back the elevation axis, the
  // site marks, the depth range (emptied when the logarithmic depth axis was
  // switched), and the colour table (emptied with "Default Color Table",
  // kept when colour and level counts differ or a level is not above 0 with
  // logarithmic values). A depth range or table the user changed is fixed:
  // the section keeps it and says so until the project shown changes (Close,
  // open, import) or "Default Color Table" frees both; one left as shown
  // keeps following the data. Refreshes the views, also after Cancel.
  void OnEmapDisplaySettings();

  // --- Profile line and static shift (DocProfile.cpp) ---
  // "Set Default Profile": the profile runs through the extreme sites again,
  // not reversed.
  void OnSetDefaultProfile();
  // "Reverse Profile Azimuth": a default profile starts at its other end, a
  // user's profile has its ends swapped; the sites are put in the new order
  // at once and the current site stays the current site.
  void OnReverseProfileAzimuth();
  // "Spline Filter Static Shift Correction...": proposes a frequency range
  // from the sites when none is set, shows the dialog, keeps its values,
  // recomputes the profile and fits the static shift to the sites' mean
  // resistivities within the range (the factors of the chosen mode are
  // stored only after "Correct", the reference curves in either case), then
  // shows the static-shift reference page (display mode 100); a correction
  // that could not set a factor it was asked for says which and why.
  void OnStaticShiftCorrection();
  // "Undo Static Shift Correction": every site's XY and YX factors become 1.
  void OnUndoStaticShift();

  // --- MT processing (DocProcess.cpp) ---
  // With an empty text, finds the coil calibration folder into m_calFolder:
  // the first line of "CoilId.txt" when it names a folder, else a "Cal"
  // folder (settings folder first, then the program's), else empty. With a
  // text, remembers it as "CoilId.txt" in the settings folder.
  void FindCalFiles(const std::string& folder);
  // The processing road: the processing dialog (preloaded with files, or
  // with the current site's files when re-processing), one job per site
  // group under a progress window, then each failed group's message and the
  // new sites added, or the current site replaced (the old one kept as the
  // undo copy). The sites keep their segments for stack editing when the
  // dialog's "Keep segments for stack editing" is checked. With closeFirst
  // the site list is closed ("Close") once the dialog was accepted;
  // cancelling the dialog changes nothing.
  void MtProcess(bool reprocessing, const std::vector<std::string>& files, bool closeFirst = false);
  // "Undo Processing" is possible: the undo copy holds results and belongs
  // to the current site (UndoIndex(), which follows the site through every
  // change of the list and is -1 when none has the copy's name and place).
  bool CanUndoProcessing();
  // Swaps the current site with the undo copy.
  void OnUndoProcessing();
  // "Process All Data in Download Folder..." and, with todayOnly, "Process
  // Today (local Time) Data...".
  void OnProcessDownloadFolder(bool todayOnly);
  // "Process Last MT Site...".
  void OnProcessLastSite();

  // --- Noise tests (DocNoise.cpp) ---
  // "Short Circuit Noise Process..." and "Parallel Noise Process...": the
  // processing dialog in its noise mode (minimum frequency 3 Hz), one job
  // per test under a progress window, each failed test's message in test
  // order, the others appended to their list; then the noise page shows the
  // last test of the list. Only the parallel command remembers the dialog's
  // calibration folder. Cancelling the dialog changes nothing.
  void OnShortNoiseProcess();
  void OnParNoiseProcess();
  // "Parallel Noise List..." and "Short Circuit Noise List...": the list
  // dialog opened at the list's current index, which takes the dialog's
  // index when it closes; the noise page is redrawn when it is shown.
  void OnParNoiseList();
  void OnShortNoiseList();

  // --- Path, title and change tracking (DocProject.cpp) ---
  const std::string& GetPathName() const { return m_pathName; }
  // The file name of the path, or "Untitled"; a title set by SetTitle
  // instead, until the next path is set.
  std::string GetTitle() const;
  // Shows text as the document's title (the time-series display shows the
  // displayed file's path there).
  void SetTitle(const std::string& title);
  bool IsModified() const { return m_bModified; }
  void SetModifiedFlag(bool modified = true);
  // Offers to save a changed document: Yes saves (as "Save" does), No drops
  // the changes. The stack page is left first (EndStackEditing), so its
  // edits are among the changes. False when the user cancels or the save
  // fails.
  [[nodiscard]] bool SaveModified();
  // Asked before the program closes: a running download's question, then
  // SaveModified; on the way out the download stops and the box link logs
  // out. False keeps the program open.
  [[nodiscard]] bool CanCloseFrame();

  // --- Project file (DocProject.cpp) ---
  // Stores the document, or loads a project into a new document state that
  // replaces the stored parts of this one only when the whole file was read.
  // A file of another version, a damaged or truncated file throws
  // CArchiveException and leaves the document as it was.
  void Serialize(CArchive& ar);
  // Opens a project (no save prompt); on failure shows why and changes
  // nothing. Adds the path to the recent files on success. The file is read
  // in the wait of DocDialogs::WaitForTask, whose "Cancel" stops the reading
  // and leaves the document as it was, which a message says.
  [[nodiscard]] bool OnOpenDocument(const std::string& path);
  // Whether the last OnOpenDocument was stopped by the user's "Cancel" (a
  // stop, not a failure of the file).
  bool OpenCancelled() const { return m_openCancelled; }
  // Writes the project through a temporary file renamed over the target; on
  // failure shows why and leaves the target as it was. A read-only target
  // is not replaced. The file is written in the wait of
  // DocDialogs::WaitForTask, whose "Cancel" stops the writing until the
  // rename: the target stays as it was, the document unsaved, which a
  // message says. Once the file has taken its name the save is done, a
  // "Cancel" notwithstanding. A change made while the file is written leaves
  // the document modified.
  [[nodiscard]] bool OnSaveDocument(const std::string& path);
  // The framework's open of a named file: save prompt, then OnOpenDocument.
  [[nodiscard]] bool OpenDocumentFile(const std::string& path);
  void OnFileNew();
  void OnFileOpen();
  // "Save": into the document's file, or under a name the user picks when
  // it has none. A read-only file is not saved into: a message says so and
  // offers "Save As". A file that changed on disk since the document opened
  // or last saved it (another window or program saved it) is replaced only
  // after a question naming it, which also offers "Save As". Both leave
  // the stack page first (EndStackEditing), so that its edits are saved.
  void OnFileSave();
  // "Save As": under a name the user picks.
  void OnFileSaveAs();

  // --- Instrument link (DocBox.cpp) ---
  // Runs on the user-interface thread; the box jobs run on the link's worker,
  // and the operations below wait for them in the dialogs' wait window
  // (DocDialogs::WaitCancellable), except the background run, which goes on
  // alone. The waits themselves, the foreground run and the log-out are in
  // DocBox.h. A wait the user cancelled counts as failed, without a message.
  //
  // True when the box answers; unless quiet, a box that does not answer
  // shows "Please Connect to Zr7 First! Zr7 Wi-Fi Password is ...".
  [[nodiscard]] bool PingBox(bool quiet);
  // Logs on when needed and lists the box's data folder with the download
  // states; false when that failed (the list stays as it was).
  [[nodiscard]] bool ConnectAndListBoxFiles();
  // Reads the box's start-up file into prm; false (prm unchanged) when the
  // box does not answer or the file cannot be read, with the failure and its
  // cause in failure (or that the user stopped the wait). No message.
  [[nodiscard]] bool ReadBoxStartUpPrm(CZr7AcqPrm& prm, std::string& failure);
  // Starts the background run (four passes); false when a run is going on.
  // The document keeps the run until ReportBackgroundRun has told its end.
  [[nodiscard]] bool DownloadInBackground();
  // Tells the user how the background run ended, once it has ended, on the
  // user-interface thread: the frame's timer calls it while no modal window
  // is open. A run that did not take every file, or failed, shows its
  // message (RunEndMessage) once; a run that took every file, one the user
  // stopped and one a later run replaced show nothing. The box link's
  // notices (TellBoxNotices) come first.
  void ReportBackgroundRun();
  // Makes folder the local download folder and keeps it in "DataFolder.txt"
  // of the settings folder (written without a line end); an empty folder
  // changes nothing, a file that cannot be written is skipped silently.
  void WriteDataFolder(const std::string& folder);
  // Commands: "Download Zr7 Data Files...", disconnect, "Zr7 Acquisition
  // Parameters...", and the download pane of the status bar.
  void OnDownloadData();
  void OnDisconnect();
  void OnAcqPrm();
  void OnUpdateDownloadStatus(CmdUI& ui);

  // --- Time series (DocTimeSeries.cpp) ---
  // "Save Current Record To ASCII File...", in display mode 10 only: the
  // shown record's samples as text (CZr7TsFile::SaveRecordToAscii).
  void OnSaveRecordToAscii();
  // Reads record index of the open TS file, going over damaged records in
  // the direction of step (CTsFileModel::ReadSkippingDamaged). A failed read
  // shows the file's message; damaged records found on the way are named
  // (ShowSkipNotes), each once. Returns the read's status.
  [[nodiscard]] int ReadTsRecord(int32_t index, int step);
  // Shows lines of skipped records (SkippedRecordsText) in one warning box,
  // each line once (sites that share a remote file name its records alike);
  // nothing for "".
  void ShowSkipNotes(const std::string& notes);

  // --- Navigation and display settings (DocNav.cpp) ---
  // "Previous" and "Next": by display mode, the site (wrapping; the toolbar
  // boxes follow), the multi-site screen (not wrapping), the record of the
  // open TS file (playback stops; a read error is shown), the noise test or
  // the stack (wrapping); then every view redraws. Nothing in other modes.
  void OnPrevStation();
  void OnNextStation();
  // Whether "Previous" and "Next" can act: an open TS file in the time-series
  // mode; more than one test or stack in the noise and stack modes; more than one site, or curve sets on the
  // multi-site page, in the others; never on the section, map and phase
  // response pages.
  bool CanStepStation() const;
  // The static-shift view toggle (3 sites or more); turning it on with no
  // correction applied to any enabled site runs the correction first.
  void OnStaticShiftView();
  // "Display Settings...": the display ranges, the automatic range flag, the
  // EMAP smoothing factor and the site labels; a tipper range that is not
  // 0 <= min < max becomes 0 to 1.
  void OnDisplaySettings();

  // --- Stack editing (DocStack.cpp) ---
  // "Undo MT Stack Processing", in display mode 0 for the site the stack
  // page was loaded for: its record and segment sets at the page's frequency
  // exchange with the page's copies (a second use redoes). Then refresh.
  void OnUndoMtStack();
  // After a project was read: the segment sets of a site that do not match
  // its records are dropped, and the user is told which sites lost them.
  void CheckProjectStacks();
  // After a project was opened: values of its sites and of the undo copy
  // that no page can show are set aside (CheckLoadedValues), so are the
  // codes and factors of its short-circuit tests (CheckLoadedCodes), and one
  // warning names each site and test that had any, with what was done.
  void CheckProjectValues();
  // Leaves the stack editing page (display mode 200), the one way every exit
  // takes (Escape, "Switch Display", the plot-type box, "Save", "Save As", a
  // command that shows another page or replaces the sites): the frequency is
  // stacked again from the kept segments when a segment changed its state
  // (the project is then changed), mouse editing goes off, the site curves
  // (mode 0) are shown and the toolbar boxes follow. Nothing in other modes;
  // true when the page was left.
  bool EndStackEditing();
  // True when the stack page, loaded for its site, keeps or rejects a
  // segment otherwise than the site's segment sets do: leaving the page
  // will stack the frequency again.
  bool StackEditsPending() const;
  // After a click or toggle on the stack page: an edit that leaving the page
  // will apply changes the project now (the title shows it).
  void NoteStackEdits();

  // --- Box upgrades (DocUpgrade.cpp) ---
  // Packs a chosen firmware image into "Zr7FirmWare-<local date>.bin" beside it.
  void OnEncodeFirmware();
  // "Upgrade Zr7 Firmware..." and "Upgrade Zr7 Web Based Gui...".
  void OnUpgradeFirmware();
  void OnUpgradeGui();

  // --- Exchange formats (DocExchange.cpp) ---
  // "Export EDI Files... " and "Export KZM Files...": one file per enabled
  // site (and per remote-reference site for KZM) into a folder the user
  // picks; one message gives the first file that could not be written with
  // the system's reason, and how many more failed.
  // The document does not change.
  void OnExportEdiFiles();
  void OnExportKmzFiles();
  // "Import EDI Files...", "Import V8 CSAMT USF File..." and "Import Zr6(@)
  // File...": the sites read from the chosen files replace the site list,
  // and the site map (several sites) or the curves of the one site are
  // shown. A file that cannot be read is named in a message; when no site
  // could be read the document stays as it was. A changed document is
  // offered for saving first (Cancel keeps it); afterwards the document is
  // "Untitled" and changed, so that no save replaces the project it was.
  void OnImportEdiFiles();
  void OnImportUsfFile();
  void OnImportZr6File();

  // --- Site editing (DocSites.cpp) ---
  // "MT Site List...": the site list opened at CurStn(); when it closes its
  // row becomes the current site, the sites take their profile order again
  // when the list was changed, the toolbar boxes follow and the views refresh.
  void OnMtSiteList();
  // "Rotate All Sites...", "Set All Site Impedance Reference Type...", "Set
  // All Site Transverse(TE/TM) Mode...", "Enable All Frequencies", "Delete
  // Frequencies...": each asks first; Cancel changes nothing.
  void OnRotateAllSites();
  void OnSetAllImpRefType();
  void OnSetAllTeTmMode();
  void OnEnableAllFreqs();
  void OnDeleteFreqs();
  // "Reverse Zxy Phase" (element 0) and "Reverse Zyx Phase" (element 1) of the
  // current site, in its measurement axes whatever angle the site is turned
  // to (CMtStn::ReversePhase): a record with a stack reverses that E channel
  // of its stack and segments, one without negates the tensor element; the
  // file groups' segment sets (and the stack page's undo copies of the
  // record and sets) are reversed too, so a restack keeps the reversal.
  void OnReversePhase(int element);
  // "Delete All Sites Cross Power Stack" and "Delete Current Site Cross Power
  // Stack", enabled only where segments are kept: after a question (Yes/No,
  // nothing without Yes) the sites' file groups with their segment sets go;
  // the stack page is left first.
  void OnDeleteAllStacks();
  void OnDeleteCurStack();
  // "Delete Unused Remote Files...": the unused remote-reference TS files,
  // after the dialog's consent, go to the trash (deleted where there is no
  // trash); every file that could not be removed is named at the end.
  void OnDeleteUnusedRemoteFiles();
  // Rotates one site as the toolbar's rotation box and the site list do:
  // "Fix Strike" (3) asks for the angle first, and a cancelled prompt changes
  // nothing (false). The XY and YX static-shift factors return to 1 and the
  // TE/TM mode becomes undefined.
  [[nodiscard]] bool RotateSite(int32_t index, int32_t type);
  // The one rule of what a point can be, held after a step that turned
  // points on or changed their values (RefuseImpossiblePoints): over the
  // sites at the given indices (every site when none is given) the points
  // that no measurement can give stay off, and one warning names them after
  // the step ("Enable All Frequencies"). True when a point was refused; the
  // multi-site page then fills again.
  bool HoldPointRule(const std::string& step, const std::vector<size_t>& sites = {});
  // The warning of HoldPointRule: lines "SITE: ..." of the points a step left off.
  void TellRefusedPoints(const std::string& step, const std::string& lines);
  // Removes site index. The current site, the undo copy and the pages keep
  // the records they had; a page whose site went forgets it. False when index
  // names no site.
  [[nodiscard]] bool EraseSite(int32_t index);
  // Combines the duplicate sites (closer than m_maxGpsErr) as CombineDupSites
  // does; references follow their sites into the combined ones. newIndex[i]
  // tells where former site i went. "" on success, else the error text.
  [[nodiscard]] std::string CombineDuplicateSites(std::vector<int32_t>* newIndex = nullptr);
  // Asks the duplicate-site question (the duplicate message followed by
  // question, in a Yes/No box with caption); true on Yes. A No is kept for
  // those duplicates: the same message is not asked again in this program
  // run (false at once), until the duplicates change.
  [[nodiscard]] bool AskCombineDuplicates(const std::string& message, const std::string& question,
                                          const std::string& caption);

  // --- Toolbar boxes (DocBar.cpp) ---
  void OnSelChangePlotType(int index);
  void OnSelEndOkRotation(int index);
  void OnSelEndOkRefType(int index);
  void OnSelChangeLayout(int index);

  std::string m_calFolder;
  // The duplicate-site message the user last declined to combine.
  std::string m_dupDeclined;
  bool m_bFirstOpen = true;
  int32_t m_nFileVersion = 1;

  // Plot pages and displays, each reached by its name below; a file that
  // works on a page includes that page's header. Their owner (DocPages.h)
  // is private, and declared first so that it is built before them.
 private:
  std::unique_ptr<DocPages> m_pages;

 public:
  CSiteMapPlot& m_siteMap;
  CTipperPlot& m_tipperPlot;
  CMtCurvePlot& m_curvePlot;
  CPolarPlot& m_polarPlot;
  CPlotFrame& m_ssFrame;
  CMultiSitePlot& m_multiPlot;
  CEmapSection& m_emapSection;
  CStackPlot& m_stackPlot;
  std::string m_statusHint;
  bool m_bPlaying = false;
  CImgPrm m_imgPrm;
  std::vector<double> m_ssRef0;
  std::vector<double> m_ssRef1;
  std::vector<double> m_ssRef2;
  CShortNoisePlot& m_shortPlot;
  CParNoisePlot& m_parPlot;
  CPhaseRespPlot& m_phasePlot;
  CTsPlot& m_tsPlot;

  // Instrument link: the FTP connection on its worker thread, the box's file
  // list with its lock, the running flag, the folders and time windows of
  // the downloads (remote folder "/Data/", 5-minute files, 10-minute site
  // gaps, today only). A file that uses it includes libprs/box/BoxLink.h.
  std::unique_ptr<CBoxLink> m_boxLink;
  // The background run whose end the user was not told yet (DocBox.h).
  std::unique_ptr<BackgroundRun> m_backgroundRun;
  // A processing run came after the last download ended: the download pane
  // says no more of that run (empty) until the next download starts.
  bool m_downloadPaneDone = false;

 private:
  // The normalising step that ends every command and every change of the
  // document (DocNormalize.cpp), so that drawing only reads (the current
  // indices are kept inside their lists by the workspace): on the site map
  // the sites take their order along the profile; in a section mode that can
  // be drawn the sites are put in order (OnSitesChanged) and a section
  // quantity (13 to 24) leaves for the site map; the section is laid out
  // (LayoutSection); the status-bar hint is set.
  void Normalize();
  // The page a project just read opens onto: the site location map for
  // more than one site; else the stored page where it can be shown: a site
  // page, a multi-site page, the map or the EMAP section with a site (a
  // section quantity shows the map), the time series and the noise pages
  // always (without a file or a test they say what fills them). Else the
  // site curves, or a noise page when the project holds only tests. The
  // stack page, the static-shift reference and the phase response show what
  // no file keeps, and a value that names no page shows nothing: neither is
  // opened onto.
  DisplayMode OpeningMode(DisplayMode stored) const;
  // The section of mode 8 as it is drawn: the builder's columns of the sites
  // (in profile order), the titles and the layout, which fills in the image
  // parameters' defaults (the depth range and colour table from the data
  // unless the user fixed them, the highest elevation). No
  // columns, so nothing drawn or exported, in other modes or when no section
  // can be drawn.
  void LayoutSection();
  // Command tables of the topics.
  void MapFileCommands();
  void MapBarCommands();
  void MapBoxCommands();
  void MapProcessCommands();
  void MapNoiseCommands();
  void MapProfileCommands();
  void MapSectionCommands();
  void MapTimeSeriesCommands();
  void MapNavCommands();
  void MapUpgradeCommands();
  void MapSiteCommands();
  void MapStackCommands();
  // The enabling rules of the commands this document handles; runs after
  // every Map*Commands.
  void MapEnableRules();
  void StepStation(int step);
  // An upgrade's file, after the box answered; nothing (after the failure
  // text when a download holds the box link) when it cannot go ahead.
  [[nodiscard]] std::optional<std::string> PickUpgradeFile(const std::string& failure, const std::string& title,
                                             const std::string& filter, const std::string& ext);
  void MapExchangeCommands();
  // Puts imported sites in place of the site list and shows them, once the
  // user could save a changed document (SaveModified; nothing changes when
  // that is cancelled). Sites placed by plane offsets (USF, "@") first get
  // their positions and fitted plot ranges, and the one site of such an
  // import shows its curves. The document loses its path. False when the
  // user cancelled.
  bool TakeImportedSites(std::vector<CMtStn> sites, bool fromPlaneOffsets);
  // The sites of a USF or "@" import (placed by plane offsets) taken, when
  // there are any, then notes (what the file left out, and why) shown; a
  // cancelled import shows nothing.
  void ShowImportNotes(const std::string& notes, std::vector<CMtStn> sites);
  // Every page is Reset: after the site list was emptied or replaced, the
  // indices and saved copies the pages hold belong to sites gone.
  void ForgetPageRecords();
  // The project shown is gone (Close, an import, a project opened): the
  // pages forget its records (ForgetPageRecords), the map its frame, profile,
  // zoom and pans (computed again for the sites then in hand), the
  // multi-site page its screen, the static-shift reference its curves and
  // the section its depth range and colour table, fixed or not; a declined
  // duplicate question is asked again, and the download pane says no more
  // of a finished run.
  void ForgetProject();
  // The workspace's sites moved or went (its move listener): newIndex[i] is
  // the new index of former site i, -1 when it is gone (a site combined
  // from several former ones is a new site, none of them). The site indices
  // of the pages move with their sites; a page whose site went lets go of
  // it, and the multi-site page refills.
  void FollowSiteIndices(const std::vector<int32_t>& newIndex);
  // Sets the document's file (or none, with an empty path); the file's
  // stamp is forgotten until it is next read or written.
  void SetPathName(const std::string& path);
  // The steps of "Save" and "Save As"; true when the project was saved.
  [[nodiscard]] bool SaveToOwnFile();
  [[nodiscard]] bool SaveUnderNewName();
  // Tells that the save into path was stopped before the file took its name.
  void TellSaveStopped(const std::string& path);
  // Tells that the project opened from path was followed by bytes its open
  // did not read (m_unreadBytes), and what was read.
  void TellUnreadBytes(const std::string& path);
  // The two directions of Serialize (DocProject.cpp): the project written
  // out; a project read completely (LoadedProject) put in place of the
  // stored parts, which cannot fail.
  // Storing only reads the document; a save takes the project's head on
  // the document's thread and stores the records on a worker thread, after
  // the sites were marked to keep their segments.
  struct LoadedProject;
  // Hands the memory that records of a project left free back to the
  // system once they are gone (a project replaced, closed or read in part):
  // the C library's allocator keeps what was freed in its free lists, in
  // one arena for each thread that allocated, so a project of gigabytes
  // closed or opened again over itself would stay resident.
  static void ReturnFreedMemory();
  void MarkSitesToKeepSegments();
  void StoreProject(CArchive& ar) const;
  void TakeProject(LoadedProject&& p);

  // The site lists, their current indices and the undo copy.
  SiteWorkspace m_work;
  UiServices& m_ui;
  DocDialogs& m_dialogs;
  AppFolders m_folders;
  DocListener* m_listener = nullptr;
  std::string m_pathName;
  // m_pathName's file as this document last read or wrote it.
  std::optional<FileVersion> m_fileVersion;
  // Bytes of m_pathName's file that its open did not read: they follow the
  // project its counts describe. A save into that file asks first.
  uint64_t m_unreadBytes = 0;
  bool m_openCancelled = false;  // the last open was stopped by "Cancel"
  std::string m_title;  // shown instead of the path's name when not empty
  bool m_bModified = false;
  uint64_t m_changes = 0;  // how often the document was marked modified
  // The sites or the profile changed since the profile was last computed:
  // the site map computes it again when it is next laid out. A project's
  // profile is taken as the file stored it.
  bool m_profileStale = true;
};

// A seam for tests: while an object lives, a project file being opened or
// saved stops passing its bytes on once `bytes` bytes have passed, until
// Release() (or the end of the object); the task's "Cancel" still stops it.
// The task stays under way meanwhile, so a test acts during its wait. Made
// and ended by one test at a time.
class ScopedProjectIoHold {
 public:
  explicit ScopedProjectIoHold(int64_t bytes = 0);
  // Holds a save instead once its file has taken the target's name (the
  // save is done then; its "Cancel" stops nothing).
  struct AfterRename {};
  explicit ScopedProjectIoHold(AfterRename);
  ~ScopedProjectIoHold();
  ScopedProjectIoHold(const ScopedProjectIoHold&) = delete;
  ScopedProjectIoHold& operator=(const ScopedProjectIoHold&) = delete;
  // A task is held now.
  bool Holding() const;
  void Release();
};
