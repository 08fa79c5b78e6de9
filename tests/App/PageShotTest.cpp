// Pages as the window shows them on the offscreen platform, each kept as a
// PNG in the build folder: the EMAP section's image over the depths its data
// reach and no further, every site of the site map inside its frame, and the
// time axis of a 75 Hz recording in whole seconds. The checks look at the
// window's pixels; where they need to know where a text stands, the page is
// drawn once more with the same fonts into a context that also keeps its
// texts, and that drawing must match the window's pixel for pixel. With
// those texts every page of PageCases.h is also checked, in the fonts the
// window really uses (the recording context's font model is narrower), for
// texts that meet and for texts that leave their frame.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <climits>
#include <map>
#include <complex>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "KeepingQtDc.h"
#include "App/core/Zr7ProView.h"
#include "PageCases.h"
#include "SurveyCases.h"
#include "App/ui/ViewWidget.h"
#include "libprs/plot/EmapSection.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "libprs/plot/StackPlot.h"
#include "libprs/plot/TsPlot.h"
#include "support/DocTestKit.h"
#include "support/QtTestApp.h"
#include "support/RecordingDc.h"
#include "support/SynthSite.h"
#include "support/TsTestFiles.h"
#include "tools/tsgen/Content.h"

namespace {

namespace fs = std::filesystem;

// The document and view in a window of a laptop's client size, shown offscreen.
struct ShotWindow {
  ShotWindow(int width, int height) : view(f.doc), widget(view, nullptr, nullptr, nullptr) {
    widget.resize(width, height);
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
  }
  // The window's picture, kept under name in the build folder (unless name
  // is empty).
  QImage Shot(const std::string& name) {
    view.Invalidate();
    const QImage shot = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (name.empty()) return shot;
    const fs::path png = zr7test::BinaryDir() / name;
    EXPECT_TRUE(shot.save(QString::fromStdString(png.string()), "PNG")) << png;
    return shot;
  }
  // The page drawn again into an image of the window's size, keeping its
  // records; its pixels must be the shot's.
  std::vector<DcRecord> Redraw(const QImage& shot, std::vector<RecordingDc::Text>* texts = nullptr) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    std::vector<DcRecord> records;
    {
      KeepingQtDc dc(image);
      view.OnDraw(dc, {0, 0, widget.width(), widget.height()});
      records = dc.records;
      if (texts) *texts = pagecases::Texts(dc.records);
    }
    EXPECT_TRUE(image == shot) << "the second drawing differs from the window's";
    return records;
  }
  DocFixture f;
  CZr7ProView view;
  ViewWidget widget;
};

// Pixels of the rectangle (device, right and bottom excluded) for which is holds.
template <typename Pred>
int CountPixels(const QImage& image, const DcRect& r, Pred is) {
  int n = 0;
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, image.height()); ++y) {
    for (int x = std::max(r.left, 0); x < std::min(r.right, image.width()); ++x) n += is(image.pixel(x, y));
  }
  return n;
}

bool Dark(QRgb c) { return qGray(c) < 128; }

