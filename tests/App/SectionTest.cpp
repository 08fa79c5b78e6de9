// The EMAP section in the application: the view draws it in mode 8, the
// XYZ export writes what it shows, and the section settings command carries
// the dialog's values into the image parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "App/core/CommandIds.h"
#include "App/core/Zr7ProView.h"
#include "libprs/plot/EmapSection.h"
#include "support/DocTestKit.h"
#include "support/RecordingDc.h"
#include "support/SynthSite.h"

namespace {

namespace fs = std::filesystem;

constexpr DcRect kClient{0, 0, 1200, 900};

// Site k of a north-south profile, 500 m apart, over a 100 ohm.m half-space
// (Zxy of phase 45 degrees) at 100, 50, 25 and 12.5 Hz.
CMtStn SectionSite(int k, double rho = 100.0) {
  CMtStn s = MakeSite(std::string(1, static_cast<char>('A' + k)), 45.5 + k * 500.0 / 111132.0, 7.25, 4);
  s.m_offset = 500.0 * k;
  for (CMtFreq& r : s.m_freqs) r.m_tensor.Zxy = std::sqrt(rho * r.m_freq / 0.4) * std::complex<double>(1, 1);
  return s;
}

// The colours of the section image, the white of cells without data left out.
std::set<uint8_t> ImageColours(const CEmapSection& page) {
  std::set<uint8_t> colours(page.m_hDib.pixels.begin(), page.m_hDib.pixels.end());
  colours.erase(static_cast<uint8_t>(page.m_hDib.palette.size() - 1));
  return colours;
}

// The section settings opened and closed with OK after the user's steps.
void ChangeSectionSettings(DocFixture& f, std::function<void(CSetImgColorDlg&)> steps) {
  f.dialogs.imgColorScripts.push_back([steps](CSetImgColorDlg& d) {
    steps(d);
    return d.OnOK();
  });
  f.doc.Execute(Cmd::EmapDisplaySettings);
}

SectionColumn OneSample(double offset) {
  SectionColumn c;
  c.offset = offset;
  c.depths = {10};
  c.values = {1};
  return c;
}

TEST(Section, ViewDrawsTheEmapSectionOfTheSites) {
  DocFixture f;
  CZr7ProView view(f.doc);
  for (int k = 0; k < 4; ++k) f.doc.Work().AddSite(SectionSite(k));
  f.doc.ShowMode(DisplayMode{8});
  RecordingDc dc;
  view.OnDraw(dc, kClient);
  EXPECT_EQ(f.doc.m_emapSection.m_columns.size(), 4u);
  EXPECT_EQ(dc.Find(DcOp::Image).size(), 1u);
  const std::vector<DcRecord> texts = dc.Find(DcOp::DrawText);
  ASSERT_EQ(texts.size(), 1u);
  // The title says which impedance the section shows; each site's mark
  // carries its name.
  EXPECT_EQ(texts[0].text.rfind("XY EMAP Resistivity Section ( Smooth Factor: 1.0; Line Azimuth: ", 0), 0u);
  for (const char* name : {"A", "B", "C", "D"}) EXPECT_NE(dc.FindText(name), nullptr) << name;
  EXPECT_EQ(f.doc.m_imgPrm.m_levels.size(), 12u);  // the default table, made by the layout

  // Sites whose XY curves are TM say so.
  f.doc.Work().EditSites([&](std::vector<CMtStn>& sites) {
    for (CMtStn& s : sites) s.m_teTmMode = TeTmMode::XyIsTm;
  });
  f.doc.UpdateAllViews();
  EXPECT_EQ(f.doc.m_imgPrm.m_title.rfind("XY(TM) EMAP Resistivity Section ( ", 0), 0u);

  // With all sites at one place no section is drawn, the page says why, and
  // nothing is left to export.
  f.doc.Work().EditSites([&](std::vector<CMtStn>& sites) {
    for (CMtStn& s : sites) s.m_lat = 45.5;
  });
  f.doc.UpdateAllViews();  // as after a command
  dc.Clear();
  view.OnDraw(dc, kClient);
  EXPECT_TRUE(dc.Find(DcOp::Image).empty());
  ASSERT_EQ(dc.TextBoxes().size(), 1u);
  EXPECT_EQ(dc.TextBoxes()[0].text, "No EMAP section: it needs sites at two places at least");
  EXPECT_TRUE(f.doc.m_emapSection.m_columns.empty());
}

// A nearly uniform earth (20 sites reading 99.45 to 101.57 ohm.m, less than
// 0.01 decade apart, or within 1 %) reads as one colour, never as layers,
// not even as hairlines of the next colour where the image's interpolation
// reaches past the values; so it does after "Default Color Table".
TEST(Section, ANearlyUniformSectionReadsAsOneColour) {
  for (const auto& [low, high] : {std::pair{99.45, 101.57}, std::pair{99.5, 100.5}}) {
    SCOPED_TRACE(low);
    DocFixture f;
    std::vector<CMtStn> sites;
    for (int k = 0; k < 20; ++k) sites.push_back(SectionSite(k, low + ((k * 7) % 20) * (high - low) / 19.0));
    f.doc.Work().SetSites(sites);
    f.doc.ShowMode(DisplayMode::EmapSection);
    ASSERT_EQ(f.doc.m_emapSection.m_columns.size(), 20u);
    ASSERT_FALSE(f.doc.m_emapSection.m_hDib.pixels.empty());
    EXPECT_EQ(ImageColours(f.doc.m_emapSection).size(), 1u);

    ChangeSectionSettings(f, [](CSetImgColorDlg& d) { d.m_defaultTable = true; });
    ASSERT_FALSE(f.doc.m_emapSection.m_hDib.pixels.empty());
    EXPECT_EQ(ImageColours(f.doc.m_emapSection).size(), 1u);
  }
}

// A section whose values vary within 1 % along the profile and with depth
// (each site's resistivity swinging by half a percent from one frequency to
// the next, its phase 45 degrees): less than one colour band apart, so the
// image shows one colour, no hairline of another band at any depth.
TEST(Section, AOnePercentSectionShowsNoLinesOfAnotherBand) {
  for (int pattern = 0; pattern < 3; ++pattern) {
    SCOPED_TRACE(pattern);
    DocFixture f;
    std::vector<CMtStn> sites;
    for (int k = 0; k < 36; ++k) {
      CMtStn s = MakeSite("S" + std::to_string(k), 45.5 + k * 200.0 / 111132.0, 7.25, 24);
      s.m_offset = 200.0 * k;
      for (size_t i = 0; i < s.m_freqs.size(); ++i) {
        CMtFreq& r = s.m_freqs[i];
        const double swing = pattern == 0   ? std::sin(0.9 * static_cast<double>(i) + 0.4 * k)
                             : pattern == 1 ? ((k + static_cast<int>(i)) % 2 == 0 ? 1.0 : -1.0)
                                            : (k % 2 == 0 ? 1.0 : -1.0);
        const double rho = 100.0 * (1.0 + 0.0049 * swing);
        r.m_tensor.Zxy = std::sqrt(rho * r.m_freq / 0.4) * std::complex<double>(1, 1);
      }
      sites.push_back(s);
    }
    f.doc.Work().SetSites(sites);
    f.doc.ShowMode(DisplayMode::EmapSection);
    ASSERT_EQ(f.doc.m_emapSection.m_columns.size(), 36u);
    const CEmapSection& page = f.doc.m_emapSection;
    ASSERT_FALSE(page.m_hDib.pixels.empty());
    // The values the columns hold lie within 1 % of each other.
    double low = 1e300, high = 0.0;
    for (const SectionColumn& c : page.m_columns) {
      for (double v : c.values) {
        low = std::min(low, v);
        high = std::max(high, v);
      }
    }
    ASSERT_GT(low, 0.0);
    ASSERT_LT(high / low, 1.011);
    // Pixels of any colour but the one most of the image shows.
    std::map<uint8_t, size_t> count;
    const uint8_t white = static_cast<uint8_t>(page.m_hDib.palette.size() - 1);
    for (uint8_t p : page.m_hDib.pixels) {
      if (p != white) ++count[p];
    }
    ASSERT_FALSE(count.empty());
    size_t most = 0, all = 0;
    for (const auto& [colour, n] : count) {
      most = std::max(most, n);
      all += n;
    }
    EXPECT_EQ(all - most, 0u) << count.size() << " colours";
  }
}

// The depth range and colour table the program computes follow the sites
// shown; those the user fixed in the section settings stay, and the page
// says so, until "Default Color Table" or until the project changes.
TEST(Section, ComputedRangesFollowTheSitesAndFixedOnesStay) {
  DocFixture f;
  CZr7ProView view(f.doc);
  const CImgPrm& prm = f.doc.m_imgPrm;
  const auto show = [&](double rho) {
    std::vector<CMtStn> sites;
    for (int k = 0; k < 4; ++k) sites.push_back(SectionSite(k, rho * (1 + k)));
    f.doc.Work().SetSites(sites);
    f.doc.UpdateAllViews();  // as after the processing
  };
  const auto drawn = [&] {
    RecordingDc dc;
    view.OnDraw(dc, kClient);
    std::vector<std::string> notes;
    for (const char* note : {"Color table fixed", "Depth range fixed"}) {
      if (dc.FindText(note)) notes.push_back(note);
    }
    return notes;
  };
  show(10.0);
  f.doc.ShowMode(DisplayMode::EmapSection);
  const std::vector<double> levels10 = prm.m_levels;
  const double deepest10 = prm.m_depthMax;
  ASSERT_EQ(levels10.size(), 12u);
  // Sites of 10 to 40 ohm.m.
  EXPECT_GT(levels10.front(), 0.9);
  EXPECT_LT(levels10.front(), std::log10(40.0));
  EXPECT_EQ(drawn(), std::vector<std::string>{});

  // Sites of ten times the resistivity: a table and depths of their own.
  show(100.0);
  EXPECT_GT(prm.m_levels.front(), levels10.front() + 0.9);
  EXPECT_GT(prm.m_depthMax, 2.0 * deepest10);
  // The settings closed with OK as they were shown fix nothing.
  ChangeSectionSettings(f, [](CSetImgColorDlg&) {});
  EXPECT_FALSE(prm.m_tableFixed || prm.m_depthFixed);
  show(10.0);
  EXPECT_EQ(prm.m_levels, levels10);
  EXPECT_EQ(prm.m_depthMax, deepest10);

  // The user's colours and depth range stay with other sites, and the page
  // says that they are fixed.
  ChangeSectionSettings(f, [](CSetImgColorDlg& d) {
    d.OnReverseColor();
    d.m_end = 200.0;
  });
  const std::vector<uint32_t> colours = prm.m_colors;
  EXPECT_EQ(colours.front(), 0x000099u);
  show(100.0);
  EXPECT_EQ(prm.m_levels, levels10);
  EXPECT_EQ(prm.m_colors, colours);
  EXPECT_EQ(prm.m_depthMax, 200.0);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Color table fixed", "Depth range fixed"}));
  // Only the depth range fixed.
  ChangeSectionSettings(f, [](CSetImgColorDlg& d) { d.m_defaultTable = true; });
  ChangeSectionSettings(f, [](CSetImgColorDlg& d) { d.m_end = 300.0; });
  EXPECT_GT(prm.m_levels.front(), levels10.front() + 0.9);
  EXPECT_EQ(drawn(), std::vector<std::string>{"Depth range fixed"});

  // "Close": the next sites get a table and depths of their own.
  f.doc.Execute(Cmd::Close);
  show(10.0);
  f.doc.ShowMode(DisplayMode::EmapSection);
  EXPECT_EQ(prm.m_levels, levels10);
  EXPECT_EQ(prm.m_depthMax, deepest10);
  EXPECT_EQ(drawn(), std::vector<std::string>{});
}

// Five sites over a 100 ohm-m half-space, four recorded from 2533 Hz down
// and the middle one at 75 Hz only (from 16.5 Hz down): the section shows no
// value of the middle site above the Bostick depth of its highest frequency
// (876 m), white at its offset there, and the model's 100 ohm-m below.
TEST(Section, ASiteRecordedAt75HzOnlyIsBlankAboveItsOwnDepths) {
  DocFixture f;
  std::vector<CMtStn> sites;
  for (int k = 0; k < 5; ++k) {
    CMtStn s = SectionSite(k);
    s.m_freqs.clear();
    for (double f0 = k == 2 ? 16.5 : 2533.0; f0 > 0.1; f0 /= std::sqrt(10.0)) {
      CMtFreq r;
      r.m_freq = f0;
      r.m_tensor.Zxy = std::sqrt(100.0 * f0 / 0.4) * std::complex<double>(1, 1);
      r.m_tensor.Zyx = -r.m_tensor.Zxy;
      s.m_freqs.push_back(r);
    }
    sites.push_back(s);
  }
  f.doc.Work().SetSites(sites);
  f.doc.ShowMode(DisplayMode::EmapSection);
  const CEmapSection& page = f.doc.m_emapSection;
  const CImgPrm& prm = f.doc.m_imgPrm;
  ASSERT_EQ(page.m_columns.size(), 5u);
  ASSERT_FALSE(page.m_hDib.pixels.empty());
  ASSERT_FALSE(prm.m_logDepth);
  // sqrt(rho / (2 pi mu0 f)).
  const double top = std::sqrt(100.0 / (7.895683520871486e-06 * 16.5));
  EXPECT_NEAR(page.m_columns[2].depths.front() / top, 1.0, 1e-6);  // the filter's single-precision weights

  const std::vector<std::vector<double>> grid = page.MakeGrid(prm);
  const int n = prm.m_gridSize;
  const double step = (prm.m_depthMax - prm.m_depthMin) / n;
  const int width = page.m_hDib.width;
  const double first = page.m_columns.front().offset;
  const double last = page.m_columns.back().offset;
  const int x = static_cast<int>(std::lround((page.m_columns[2].offset - first) / (last - first) * (width - 1)));
  const uint8_t white = static_cast<uint8_t>(page.m_hDib.palette.size() - 1);
  int blank = 0, shown = 0;
  for (int i = 0; i < n; ++i) {
    const double depth = prm.m_depthMin + i * step;
    const size_t row = static_cast<size_t>(n - 1 - i);
    const uint8_t pixel = page.m_hDib.pixels[row * static_cast<size_t>(width) + static_cast<size_t>(x)];
    if (depth < 0.99 * top) {
      // The neighbours have values there; the middle site has none.
      if (depth < 0.99 * page.m_columns[1].depths.front()) continue;
      EXPECT_GT(grid[row][2], 1e30) << depth;
      EXPECT_LT(grid[row][1], 1e30) << depth;
      EXPECT_EQ(pixel, white) << depth;
      ++blank;
    } else if (depth > 1.01 * top && depth < page.m_columns[2].depths.back()) {
      EXPECT_NEAR(grid[row][2], prm.m_logValue ? 2.0 : 100.0, prm.m_logValue ? 0.005 : 1.0) << depth;
      EXPECT_NE(pixel, white) << depth;
      ++shown;
    }
  }
  EXPECT_GT(blank, 10);
  EXPECT_GT(shown, 10);
}

TEST(Section, ExportWritesTheSectionLinesWithCrLf) {
  const std::string header = "Offset(m),   Depth(m),     (ohm.m)\r\n";
  struct Case {
    const char* name;
    int mode;
    std::string target;  // below the test folder; "" cancels the dialog
    bool asked;          // the save dialog was shown
    std::string message;  // the start of the message shown
    std::string content;  // of the target afterwards ("" none)
    size_t entries;       // in the folder afterwards: no temporary file stays
  } cases[] = {
      {"another mode", 9, "a.xyz", false, "", "", 2},
      {"cancelled", 8, "", true, "", "", 2},
      {"written", 8, "a.xyz", true, "", header + "0,  10, 1\r\n250,  10, 1\r\n", 3},
      {"an old file replaced", 8, "old.xyz", true, "", header + "0,  10, 1\r\n250,  10, 1\r\n", 2},
      {"no such folder", 8, "none/a.xyz", true, "Fail to  open file", "", 2},
      {"a folder in the way", 8, "folder", true, "Failed to write ", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    const fs::path dir = f.dir / "out";
    fs::create_directories(dir / "folder" / "inside");
    zr7test::WriteFileBytes(dir / "old.xyz", "old");
    f.doc.m_nDisplayMode = DisplayMode{c.mode};
    f.doc.m_imgPrm.m_title = "EMAP title";
    f.doc.m_emapSection.m_columns = {OneSample(0), OneSample(250)};
    f.ui.saveFiles = {c.target.empty() ? std::nullopt : std::optional<std::string>((dir / c.target).string())};
    f.doc.Execute(Cmd::ExportEmapXyz);

    ASSERT_EQ(f.ui.fileRequests.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      // The dialog names the command, not the section.
      EXPECT_EQ(f.ui.fileRequests[0].title, "Export EMAP To XYZ File");
      EXPECT_EQ(f.ui.fileRequests[0].filter, "XYZ File (*.xyz)|*.xyz|All Files (*.*)|*.*||");
      EXPECT_EQ(f.ui.fileRequests[0].defaultExt, "xyz");
    }
    ASSERT_EQ(f.ui.messages.size(), c.message.empty() ? 0u : 1u) << (f.ui.messages.empty() ? "" : f.ui.messages[0].text);
    if (!c.message.empty()) {
      EXPECT_EQ(f.ui.messages[0].text.rfind(c.message, 0), 0u) << f.ui.messages[0].text;
      EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Error);
    }
    if (!c.content.empty()) {
      EXPECT_EQ(zr7test::ReadFileBytes(dir / c.target).value_or(""), c.content);
      EXPECT_EQ(f.ui.waitCursors, 1);
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder" / "inside"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, c.entries);
  }
}

TEST(Section, SettingsCommandStoresWhatTheDialogGivesBack) {
  // Levels 1, 10 and 100 ohm.m in red, green and blue; depths 10 to 1000 m
  // below a highest site at 1200 m.
  const auto setUp = [](CImgPrm& p) {
    p.m_levels = {0, 1, 2};
    p.m_colors = {0xff0000, 0x00ff00, 0x0000ff};
    p.m_depthMin = 10;
    p.m_depthMax = 1000;
    p.m_maxElevation = 1200;
  };
  using Script = std::function<bool(CSetImgColorDlg&)>;
  struct Case {
    const char* name;
    std::function<void(CImgPrm&)> more;  // further set-up
    Script script;                         // what the user does; empty: not shown
    std::vector<double> levels;
    std::vector<uint32_t> colours;
    double depthMin, depthMax;
  } cases[] = {
      {"cancelled", nullptr, [](CSetImgColorDlg& d) { d.m_start = 1; return false; }, {0, 1, 2},
       {0xff0000, 0x00ff00, 0x0000ff}, 10, 1000},
      {"new levels and a colour",
       nullptr,
       [](CSetImgColorDlg& d) {
         EXPECT_EQ(d.m_levels, (std::vector<double>{1, 10, 100}));
         EXPECT_EQ(d.m_start, 10.0);
         d.m_levels = {1000, 1, 100};
         d.m_colors[0] = DcColor(1, 2, 3);
         d.m_end = 500;
         return d.OnOK();
       },
       {0, 2, 3},
       {0x00ff00, 0x0000ff, 0x010203},
       10,
       500},
      {"a level not above 0 keeps the table", nullptr,
       [](CSetImgColorDlg& d) {
         d.m_levels[0] = 0;
         return d.OnOK();
       },
       {0, 1, 2}, {0xff0000, 0x00ff00, 0x0000ff}, 10, 1000},
      {"default table, range from the data", nullptr,
       [](CSetImgColorDlg& d) {
         d.m_defaultTable = true;
         d.m_start = 5;
         return d.OnOK();
       },
       {}, {}, 0, 0},
      {"log depth switched on", nullptr,
       [](CSetImgColorDlg& d) {
         d.m_logDepth = true;
         return d.OnOK();
       },
       {0, 1, 2}, {0xff0000, 0x00ff00, 0x0000ff}, 0, 0},
      {"log depth shown in metres",
       [](CImgPrm& p) {
         p.m_logDepth = true;
         p.m_depthMin = 1;
         p.m_depthMax = 3;
       },
       [](CSetImgColorDlg& d) {
         EXPECT_DOUBLE_EQ(d.m_end, 1000.0);
         d.m_start = 100;
         return d.OnOK();
       },
       {0, 1, 2}, {0xff0000, 0x00ff00, 0x0000ff}, 2, 3},
      {"elevations entered", [](CImgPrm& p) { p.m_elevation = true; },
       [](CSetImgColorDlg& d) {
         EXPECT_EQ(d.m_start, 1190.0);
         d.m_start = 1100;
         d.m_end = 1150;
         return d.OnOK();
       },
       {0, 1, 2}, {0xff0000, 0x00ff00, 0x0000ff}, 50, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    f.doc.m_nDisplayMode = DisplayMode{8};
    setUp(f.doc.m_imgPrm);
    if (c.more) c.more(f.doc.m_imgPrm);
    f.dialogs.imgColorScripts = {c.script};
    f.doc.Execute(Cmd::EmapDisplaySettings);
    EXPECT_EQ(f.dialogs.imgColorShown, 1);
    EXPECT_EQ(f.listener.refreshes, 1);
    const CImgPrm& p = f.doc.m_imgPrm;
    ASSERT_EQ(p.m_levels.size(), c.levels.size());
    for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_NEAR(p.m_levels[i], c.levels[i], 1e-12);
    EXPECT_EQ(p.m_colors, c.colours);
    EXPECT_NEAR(p.m_depthMin, c.depthMin, 1e-12);
    EXPECT_NEAR(p.m_depthMax, c.depthMax, 1e-12);
    EXPECT_FALSE(f.doc.IsModified());  // no file keeps the section settings
  }

  // Outside mode 8 the command opens nothing.
  DocFixture f;
  f.doc.m_nDisplayMode = DisplayMode{13};
  f.doc.Execute(Cmd::EmapDisplaySettings);
  EXPECT_EQ(f.dialogs.imgColorShown, 0);
  EXPECT_EQ(f.listener.refreshes, 0);
}

TEST(Section, CommandsAreEnabledInTheSectionModes) {
  DocFixture f;
  CommandRouter router;
  router.SetTargets({&f.doc});
  for (int mode : {0, 7, 8, 9, 12, 13, 20, 24, 25, 200}) {
    SCOPED_TRACE(mode);
    f.doc.m_nDisplayMode = DisplayMode{mode};
    const bool section = mode == 8 || (mode >= 13 && mode <= 24);
    EXPECT_EQ(router.Query(Cmd::ExportEmapXyz).enabled, section);
    EXPECT_EQ(router.Query(Cmd::EmapDisplaySettings).enabled, section);
  }
}

}  // namespace

namespace {

// Box serial's recording at rate (6000 Hz: one-second records from 10:00;
// 75 Hz: one-minute records from 10:02) standing at latitude lat over a
// 100 ohm.m half-space, with 1 % noise on every channel; all boxes see the
// same sources. Returns the file's path.
std::string HalfSpaceRecording(const fs::path& dir, uint16_t serial, double lat, int rate, int records) {
  const tsgen::FileSpec file =
      synth::StandingFile(rate, rate == 75 ? 4500 : 6000, records, serial, lat, rate == 75 ? 2 : 0);
  tsgen::MtSiteSpec spec;
  spec.model.rho = {100.0};
  spec.instrument = synth::FieldInstrument();
  spec.noise.ratio = {0.01, 0.01, 0.01, 0.01, 0.01};
  spec.noise.seed = serial;
  spec.sources.seed = 7;
  std::string error;
  fs::create_directories(dir / "data");
  const fs::path path = tsgen::WriteMtSite(dir / "data", file, spec, dir / "cal", error);
  EXPECT_EQ(error, "");
  return path.string();
}

}  // namespace

// Twelve sites 100 m apart over a 100 ohm.m half-space, recorded at 6000 Hz
// and 75 Hz with 1 % noise and processed as "MT Process..." does: the two
// bands agree where they meet (every point within its noise of the model),
// and the section of the default colour table shows one colour, no band of
// another class at any depth.
TEST(Section, AHalfSpaceRecordedWithOnePercentNoiseShowsOneColour) {
  DocFixture f;
  const fs::path& dir = f.dir.path();
  std::vector<std::string> files;
  for (int k = 0; k < 12; ++k) {
    const double lat = 45.5 + k * 100.0 / 111132.0;
    files.push_back(HalfSpaceRecording(dir, static_cast<uint16_t>(101 + k), lat, 6000, 60));
    files.push_back(HalfSpaceRecording(dir, static_cast<uint16_t>(101 + k), lat, 75, 10));
  }
  f.dialogs.prcesScripts.push_back([&f, dir, files](CMtPrcesDlg& dlg) {
    f.ui.folders.push_back((dir / "cal").string());
    dlg.OnSelectCalFolder();
    f.ui.openFiles.push_back(files);
    dlg.OnAddTsFiles();
    return dlg.m_okEnabled && dlg.OnOK();
  });
  ASSERT_TRUE(f.doc.Execute(Cmd::MtProcess));
  EXPECT_TRUE(f.ui.messages.empty()) << f.ui.messages.front().text;
  ASSERT_EQ(f.doc.Sites().size(), 12u);
  for (const CMtStn& s : f.doc.Sites()) {
    size_t points = 0;
    for (const CMtFreq& r : s.m_freqs) {
      if (r.m_freq < 3.0 || r.m_freq > 1000.0) continue;
      double rho = 0.0;
      ASSERT_TRUE(r.GetRhoXy(rho, nullptr, s.m_impRefType, 1.0)) << s.m_siteName << " " << r.m_freq;
      EXPECT_NEAR(rho / 100.0, 1.0, 0.02) << s.m_siteName << " " << r.m_freq;
      ++points;
    }
    EXPECT_GT(points, 20u) << s.m_siteName;
  }

  f.doc.ShowMode(DisplayMode::EmapSection);
  const CEmapSection& page = f.doc.m_emapSection;
  ASSERT_EQ(page.m_columns.size(), 12u);
  ASSERT_FALSE(page.m_hDib.pixels.empty());
  EXPECT_EQ(ImageColours(page).size(), 1u);
}
