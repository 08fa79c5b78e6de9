// Command ids of the menus, the toolbar, its boxes and the status panes. The
// values are those of the Windows program's resources, so that the routing
// tables read like its message maps.
#pragma once

namespace Cmd {

// The framework's own commands.
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 57604;
inline constexpr int FileMru1 = 57616;  // 15 recent files: FileMru1 to FileMru1 + 14
inline constexpr int FileMruCount = 15;
inline constexpr int AppAbout = 57664;
inline constexpr int AppExit = 57665;
inline constexpr int ViewToolbar = 59392;
inline constexpr int ViewStatusBar = 59393;

// Toolbar boxes and status panes.
inline constexpr int PlotTypeBox = 129;
inline constexpr int RotationBox = 130;
inline constexpr int RefTypeBox = 131;
inline constexpr int LayoutBox = 132;
inline constexpr int PaneDownload = 133;
inline constexpr int PaneStackHint = 134;

// The program's commands.
inline constexpr int TsDisplayGain = 32775;
inline constexpr int TsHeadInfo = 32776;
inline constexpr int OpenTsFile = 32778;
inline constexpr int ShortNoiseProcess = 32788;
inline constexpr int ParNoiseProcess = 32789;
inline constexpr int MtProcess = 32790;
inline constexpr int SaveTsFile = 32791;
inline constexpr int GoToRecord = 32793;
inline constexpr int DisplaySettings = 32794;
inline constexpr int SiteList = 32807;
inline constexpr int MouseEdit = 32808;
inline constexpr int PrevStation = 32809;
inline constexpr int NextStation = 32814;
inline constexpr int RotateAllSites = 32815;
inline constexpr int SetAllImpRefType = 32816;
inline constexpr int ExportEmapXyz = 32819;
inline constexpr int ImportEdi = 32821;
inline constexpr int ExportKmz = 32822;
inline constexpr int ExportEdi = 32823;
inline constexpr int CheckCurSiteTs = 32825;
inline constexpr int Close = 32827;
inline constexpr int PlayTs = 32828;
inline constexpr int ToggleEnable = 32829;
inline constexpr int ReProcess = 32830;
inline constexpr int ReverseProfile = 32833;
inline constexpr int UndoProcessing = 32834;
inline constexpr int SwitchDisplay = 32835;
inline constexpr int ParNoiseList = 32837;
inline constexpr int ShortNoiseList = 32838;
inline constexpr int EnableAllFreqs = 32850;
inline constexpr int ToolbarSpare = 32853;  // the toolbar resource's last button: no handler, not shown
inline constexpr int EmapDisplaySettings = 32861;
inline constexpr int DownloadData = 32892;
inline constexpr int Disconnect = 32897;
inline constexpr int ProcessToday = 32899;
inline constexpr int DeleteFreqs = 32901;
inline constexpr int ProcessDownloadFolder = 32902;
inline constexpr int UpgradeFirmware = 32903;
inline constexpr int EncodeFirmware = 32904;
inline constexpr int AcqPrm = 32906;
inline constexpr int UpgradeGui = 32908;
inline constexpr int ProcessLastSite = 32911;
inline constexpr int DeleteUnusedRemote = 32913;
inline constexpr int SetDefaultProfile = 32915;
inline constexpr int StaticShiftCorrection = 32967;
inline constexpr int UndoStaticShift = 32968;
inline constexpr int StaticShiftView = 32969;
inline constexpr int SetAllTeTmMode = 32971;
inline constexpr int ClearSectionData = 32973;
inline constexpr int SaveRecordAscii = 32976;
inline constexpr int UndoMtStack = 32978;
inline constexpr int DeleteAllStacks = 32981;
inline constexpr int DeleteCurStack = 32982;
inline constexpr int ImportUsf = 32984;
inline constexpr int ImportZr6 = 32986;
inline constexpr int ReverseZxyPhase = 32989;
inline constexpr int ReverseZyxPhase = 32990;

}  // namespace Cmd
