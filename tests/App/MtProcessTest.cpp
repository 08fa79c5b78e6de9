// The MT processing commands: from generated TS files through the processing
// dialog's logic and the worker jobs to the sites of the document, checked
// against the earth models the files were made from; re-processing and its
// undo; the commands of the download folder; and the calibration folder
// memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "App/core/CommandIds.h"
#include "App/core/MtProcessing.h"
#include "libprs/box/BoxLink.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/common/Zr7TsFile.h"
#include "libprs/exchange/EdiSite.h"
#include "tools/tsgen/EarthModel.h"
#include "support/DocTestKit.h"
#include "support/SynthSite.h"
#include "support/TsTestFiles.h"

namespace {

namespace fs = std::filesystem;

// Processing tolerances: apparent resistivity within 3 %, phase within 1.5
// degrees of the model at every target but the top 6 kHz one, whose window
// the box's anti-alias filter weights (see the processing tests).
constexpr double kRhoTolerance = 0.03;
constexpr double kPhaseTolerance = 1.5;

tsgen::MtModel Layered() {
  tsgen::MtModel m;
  m.rho = {100.0, 10.0, 300.0};
  m.thickness = {300.0, 1000.0};
  return m;
}

tsgen::MtModel TwoMode() {
  tsgen::MtModel m;
  m.rho = {30.0};
  m.rhoYx = {500.0, 50.0};
  m.thicknessYx = {800.0};
  return m;
}

// A 6 kHz recording of records seconds from 10:minute UTC by box serial
// standing at latitude lat over the model (every record stamped with that
// position), its coil files in dir/cal; returns the file's path.
std::string Record(const fs::path& dir, uint16_t serial, double lat, const tsgen::MtModel& model, int records,
                   uint8_t minute = 0) {
  const tsgen::FileSpec file = synth::StandingFile(6000, 6000, records, serial, lat, minute);
  tsgen::MtSiteSpec spec;
  spec.model = model;
  spec.instrument = synth::FieldInstrument();
  std::string error;
  fs::create_directories(dir / "data");
  const fs::path path = tsgen::WriteMtSite(dir / "data", file, spec, dir / "cal", error);
  EXPECT_EQ(error, "");
  return path.string();
}

// The row of the dialog's table that shows the file of box serial.
int RowOfBox(const CMtPrcesDlg& dlg, int32_t serial) {
  for (size_t i = 0; i < dlg.FileCount(); ++i)
    if (dlg.m_heads[i].m_boxSn == serial) return static_cast<int>(i) + 1;
  return -1;
}

const CMtStn* SiteOfBox(const CZr7ProDoc& doc, int32_t serial) {
  for (const CMtStn& s : doc.Sites())
    if (s.m_boxSn == serial) return &s;
  return nullptr;
}

void ExpectModel(const CMtStn& site, const tsgen::MtModel& model) {
  CMtStn copy = site;
  ASSERT_GT(copy.m_freqs.size(), 20u);
  copy.m_freqs.erase(copy.m_freqs.begin());  // the top target
  const synth::Deviation d = synth::CompareWithModel(copy, model);
  EXPECT_LT(d.rho, kRhoTolerance) << "at " << d.worstRhoFreq << " Hz";
  EXPECT_LT(d.phase, kPhaseTolerance) << "at " << d.worstPhaseFreq << " Hz";
}

// The user's way through the dialog: choose the calibration folder, add the
// files, optionally mark a remote box, press OK.
std::function<bool(CMtPrcesDlg&)> UserRun(ScriptedUiServices& ui, const fs::path& cal, std::vector<std::string> files,
                                          int32_t remoteBox = 0) {
  return [&ui, cal, files, remoteBox](CMtPrcesDlg& dlg) {
    ui.folders.push_back(cal.string());
    dlg.OnSelectCalFolder();
    ui.openFiles.push_back(files);
    dlg.OnAddTsFiles();
    if (remoteBox != 0) dlg.OnGridComboCloseUp(RowOfBox(dlg, remoteBox), "Remote");
    dlg.m_minFreq = 4.0;
    return dlg.m_okEnabled && dlg.OnOK();
  };
}

TEST(MtProcess, FromGeneratedFilesToSitesOfTheDocument) {
  DocFixture f;
  const fs::path& dir = f.dir.path();
  const std::vector<std::string> files = {Record(dir, 21, 45.50, Layered(), 60), Record(dir, 22, 45.52, TwoMode(), 60),
                                          Record(dir, 33, 45.80, Layered(), 60)};
  f.dialogs.prcesScripts.push_back(UserRun(f.ui, dir / "cal", files, 33));
  f.doc.m_nDisplayMode = DisplayMode{9};
  ASSERT_TRUE(f.doc.Execute(Cmd::MtProcess));

  EXPECT_TRUE(f.ui.messages.empty());
  EXPECT_EQ(f.ui.unscripted, 0);
  EXPECT_EQ(f.dialogs.progressWindows, 1);
  ASSERT_EQ(f.doc.Sites().size(), 2u);
  const CMtStn* layered = SiteOfBox(f.doc, 21);
  const CMtStn* twoMode = SiteOfBox(f.doc, 22);
  ASSERT_TRUE(layered && twoMode);
  for (const CMtStn* site : {layered, twoMode}) {
    EXPECT_EQ(ToInt(site->m_impRefType), 0);  // remote E, as the remote box's marking chose
    EXPECT_EQ(site->m_rmtBoxSn, 33);
    EXPECT_EQ(site->m_hzCoil, "C103");
  }
  ExpectModel(*layered, Layered());
  ExpectModel(*twoMode, TwoMode());
  EXPECT_EQ(f.doc.CurStn(), 1);
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 0);
  EXPECT_DOUBLE_EQ(f.doc.m_minProcFreq, 4.0);
  EXPECT_TRUE(f.doc.IsModified());
  EXPECT_GE(f.listener.refreshes, 1);
  // Segments are kept only when the dialog says so.
  EXPECT_FALSE(f.doc.HasStackData());
  // The folder chosen is remembered for the next run.
  EXPECT_EQ(zr7test::ReadFileBytes(dir / "settings" / "CoilId.txt"), (dir / "cal").string() + "/");
  f.doc.FindCalFiles("");
  EXPECT_EQ(f.doc.m_calFolder, (dir / "cal").string() + "/");
}

