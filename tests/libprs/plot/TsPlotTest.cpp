// The time-series display: display gains, layout and time units, the info
// line with the record's shown state, traces of known signals in the time
// and the spectrum view, the shown windows, and starting afresh.
#include "libprs/plot/TsPlot.h"

#include "libprs/plot/TsSpectra.h"
#include "support/RecordingDc.h"
#include "support/TestSupport.h"
#include "support/TsTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fs = std::filesystem;

namespace {

// The recording context's default font: 7-pixel characters, 16-pixel lines.
constexpr int kCw = 7;
constexpr int kLh = 16;
constexpr DcRect kClient{0, 0, 1000, 800};

// A file of three records of a sinusoid (amplitude 2, 5 Hz) at 100 Hz, 200
// samples per record; record 1 is disabled in the file.
class TsPlotFile : public ::testing::Test {
 protected:
  void Write(int channels, int rate, int samples, std::vector<tsgen::Sine> sines) {
    tsgen::Head head = tstest::TinyHead(channels, samples, rate);
    tsgen::FileSpec spec = tsgen::MakeFileSpec(head, 3);
    for (tsgen::RecordBlock& block : spec.records) {
      block.battery1 = 125;
      block.battery2 = 124;
      block.temperature = -5;
      block.satellites = 9;
    }
    spec.records[1].enabled = 0;
    tsgen::SineContent content(std::move(sines));
    ASSERT_EQ(tsgen::WriteTsFile(m_path, spec, content), "");
    m_plot.Reset({}, 1.0);
    ASSERT_TRUE(m_plot.OpenTsFile(m_path.string()));
    ASSERT_EQ(m_plot.File().ReadRecord(0), 0);
  }
  void SetUp() override { Write(5, 100, 200, {{5.0, 2.0, 0.0}}); }

  void Draw(const DcRect& client = kClient) {
    m_dc.Clear();
    m_plot.PrepareDC(m_dc);
    if (m_plot.m_viewKind == TsViewKind::Time) {
      m_plot.DrawTime(m_dc, client);
    } else {
      m_plot.DrawSpectra(m_dc, client);
    }
  }
  // The trace of channel c (the c-th polyline).
  std::vector<DcPoint> Trace(std::size_t c) const {
    const std::vector<DcRecord> lines = m_dc.Find(DcOp::Polyline);
    return c < lines.size() ? lines[c].points : std::vector<DcPoint>{};
  }
  std::size_t DashedLines() const {
    const std::vector<DcRecord> lines = m_dc.Find(DcOp::Line);
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const DcRecord& r) {
      return r.pen.style == DcPenStyle::Dash && r.pen.color == DcColor(0, 0, 255);
    }));
  }

  zr7test::TempDir m_dir;
  fs::path m_path = m_dir / "000120240501100.TS2";
  CTsPlot m_plot;
  RecordingDc m_dc;
};