// What is seen of a tick label in the window's picture: the rows of its
// box that hold a dark pixel.
pagecases::LabelInk InkOf(const QImage& shot) {
  return [&shot](const plottest::TickText& t) {
    int top = INT_MAX, bottom = INT_MIN;
    for (int y = std::max(t.box.top, 0); y < std::min(t.box.bottom, shot.height()); ++y) {
      for (int x = std::max(t.box.left, 0); x < std::min(t.box.right, shot.width()); ++x) {
        if (qGray(shot.pixel(x, y)) < 160) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    return top <= bottom ? std::pair{top, bottom} : pagecases::ModelDigitRows(t);
  };
}

// Site k of a north-south profile, 550 m apart, over a half-space of
// resistivity rho (both modes of phase 45 degrees) at 100 Hz down to 0.05 Hz: a
// more resistive earth is seen deeper, so the columns reach different depths.
CMtStn ProfileSite(int k, double rho) {
  CMtStn s = MakeSite("A0" + std::to_string(k + 1), 45.5 + k * 550.0 / 111132.0, 7.25, 12);
  s.m_offset = 550.0 * k;
  for (CMtFreq& r : s.m_freqs) {
    r.m_tensor.Zxy = std::sqrt(rho * r.m_freq / 0.4) * std::complex<double>(1, 1);
    r.m_tensor.Zyx = -r.m_tensor.Zxy;
    r.m_tensor.VarZyx = 0.01;
  }
  return s;
}

TEST(PageShot, TheEmapSectionImageShowsWhatTheDataReachAndNoMore) {
  TestApp();
  for (const QSize size : {QSize(1280, 690), QSize(1920, 970)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    ShotWindow w(size.width(), size.height());
    CZr7ProDoc& doc = w.f.doc;
    // Three sites as the demo has them (too few for the filter along the
    // profile): the shallowest column ends at a tenth of the deepest one's reach.
    doc.Work().SetSites({ProfileSite(0, 10.0), ProfileSite(1, 1000.0), ProfileSite(2, 100.0)});
    doc.ShowMode(DisplayMode::EmapSection);
    const QImage shot = w.Shot("page-section-" + std::to_string(size.width()) + ".png");
    const std::vector<DcRecord> records = w.Redraw(shot);
    const auto image = std::find_if(records.begin(), records.end(), [](const DcRecord& r) { return r.op == DcOp::Image; });
    ASSERT_NE(image, records.end());
    const DcRect shown{std::min(image->device[0].x, image->device[1].x), std::min(image->device[0].y, image->device[1].y),
                       std::max(image->device[0].x, image->device[1].x), std::max(image->device[0].y, image->device[1].y)};
    ASSERT_GT(shown.Width(), 100);
    ASSERT_GT(shown.Height(), 100);

    // The depth axis runs over the depths of the data, the columns stand
    // at offsets 0, 550 and 1100 m.
    const std::vector<SectionColumn>& columns = doc.m_emapSection.m_columns;
    ASSERT_EQ(columns.size(), 3u);
    double least = 1e300;
    double most = 0.0;
    for (const SectionColumn& c : columns) {
      ASSERT_FALSE(c.depths.empty());
      least = std::min(least, *std::min_element(c.depths.begin(), c.depths.end()));
      most = std::max(most, *std::max_element(c.depths.begin(), c.depths.end()));
    }
    EXPECT_EQ(doc.m_imgPrm.m_depthMin, least);
    EXPECT_EQ(doc.m_imgPrm.m_depthMax, most);
    const auto reach = [&](size_t k) { return *std::max_element(columns[k].depths.begin(), columns[k].depths.end()); };
    ASSERT_EQ(columns[0].offset, 0.0);
    ASSERT_LT(reach(0) * 5.0, reach(1));
    ASSERT_EQ(reach(1), most);
    // The window's row of a depth and column of an offset.
    const auto rowOf = [&](double depth) {
      return shown.top + static_cast<int>((depth - least) / (most - least) * shown.Height());
    };
    const auto columnOf = [&](double offset) {
      return shown.left + static_cast<int>(offset / 1100.0 * shown.Width());
    };
    const auto count = [&](double offsetA, double offsetB, double depthA, double depthB, auto is) {
      return CountPixels(shot, {columnOf(offsetA), rowOf(depthA), columnOf(offsetB), rowOf(depthB)}, is);
    };
    const auto white = [](QRgb c) { return c == kWhite; };
    const auto colour = [](QRgb c) { return c != kWhite && !Dark(c); };
    // Down to the deepest site's reach its column is coloured, ...
    EXPECT_EQ(count(500.0, 600.0, least + 0.05 * (most - least), 0.95 * most, white), 0);
    // ... and so is the shallow site's column down to its own reach; below
    // it, farther than half a spacing from the deep column, nothing was
    // measured: white, no basement invented.
    EXPECT_EQ(count(20.0, 200.0, least + 0.05 * (reach(0) - least), 0.95 * reach(0), white), 0);
    EXPECT_EQ(count(20.0, 200.0, 1.1 * reach(0), 0.95 * most, colour), 0);
    EXPECT_GT(count(20.0, 200.0, 1.1 * reach(0), 0.95 * most, white), 0);
  }
}

TEST(PageShot, AOnePercentSectionShowsOneColourAtEveryDepth) {
  // Twenty sites whose resistivities lie within 1 % of each other, varying
  // along the profile and from one frequency to the next: less than a
  // colour band apart, so the image in the window shows one colour, no
  // hairline of another band at any depth.
  TestApp();
  for (const QSize size : {QSize(1280, 690), QSize(1920, 970)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    ShotWindow w(size.width(), size.height());
    std::vector<CMtStn> sites;
    for (int k = 0; k < 20; ++k) {
      CMtStn s = ProfileSite(k, 100.0);
      s.m_siteName = "S" + std::to_string(k + 1);
      for (size_t i = 0; i < s.m_freqs.size(); ++i) {
        CMtFreq& r = s.m_freqs[i];
        const double rho = 100.0 * (1.0 + 0.005 * std::sin(0.9 * static_cast<double>(i) + 0.4 * k));
        r.m_tensor.Zxy = std::sqrt(rho * r.m_freq / 0.4) * std::complex<double>(1, 1);
        r.m_tensor.Zyx = -r.m_tensor.Zxy;
      }
      sites.push_back(s);
    }
    w.f.doc.Work().SetSites(sites);
    w.f.doc.ShowMode(DisplayMode::EmapSection);
    const QImage shot = w.Shot("page-section-uniform-" + std::to_string(size.width()) + ".png");
    const std::vector<DcRecord> records = w.Redraw(shot);
    const auto image = std::find_if(records.begin(), records.end(), [](const DcRecord& r) { return r.op == DcOp::Image; });
    ASSERT_NE(image, records.end());
    // Inside the frame line: the image's pixels by colour.
    const DcRect shown{std::min(image->device[0].x, image->device[1].x) + 2,
                       std::min(image->device[0].y, image->device[1].y) + 2,
                       std::max(image->device[0].x, image->device[1].x) - 2,
                       std::max(image->device[0].y, image->device[1].y) - 2};
    std::map<QRgb, int> colours;
    for (int y = shown.top; y < shown.bottom; ++y) {
      for (int x = shown.left; x < shown.right; ++x) {
        if (shot.pixel(x, y) != kWhite) ++colours[shot.pixel(x, y)];
      }
    }
    ASSERT_FALSE(colours.empty());
    int most = 0, all = 0;
    for (const auto& [c, n] : colours) {
      most = std::max(most, n);
      all += n;
    }
    EXPECT_EQ(all - most, 0) << colours.size() << " colours";
  }
}

TEST(PageShot, EverySiteOfTheSiteMapLiesInsideTheFrame) {
  TestApp();
  struct Case {
    const char* name;
    std::vector<CMtStn> sites;
  } cases[] = {
      // The demo's survey: three sites on a line 1.1 km long from 45.5000 north.
      {"the demo", {MakeSite("A01", 45.5, 7.25, 2), MakeSite("A02", 45.505, 7.25, 2), MakeSite("A03", 45.51, 7.25, 2)}},
      {"a far remote", {MakeSite("A01", 45.5, 7.25, 2), MakeSite("A02", 45.505, 7.26, 2), MakeSite("REF", 45.6, 7.4, 2)}},
  };
  for (const Case& c : cases) {
    for (const QSize size : {QSize(1280, 690), QSize(1920, 970)}) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << size.width() << "x" << size.height());
      ShotWindow w(size.width(), size.height());
      CZr7ProDoc& doc = w.f.doc;
      doc.Work().SetSites(c.sites);
      doc.Work().SelectStn(0);
      doc.m_siteLabelMode = 2;  // the site names, the longest labels
      doc.ShowMode(DisplayMode::SiteMap);
      const std::string name = std::string("page-site-map-") + (c.sites.size() == 3 && c.sites[2].m_siteName == "A03" ? "demo-" : "remote-") +
                               std::to_string(size.width()) + ".png";
      const QImage shot = w.Shot(name);
      std::vector<RecordingDc::Text> texts;
      const std::vector<DcRecord> records = w.Redraw(shot, &texts);
      // The frame: the square drawn with the wide pen, black in the window.
      const auto square = std::find_if(records.begin(), records.end(),
                                       [](const DcRecord& r) { return r.op == DcOp::Polyline && r.pen.width == 3; });
      ASSERT_NE(square, records.end());
      constexpr int kBig = std::numeric_limits<int>::max();
      DcRect frame{kBig, kBig, -kBig, -kBig};
      for (const DcPoint& p : square->device) {
        frame.left = std::min(frame.left, p.x);
        frame.right = std::max(frame.right, p.x);
        frame.top = std::min(frame.top, p.y);
        frame.bottom = std::max(frame.bottom, p.y);
      }
      ASSERT_GT(frame.Width(), 200);
      EXPECT_TRUE(Dark(shot.pixel(frame.left, (frame.top + frame.bottom) / 2)));
      EXPECT_TRUE(Dark(shot.pixel((frame.left + frame.right) / 2, frame.bottom)));

      // Every marker pixel (the current site red, the others blue) lies
      // inside the frame, clear of its edges by a twentieth of it at least,
      // and there is one marker at each site.
      const int marginX = frame.Width() / 20;
      const int marginY = frame.Height() / 20;
      const DcRect inside{frame.left + marginX, frame.top + marginY, frame.right - marginX, frame.bottom - marginY};
      const auto marker = [](QRgb p) { return p == kRed || p == kBlue; };
      const int all = CountPixels(shot, {0, 0, shot.width(), shot.height()}, marker);
      EXPECT_GT(all, 0);
      EXPECT_EQ(CountPixels(shot, inside, marker), all);
      for (size_t k = 0; k < doc.Sites().size(); ++k) {
        const CMtStn& s = doc.Sites()[k];
        DcPoint pt;
        doc.m_siteMap.WorldToScreen(s.m_planeX, s.m_planeY, pt);
        // (The profile line may cross it.)
        EXPECT_GE(CountPixels(shot, {pt.x - 3, pt.y - 3, pt.x + 4, pt.y + 4},
                              [k](QRgb p) { return p == (k == 0 ? kRed : kBlue); }),
                  24)
            << s.m_siteName;
        // Its name stands inside the frame, clear of the tick labels outside it.
        const auto label = std::find_if(texts.begin(), texts.end(), [&s](const auto& t) { return t.text == s.m_siteName; });
        ASSERT_NE(label, texts.end()) << s.m_siteName;
        EXPECT_GT(label->box.left, frame.left) << s.m_siteName;
        EXPECT_LT(label->box.right, frame.right) << s.m_siteName;
        EXPECT_GT(label->box.top, frame.top) << s.m_siteName;
        EXPECT_LT(label->box.bottom, frame.bottom) << s.m_siteName;
        EXPECT_GT(CountPixels(shot, label->box, Dark), 0) << s.m_siteName;
      }
    }
  }
}

TEST(PageShot, TheTimeAxisOfA75HzRecordingReadsWholeSeconds) {
  TestApp();
  ShotWindow w(1440, 780);
  // One record of a minute at 75 Hz, as the box writes its slowest band.
  tsgen::FileSpec spec = tsgen::MakeFileSpec(tstest::TinyHead(5, 4500, 75), 2);
  tsgen::SineContent content({{0.5, 100.0, 0.0}, {3.0, 20.0, 30.0}});
  const fs::path path = w.f.dir.path() / "0007202405011000.TS5";
  ASSERT_EQ(tsgen::WriteTsFile(path, spec, content), "");
  w.f.ui.openFiles.push_back({path.string()});
  w.view.OnOpenTsFile();
  ASSERT_EQ(ToInt(w.f.doc.m_nDisplayMode), 10);
  w.f.doc.UpdateAllViews();  // as after a command
  const QImage shot = w.Shot("page-time-series-75hz.png");
  std::vector<RecordingDc::Text> texts;
  w.Redraw(shot, &texts);

  // The time labels are the whole seconds 0, 6, ... 60, each shown in
  // the window; none reads a hundredth short.
  std::vector<std::string> times;
  for (const RecordingDc::Text& t : texts) {
    if (t.text.find('.') == std::string::npos || t.text.find(':') != std::string::npos) continue;
    times.push_back(t.text);
    EXPECT_GT(CountPixels(shot, t.box, Dark), 0) << t.text;
  }
  EXPECT_EQ(times, (std::vector<std::string>{"0.00", "6.00", "12.00", "18.00", "24.00", "30.00", "36.00", "42.00",
                                             "48.00", "54.00", "60.00"}));
  const auto unit = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.text == "(sec)"; });
  EXPECT_NE(unit, texts.end());
}

