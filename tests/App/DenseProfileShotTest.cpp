// A profile of 36 sites 200 m apart, as the window paints it with the
// screen's fonts at the client sizes of a 1280 x 800 and a 1920 x 1080
// screen: on the site map (sites numbered and named) and on the EMAP
// section no text of the page covers another, and the site labels stand
// clear of the markers. The pictures are kept in the build folder.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "KeepingQtDc.h"
#include "App/core/Zr7ProView.h"
#include "libprs/plot/SiteMapPlot.h"
#include "support/DocTestKit.h"
#include "support/QtTestApp.h"
#include "support/RecordingDc.h"

namespace {

bool Meet(const DcRect& a, const DcRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Box(const DcRect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Site k of a north-south line, 200 m apart, over a 100 ohm.m half-space.
CMtStn LineSite(int k) {
  const std::string name = "A" + std::string(k < 9 ? "0" : "") + std::to_string(k + 1);
  CMtStn s = MakeSite(name, 45.5 + k * 200.0 / 111132.0, 7.25, 8);
  for (CMtFreq& r : s.m_freqs) r.m_tensor.Zxy = std::sqrt(100.0 * r.m_freq / 0.4) * std::complex<double>(1, 1);
  return s;
}

TEST(DenseProfileShot, NoTextCoversAnotherOnTheMapAndTheSection) {
  TestApp();
  struct Page {
    const char* name;
    DisplayMode mode;
    int labelMode;
  } pages[] = {
      {"map-numbers", DisplayMode::SiteMap, 1},
      {"map-names", DisplayMode::SiteMap, 2},
      {"section", DisplayMode::EmapSection, 1},
  };
  for (const Page& page : pages) {
    for (const DcRect client : {DcRect{0, 0, 1280, 690}, DcRect{0, 0, 1920, 970}}) {
      SCOPED_TRACE(testing::Message() << page.name << " at " << client.right << "x" << client.bottom);
      DocFixture f;
      std::vector<CMtStn> sites;
      for (int k = 0; k < 36; ++k) sites.push_back(LineSite(k));
      f.doc.Work().SetSites(std::move(sites));
      f.doc.m_siteLabelMode = page.labelMode;
      f.doc.ShowMode(page.mode);
      CZr7ProView view(f.doc);
      QImage image(client.Width(), client.Height(), QImage::Format_RGB32);
      image.fill(Qt::white);
      std::vector<DcRecord> records;
      {
        KeepingQtDc dc(image);
        view.OnDraw(dc, client);
        records = dc.records;
      }
      const std::filesystem::path png =
          zr7test::BinaryDir() / ("dense-" + std::string(page.name) + "-" + std::to_string(client.right) + ".png");
      EXPECT_TRUE(image.save(QString::fromStdString(png.string()), "PNG")) << png;

      std::vector<RecordingDc::Text> texts;
      std::vector<DcRect> markers;
      for (const DcRecord& r : records) {
        if ((r.op == DcOp::TextOut || r.op == DcOp::DrawText) && r.text.find_first_not_of(' ') != std::string::npos) {
          texts.push_back({r.text, RecordingDc::TextBox(r)});
        }
        if (r.op == DcOp::Polygon && page.mode == DisplayMode::SiteMap) {
          DcRect box{r.device[0].x, r.device[0].y, r.device[0].x, r.device[0].y};
          for (const DcPoint& p : r.device) {
            box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
          }
          markers.push_back(box);
        }
      }
      // The sites named or numbered: several of them, never all piled up.
      const bool numbers = page.mode == DisplayMode::SiteMap && page.labelMode == 1;
      const auto digits = [](const std::string& t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
      };
      const size_t siteLabels = std::count_if(texts.begin(), texts.end(), [&](const RecordingDc::Text& t) {
        return numbers ? t.text.size() <= 2 && digits(t.text)
                       : t.text.size() == 3 && t.text[0] == 'A' && digits(t.text.substr(1));
      });
      EXPECT_GE(siteLabels, 6u);
      std::string found;
      for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
          if (Meet(texts[i].box, texts[j].box)) {
            found += "\"" + texts[i].text + "\" " + Box(texts[i].box) + " meets \"" + texts[j].text + "\" " +
                     Box(texts[j].box) + "\n";
          }
        }
      }
      EXPECT_EQ(found, "");
      if (page.mode != DisplayMode::SiteMap) continue;
      ASSERT_EQ(markers.size(), 36u);
      for (const RecordingDc::Text& t : texts) {
        for (const DcRect& m : markers) EXPECT_FALSE(Meet(t.box, m)) << t.text << " covers a marker at " << Box(m);
      }
    }
  }
}

}  // namespace
