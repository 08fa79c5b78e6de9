// The exchange commands of the document: exports into a chosen folder, and
// imports that replace the site list only by sites that could be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "App/core/CommandIds.h"
#include "App/core/MtStnListDlg.h"
#include "libprs/common/AtomicFile.h"
#include "libprs/exchange/EdiSite.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "App/core/Zr7ProView.h"
#include "support/RecordingDc.h"
#include "support/DocTestKit.h"

namespace fs = std::filesystem;

namespace {

const CMtStn* SiteNamed(const CZr7ProDoc& doc, const std::string& name) {
  for (const CMtStn& s : doc.Sites()) {
    if (s.m_siteName == name) return &s;
  }
  return nullptr;
}

// A document showing two sites in mode 4 with a section colour table, its
// pages pointing at the sites.
void ShowOldSites(CZr7ProDoc& doc) {
  doc.Work().SetSites({MakeSite("Old1", 5, 5, 1), MakeSite("Old2", 6, 6, 1)});
  doc.Work().SelectStn(1);
  doc.m_nDisplayMode = DisplayMode{4};
  doc.m_imgPrm.m_colors = {0xFF0000, 0x00FF00};
  doc.m_imgPrm.m_levels = {1.0, 2.0};
  doc.m_imgPrm.m_depthMin = 3.0;
  doc.m_imgPrm.m_depthMax = 300.0;
  doc.m_siteMap.m_profileHidden = true;
  doc.m_curvePlot.m_siteIndex = 1;
}

// The document kept what ShowOldSites gave it.
void ExpectOldSites(const CZr7ProDoc& doc) {
  EXPECT_EQ(SortedSiteNames(doc), (std::vector<std::string>{"Old1", "Old2"}));
  EXPECT_EQ(ToInt(doc.m_nDisplayMode), 4);
  EXPECT_EQ(doc.CurStn(), 1);
  EXPECT_EQ(doc.m_imgPrm.m_colors.size(), 2u);
  EXPECT_FALSE(doc.IsModified());
}

// The site with an error for each of its elements, as a measurement gives
// them (an exported error of exactly 0 is named when it is read back).
CMtStn Measured(CMtStn site) {
  for (CMtFreq& r : site.m_freqs) r.m_tensor.VarZyx = 0.01;
  return site;
}

// The i32 of a project file at offset: 157 the undo site's index, 161 the
// undo copy's frequency count.
int32_t ProjectI32(const std::string& bytes, size_t offset) {
  int32_t v = 0;
  if (bytes.size() >= offset + sizeof v) std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// The state every import leaves behind.
void ExpectImported(const DocFixture& f, int32_t mode) {
  EXPECT_EQ(f.doc.CurStn(), 0);
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), mode);
  EXPECT_TRUE(f.doc.m_imgPrm.m_colors.empty());
  EXPECT_TRUE(f.doc.m_imgPrm.m_levels.empty());
  EXPECT_EQ(f.doc.m_imgPrm.m_depthMin, 0.0);
  EXPECT_EQ(f.doc.m_imgPrm.m_depthMax, 0.0);
  EXPECT_FALSE(f.doc.m_siteMap.m_profileHidden);
  EXPECT_EQ(f.doc.m_curvePlot.m_siteIndex, -1);  // the page let go of the old sites
  EXPECT_TRUE(f.doc.IsModified());
  EXPECT_GE(f.listener.refreshes, 1);
  ASSERT_FALSE(f.listener.syncs.empty());
  EXPECT_EQ(f.listener.syncs.back().plotType, mode);
  EXPECT_EQ(f.ui.waitDepth, 0);
}

TEST(ExchangeCommands, ExportsAreEnabledBySitesAndImportsAlways) {
  DocFixture f;
  CommandRouter router;
  router.SetTargets({&f.doc});
  for (const bool withSites : {false, true}) {
    if (withSites) f.doc.Work().SetSites({MakeSite("A", 1, 1, 1)});
    EXPECT_EQ(router.Query(Cmd::ExportEdi).enabled, withSites);
    EXPECT_EQ(router.Query(Cmd::ExportKmz).enabled, withSites);
    for (int id : {Cmd::ImportEdi, Cmd::ImportUsf, Cmd::ImportZr6}) EXPECT_TRUE(router.Query(id).enabled) << id;
  }
}