// The shared recorded site with its phases in their quadrants, as the
// processing command leaves them.
const CMtStn& RecordedSite() {
  static const CMtStn site = [] {
    CMtStn s = synth::SiteWithSegments();
    s.FixPhaseQuadrant();
    return s;
  }();
  return site;
}

// Every page of PageCases.h in a window at each client size, drawn from
// the recorded site, checked in the fonts the window really uses: no two
// texts meet, and every text stays within its frame and the window.
class PageInWindow : public testing::TestWithParam<std::tuple<pagecases::Page, QSize>> {
 protected:
  const pagecases::Page& page() const { return std::get<0>(GetParam()); }
  QSize size() const { return std::get<1>(GetParam()); }
  // What the window drew: its records and texts, and the frames of the page.
  struct Drawing {
    std::vector<DcRecord> records;
    std::vector<RecordingDc::Text> texts;
    DcRect client;
    std::vector<const CPlotFrame*> frames;
  };
  // The page shown in the window and drawn again with its texts kept.
  Drawing Draw(ShotWindow& w) {
    pagecases::ShowPage(w.f, w.view, page(), RecordedSite());
    const QImage shot = w.Shot("");
    Drawing d;
    d.records = w.Redraw(shot, &d.texts);
    EXPECT_FALSE(d.texts.empty());
    d.client = DcRect{0, 0, size().width(), size().height()};
    d.frames = pagecases::DrawnFrames(w.f.doc, page().mode, d.client);
    return d;
  }
};