TEST(TsPlotGains, DisplayFactorsByGainMode) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    TsGainMode mode;
    double eDb, hDb;
    std::vector<double> factors;  // Ex, Ey, Hx, Hy
  } cases[] = {
      {"same gain per type", TsGainMode::AutoPerType, 0, 0, {0.9 / 0.8, 0.9 / 0.8, 0.18, 0.18}},
      {"gain per channel", TsGainMode::AutoPerChannel, 0, 0, {4.5, 1.125, 1000000.0, 0.18}},  // Hx is silent
      {"fixed gains", TsGainMode::Fixed, 20, -6, {10.0, 10.0, 0.501187, 0.501187}},
      {"unknown mode", TsGainMode{7}, 0, 0, {3.0, 3.0, 3.0, 3.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTsPlot plot;
    plot.m_dispFactors.assign(5, 3.0);
    // Ex peaks at 0.2, Ey at -0.8, Hy at 5; a damaged sample counts for nothing.
    plot.File().m_chData = {{0.2f, -0.1f}, {0.3f, -0.8f}, {0.0f, 0.0f}, {-2.0f, 5.0f, nan}};
    plot.m_gainMode = c.mode;
    plot.m_eGainDb = c.eDb;
    plot.m_hGainDb = c.hDb;
    plot.ScaleRecord();
    for (std::size_t i = 0; i < c.factors.size(); ++i) EXPECT_NEAR(plot.m_dispFactors[i], c.factors[i], 1e-6) << i;
    EXPECT_EQ(plot.m_dispFactors[4], 3.0);  // no Hz samples: kept
  }
}

TEST_F(TsPlotFile, GridDivisionsFollowTheHeight) {
  struct Case {
    int height;        // in line heights
    std::size_t dashed;  // inner grid lines; 0 with nothing drawn at all
  } cases[] = {{9, 0}, {10, 2}, {40, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    Draw({0, 0, 100 * kCw, c.height * kLh});
    EXPECT_EQ(DashedLines(), c.dashed);
    EXPECT_EQ(m_dc.Records().empty(), c.height < 10);
  }
  // Ten line heights: a plot of six, three divisions labelled 0 to 2000 ms
  // (the record's 200 samples at 100 Hz).
  Draw({0, 0, 100 * kCw, 10 * kLh});
  EXPECT_EQ(m_plot.m_rcPlot, (DcRect{12 * kCw, 2 * kLh, 98 * kCw, 8 * kLh}));
  EXPECT_NE(m_dc.FindText("2000"), nullptr);
  EXPECT_NE(m_dc.FindText("667"), nullptr);
}

TEST_F(TsPlotFile, TheTimeAxisOfA75HzRecordReadsWholeSeconds) {
  Write(5, 75, 4500, {{1.0, 1.0, 0.0}});  // one minute
  Draw();
  EXPECT_DOUBLE_EQ(m_plot.m_timeEnd, 60.0);
  for (const char* label : {"0.00", "6.00", "24.00", "30.00", "54.00", "60.00"}) {
    EXPECT_NE(m_dc.FindText(label), nullptr) << label;
  }
  EXPECT_EQ(m_dc.FindText("59.99"), nullptr);
  // The last sample still lies inside the window, just above the bottom.
  const std::vector<DcRecord> traces = m_dc.Find(DcOp::Polyline);
  ASSERT_FALSE(traces.empty());
  EXPECT_LT(traces[0].points.back().y, m_plot.m_rcPlot.bottom);
  EXPECT_GE(traces[0].points.back().y, m_plot.m_rcPlot.bottom - 2);
}

TEST_F(TsPlotFile, TimeUnitsFollowTheWindowWidth) {
  Write(5, 100, 1000, {{1.0, 1.0, 0.0}});  // a record of 10 s
  struct Case {
    double start, end;
    const char* unit;
    const char* lastLabel;
  } cases[] = {
      {0.0, 4.0, "(milli sec)", "4000"},
      {0.0, 4.01, "(sec)", "4.01"},
      {2.0, 2.05, "(micro sec)", "2050000"},
      {0.0, 0.1, "(micro sec)", "100000"},
      {5.0, 2.0, "(sec)", "10.00"},  // an invalid window becomes the whole record
      {0.0, 10.5, "(sec)", "10.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    m_plot.m_timeStart = c.start;
    m_plot.m_timeEnd = c.end;
    Draw();
    EXPECT_NE(m_dc.FindText(c.unit), nullptr);
    EXPECT_NE(m_dc.FindText(c.lastLabel), nullptr);
  }
}

TEST_F(TsPlotFile, InfoLineShowsTheRecordAndItsShownState) {
  struct Case {
    int record;
    bool toggled;
    const char* text;
    bool red;
  } cases[] = {
      {0, false, "1/3; Sample Rate: 100; Bat1: 12.5 V; Bat2: 12.4 V; Temp(C): -5; Sat: 9; Time: 2024-05-01 10:00:00 UTC", false},
      {1, false, "2/3; Sample Rate: 100; Bat1: 12.5 V; Bat2: 12.4 V; Temp(C): -5; Sat: 9; Time: 2024-05-01 10:00:01 UTC  (Disabled)", true},
      {1, true, "2/3; Sample Rate: 100; Bat1: 12.5 V; Bat2: 12.4 V; Temp(C): -5; Sat: 9; Time: 2024-05-01 10:00:01 UTC", false},
      {2, true, "3/3; Sample Rate: 100; Bat1: 12.5 V; Bat2: 12.4 V; Temp(C): -5; Sat: 9; Time: 2024-05-01 10:00:02 UTC  (Disabled)", true},
  };
  for (const TsViewKind view : {TsViewKind::Time, TsViewKind::Spectrum}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "view " << static_cast<int>(view) << ", record " << c.record);
      ASSERT_EQ(m_plot.File().ReadRecord(c.record), 0);
      if (c.toggled) m_plot.ToggleRecord();
      m_plot.m_viewKind = view;
      Draw();
      Draw();  // drawing again never changes the shown state
      const DcRecord* line = m_dc.FindText(std::string("S/N: 7; Record: ") + c.text);
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->textColor, c.red ? DcColor(255, 0, 0) : kDcBlack);
      EXPECT_EQ(m_dc.GetTextColor(), kDcBlack);
      // The column of axis labels is titled by what it labels.
      EXPECT_NE(m_dc.FindText(view == TsViewKind::Time ? "Ch(dB)" : "Freq(Hz)"), nullptr);
      if (c.toggled) m_plot.ToggleRecord();  // back to the file's state
    }
  }
}