TEST(ExchangeCommands, ExportTheEnabledSitesIntoTheChosenFolder) {
  struct Case {
    int command;
    std::vector<std::string> files;
    std::string firstFile;  // the first file that fails
    std::string more;       // the count of the others
  };
  const Case cases[] = {
      {Cmd::ExportEdi, {"A.EDI", "Site3.EDI"}, "A.EDI", "1 more file was"},
      {Cmd::ExportKmz, {"A.kmz", "Rmt-Site3.kmz", "Site3.kmz"}, "A.kmz", "2 more files were"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    DocFixture f;
    f.doc.Work().SetSites({MakeSite("A", 10, 20, 2), MakeSite("B", 11, 21, 2), MakeSite("", 12, 22, 2)});
    f.doc.Work().EditSite(1).m_enabled = false;
    f.doc.Work().EditSite(2).m_rmtLat = -1.5;
    f.doc.Work().EditSite(2).m_rmtLon = 2.5;
    const fs::path out = f.dir / "out";
    fs::create_directories(out);

    f.ui.folders = {std::nullopt};
    f.doc.Execute(c.command);  // cancelled
    EXPECT_TRUE(zr7test::FileNamesIn(out).empty());
    EXPECT_EQ(f.ui.waitCursors, 0);

    f.ui.folders = {out.string()};
    f.doc.Execute(c.command);
    EXPECT_EQ(zr7test::FileNamesIn(out), c.files);
    EXPECT_TRUE(f.ui.messages.empty());
    EXPECT_EQ(f.ui.waitCursors, 1);
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_EQ(f.listener.refreshes, 0);

    // A failure every file would meet (a folder gone, a full disk) is told
    // once, with the system's reason, and ends the export.
    const fs::path gone = f.dir / "gone";
    const fs::path full = f.dir / "full";
    fs::create_directories(full);
    struct Failure {
      fs::path folder;
      const char* reason;
    } failures[] = {{gone, "No such file or directory"}, {full, "No space left on device"}};
    for (const Failure& failure : failures) {
      SCOPED_TRACE(failure.reason);
      f.ui.messages.clear();
      f.ui.folders = {failure.folder.string()};
      {
        std::optional<ScopedAtomicWriteFault> noRoom;
        if (failure.folder == full) noRoom.emplace(0, ENOSPC);
        f.doc.Execute(c.command);
      }
      ASSERT_EQ(f.ui.messages.size(), 1u);
      EXPECT_EQ(f.ui.messages[0].text, "Cannot open file:" + (failure.folder / c.firstFile).string() + ": " +
                                           failure.reason + ". The export stopped there: " + c.more +
                                           " not written.");
      EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Error);
    }
    EXPECT_TRUE(zr7test::FileNamesIn(full).empty());
    EXPECT_EQ(f.ui.unscripted, 0);
  }
}

TEST(ExchangeCommands, EdiImportTakesTheSitesOfTheFilesRead) {
  DocFixture f;
  const fs::path in = f.dir / "in";
  fs::create_directories(in);
  ASSERT_TRUE(ExportEdiFiles({Measured(MakeSite("X", 1.0, 2.0, 3)), Measured(MakeSite("Y", 1.01, 2.0, 2))}, in.string())
                  .empty());
  const std::string broken = (in / "broken.edi").string();
  ASSERT_TRUE(zr7test::WriteFileBytes(broken, ">HEAD\n>FREQ //2\n1 2\n>ZXYR //2\n1 2\n>END\n"));
  const std::string missing = (in / "missing.edi").string();
  ShowOldSites(f.doc);

  // Every file unreadable: one message each naming the file and the reason,
  // the document as it was.
  f.ui.openFiles = {{broken, missing}};
  f.doc.Execute(Cmd::ImportEdi);
  ASSERT_EQ(f.ui.messages.size(), 2u);
  EXPECT_EQ(f.ui.messages[0].text, broken + ": Wrong EDI Format! ZXYR and ZXYI must hold a number for each of "
                                            "the 2 frequencies.");
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::None);
  EXPECT_EQ(f.ui.messages[1].text, missing + ": Fail to Open EDI file: it does not exist.");
  ExpectOldSites(f.doc);
  const FileDialogRequest& request = f.ui.fileRequests.back();
  EXPECT_EQ(request.title, "Import EDI File(s)");
  EXPECT_EQ(request.filter, "EDI File (*.EDI)|*.EDI|All Files (*.*)|*.*||");
  EXPECT_EQ(request.defaultExt, "EDI");
  EXPECT_TRUE(request.multiSelect);

  f.ui.openFiles = {{(in / "X.EDI").string(), broken, (in / "Y.EDI").string()}};
  f.doc.Execute(Cmd::ImportEdi);
  EXPECT_EQ(f.ui.messages.size(), 3u);
  EXPECT_EQ(SortedSiteNames(f.doc), (std::vector<std::string>{"X", "Y"}));
  ExpectImported(f, 9);
  ASSERT_NE(SiteNamed(f.doc, "X"), nullptr);
  EXPECT_EQ(SiteNamed(f.doc, "X")->m_freqs.size(), 3u);

  f.ui.openFiles = {{}};  // cancelled
  f.doc.Execute(Cmd::ImportEdi);
  EXPECT_EQ(f.doc.Sites().size(), 2u);
}

// What the site map draws in a client area of 1280 x 690: the markers'
// centres, the square's device corners, the lines of the profile and the
// title.
struct DrawnMap {
  std::vector<DcPoint> markers;
  DcRect square;
  int profileLines = 0;
  std::string title;
  std::vector<std::string> texts;
};

DrawnMap DrawMap(CZr7ProDoc& doc) {
  CZr7ProView view(doc);
  RecordingDc dc;
  view.OnDraw(dc, {0, 0, 1280, 690});
  DrawnMap map;
  for (const DcRecord& r : dc.Records()) {
    if (r.op == DcOp::Polygon && r.device.size() == 3) {
      map.markers.push_back({(r.device[1].x + r.device[2].x) / 2, (r.device[0].y + r.device[1].y) / 2});
    } else if (r.op == DcOp::Polyline && r.pen.width == 3) {
      map.square = {r.device[0].x, r.device[1].y, r.device[2].x, r.device[0].y};
    } else if (r.op == DcOp::Line && r.pen.color == kDcBlack) {
      ++map.profileLines;
    } else if (r.op == DcOp::DrawText && r.text.rfind("Site Location Map", 0) == 0) {
      map.title = r.text;
    } else if (r.op == DcOp::TextOut || r.op == DcOp::DrawText) {
      map.texts.push_back(r.text);
    }
  }
  return map;
}