TEST_P(PageInWindow, NoTwoTextsOverlapInTheWindowsFonts) {
  TestApp();
  ShotWindow w(size().width(), size().height());
  const Drawing d = Draw(w);
  EXPECT_EQ(pagecases::Overlaps(d.texts), "");
}

TEST_P(PageInWindow, EveryTextStaysInItsFrameInTheWindowsFonts) {
  TestApp();
  ShotWindow w(size().width(), size().height());
  const Drawing d = Draw(w);
  EXPECT_EQ(pagecases::TextsOutOfPlace(d.records, d.frames, d.client, pagecases::PageGivenTitles(w.f.doc, page().mode)),
            "");
}

TEST_P(PageInWindow, EveryTickLabelStandsOnItsLineInTheWindowsFonts) {
  // Each tick label centred on the line of its value, at even steps, at
  // round angles on an axis of degrees.
  TestApp();
  ShotWindow w(size().width(), size().height());
  const Drawing d = Draw(w);
  EXPECT_EQ(pagecases::TickLabelsOffTheirLines(d.records, d.frames), "");
  EXPECT_EQ(pagecases::OwnAxisLabelsOffTheirLines(w.f.doc, d.records, page().mode), "");
}

TEST_P(PageInWindow, CentredTitlesStandCentredInTheWindowsFonts) {
  TestApp();
  ShotWindow w(size().width(), size().height());
  const Drawing d = Draw(w);
  EXPECT_EQ(pagecases::TitlesOffCentre(w.f.doc, d.records, d.frames, page().mode, d.client), "");
}