// The page names its file: on the record's line when both fit beside the
// unit label, else on a line of its own above it; never over another text.
TEST_F(TsPlotFile, TheInfoLineNamesTheFile) {
  struct Case {
    int width;  // client width in characters
    bool oneLine;
  } cases[] = {{160, true}, {135, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Draw({0, 0, c.width * kCw, 800});
    const DcRecord* name = m_dc.FindText("File: 000120240501100.TS2;");
    const DcRecord* line = m_dc.FindText(
        "S/N: 7; Record: 1/3; Sample Rate: 100; Bat1: 12.5 V; Bat2: 12.4 V; Temp(C): -5; Sat: 9; Time: "
        "2024-05-01 10:00:00 UTC");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(line, nullptr);
    const DcRect a = RecordingDc::TextBox(*name);
    const DcRect b = RecordingDc::TextBox(*line);
    EXPECT_EQ(a.top == b.top, c.oneLine);
    EXPECT_TRUE(c.oneLine ? a.right <= b.left : a.bottom <= b.top);
    const DcRect unit = RecordingDc::TextBox(*m_dc.FindText("(milli sec)"));
    for (const DcRect& r : {a, b}) {
      EXPECT_GE(r.left, unit.right);
      EXPECT_GE(r.top, m_plot.m_rcPlot.bottom);
      EXPECT_LE(r.bottom, 800);
    }
  }
}

TEST_F(TsPlotFile, TimeTracesFollowTheSamples) {
  // Automatic gain per channel: the peak of 2 fills nine tenths of half a
  // column; the record starts at the top of the plot on a crest (cosine), so
  // its first point lies right of the column's centre.
  m_plot.m_gainMode = TsGainMode::AutoPerChannel;
  Draw();
  const DcRect& rc = m_plot.m_rcPlot;
  const int column = rc.Width() / 5;
  EXPECT_NE(m_dc.FindText("Ex(-7)"), nullptr);  // 20 log10(0.45)
  for (std::size_t c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    const std::vector<DcPoint> trace = Trace(c);
    ASSERT_GE(trace.size(), 100u);
    const int centre = rc.left + static_cast<int>(c) * column + column / 2;
    const int swing = static_cast<int>(0.9 * rc.Width() / 10.0);
    EXPECT_EQ(trace.front(), (DcPoint{centre + swing, rc.top}));
    // The window ends one sample interval after the last sample.
    EXPECT_LT(trace.back().y, rc.bottom);
    EXPECT_GE(trace.back().y, rc.bottom - rc.Height() / 100);
    int lowest = centre;
    int highest = centre;
    for (const DcPoint& p : trace) {
      lowest = std::min(lowest, p.x);
      highest = std::max(highest, p.x);
    }
    EXPECT_NEAR(highest - centre, swing, 1);
    EXPECT_NEAR(centre - lowest, swing, 1);
    EXPECT_EQ(m_dc.Find(DcOp::Polyline)[c].pen, (DcPen{DcPenStyle::Solid, 1, DcColor(0, 128, 128)}));
  }
  const auto redLines = [this] {
    std::vector<DcRecord> marks;
    for (const DcRecord& r : m_dc.Find(DcOp::Line)) {
      if (r.pen.color == DcColor(255, 0, 0)) marks.push_back(r);
    }
    return marks;
  };
  EXPECT_TRUE(redLines().empty());  // nothing clipped

  // A fixed gain of 20 dB swings the E channels ten times beyond their
  // columns: each trace stays in a band inside its own column, clear of the
  // separators and of its neighbours, and red marks beside both edges of
  // the band show where it is clipped. The H channels (-20 dB) swing within.
  m_plot.m_gainMode = TsGainMode::Fixed;
  m_plot.m_eGainDb = 20.0;
  m_plot.m_hGainDb = -20.0;
  Draw();
  EXPECT_NE(m_dc.FindText("Ex(20)"), nullptr);
  const std::vector<DcRecord> marks = redLines();
  for (std::size_t c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    const int left = rc.left + static_cast<int>(c) * column;
    const int right = left + column;
    int lowest = right;
    int highest = left;
    for (const DcPoint& p : Trace(c)) {
      lowest = std::min(lowest, p.x);
      highest = std::max(highest, p.x);
    }
    EXPECT_GE(lowest, left + 4);
    EXPECT_LE(highest, right - 4);
    const auto marked = [&](int x) {
      return std::count_if(marks.begin(), marks.end(), [&](const DcRecord& m) {
        return m.points.size() == 2 && m.points[0].x == x && m.points[1].x == x;
      });
    };
    if (c < 2) {
      EXPECT_GT(highest - lowest, column / 2);  // clipped, not flattened
      // A crest clipped for a stretch of rows: one mark per stretch, each
      // beside the band's edge, clear of the separators.
      EXPECT_GE(marked(lowest - 2), 2);
      EXPECT_GE(marked(highest + 2), 2);
      EXPECT_GT(lowest - 2, left + 1);
      EXPECT_LT(highest + 2, right - 1);
    } else {
      EXPECT_EQ(marked(lowest - 2) + marked(highest + 2), 0);
    }
  }
  EXPECT_FALSE(marks.empty());
}

TEST_F(TsPlotFile, SpectraShowTheLineOfASinusoid) {
  // 100 Hz at amplitude 0.5 V (-6 dB re 1 V) in a 1024 Hz file of 1024
  // samples: one bin per hertz.
  Write(4, 1024, 1024, {{100.0, 0.5, 0.0}});
  m_plot.m_viewKind = TsViewKind::Spectrum;
  m_plot.m_freqHigh = 900.0;  // beyond half the rate: reset at the draw
  Draw();
  EXPECT_EQ(m_plot.m_fftLength, 1024);
  EXPECT_EQ(m_plot.m_freqHigh, 512.0);
  const auto [dbMin, dbMax] = GetSpectraRange(m_plot.m_spectra);
  EXPECT_EQ(dbMax, 0.0);
  EXPECT_NE(m_dc.FindText("Ex (dB re 1 V)"), nullptr);
  EXPECT_EQ(m_dc.FindText("Ch(dB)"), nullptr);

  const DcRect& rc = m_plot.m_rcPlot;
  const int column = rc.Width() / 4;
  // The dB axis of each column: its labels at round steps, above the plot,
  // within the column; the trace reads the line's level on it.
  std::vector<std::vector<std::pair<double, int>>> ticks(4);  // per column: value, device x
  for (const RecordingDc::Text& t : m_dc.TextBoxes()) {
    if (t.box.bottom > rc.top || t.box.top < 3 * kLh / 2 - 1) continue;
    const int c = (t.box.left + t.box.right) / 2 >= rc.left ? ((t.box.left + t.box.right) / 2 - rc.left) / column : -1;
    ASSERT_GE(c, 0) << t.text;
    const double db = std::stod(t.text);
    EXPECT_EQ(std::fmod(db, 10.0), 0.0) << t.text;
    EXPECT_GE(t.box.left, rc.left + c * column) << t.text;
    EXPECT_LE(t.box.right, rc.left + (c + 1) * column) << t.text;
    ticks[static_cast<std::size_t>(c)].push_back({db, (t.box.left + t.box.right) / 2});
  }
  for (std::size_t c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    ASSERT_GE(ticks[c].size(), 3u);
    const auto [db0, x0] = ticks[c].front();
    const auto [db1, x1] = ticks[c].back();
    const std::vector<DcPoint> trace = Trace(c);
    ASSERT_FALSE(trace.empty());
    const auto peak = std::max_element(trace.begin(), trace.end(), [](DcPoint a, DcPoint b) { return a.x < b.x; });
    EXPECT_EQ(peak->y, rc.top + rc.Height() * 100 / 512);
    EXPECT_NEAR(db0 + (peak->x - x0) * (db1 - db0) / (x1 - x0), -6.02, 1.0);
    for (const DcPoint& p : trace) {
      ASSERT_GT(p.x, rc.left + static_cast<int>(c) * column);
      ASSERT_LT(p.x, rc.left + static_cast<int>(c + 1) * column);
    }
  }
}

TEST_F(TsPlotFile, EachDbAxisEndsOnItsLabels) {
  // The dB axis of every column spans the spectra's range moved out to the
  // step of its labels: its lowest and highest labels stand at the ends of
  // the band the trace is drawn in, so that no point of the trace lies
  // beyond the labelled values, at every count of channels and both sizes.
  // Lines at -6 dB and at -34 dB over a floor of -140 dB: the spectra's
  // range (to whole tens) from -140 to 0 or to -30 dB.
  for (const double amplitude : {0.5, 0.02}) {
  for (const int channels : {2, 4, 5}) {
    for (const DcRect& window : {DcRect{0, 0, 1280, 800}, DcRect{0, 0, 1920, 1080}}) {
      SCOPED_TRACE(testing::Message() << amplitude << " V, " << channels << " channels, " << window.right);
      Write(channels, 1024, 1024, {{100.0, amplitude, 0.0}});
      m_plot.m_viewKind = TsViewKind::Spectrum;
      Draw(window);
      const DcRect& rc = m_plot.m_rcPlot;
      const int column = rc.Width() / channels;
      std::vector<std::vector<std::pair<double, int>>> labels(static_cast<std::size_t>(channels));
      for (const RecordingDc::Text& t : m_dc.TextBoxes()) {
        if (t.box.bottom > rc.top || t.box.top < 3 * kLh / 2 - 1) continue;
        const int cx = (t.box.left + t.box.right) / 2;
        if (cx < rc.left) continue;
        labels[static_cast<std::size_t>(std::min((cx - rc.left) / column, channels - 1))].push_back({std::stod(t.text), cx});
      }
      for (std::size_t c = 0; c < labels.size(); ++c) {
        SCOPED_TRACE(c);
        std::sort(labels[c].begin(), labels[c].end());
        ASSERT_GE(labels[c].size(), 2u);
        const double step = labels[c][1].first - labels[c][0].first;
        for (std::size_t k = 1; k < labels[c].size(); ++k) EXPECT_EQ(labels[c][k].first - labels[c][k - 1].first, step);
        const int lowest = labels[c].front().second;
        const int highest = labels[c].back().second;
        const std::vector<DcPoint> trace = Trace(c);
        ASSERT_FALSE(trace.empty());
        for (const DcPoint& p : trace) {
          ASSERT_GE(p.x, lowest - 1);
          ASSERT_LE(p.x, highest + 1);
        }
      }
    }
  }
  }
}

TEST_F(TsPlotFile, SpectrumFrequencyAxisReadsRoundValuesAndBothEnds) {
  // Windows of the spectrum view and the labels of their frequency axis:
  // round values, and both ends, the Nyquist frequency of a 75 Hz
  // recording (37.5 Hz) with its own value.
  struct Case {
    int rate;
    double low, high;
    std::vector<std::string> labels;
    // At 1280 x 800, where they differ: a round label too near an end's
    // gives way to it.
    std::vector<std::string> narrow = {};
  };
  const Case cases[] = {
      {75, 0.0, 37.5, {"0", "5", "10", "15", "20", "25", "30", "35", "37.5"}},
      {75, 1.25, 37.5, {"1.25", "5", "10", "15", "20", "25", "30", "35", "37.5"}},
      {1024, 0.0, 512.0, {"0", "100", "200", "300", "400", "500", "512"}, {"0", "100", "200", "300", "400", "512"}},
      {1024, 100.0, 130.0, {"100", "105", "110", "115", "120", "125", "130"}},
      {6000, 0.0, 3000.0, {"0", "500", "1000", "1500", "2000", "2500", "3000"}},
      {75, 2.5, 7.5, {"2.5", "3.0", "3.5", "4.0", "4.5", "5.0", "5.5", "6.0", "6.5", "7.0", "7.5"}},
  };
  for (const Case& c : cases) {
    for (const DcRect& window : {DcRect{0, 0, 1280, 800}, DcRect{0, 0, 1920, 1080}}) {
      SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.low << " to " << c.high << ", " << window.right);
      Write(2, c.rate, c.rate, {{c.rate / 8.0, 0.5, 0.0}});
      m_plot.m_viewKind = TsViewKind::Spectrum;
      m_plot.m_freqLow = c.low;
      m_plot.m_freqHigh = c.high;
      Draw(window);
      const DcRect& rc = m_plot.m_rcPlot;
      std::vector<std::string> labels;
      for (const RecordingDc::Text& t : m_dc.TextBoxes()) {
        if (t.box.right > rc.left || t.box.top < rc.top - kLh) continue;
        labels.push_back(t.text);
        // Centred on the row of its frequency.
        const double f = std::stod(t.text);
        EXPECT_NEAR((t.box.top + t.box.bottom) / 2.0, rc.top + rc.Height() * (f - c.low) / (c.high - c.low), 1.0)
            << t.text;
      }
      EXPECT_EQ(labels, window.right == 1280 && !c.narrow.empty() ? c.narrow : c.labels);
    }
  }
}