// An import shows its own sites on the map: the frame, the labels and the
// profile are the imported sites', nothing of the project shown before
// (its frame, its profile drawn by the user, its zoom and pan) stays. One
// site stands in the middle of a map of its own, without a profile.
TEST(ExchangeCommands, TheSiteMapShowsTheImportedSitesAlone) {
  DocFixture f;
  const fs::path in = f.dir / "in";
  fs::create_directories(in);
  ASSERT_TRUE(ExportEdiFiles({MakeSite("A01", 45.5, 7.25, 3), MakeSite("A03", 45.51, 7.25, 3)}, in.string()).empty());
  f.doc.Work().SetSites({MakeSite("Old1", 0.0, 0.0, 2), MakeSite("Old2", 0.01, 0.0, 2)});
  f.doc.ShowMode(DisplayMode::SiteMap);
  f.doc.SetUserProfile(1000.0, 900.0, 2100.0, 1100.0);
  f.doc.m_siteMap.m_zoom = 2.0;
  f.doc.m_siteMap.m_panEast = 0.5;
  ASSERT_EQ(DrawMap(f.doc).markers.size(), 2u);
  f.doc.SetModifiedFlag(false);

  const auto inside = [](const DcPoint& p, const DcRect& r) {
    return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
  };
  f.ui.openFiles = {{(in / "A03.EDI").string()}};
  f.doc.Execute(Cmd::ImportEdi);
  ASSERT_EQ(SortedSiteNames(f.doc), (std::vector<std::string>{"A03"}));
  DrawnMap map = DrawMap(f.doc);
  ASSERT_EQ(map.markers.size(), 1u);
  ASSERT_GT(map.square.Width(), 100);
  EXPECT_NEAR(map.markers[0].x, (map.square.left + map.square.right) / 2, 3);
  EXPECT_NEAR(map.markers[0].y, (map.square.top + map.square.bottom) / 2, 3);
  EXPECT_EQ(map.profileLines, 0);
  EXPECT_EQ(map.title, "Site Location Map");
  // Its latitudes are labelled, nothing near the equator.
  EXPECT_NE(std::find_if(map.texts.begin(), map.texts.end(), [](const std::string& t) { return t.rfind("45.51", 0) == 0; }),
            map.texts.end());
  EXPECT_EQ(std::find_if(map.texts.begin(), map.texts.end(), [](const std::string& t) { return t.rfind("0.0", 0) == 0; }),
            map.texts.end());

  // Two sites: both inside the frame, the default profile through them.
  f.doc.SetModifiedFlag(false);
  f.ui.openFiles = {{(in / "A01.EDI").string(), (in / "A03.EDI").string()}};
  f.doc.Execute(Cmd::ImportEdi);
  map = DrawMap(f.doc);
  ASSERT_EQ(map.markers.size(), 2u);
  for (const DcPoint& p : map.markers) EXPECT_TRUE(inside(p, map.square)) << p.x << "," << p.y;
  EXPECT_EQ(map.profileLines, 1);
  EXPECT_EQ(map.title, "Site Location Map ( Line Azimuth: 0 )");
  EXPECT_TRUE(f.doc.m_siteMap.m_defaultProfile);
  EXPECT_EQ(f.doc.m_siteMap.m_zoom, 1.0);
  EXPECT_EQ(f.doc.m_siteMap.m_panEast, 0.0);
}

TEST(ExchangeCommands, EdiImportAsksBeforeItReplacesChangedSites) {
  DocFixture f;
  const fs::path in = f.dir / "in";
  fs::create_directories(in);
  ASSERT_TRUE(ExportEdiFiles({Measured(MakeSite("X", 1.0, 2.0, 3))}, in.string()).empty());
  const std::string noise = (in / "noise.edi").string();
  ASSERT_TRUE(zr7test::WriteFileBytes(noise, std::string("\x8f\x01>\xffZ\n\x00\x13 7 x\n", 12)));
  const std::string noPosition = (in / "nopos.edi").string();
  ASSERT_TRUE(zr7test::WriteFileBytes(noPosition, ">HEAD\nDATAID=\"P\"\nLAT=north\n>FREQ //1\n1\n>ZXYR //1\n1\n"
                                                  ">ZXYI //1\n1\n>END\n"));
  ShowOldSites(f.doc);
  f.doc.SetModifiedFlag();

  // Random bytes yield no frequency: refused by name and why, nothing asked
  // or replaced.
  f.ui.openFiles = {{noise}};
  f.doc.Execute(Cmd::ImportEdi);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text,
            noise + ": Wrong EDI Format! The file holds no frequency; it is no text file (it holds NUL bytes).");
  EXPECT_EQ(SortedSiteNames(f.doc), (std::vector<std::string>{"Old1", "Old2"}));

  // A readable file: the changed document's question first; Cancel keeps it.
  f.ui.openFiles = {{(in / "X.EDI").string()}};
  f.ui.answers = {MsgResult::Cancel};
  f.doc.Execute(Cmd::ImportEdi);
  ASSERT_EQ(f.ui.messages.size(), 2u);
  EXPECT_EQ(f.ui.messages[1].text, "Save changes to " + f.doc.GetTitle() + "?");
  EXPECT_EQ(SortedSiteNames(f.doc), (std::vector<std::string>{"Old1", "Old2"}));
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 4);

  // No: the sites are replaced; a position that cannot be read is named,
  // and so are the Zyx and variance blocks the file lacks.
  f.ui.openFiles = {{(in / "X.EDI").string(), noPosition}};
  f.ui.answers = {MsgResult::Ok, MsgResult::No};  // the note, then the question
  f.doc.Execute(Cmd::ImportEdi);
  ASSERT_EQ(f.ui.messages.size(), 4u);
  EXPECT_EQ(f.ui.messages[2].text, noPosition + ":\nThe position LAT=north cannot be read.\n"
                                               "The file gives no readable position; the site is placed at 0.\n"
                                               "The file has no ZYXR and ZYXI blocks: it holds XY data only.\n"
                                               "The file gives no ZXY.VAR block with a value for each frequency: the "
                                               "error of Zxy is unknown, and its points have no error bar.");
  EXPECT_EQ(f.ui.messages[3].text, "Save changes to " + f.doc.GetTitle() + "?");
  EXPECT_EQ(SortedSiteNames(f.doc), (std::vector<std::string>{"P", "X"}));
  EXPECT_EQ(f.ui.unscripted, 0);
}