TEST(MtProcess, AFailedSiteGivesOneMessageAndTheOthersAreAdded) {
  DocFixture f;
  const fs::path& dir = f.dir.path();
  synth::Box bad = synth::FieldBox(6000, 6000, 10, 22);
  bad.head.latitude = 45.52f;
  bad.head.hxCoil = "B201";
  tsgen::MtSiteSpec spec;
  spec.instrument = synth::FieldInstrument();
  const std::vector<std::string> files = {Record(dir, 21, 45.50, Layered(), 10),
                                          synth::WriteBox(dir / "data", bad, spec, dir / "cal").m_path};
  // The coil file spoilt after OK, before the run reads it (the dialog
  // refuses one spoilt before).
  f.dialogs.prcesScripts.push_back([&, run = UserRun(f.ui, dir / "cal", files)](CMtPrcesDlg& dlg) {
    const bool ok = run(dlg);
    EXPECT_TRUE(zr7test::WriteFileBytes(dir / "cal" / "B201.rsp", "Freq Amp Phz\nnot a number\n"));
    return ok;
  });
  f.doc.Execute(Cmd::MtProcess);

  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_NE(f.ui.messages[0].text.find("B201.rsp is bad coil calibration file!"), std::string::npos)
      << f.ui.messages[0].text;
  ASSERT_EQ(f.doc.Sites().size(), 1u);
  EXPECT_EQ(f.doc.Sites()[0].m_boxSn, 21);
  EXPECT_EQ(f.doc.CurStn(), 0);
}

// A head number costs only what it spoils. One file of box 21 has an Ex
// dipole of 0: it is skipped and named, and its site is made from the
// other file; the remote box has no Ey line (dipole 0), which a remote H
// reference does not use; box 22's head has no elevation, which its
// records give. Every site is added, with one message for the run.
TEST(MtProcess, AHeadNumberCostsOnlyWhatItSpoils) {
  DocFixture f;
  const fs::path& dir = f.dir.path();
  const auto putHeadFloat = [](const std::string& path, int offset, float value) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(reinterpret_cast<const char*>(&value), sizeof value);
    ASSERT_TRUE(file.good());
  };
  const std::string first = Record(dir, 21, 45.50, Layered(), 12);
  const std::string noDipole = Record(dir, 21, 45.50, Layered(), 12, 1);
  const std::string noElevation = Record(dir, 22, 45.52, TwoMode(), 12);
  const std::string third = Record(dir, 23, 45.54, Layered(), 12);
  const std::string remote = Record(dir, 33, 45.80, Layered(), 12);
  const std::string remoteLater = Record(dir, 33, 45.80, Layered(), 12, 1);
  putHeadFloat(noDipole, 72, 0.0f);
  putHeadFloat(noElevation, 66, std::numeric_limits<float>::quiet_NaN());
  for (const std::string* path : {&remote, &remoteLater}) putHeadFloat(*path, 76, 0.0f);
  f.dialogs.prcesScripts.push_back([&](CMtPrcesDlg& dlg) {
    f.ui.folders.push_back((dir / "cal").string());
    dlg.OnSelectCalFolder();
    f.ui.openFiles.push_back({first, noDipole, noElevation, third, remote, remoteLater});
    dlg.OnAddTsFiles();
    dlg.OnGridComboCloseUp(RowOfBox(dlg, 33), "Remote");
    dlg.m_refType = ToInt(RefChoice::RemoteH);
    dlg.m_minFreq = 4.0;
    return dlg.m_okEnabled && dlg.OnOK();
  });
  ASSERT_TRUE(f.doc.Execute(Cmd::MtProcess));

  ASSERT_EQ(f.doc.Sites().size(), 3u);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, "File " + noDipole + " skipped: its Ex dipole length is not above 0 (0)");
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Warning);
  for (int32_t box : {21, 22, 23}) {
    const CMtStn* site = SiteOfBox(f.doc, box);
    ASSERT_NE(site, nullptr) << box;
    EXPECT_EQ(site->m_impRefType, ImpRefType::Remote);
    EXPECT_EQ(site->m_rmtBoxSn, 33);
    EXPECT_TRUE(std::isfinite(site->m_elev));
    ExpectModel(*site, box == 22 ? TwoMode() : Layered());
  }
  const CMtStn& site21 = *SiteOfBox(f.doc, 21);
  EXPECT_EQ(site21.m_fileGroups.size(), 1u);
  EXPECT_EQ(site21.m_fileNames, (std::vector<std::string>{first, noDipole, remote, remoteLater}));
}