TEST_F(TsPlotFile, SpectraFollowEveryChangeOfTheRecord) {
  // Spectra made again for unchanged samples are kept; a changed sample, a
  // new floor or another transform length gives what a fresh page computes.
  Write(2, 1024, 1024, {{100.0, 0.5, 0.0}});
  m_plot.m_viewKind = TsViewKind::Spectrum;
  Draw();
  const std::vector<std::vector<float>> first = m_plot.m_spectra;
  const auto fresh = [this](float floorDb, int32_t length) {
    CTsPlot page;
    page.File().m_chData = m_plot.File().m_chData;
    page.m_fftLength = length;
    page.CalcSpectra(floorDb);
    return page.m_spectra;
  };
  struct Step {
    const char* what;
    float sample;  // new value of channel 1's sample 7
    float floorDb;
    int32_t length;
  };
  const float kept = m_plot.File().m_chData[1][7];
  for (const Step& step : {Step{"same", kept, -140.0f, 1024}, Step{"sample", kept + 0.25f, -140.0f, 1024},
                           Step{"back", kept, -140.0f, 1024}, Step{"floor", kept, -20.0f, 1024},
                           Step{"length", kept, -20.0f, 256}}) {
    SCOPED_TRACE(step.what);
    m_plot.File().m_chData[1][7] = step.sample;
    m_plot.m_fftLength = step.length;
    m_plot.CalcSpectra(step.floorDb);
    EXPECT_EQ(m_plot.m_spectra, fresh(step.floorDb, step.length));
    EXPECT_EQ(m_plot.m_spectra[1] == first[1], step.sample == kept && step.floorDb == -140.0f);
  }
  EXPECT_EQ(m_plot.m_fftLength, 256);
  EXPECT_EQ(m_plot.m_spectra[0].size(), 128u);
}