// A position beyond the earth's degrees is told as one that cannot be read
// is, and the site comes in all the same, placed at 0 for want of it.
TEST(ExchangeCommands, EdiImportNamesAPositionBeyondTheEarthAndKeepsTheSite) {
  DocFixture f;
  const fs::path in = f.dir / "in";
  fs::create_directories(in);
  const std::string data =
      ">FREQ //1\n1\n>ZXXR //1\n0\n>ZXXI //1\n0\n>ZXYR //1\n1\n>ZXYI //1\n1\n>ZXY.VAR //1\n0.1\n>ZYXR //1\n-1\n"
      ">ZYXI //1\n-1\n>ZYX.VAR //1\n0.1\n>ZYYR //1\n0\n>ZYYI //1\n0\n>END\n";
  const std::string beyond = (in / "beyond.edi").string();
  ASSERT_TRUE(zr7test::WriteFileBytes(beyond, ">HEAD\nDATAID=\"B\"\nLAT=95:00:00.00\nLONG=7:15:00\n" + data));
  const std::string unreadable = (in / "unreadable.edi").string();
  ASSERT_TRUE(zr7test::WriteFileBytes(unreadable, ">HEAD\nDATAID=\"U\"\nLAT=abc\nLONG=7:15:00\n" + data));
  f.ui.openFiles = {{beyond, unreadable}};
  f.doc.Execute(Cmd::ImportEdi);
  ASSERT_EQ(f.ui.messages.size(), 2u);
  EXPECT_EQ(f.ui.messages[0].text, beyond + ":\nThe position LAT=95:00:00.00 lies beyond 90 degrees: it is no place "
                                            "on the earth, and it is taken as missing.\n"
                                            "The file gives no readable position; the site is placed at 0.");
  EXPECT_EQ(f.ui.messages[1].text, unreadable + ":\nThe position LAT=abc cannot be read.\n"
                                                "The file gives no readable position; the site is placed at 0.");
  ASSERT_EQ(SortedSiteNames(f.doc), (std::vector<std::string>{"B", "U"}));
  for (const char* name : {"B", "U"}) {
    EXPECT_EQ(SiteNamed(f.doc, name)->m_lat, 0.0);
    EXPECT_EQ(SiteNamed(f.doc, name)->m_lon, 7.25);
    EXPECT_EQ(SiteNamed(f.doc, name)->m_freqs.size(), 1u);
  }
  EXPECT_EQ(f.ui.unscripted, 0);
}