// A damaged record of one file costs that record only: the site is added
// and the record named in one message after the run.
TEST(MtProcess, ADamagedRecordIsNamedAndTheSiteAdded) {
  DocFixture f;
  const fs::path& dir = f.dir.path();
  const std::string path = Record(dir, 21, 45.50, Layered(), 10);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(256 + 3 * (5 * 6000 * 4 + 32) + 5 * 6000 * 4);  // record 4's block
    file.write("\x34\x12", 2);
    ASSERT_TRUE(file.good());
  }
  f.dialogs.prcesScripts.push_back(UserRun(f.ui, dir / "cal", {path}));
  f.doc.Execute(Cmd::MtProcess);

  ASSERT_EQ(f.doc.Sites().size(), 1u);
  EXPECT_EQ(f.doc.Sites()[0].m_boxSn, 21);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, "Damaged record 4 of " + path + " skipped");
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Warning);
}

// A damaged record of a remote file that three sites share is named once
// in the run's message, not once per site.
TEST(MtProcess, ADamagedRemoteRecordIsNamedOnce) {
  DocFixture f;
  const fs::path& dir = f.dir.path();
  std::vector<std::string> files;
  for (uint16_t serial : {21, 22, 23}) files.push_back(Record(dir, serial, 45.50 + 0.01 * (serial - 21), Layered(), 6));
  const std::string remote = Record(dir, 30, 45.60, Layered(), 6);
  files.push_back(remote);
  {
    std::fstream file(remote, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(256 + 3 * (5 * 6000 * 4 + 32) + 5 * 6000 * 4);  // record 4's block
    file.write("\x34\x12", 2);
    ASSERT_TRUE(file.good());
  }
  f.dialogs.prcesScripts.push_back(UserRun(f.ui, dir / "cal", files, 30));
  f.doc.Execute(Cmd::MtProcess);

  EXPECT_EQ(f.doc.Sites().size(), 3u);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  const std::string& text = f.ui.messages[0].text;
  const std::string named = "Damaged record 4 of " + remote + " skipped";
  EXPECT_NE(text.find(named), std::string::npos) << text;
  EXPECT_EQ(text.find(named), text.rfind(named)) << text;
}

// The remote box's 6 kHz file removed between "Add Ts Files..." and OK:
// that band of every site has no result. Each site holds its 75 Hz band
// alone, every record with its stack; one message names the frequencies
// left out site by site (the same line of two sites is not one), and the
// EDI export writes every point of each site.
TEST(MtProcess, ABandWithoutAResultLeavesNoEmptyRecord) {
  DocFixture f;
  const fs::path& dir = f.dir.path();
  const auto record75 = [&](uint16_t serial, double lat) {
    const tsgen::FileSpec file = synth::StandingFile(75, 4500, 3, serial, lat, 1);
    tsgen::MtSiteSpec spec;
    spec.model = Layered();
    spec.instrument = synth::FieldInstrument();
    std::string error;
    const fs::path path = tsgen::WriteMtSite(dir / "data", file, spec, dir / "cal", error);
    EXPECT_EQ(error, "");
    return path.string();
  };
  std::vector<std::string> files;
  for (uint16_t serial : {21, 22}) {
    files.push_back(Record(dir, serial, 45.50 + 0.01 * (serial - 21), Layered(), 6));
    files.push_back(record75(serial, 45.50 + 0.01 * (serial - 21)));
  }
  const std::string remote6 = Record(dir, 30, 45.60, Layered(), 6);
  files.push_back(remote6);
  files.push_back(record75(30, 45.60));
  f.dialogs.prcesScripts.push_back([&](CMtPrcesDlg& dlg) {
    f.ui.folders.push_back((dir / "cal").string());
    dlg.OnSelectCalFolder();
    f.ui.openFiles.push_back(files);
    dlg.OnAddTsFiles();
    dlg.OnGridComboCloseUp(RowOfBox(dlg, 30), "Remote");
    dlg.m_minFreq = 4.0;
    fs::remove(remote6);
    return dlg.m_okEnabled && dlg.OnOK();
  });
  f.doc.Execute(Cmd::MtProcess);

  ASSERT_EQ(f.doc.Sites().size(), 2u);
  ASSERT_EQ(f.ui.messages.size(), 1u) << f.ui.messages.back().text;
  const std::string& text = f.ui.messages[0].text;
  for (const CMtStn& site : f.doc.Sites()) {
    SCOPED_TRACE(site.m_siteName);
    std::vector<double> low, high;
    site.GetPlanFreqs(75, low);
    site.GetPlanFreqs(6000, high);
    ASSERT_FALSE(high.empty());
    ASSERT_EQ(site.m_freqs.size(), low.size());
    for (const CMtFreq& r : site.m_freqs) EXPECT_GT(r.m_crossPow.Weight, 0.0) << r.m_freq;
    const std::string leftOut = site.m_siteName + " (" + GetFileName(site.m_fileGroups.front().local.m_path) +
                                "): no result in the 6000 Hz band: its " + std::to_string(high.size()) +
                                " frequencies are left out";
    EXPECT_NE(text.find(leftOut), std::string::npos) << text;
  }

  const fs::path out = dir / "edi";
  fs::create_directories(out);
  f.ui.folders = {out.string()};
  f.doc.Execute(Cmd::ExportEdi);
  EXPECT_EQ(f.ui.messages.size(), 1u);
  for (const CMtStn& site : f.doc.Sites()) {
    SCOPED_TRACE(site.m_siteName);
    CMtStn back;
    std::vector<std::string> warnings;
    ASSERT_EQ(ImportEdiFile((out / (site.m_siteName + ".EDI")).string(), 100.0, back, warnings), "");
    ASSERT_EQ(back.m_freqs.size(), site.m_freqs.size());
    for (size_t k = 0; k < site.m_freqs.size(); ++k) {
      const double rho = site.m_freqs[k].CalcRhoXy(nullptr, site.m_impRefType, 1.0);
      EXPECT_NEAR(back.m_freqs[k].CalcRhoXy(nullptr, back.m_impRefType, 1.0) / rho, 1.0, 1e-4)
          << site.m_freqs[k].m_freq;
    }
  }
}

// A coil file missing and the dummy coil file accepted at both questions:
// the site is processed with the dummy response for Hx, and says so where
// the user meets it: the run's message names the site, the coil and why,
// its pages' title, and the INFO of its EDI export, whose import says so
// again; it
// still says so after a save and an open, in a project whose layout is
// that of any other. Its YX resistivity (of Ey/Hx) is off the model by the
// ratio of the dummy's 1 V/nT to the coil's 0.3, its XY one is not: the
// dummy response is what the note says.
TEST(MtProcess, ASiteOfTheDummyCoilSaysSo) {
  DocFixture f;
  const fs::path& dir = f.dir.path();
  zr7test::ScopedDummyCoilFolder support(dir / "config");
  const std::string file = Record(dir, 21, 45.50, Layered(), 4);
  ASSERT_TRUE(fs::remove(dir / "cal" / "C101.rsp"));
  f.ui.answers = {MsgResult::Yes, MsgResult::Yes};
  f.dialogs.prcesScripts.push_back([&](CMtPrcesDlg& dlg) {
    f.ui.openFiles.push_back({file});
    dlg.m_calFolder = (dir / "cal").string();
    dlg.OnAddTsFiles();
    return dlg.m_okEnabled && dlg.OnOK();
  });
  f.doc.Execute(Cmd::MtProcess);
  ASSERT_EQ(f.doc.Sites().size(), 1u);
  const CMtStn& site = f.doc.Sites()[0];
  const std::string asked = (dir / "cal" / "C101.rsp").string() + " Does Not Exit! Do you want use dummy Qx500 Cal File ?";
  ASSERT_EQ(f.ui.messages.size(), 3u);
  EXPECT_EQ(f.ui.messages[0].text, asked);
  EXPECT_EQ(f.ui.messages[1].text, asked);
  const std::string note = "dummy coil calibration (Hx): its magnetic fields are not calibrated, nor are its "
                           "resistivities and tipper";
  const std::string& told = f.ui.messages[2].text;
  EXPECT_NE(told.find(site.m_siteName + " (" + GetFileName(file) + "): " + note), std::string::npos) << told;
  EXPECT_NE(told.find("No coil file C101.rsp in " + (dir / "cal").string() +
                      ": the dummy coil response (Qx500Dummy.rsp) calibrates Hx"),
            std::string::npos)
      << told;
  EXPECT_EQ(site.m_dummyCoils, 1u << ChannelSlot::Hx);
  const std::string title = site.GetTitle(0, false);
  EXPECT_TRUE(title.ends_with("; dummy coil calibration (Hx)")) << title;

  // The dummy's response, not the coil's: YX (1/0.3)^2 too high, XY right.
  std::vector<double> yx, xy;
  for (const CMtFreq& r : site.m_freqs) {
    if (r.m_freq > 1000.0 || r.m_freq < 20.0) continue;
    const tsgen::RhoPhase model = tsgen::ModelRhoPhase(Layered(), r.m_freq);
    yx.push_back(r.CalcRhoYx(nullptr, site.m_impRefType, 1.0) / model.rhoYx);
    xy.push_back(r.CalcRhoXy(nullptr, site.m_impRefType, 1.0) / model.rhoXy);
  }
  ASSERT_GT(yx.size(), 5u);
  for (size_t k = 0; k < yx.size(); ++k) {
    EXPECT_NEAR(yx[k], 1.0 / (0.3 * 0.3), 0.05 / (0.3 * 0.3));
    EXPECT_NEAR(xy[k], 1.0, 0.05);
  }

  const fs::path out = dir / "edi";
  fs::create_directories(out);
  f.ui.folders = {out.string()};
  f.doc.Execute(Cmd::ExportEdi);
  const std::string edi = zr7test::ReadFileBytes(out / (site.m_siteName + ".EDI")).value_or("");
  EXPECT_NE(edi.find("\r\n>INFO MAXINFO=1\r\n    Dummy coil calibration (Hx): its magnetic fields are not "
                     "calibrated, nor are its resistivities and tipper.\r\n\r\n>=DEFINEMEAS"),
            std::string::npos)
      << edi.substr(0, 800);
  CMtStn back;
  std::vector<std::string> warnings;
  ASSERT_EQ(ImportEdiFile((out / (site.m_siteName + ".EDI")).string(), 100.0, back, warnings), "");
  EXPECT_EQ(back.m_freqs.size(), site.m_freqs.size());
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(back.m_dummyCoils, 1u << ChannelSlot::Hx);

  // Saved and opened, it still says so; the project holds it in a word of
  // its own, the rest as any site writes it.
  ASSERT_TRUE(f.doc.OnSaveDocument((dir / "dummy.Zr7").string()));
  DocFixture g;
  ASSERT_TRUE(g.doc.OnOpenDocument((dir / "dummy.Zr7").string()));
  ASSERT_EQ(g.doc.Sites().size(), 1u);
  EXPECT_EQ(g.doc.Sites()[0].m_dummyCoils, 1u << ChannelSlot::Hx);
  EXPECT_EQ(g.doc.Sites()[0].GetTitle(0, false), title);
  const std::string with = SavedBytes(g.doc, dir / "with.Zr7");
  g.doc.Work().EditSite(0).m_dummyCoils = 0;
  const std::string without = SavedBytes(g.doc, dir / "without.Zr7");
  ASSERT_EQ(with.size(), without.size());
  size_t differ = 0;
  for (size_t i = 0; i < with.size(); ++i) differ += with[i] != without[i];
  EXPECT_EQ(differ, 1u);  // the one byte of the Hx bit
}

// Two sites whose heads claim E lines of 0.1 m and gains the boxes did not
// record with (E gain 1 for 10, H gain 20 for 2): every apparent
// resistivity comes out beyond what the earth gives, and each site's note
// of the points turned off names that site, so the same line of two sites
// is not told as one.
TEST(MtProcess, ImpossiblePointsAreNamedSiteBySite) {
  DocFixture f;
  const fs::path& dir = f.dir.path();
  tsgen::MtModel model;
  model.rho = {1000.0};
  std::vector<std::string> files;
  for (uint16_t serial : {21, 22}) {
    const std::string path = Record(dir, serial, 45.50 + 0.01 * (serial - 21), model, 4);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const uint8_t gains[] = {1, 20};
    file.seekp(70);
    file.write(reinterpret_cast<const char*>(gains), 2);
    const float dipoles[] = {0.1f, 0.1f};
    file.write(reinterpret_cast<const char*>(dipoles), sizeof dipoles);
    ASSERT_TRUE(file.good());
    files.push_back(path);
  }
  f.dialogs.prcesScripts.push_back(UserRun(f.ui, dir / "cal", files));
  f.doc.Execute(Cmd::MtProcess);

  ASSERT_EQ(f.doc.Sites().size(), 2u);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  const std::string& text = f.ui.messages[0].text;
  // Each site's line, after its name: the same words for both.
  std::vector<std::string> lines;
  for (size_t i = 0; i < 2; ++i) {
    const std::string name = "S2" + std::to_string(i + 1) + " (" + GetFileName(files[i]) + "): ";
    const size_t at = text.find(name);
    ASSERT_NE(at, std::string::npos) << text;
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at + name.size(), end - at - name.size()));
  }
  EXPECT_EQ(lines[0], lines[1]);
  EXPECT_NE(lines[0].find("points beyond what a measurement can give turned off"), std::string::npos) << text;
  for (const CMtStn& site : f.doc.Sites()) EXPECT_FALSE(site.m_freqs[1].m_bRhoX);
}