TEST_F(TsPlotFile, WindowsMoveAndZoomWithinTheRecord) {
  CZr7TsFile& file = m_plot.File();
  file.m_head.sampleRate = 6000;
  file.m_head.nsamp = 6000;  // a record of 1 s
  struct Case {
    TsViewKind view;
    double start, end;
    char action;  // '+', '-', 'U' (Up: earlier, lower) or 'D' (Down)
    bool accepted;
    double newStart, newEnd;
  } cases[] = {
      {TsViewKind::Time, 0.0, 0.25, '-', true, 0.0, 0.5},
      {TsViewKind::Time, 0.0, 0.8, '-', false, 0.0, 0.8},      // 1.6 s is beyond the record
      {TsViewKind::Time, 0.0, 0.006, '+', false, 0.0, 0.006},  // 3 ms is not more than twenty samples
      {TsViewKind::Time, 0.0, 0.01, '+', true, 0.0, 0.005},
      {TsViewKind::Time, 0.5, 0.9, 'D', true, 0.6, 1.0},
      {TsViewKind::Time, 0.0, 0.4, 'U', false, 0.0, 0.4},
      {TsViewKind::Spectrum, 0.0, 2000.0, '-', false, 0.0, 2000.0},  // 4000 Hz is above 3000 Hz
      {TsViewKind::Spectrum, 0.0, 1000.0, 'D', true, 250.0, 1250.0},
      {TsViewKind::Spectrum, 400.0, 800.0, 'U', true, 300.0, 700.0},
      {TsViewKind::Spectrum, 0.0, 20.0, '+', false, 0.0, 20.0},  // 10 Hz is not more than 10 Hz
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.view) << " " << c.start << ".." << c.end << " "
                                    << c.action);
    m_plot.m_viewKind = c.view;
    double& start = c.view == TsViewKind::Time ? m_plot.m_timeStart : m_plot.m_freqLow;
    double& end = c.view == TsViewKind::Time ? m_plot.m_timeEnd : m_plot.m_freqHigh;
    start = c.start;
    end = c.end;
    const bool accepted = c.action == '+'   ? m_plot.ScaleWindow(0.5)
                          : c.action == '-' ? m_plot.ScaleWindow(2.0)
                                            : m_plot.ShiftWindow(c.action == 'D');
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_NEAR(start, c.newStart, 1e-12);
    EXPECT_NEAR(end, c.newEnd, 1e-12);
  }
}