// Every import that replaces the sites of a project: the changed project is
// offered for saving first, and afterwards no save replaces it; nothing of
// the sites it replaced (the undo copy of one) goes into the new file.
TEST(ExchangeCommands, ImportsAskFirstAndLeaveTheProjectFileAlone) {
  DocFixture f;
  const fs::path in = f.dir / "in";
  fs::create_directories(in);
  ASSERT_TRUE(ExportEdiFiles({Measured(MakeSite("X", 1.0, 2.0, 3))}, in.string()).empty());
  const fs::path zr6 = zr7test::DataDir() / "exchange" / "zr6";
  for (const char* name : {"zS1", "zS2", "@"}) fs::copy_file(zr6 / name, in / name);
  struct Case {
    int command;
    std::string file;
    std::vector<std::string> sites;
    std::size_t notes;  // what the file left out, told after the import
  };
  const Case cases[] = {
      {Cmd::ImportEdi, (in / "X.EDI").string(), {"X"}, 0},
      {Cmd::ImportUsf, (zr7test::DataDir() / "exchange" / "survey.usf").string(), {"L1", "L2"}, 1},
      {Cmd::ImportZr6, (in / "@").string(), {"S1", "S2"}, 1},
  };
  const fs::path project = f.dir / "project.Zr7";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DocFixture g;
    ShowOldSites(g.doc);
    g.doc.Work().SetUndo(MakeSite("Old1", 5, 5, 2), 0);  // Old1 was re-processed
    ASSERT_TRUE(g.doc.OnSaveDocument(project.string()));
    ASSERT_EQ(ProjectI32(zr7test::ReadFileBytes(project).value(), 161), 2);
    g.doc.Work().EditSite(0).m_siteName = "Changed";
    g.doc.SetModifiedFlag();

    // Cancel: nothing changes.
    g.ui.openFiles = {{c.file}};
    g.ui.answers = {MsgResult::Cancel};
    g.doc.Execute(c.command);
    ASSERT_EQ(g.ui.messages.size(), 1u);
    EXPECT_EQ(g.ui.messages[0].text, "Save changes to project.Zr7?");
    EXPECT_EQ(SortedSiteNames(g.doc), (std::vector<std::string>{"Changed", "Old2"}));
    EXPECT_EQ(g.doc.GetPathName(), project.string());
    EXPECT_TRUE(g.doc.IsModified());

    // Yes: the project is saved with its changes, then the sites are replaced
    // and the document is a new, untitled one.
    g.ui.openFiles = {{c.file}};
    g.ui.answers = {MsgResult::Yes};
    g.doc.Execute(c.command);
    EXPECT_EQ(g.ui.messages.size(), 2u + c.notes);
    EXPECT_EQ(SortedSiteNames(g.doc), c.sites);
    EXPECT_EQ(g.doc.GetPathName(), "");
    EXPECT_EQ(g.doc.GetTitle(), "Untitled");
    EXPECT_TRUE(g.doc.IsModified());
    EXPECT_EQ(g.doc.UndoIndex(), -1);
    const fs::path imported = f.dir / "imported.Zr7";
    g.ui.saveFiles = {imported.string()};
    g.doc.Execute(Cmd::FileSaveAs);
    const std::string importedBytes = zr7test::ReadFileBytes(imported).value();
    EXPECT_EQ(ProjectI32(importedBytes, 157), -1);
    EXPECT_EQ(ProjectI32(importedBytes, 161), 0);
    const std::string saved = zr7test::ReadFileBytes(project).value();
    DocFixture reopened;
    ASSERT_TRUE(reopened.doc.OnOpenDocument(project.string()));
    EXPECT_EQ(SortedSiteNames(reopened.doc), (std::vector<std::string>{"Changed", "Old2"}));

    // A project opened and left as it was: no question, but the import
    // still takes the document away from its file; "Save" asks for a name.
    reopened.ui.messages.clear();
    reopened.ui.openFiles = {{c.file}};
    reopened.doc.Execute(c.command);
    EXPECT_EQ(reopened.ui.messages.size(), c.notes);
    EXPECT_EQ(SortedSiteNames(reopened.doc), c.sites);
    EXPECT_EQ(reopened.doc.GetTitle(), "Untitled");
    reopened.ui.saveFiles = {std::nullopt};
    reopened.doc.Execute(Cmd::FileSave);
    EXPECT_EQ(reopened.ui.fileRequests.back().initialPath, "Untitled.Zr7");
    EXPECT_EQ(zr7test::ReadFileBytes(project).value(), saved);
    EXPECT_EQ(g.ui.unscripted + reopened.ui.unscripted, 0);
  }
}

TEST(ExchangeCommands, UsfImportPlacesTheSoundingsAndFitsThePlotRanges) {
  DocFixture f;
  ShowOldSites(f.doc);
  f.ui.openFiles = {{(f.dir / "missing.usf").string()}};
  f.doc.Execute(Cmd::ImportUsf);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, "Fail to Open USF file " + (f.dir / "missing.usf").string() + ": it does not exist.");
  ExpectOldSites(f.doc);
  EXPECT_EQ(f.ui.fileRequests.back().title, "Import USF File");
  EXPECT_EQ(f.ui.fileRequests.back().filter, "CSAMT USF (*.usf)|*.usf|All Files (*.*)|*.*||");
  EXPECT_EQ(f.ui.fileRequests.back().defaultExt, "usf");

  f.ui.openFiles = {{(zr7test::DataDir() / "exchange" / "survey.usf").string()}};
  f.doc.Execute(Cmd::ImportUsf);
  ASSERT_EQ(f.ui.messages.size(), 2u);
  EXPECT_EQ(f.ui.messages[1].text,
            "In sounding 1 (L1), row 4 of the table is left out: it has 7 fields where a row has 8.\n"
            "In sounding 1 (L1), the table holds 4 rows where /POINTS announces 3.\n"
            "In sounding 2 (L2), row 1 of the table gives a resistivity error of 0: an error of exactly 0, as the "
            "file states it, is kept.");
  EXPECT_EQ(SortedSiteNames(f.doc), (std::vector<std::string>{"L1", "L2"}));
  ExpectImported(f, 9);
  // Frequencies 0.35 to 1000 Hz: whole decades, and the deeper depth axis.
  EXPECT_DOUBLE_EQ(f.doc.m_freqMin, 0.1);
  EXPECT_DOUBLE_EQ(f.doc.m_freqMax, 1000.0);
  EXPECT_EQ(f.doc.m_depthMin, 10.0);
  EXPECT_EQ(f.doc.m_depthMax, 10000.0);
  EXPECT_EQ(f.doc.m_rhoMin, 1.0);  // 12 to 100 ohm-m lie inside the range
  EXPECT_EQ(f.doc.m_rhoMax, 1000.0);
  // L2 lies 2000 m south and 1000 m west of L1.
  const CMtStn* l2 = SiteNamed(f.doc, "L2");
  ASSERT_NE(l2, nullptr);
  EXPECT_NEAR(l2->m_lat, -0.018087, 1e-5);
  EXPECT_NEAR(l2->m_lon, -0.0089832, 1e-5);

  // One sounding shows its curves; a table of higher frequencies keeps the depth axis.
  const fs::path one = f.dir / "one.usf";
  ASSERT_TRUE(zr7test::WriteFileBytes(one, "//SOUNDINGS: 1\n/ARRAY: CSAMT\n/POINTS: 1\n/END\nINDEX\n"
                                           "1, 5000, 10, 1, 1, 45, 1, 1\n/END\n"));
  f.doc.m_depthMin = 2.0;
  f.ui.openFiles = {{one.string()}};
  f.ui.answers = {MsgResult::No};  // the imported sites are not saved
  f.doc.Execute(Cmd::ImportUsf);
  EXPECT_EQ(f.doc.Sites().size(), 1u);
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 0);
  EXPECT_EQ(f.doc.m_freqMax, 10000.0);
  EXPECT_EQ(f.doc.m_depthMin, 2.0);
  ASSERT_EQ(f.ui.messages.size(), 3u);
  EXPECT_EQ(f.ui.messages[2].text, "Save changes to Untitled?");
  EXPECT_EQ(f.ui.unscripted, 0);
}