TEST_P(PageInWindow, TickLabelsReadAtAGlanceInTheWindowsFonts) {
  // Tick digits of an em of 12 pixels at least, 6 pixels at least between
  // two labels of an axis, a decade written alike on every axis of the
  // page and the frames side by side drawn alike, in the fonts the window
  // uses. The page is kept as a PNG in the build folder.
  TestApp();
  ShotWindow w(size().width(), size().height());
  pagecases::ShowPage(w.f, w.view, page(), RecordedSite());
  const QImage shot = w.Shot("page-" + pagecases::CaseName(page(), size().width()) + ".png");
  const std::vector<DcRecord> records = w.Redraw(shot);
  const std::vector<const CPlotFrame*> frames =
      pagecases::DrawnFrames(w.f.doc, page().mode, DcRect{0, 0, size().width(), size().height()});
  EXPECT_EQ(pagecases::TickLabelsSmallOrTouching(records, frames, 12, 6, InkOf(shot)), "");
  EXPECT_EQ(pagecases::DecadeLabelFaults(records, frames), "");
  EXPECT_EQ(pagecases::FramesNotAlike(records, frames), "");
  EXPECT_EQ(pagecases::FramesAtUnevenGaps(frames), "");
  EXPECT_EQ(pagecases::FramesOfOneXRangeApart(frames), "");
  EXPECT_EQ(pagecases::AxesPaddedBeyondTheirData(frames), "");
  EXPECT_EQ(pagecases::TurnedTextsNotUpward(records), "");
}