TEST_F(TsPlotFile, ResetClosesTheFileAndNamesTheChannels) {
  m_plot.ToggleRecord();
  m_plot.m_gainMode = TsGainMode::Fixed;
  m_plot.m_viewKind = TsViewKind::Spectrum;
  m_plot.Reset({"Ex", "", "Hx", "Hy", ""}, 1.0);
  EXPECT_FALSE(m_plot.IsFileOpen());
  EXPECT_FALSE(m_plot.HasRecord());
  EXPECT_TRUE(m_plot.m_tsFile.m_toggled.empty());
  EXPECT_EQ(m_plot.m_gainMode, TsGainMode::AutoPerType);
  EXPECT_EQ(m_plot.m_viewKind, TsViewKind::Time);

  // The dropped channels are neither read nor shown.
  ASSERT_TRUE(m_plot.OpenTsFile(m_path.string()));
  EXPECT_NEAR(m_plot.m_timeEnd, 2.0, 1e-12);
  EXPECT_EQ(m_plot.m_freqHigh, 50.0);
  ASSERT_EQ(m_plot.File().ReadRecord(0), 0);
  EXPECT_EQ(m_plot.File().m_chData.size(), 3u);
  Draw();
  EXPECT_EQ(m_dc.Find(DcOp::Polyline).size(), 3u);
  EXPECT_NE(m_dc.FindText("Hx(-7)"), nullptr);

  // Any other list of names gives the five channels; a file that is no TS
  // file leaves nothing to draw.
  m_plot.Reset({"A"}, 1.0);
  EXPECT_EQ(m_plot.m_chanNames, (std::vector<std::string>{"Ex", "Ey", "Hx", "Hy", "Hz"}));
  zr7test::WriteFileBytes(m_dir / "not.TS2", std::string(300, 'x'));
  EXPECT_FALSE(m_plot.OpenTsFile((m_dir / "not.TS2").string()));
  EXPECT_EQ(m_plot.File().m_lastError, "Wrong File Format");
  Draw();
  EXPECT_TRUE(m_dc.Records().empty());
}

}  // namespace