// A site none of whose records gives a stack (a spike of 5000 V, more than
// a box records, in every record) has no result: one message names the
// site and why, and the site is added over nothing: not to the list, and
// not in the place of the site it would re-process.
TEST(MtProcess, ASiteWithoutAResultIsNamedAndAddedOverNothing) {
  DocFixture f;
  const fs::path& dir = f.dir.path();
  const auto spikeEveryRecord = [](const std::string& path, int records) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const float spike = 5000.0f;
    for (int r = 0; r < records; ++r) {
      file.seekp(256 + r * (5 * 6000 * 4 + 32) + (1000 * 5 + 1) * 4);  // Ey of sample 1000
      file.write(reinterpret_cast<const char*>(&spike), sizeof spike);
    }
    ASSERT_TRUE(file.good());
  };
  const std::string good = Record(dir, 21, 45.50, Layered(), 6);
  const std::string bad = Record(dir, 22, 45.52, Layered(), 4);
  spikeEveryRecord(bad, 4);
  f.dialogs.prcesScripts.push_back(UserRun(f.ui, dir / "cal", {good, bad}));
  f.doc.Execute(Cmd::MtProcess);

  ASSERT_EQ(f.doc.Sites().size(), 1u);
  EXPECT_EQ(f.doc.Sites()[0].m_boxSn, 21);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text,
            "S22: no result: not one record of its files gave a stack:\n" + SkippedRecordsText(bad, {0, 1, 2, 3}));

  spikeEveryRecord(good, 6);
  const CMtStn before = f.doc.Sites()[0];
  f.dialogs.prcesScripts.push_back([&](CMtPrcesDlg& dlg) {
    dlg.m_calFolder = (dir / "cal").string();
    return dlg.m_okEnabled && dlg.OnOK();
  });
  f.doc.Execute(Cmd::ReProcess);
  ASSERT_EQ(f.doc.Sites().size(), 1u);
  ASSERT_EQ(f.ui.messages.size(), 2u);
  EXPECT_EQ(f.ui.messages[1].text,
            "S21: no result: not one record of its files gave a stack:\n" +
                SkippedRecordsText(good, {0, 1, 2, 3, 4, 5}));
  const CMtStn& kept = f.doc.Sites()[0];
  ASSERT_EQ(kept.m_freqs.size(), before.m_freqs.size());
  for (size_t k = 0; k < kept.m_freqs.size(); ++k)
    EXPECT_EQ(kept.m_freqs[k].m_crossPow.Weight, before.m_freqs[k].m_crossPow.Weight) << k;
  EXPECT_GT(kept.m_freqs[1].m_crossPow.Weight, 0.0);
}