// A fault in one sounding costs that sounding alone: the user gets the
// soundings before and after it, and one message that names, by their
// places in the file counted from 1, the sounding and the rows left out.
TEST(ExchangeCommands, UsfImportKeepsTheSoundingsAroundAFaultyOne) {
  DocFixture f;
  const fs::path usf = f.dir / "line.usf";
  ASSERT_TRUE(zr7test::WriteFileBytes(
      usf, "//SOUNDINGS: 3\n"
           "/ARRAY: CSAMT\n/SOUNDING_NAME: A1\n/POINTS: 3\n/END\nINDEX\n1, 10, 100, 5, 1, 45, 2, 1\n"
           "2, 20, 0, 5, 1, 45, 2, 1\n3, 40, 80, 5, 1, 400, 2, 1\n/END\n"
           "/ARRAY: CSAMT\n/SOUNDING_NAME: A2\n/POINTS: 1\n/END\nINDEX\n1, 10, 1OO, 5, 1, 45, 2, 1\n/END\n"
           "/ARRAY: CSAMT\n/SOUNDING_NAME: A3\n/POINTS: 2\n/END\nINDEX\n1, 10, 30, -5, 1, 45, 2, 1\n"
           "2, 5, 30, 5, 1, 45, 2, 1\n3, 5, 31, 5, 1, 45, 2, 1\n/END\n"));
  f.ui.openFiles = {{usf.string()}};
  f.doc.Execute(Cmd::ImportUsf);
  EXPECT_EQ(SortedSiteNames(f.doc), (std::vector<std::string>{"A1", "A3"}));
  EXPECT_EQ(SiteNamed(f.doc, "A1")->m_freqs.size(), 1u);
  // A3's row of a resistivity error below 0 is kept, its point turned off.
  ASSERT_EQ(SiteNamed(f.doc, "A3")->m_freqs.size(), 2u);
  EXPECT_EQ(SiteNamed(f.doc, "A3")->m_freqs[0].m_freq, 10.0);
  EXPECT_FALSE(SiteNamed(f.doc, "A3")->m_freqs[0].m_bRhoX);
  EXPECT_EQ(SiteNamed(f.doc, "A3")->m_freqs[1].m_freq, 5.0);
  EXPECT_TRUE(SiteNamed(f.doc, "A3")->m_freqs[1].m_bRhoX);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text,
            "Error in reading USF Data! in sounding 2 (A2): row 1 of the table holds \"1OO\" as its apparent "
            "resistivity, which is not a number; the sounding is left out.\n"
            "In sounding 1 (A1), row 2 of the table is left out: its apparent resistivity 0 is not above 0.\n"
            "In sounding 1 (A1), row 3 of the table is left out: its phase 400 is beyond a turn (-360 to 360 "
            "degrees).\n"
            "In sounding 3 (A3), row 3 of the table is left out: its frequency 5 is given already by row 2.\n"
            "In sounding 3 (A3), the table holds 3 rows where /POINTS announces 2.\n"
            "In sounding 3 (A3): 2 points beyond what a measurement can give turned off (the XY apparent "
            "resistivity and phase at 1.0000e+01 Hz).");
  EXPECT_EQ(f.ui.unscripted, 0);
}

TEST(ExchangeCommands, Zr6ImportTakesTheSitesOfAnIndexFile) {
  DocFixture f;
  const fs::path fixture = zr7test::DataDir() / "exchange" / "zr6";
  for (const char* name : {"zS1", "zS2"}) fs::copy_file(fixture / name, f.dir / name);
  fs::copy_file(fixture / "@", f.dir / "@");
  fs::copy_file(fixture / "@", f.dir / "@L");
  ShowOldSites(f.doc);

  f.ui.openFiles = {{(f.dir / "@L").string()}};
  f.doc.Execute(Cmd::ImportZr6);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, (f.dir / "@L").string() + " is not valide Zr6 @ file!");
  ExpectOldSites(f.doc);
  EXPECT_EQ(f.ui.fileRequests.back().title, "Import ZR7 @ File");
  EXPECT_EQ(f.ui.fileRequests.back().filter, "ZR6 @ File |@;@?|All Files (*.*)|*.*||");
  EXPECT_EQ(f.ui.fileRequests.back().defaultExt, "");

  f.ui.openFiles = {{(f.dir / "@").string()}};
  f.doc.Execute(Cmd::ImportZr6);
  // The sites are taken; then what the files left out is told.
  ASSERT_EQ(f.ui.messages.size(), 2u);
  EXPECT_EQ(f.ui.messages[1].text.rfind((f.dir / "zS1").string() + ": lines 10 and 11 are left out", 0), 0u);
  EXPECT_NE(f.ui.messages[1].text.find("the line of S3 is left out"), std::string::npos);
  EXPECT_EQ(SortedSiteNames(f.doc), (std::vector<std::string>{"S1", "S2"}));
  ExpectImported(f, 9);
  // S2 lies 1000 m north of S1, which stays at 0, 0.
  EXPECT_NEAR(SiteNamed(f.doc, "S2")->m_lat, 0.0090437, 1e-6);
  EXPECT_EQ(SiteNamed(f.doc, "S1")->m_lat, 0.0);
  EXPECT_DOUBLE_EQ(f.doc.m_freqMin, 1.0);
  EXPECT_DOUBLE_EQ(f.doc.m_freqMax, 1000.0);
}