// The pages of the generated 20-site survey (SurveyCases.h) in a window of
// each client size, each drawn once in the fonts the window uses and put
// through every whole-page check; those of 1280 x 800 kept as PNGs in the
// build folder.
class SurveyInWindow : public testing::TestWithParam<std::tuple<surveycases::SurveyPage, QSize>> {};

TEST_P(SurveyInWindow, EveryCheckOfThePageHolds) {
  TestApp();
  const surveycases::SurveyPage& page = std::get<0>(GetParam());
  const QSize size = std::get<1>(GetParam());
  ShotWindow w(size.width(), size.height());
  w.f.doc.m_bAutoRange = true;
  surveycases::ShowSurveyPage(w.f, w.view, page);
  const QImage shot = w.Shot(size.width() == 1280 ? "page-" + pagecases::CaseName(page.page, size.width()) + ".png" : "");
  const std::vector<DcRecord> records = w.Redraw(shot);
  const DcRect client{0, 0, size.width(), size.height()};
  const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(w.f.doc, page.page.mode, client);
  EXPECT_EQ(pagecases::PageFaults(w.f.doc, records, frames, page.page.mode, client, InkOf(shot)), "");
}

INSTANTIATE_TEST_SUITE_P(Survey, SurveyInWindow,
                         testing::Combine(testing::ValuesIn(surveycases::kSurveyPages),
                                          testing::Values(QSize(1280, 690), QSize(1440, 780), QSize(1920, 970))),
                         [](const testing::TestParamInfo<SurveyInWindow::ParamType>& info) {
                           return pagecases::CaseName(std::get<0>(info.param).page, std::get<1>(info.param).width());
                         });

// One size of page gives every multi-site mode one layout in the window's
// fonts: the axis titles and legends in each frame in all four modes, or
// once for the page in all four, for the survey's sites in a 2 x 2 grid
// (and a 6 x 6 one at 1280 x 800).
TEST(PageShot, EveryModeOfAGridPageTakesOneLayout) {
  TestApp();
  const DisplayMode modes[] = {DisplayMode::MultiRho, DisplayMode::MultiPhase, DisplayMode::MultiBostick,
                               DisplayMode::MultiStrike};
  for (const QSize size : {QSize(1280, 690), QSize(1440, 780), QSize(1920, 970)}) {
    ShotWindow w(size.width(), size.height());
    w.f.doc.Work().SetSites(surveycases::GridSurvey());
    w.f.doc.OnSitesChanged();
    for (const int layout : {2, 10}) {
      if (layout == 10 && size.width() != 1280) continue;
      SCOPED_TRACE(testing::Message() << "layout " << layout << ", " << size.width());
      w.f.doc.m_multiPlot.m_layout = layout;
      std::string first;
      for (const DisplayMode mode : modes) {
        w.f.doc.ShowMode(mode);
        QImage image(w.widget.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
          KeepingQtDc dc(image);
          w.view.OnDraw(dc, {0, 0, size.width(), size.height()});
        }
        const CMultiSitePlot& page = w.f.doc.m_multiPlot;
        const std::string given = std::string(page.m_pageXTitle.empty() ? "x title in the frames" : "x title once") +
                                  (page.m_pageYTitle.empty() ? ", y title in the frames" : ", y title once") +
                                  (page.m_pageLegends.empty() ? ", legends in the frames" : ", legends once");
        if (mode == modes[0]) first = given;
        EXPECT_EQ(given, first) << "mode " << ToInt(mode);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageInWindow,
                         testing::Combine(testing::ValuesIn(pagecases::kPages),
                                          testing::Values(QSize(1280, 690), QSize(1440, 780), QSize(1920, 970))),
                         [](const testing::TestParamInfo<PageInWindow::ParamType>& info) {
                           return pagecases::CaseName(std::get<0>(info.param), std::get<1>(info.param).width());
                         });

}  // namespace