TEST(MtProcess, ReprocessingReplacesTheSiteOnceAndUndoSwapsIt) {
  DocFixture f;
  const fs::path& dir = f.dir.path();
  // One box at two places: one site by serial number, two by location.
  const std::vector<std::string> both = {Record(dir, 21, 45.50, Layered(), 8),
                                         Record(dir, 21, 45.51, Layered(), 8, 10)};
  f.dialogs.prcesScripts.push_back([run = UserRun(f.ui, dir / "cal", both)](CMtPrcesDlg& dlg) {
    dlg.m_siteRule = CZr7FileHead::kSameBoxSerial;
    return run(dlg);
  });
  f.doc.Execute(Cmd::MtProcess);
  ASSERT_EQ(f.doc.Sites().size(), 1u);
  ASSERT_EQ(f.doc.CurStn(), 0);
  CMtStn& site = f.doc.Work().EditSite(0);
  site.m_siteName = "Ridge";
  site.m_lat = 45.6;
  const CMtStn before = site;

  CmdUI reprocess(Cmd::ReProcess);
  ASSERT_TRUE(f.doc.Update(reprocess));
  EXPECT_TRUE(reprocess.Enabled().value_or(false));
  f.dialogs.prcesScripts.push_back([&](CMtPrcesDlg& dlg) {
    EXPECT_TRUE(dlg.m_reprocessing);
    EXPECT_EQ(dlg.FileCount(), 2u);
    EXPECT_EQ(dlg.m_refType, 1);  // the site's local E
    EXPECT_TRUE(dlg.m_okEnabled);
    dlg.m_calFolder = (dir / "cal").string();
    return dlg.OnOK();  // by location: two sites of box 21
  });
  f.doc.Execute(Cmd::ReProcess);
  // The profile order may move the sites; the current one stays the
  // re-processed site.
  ASSERT_EQ(f.doc.Sites().size(), 2u);
  const size_t cur = static_cast<size_t>(f.doc.CurStn());
  ASSERT_LT(cur, 2u);
  EXPECT_EQ(f.doc.Sites()[cur].m_siteName, "Ridge");
  EXPECT_EQ(f.doc.Sites()[cur].m_lat, 45.6);
  EXPECT_EQ(f.doc.Sites()[cur].m_fileNames.size(), 1u);
  EXPECT_EQ(f.doc.Sites()[1 - cur].m_fileNames.size(), 1u);
  EXPECT_EQ(f.doc.UndoStn().m_fileNames, before.m_fileNames);
  EXPECT_EQ(f.doc.UndoIndex(), f.doc.CurStn());

  CmdUI undo(Cmd::UndoProcessing);
  f.doc.Update(undo);
  EXPECT_TRUE(undo.Enabled().value_or(false));
  f.doc.Execute(Cmd::UndoProcessing);
  EXPECT_EQ(f.doc.Sites()[cur].m_fileNames.size(), 2u);
  f.doc.Execute(Cmd::UndoProcessing);
  EXPECT_EQ(f.doc.Sites()[cur].m_fileNames.size(), 1u);

  // Another site where the undo copy's site was (the list changed, and the
  // document looked for the copy's site again): nothing to undo there.
  f.doc.Work().EditSite(cur) = MakeSite("Other", 45.6, 7.25, 3);
  f.doc.OnSitesChanged();
  EXPECT_FALSE(f.doc.CanUndoProcessing());
  f.doc.Execute(Cmd::UndoProcessing);
  EXPECT_EQ(f.doc.Sites()[static_cast<size_t>(f.doc.CurStn())].m_siteName, "Other");
}