// What an import leaves out is named, the way the user meets it: the
// sites read are imported, and one message says which rows, lines and
// files were left out, and why.
TEST(ExchangeCommands, ImportsNameWhatTheyLeaveOut) {
  DocFixture f;
  // A sounding of three rows, one of which has no frequency above 0.
  const fs::path usf = f.dir / "rows.usf";
  ASSERT_TRUE(zr7test::WriteFileBytes(usf, "//SOUNDINGS: 1\n/ARRAY: CSAMT\n/SOUNDING_NAME: K7\n/POINTS: 3\n/END\n"
                                           "INDEX\n1, 10, 100, 5, 1, 45, 2, 1\n2, 0, 100, 5, 1, 45, 2, 1\n"
                                           "3, 1, 100, , 1, 45, 2, 1\n/END\n"));
  f.ui.openFiles = {{usf.string()}};
  f.doc.Execute(Cmd::ImportUsf);
  ASSERT_EQ(f.doc.Sites().size(), 1u);
  EXPECT_EQ(f.doc.Sites()[0].m_freqs.size(), 2u);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  // The row whose error is empty is kept, its error unknown, and said so.
  EXPECT_EQ(f.ui.messages[0].text,
            "In sounding 1 (K7), row 2 of the table is left out: its frequency 0 is not above 0.\n"
            "In sounding 1 (K7), row 3 of the table gives no resistivity error: its error is unknown, and its points "
            "have no error bar.");

  // An "@" index of two sites, the data file of one missing.
  const fs::path zr6 = f.dir / "zr6";
  fs::create_directories(zr6);
  ASSERT_TRUE(zr7test::WriteFileBytes(zr6 / "@", "A a=1 b=2 c=3 d=1 n=2 f=4 dx=100 dy=100\n"
                                                 "B a=1 b=2 c=3 d=5 n=7 f=4 dx=100 dy=100\n"));
  ASSERT_TRUE(zr7test::WriteFileBytes(zr6 / "zB", "10 1 x x x x x\n1 2 3 4 5 6 7 8\n"));
  f.ui.openFiles = {{(zr6 / "@").string()}};
  f.ui.answers = {MsgResult::No};  // the imported sounding is not saved
  f.doc.Execute(Cmd::ImportZr6);
  EXPECT_EQ(SortedSiteNames(f.doc), (std::vector<std::string>{"B"}));
  ASSERT_EQ(f.ui.messages.size(), 3u);
  EXPECT_EQ(f.ui.messages[2].text, (zr6 / "@").string() + ": the line of A is left out: its data file " +
                                       (zr6 / "zA").string() + " does not exist.");

  // An EDI file of UTF-16 text: refused with that reason, nothing replaced.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string(">HEAD\r\n>FREQ //1\r\n1\r\n>ZXYR //1\r\n1\r\n>ZXYI //1\r\n1\r\n>END\r\n")) {
    utf16 += std::string{c, '\0'};
  }
  const fs::path edi = f.dir / "wide.edi";
  ASSERT_TRUE(zr7test::WriteFileBytes(edi, utf16));
  f.ui.openFiles = {{edi.string()}};
  f.doc.Execute(Cmd::ImportEdi);
  ASSERT_EQ(f.ui.messages.size(), 4u);
  EXPECT_EQ(f.ui.messages[3].text, edi.string() + ": Wrong EDI Format! The file holds no frequency; it is UTF-16 text, "
                                                  "and the reader takes 8-bit text (ASCII or UTF-8).");
  EXPECT_EQ(SortedSiteNames(f.doc), (std::vector<std::string>{"B"}));
  EXPECT_EQ(f.ui.unscripted, 0);
}

}  // namespace