TEST(MtProcess, AReprocessingThatMovesTheStartCanBeUndone) {
  DocFixture f;
  const fs::path& dir = f.dir.path();
  // One box at one place from 10:00 and from 10:10: one site from 10:00.
  const std::vector<std::string> both = {Record(dir, 21, 45.50, Layered(), 8),
                                         Record(dir, 21, 45.50, Layered(), 8, 10)};
  f.dialogs.prcesScripts.push_back(UserRun(f.ui, dir / "cal", both));
  f.doc.Execute(Cmd::MtProcess);
  ASSERT_EQ(f.doc.Sites().size(), 1u);
  const CMtStn before = f.doc.Sites()[0];
  ASSERT_EQ(before.m_fileNames.size(), 2u);

  // Re-processed without the 10:00 file: the site starts ten minutes later.
  f.dialogs.prcesScripts.push_back([&](CMtPrcesDlg& dlg) {
    for (size_t i = 0; i < dlg.FileCount(); ++i)
      if (dlg.m_heads[i].m_startTime == before.m_startTime) dlg.OnGridSelChanging(static_cast<int>(i) + 1);
    dlg.OnDeleteFile();
    dlg.m_calFolder = (dir / "cal").string();
    return dlg.FileCount() == 1 && dlg.OnOK();
  });
  f.doc.Execute(Cmd::ReProcess);
  ASSERT_EQ(f.doc.Sites().size(), 1u);
  EXPECT_EQ(f.doc.Sites()[0].m_startTime, before.m_startTime + 600);

  // Undo gives back the earlier result, bit for bit; a second undo the later.
  CmdUI undo(Cmd::UndoProcessing);
  f.doc.Update(undo);
  EXPECT_TRUE(undo.Enabled().value_or(false));
  f.doc.Execute(Cmd::UndoProcessing);
  const CMtStn& restored = f.doc.Sites()[0];
  EXPECT_EQ(restored.m_startTime, before.m_startTime);
  EXPECT_EQ(restored.m_fileNames, before.m_fileNames);
  ASSERT_EQ(restored.m_freqs.size(), before.m_freqs.size());
  for (size_t i = 0; i < before.m_freqs.size(); ++i) {
    EXPECT_EQ(restored.m_freqs[i].m_crossPow.Matrix, before.m_freqs[i].m_crossPow.Matrix) << i;
  }
  f.doc.Execute(Cmd::UndoProcessing);
  EXPECT_EQ(f.doc.Sites()[0].m_startTime, before.m_startTime + 600);
}

TEST(MtProcess, DownloadFolderCommands) {
  DocFixture f;
  const fs::path folder = f.dir / "download";
  f.doc.m_boxLink->SetLocalFolder(folder.string());
  f.doc.Work().SetSites({MakeSite("Kept", 45.5, 7.25, 3)});
  const auto enabled = [&](int id) {
    CmdUI ui(id);
    f.doc.Update(ui);
    return ui.Enabled().value_or(false);
  };
  EXPECT_FALSE(enabled(Cmd::ProcessDownloadFolder));
  fs::create_directories(folder);
  EXPECT_TRUE(enabled(Cmd::ProcessDownloadFolder));
  EXPECT_TRUE(enabled(Cmd::ProcessToday));
  EXPECT_FALSE(enabled(Cmd::ProcessLastSite));

  // No TS file: no dialog, no "Close"; the user is told why.
  f.doc.Execute(Cmd::ProcessDownloadFolder);
  EXPECT_EQ(f.dialogs.prcesShown, 0);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, "No TS file is in the download folder " + folder.string() + ".");
  tstest::WritePattern(folder / "0021202405011000.TS2", tstest::TinyHead(), 2);
  f.doc.Execute(Cmd::ProcessToday);
  EXPECT_EQ(f.dialogs.prcesShown, 0);
  ASSERT_EQ(f.ui.messages.size(), 2u);
  EXPECT_EQ(f.ui.messages[1].text, "No TS file of today (local time) is in the download folder " + folder.string() + ".");
  EXPECT_EQ(f.doc.Sites().size(), 1u);

  std::string date = TimeToDateString(GetLocalTimeT());
  std::erase(date, '-');
  // Files named as today's recordings that are no TS files: the dialog
  // would open empty, so it does not open; the message names each file.
  const fs::path notTs1 = folder / ("0021" + date + "0100.TS2");
  const fs::path notTs2 = folder / ("0022" + date + "0100.TS2");
  ASSERT_TRUE(zr7test::WriteFileBytes(notTs1, "not a recording"));
  ASSERT_TRUE(zr7test::WriteFileBytes(notTs2, std::string(40, '\0')));
  f.doc.Execute(Cmd::ProcessToday);
  EXPECT_EQ(f.dialogs.prcesShown, 0);
  ASSERT_EQ(f.ui.messages.size(), 3u);
  const std::string& none = f.ui.messages[2].text;
  EXPECT_EQ(none.rfind("None of the 2 files can be processed; the processing dialog is not opened.\n\n", 0), 0u) << none;
  EXPECT_NE(none.find(notTs1.filename().string() + ": "), std::string::npos) << none;
  EXPECT_NE(none.find(notTs2.filename().string() + ": "), std::string::npos) << none;
  EXPECT_EQ(f.doc.Sites().size(), 1u);
  fs::remove(notTs1);
  fs::remove(notTs2);

  const fs::path todays = folder / ("0021" + date + "0000.TS2");
  tstest::WritePattern(todays, tstest::TinyHead(), 2);

  // Cancelling the dialog keeps the sites.
  f.dialogs.prcesScripts.push_back([&](CMtPrcesDlg& dlg) {
    EXPECT_EQ(dlg.FileCount(), 1u);
    EXPECT_EQ(dlg.m_heads.at(0).m_path, todays.string());
    return false;
  });
  f.doc.Execute(Cmd::ProcessToday);
  EXPECT_EQ(f.doc.Sites().size(), 1u);

  // OK closes the sites first (here the dialog formed no site to add).
  f.dialogs.prcesScripts.push_back([&](CMtPrcesDlg& dlg) {
    EXPECT_EQ(dlg.FileCount(), 2u);
    return true;
  });
  f.doc.Execute(Cmd::ProcessDownloadFolder);
  EXPECT_TRUE(f.doc.Sites().empty());
  EXPECT_EQ(f.doc.CurStn(), -1);
  EXPECT_EQ(f.dialogs.prcesShown, 2);
}