namespace {

// A project whose damaged point the open turned off, exported by the
// program and imported again: the point comes back off (the export carries
// the points turned off), with nothing to name, and every other point comes
// back as the project holds it.
TEST(ExchangeCommands, TheExportOfAProjectWithADamagedPointImportsAgain) {
  DocFixture f;
  CMtStn site = Measured(MakeSite("D", 1.0, 2.0, 6));
  site.m_freqs[3].m_tensor.Zxy = {1e200, -0.5};  // at 12.5 Hz
  f.doc.Work().SetSites({site});
  const fs::path project = f.dir / "damaged.Zr7";
  f.ui.saveFiles = {project.string()};
  f.doc.Execute(Cmd::FileSaveAs);
  ASSERT_TRUE(fs::exists(project));

  DocFixture g;
  ASSERT_TRUE(g.doc.OnOpenDocument(project.string()));
  ASSERT_EQ(g.doc.Sites().size(), 1u);
  const CMtStn opened = g.doc.Sites()[0];
  ASSERT_FALSE(opened.m_freqs[3].m_bRhoX);
  const fs::path out = g.dir / "out";
  fs::create_directories(out);
  g.ui.folders = {out.string()};
  g.doc.Execute(Cmd::ExportEdi);
  ASSERT_EQ(zr7test::FileNamesIn(out), (std::vector<std::string>{"D.EDI"}));

  g.ui.messages.clear();
  g.ui.openFiles = {{(out / "D.EDI").string()}};
  g.ui.answers = {MsgResult::No};  // the opened project is not saved
  g.doc.Execute(Cmd::ImportEdi);
  for (const auto& message : g.ui.messages) EXPECT_EQ(message.text.find("D.EDI:"), std::string::npos) << message.text;
  ASSERT_EQ(g.doc.Sites().size(), 1u);
  const CMtStn& back = g.doc.Sites()[0];
  ASSERT_EQ(back.m_freqs.size(), opened.m_freqs.size());
  for (std::size_t i = 0; i < back.m_freqs.size(); ++i) {
    SCOPED_TRACE(i);
    const CMtFreq& a = opened.m_freqs[i];
    const CMtFreq& b = back.m_freqs[i];
    EXPECT_EQ(b.m_bRhoX, i != 3);
    EXPECT_EQ(b.m_bPhsX, i != 3);
    EXPECT_TRUE(b.m_bRhoY);
    EXPECT_NEAR(b.m_freq, a.m_freq, 1e-4 * a.m_freq);
    const double rhoYx = a.CalcRhoYx(nullptr, opened.m_impRefType, 1.0);
    EXPECT_NEAR(b.CalcRhoYx(nullptr, back.m_impRefType, 1.0), rhoYx, 1e-4 * rhoYx);
    if (i == 3) continue;
    const double rhoXy = a.CalcRhoXy(nullptr, opened.m_impRefType, 1.0);
    EXPECT_NEAR(b.CalcRhoXy(nullptr, back.m_impRefType, 1.0), rhoXy, 1e-4 * rhoXy);
  }
  EXPECT_EQ(g.ui.unscripted, 0);
}

}  // namespace

namespace {

// A stack of the program's own processing at its frequency: Ex = Zxy Hy,
// Ey = Zyx Hx with a little noise in E, unit H fields and a weak Hz.
CCrossPow OwnStack(std::complex<double> zxy, std::complex<double> zyx) {
  CCrossPow s(7, 8.0);
  s.Matrix[ChannelSlot::Ex][ChannelSlot::Ex] = std::norm(zxy) + 0.1;
  s.Matrix[ChannelSlot::Ey][ChannelSlot::Ey] = std::norm(zyx) + 0.1;
  s.Matrix[ChannelSlot::Hx][ChannelSlot::Hx] = 1.0;
  s.Matrix[ChannelSlot::Hy][ChannelSlot::Hy] = 1.0;
  s.Matrix[ChannelSlot::Hz][ChannelSlot::Hz] = 0.1;
  s.SetElement(ChannelSlot::Ex, ChannelSlot::Hy, zxy);
  s.SetElement(ChannelSlot::Ey, ChannelSlot::Hx, zyx);
  return s;
}

}  // namespace

// A site of the program's own spectra and another program's impedances 4 m
// away, combined by the site list's question answered Yes, is exported
// whole by "Export EDI Files": every record of the combined site reads back,
// its points and values as they were.
TEST(ExchangeCommands, ACombinedSiteIsExportedWhole) {
  DocFixture f;
  CMtStn own = MakeSite("C", 45.0, 7.0, 3);  // 100, 50 and 25 Hz
  for (CMtFreq& r : own.m_freqs) {
    r.m_crossPow = OwnStack(r.m_tensor.Zxy, r.m_tensor.Zyx);
    r.m_tensor = CImpTensor();
  }
  own.m_hzCoil = "Z1";
  own.m_impRefType = ImpRefType::LocalH;
  CMtStn theirs = MakeSite("T", 45.000036, 7.0, 4);
  for (CMtFreq& r : theirs.m_freqs) r.m_freq *= 1.5;  // 150 to 18.75 Hz
  theirs.m_freqs[1].m_bPhsY = false;                  // a point the user turned off
  f.doc.Work().SetSites({own, theirs});
  f.doc.m_maxGpsErr = 10.0;

  CMtStnListDlg list(f.doc);
  f.ui.answers = {MsgResult::Yes};
  list.OnInitDialog();
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_NE(f.ui.messages[0].text.find("Do You Like to Combine Duplicate MT Sites?"), std::string::npos);
  ASSERT_EQ(f.doc.Sites().size(), 1u);
  const CMtStn combined = f.doc.Sites()[0];
  ASSERT_EQ(combined.m_freqs.size(), 7u);

  const fs::path out = f.dir / "out";
  fs::create_directories(out);
  f.ui.folders = {out.string()};
  f.doc.Execute(Cmd::ExportEdi);
  ASSERT_EQ(zr7test::FileNamesIn(out), std::vector<std::string>{combined.m_siteName + ".EDI"});
  EXPECT_EQ(f.ui.messages.size(), 1u);  // no message of the export
  CMtStn back;
  std::vector<std::string> warnings;
  ASSERT_EQ(ImportEdiFile((out / (combined.m_siteName + ".EDI")).string(), 50.0, back, warnings), "");
  ExpectRecordsReadBack(combined, back);
}