TEST(MtProcess, FilesHandedToTheDialogFromTheBoxLink) {
  const auto entry = [](const char* name, DownloadState state, int64_t size) {
    auto e = std::make_shared<CFTPFileStatus>();
    e->m_name = name;
    e->m_state = state;
    e->m_size = size;
    return std::shared_ptr<const CFTPFileStatus>(e);
  };
  zr7test::TempDir dir;
  const std::string folder = dir.path().string();
  for (const char* name : {"a.TS2", "b.TS2", "c.TS2", "d.TS2", "e.TS2"}) {
    ASSERT_TRUE(zr7test::WriteFileBytes(dir / name, "1234"));
  }
  using enum DownloadState;
  const RemoteList list = {entry("a.TS2", Downloaded, 4), entry("b.TS2", Acquiring, 4),
                           entry("c.TS2", LastSiteDownloaded, 4), entry("d.TS2", LastSite, 9),
                           entry("x.TS2", LastSiteDownloaded, 4)};

  // While a download runs: the files still recorded or still incomplete wait.
  std::vector<std::string> files;
  for (const char* name : {"a.TS2", "b.TS2", "c.TS2", "d.TS2", "e.TS2"}) files.push_back((dir / name).string());
  KeepFinishedDownloads(files, list, folder);
  EXPECT_EQ(files, (std::vector<std::string>{(dir / "a.TS2").string(), (dir / "c.TS2").string(),
                                             (dir / "e.TS2").string()}));

  // The last site: its recorded paths, else the downloaded files of its state.
  EXPECT_EQ(CollectLastSiteFiles({"/d/2.TS2", "/d/1.TS2"}, list, folder),
            (std::vector<std::string>{"/d/1.TS2", "/d/2.TS2"}));
  EXPECT_EQ(CollectLastSiteFiles({}, list, folder),
            (std::vector<std::string>{(dir / "c.TS2").string(), (dir / "x.TS2").string()}));
}

TEST(MtProcess, ReferenceChoiceOfAReprocessedSite) {
  struct Case {
    int32_t refType;
    double rmtEx, rmtEy;
    const char* rmtHx;
    int32_t choice;
  };
  const Case cases[] = {{1, 0, 0, "", 0}, {3, 0, 0, "", 2},     {2, 0, 0, "", 1},     {8, 0, 0, "", 1},
                        {0, 50, 50, "R1", 5}, {0, 50, 50, "", 4}, {0, 0, 50, "", 4}, {0, 50, 0, "R1", 3}};
  for (const Case& c : cases) {
    CMtStn site;
    site.m_impRefType = ImpRefType{c.refType};
    site.m_rmtExDipole = c.rmtEx;
    site.m_rmtEyDipole = c.rmtEy;
    site.m_rmtHxCoil = c.rmtHx;
    EXPECT_EQ(ToInt(ReprocessRefChoice(site)), c.choice) << c.refType << " " << c.rmtEx << " " << c.rmtHx;
  }
}

TEST(MtProcess, CalibrationFolderLookup) {
  struct Case {
    const char* coilId;  // first line of settings/CoilId.txt; nullptr: no file
    std::vector<const char*> folders;
    const char* expected;
  };
  const Case cases[] = {
      {"mine", {"mine", "settings/Cal", "program/Cal"}, "mine"},
      {"gone\r", {"settings/Cal", "program/Cal"}, "settings/Cal"},
      {nullptr, {"program/Cal"}, "program/Cal"},
      {nullptr, {}, ""},
  };
  for (const Case& c : cases) {
    DocFixture f;
    for (const char* folder : c.folders) fs::create_directories(f.dir / folder);
    if (c.coilId) {
      ASSERT_TRUE(zr7test::WriteFileBytes(f.dir / "settings" / "CoilId.txt",
                                          (f.dir / c.coilId).string() + "\nignored\n"));
    }
    f.doc.m_calFolder = "stale";
    f.doc.FindCalFiles("");
    EXPECT_EQ(f.doc.m_calFolder, *c.expected ? (f.dir / c.expected).string() : "") << c.expected;
  }
}

}  // namespace
