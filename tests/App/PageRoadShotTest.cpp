// Every page of PageCases.h in a window on the offscreen platform, after
// another project was shown and then closed, replaced by an opened project
// file or by an import of EDI files (PageRoads.h): the window shows, pixel
// for pixel, what the window of a fresh document shows on the same road, and
// in the fonts the window really uses no two texts meet, every text stays
// in its frame, tick labels stand on their lines, the frames of a page share
// one scale and centred titles stand centred, at the client sizes of
// 1280 x 800, 1440 x 900 and 1920 x 1080 screens.
#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <tuple>

#include "KeepingQtDc.h"
#include "App/ui/ViewWidget.h"
#include "PageRoads.h"
#include "support/DocTestKit.h"
#include "support/QtTestApp.h"

namespace {

using pagecases::Page;
using pagecases::Road;

// A document and its view in a window, shown offscreen.
struct RoadWindow {
  RoadWindow() : view(f.doc), widget(view, nullptr, nullptr, nullptr) {}
  // The window at a client size, shown, and its picture.
  QImage Shot(const DcRect& client) {
    widget.resize(client.Width(), client.Height());
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    view.Invalidate();
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  DocFixture f;
  CZr7ProView view;
  ViewWidget widget;
};

class PageRoadInWindow : public testing::TestWithParam<std::tuple<Page, Road>> {
 protected:
  const Page& page() const { return std::get<0>(GetParam()); }
  Road road() const { return std::get<1>(GetParam()); }
};

TEST_P(PageRoadInWindow, ShowsWhatAFreshDocumentShows) {
  if (road() == Road::AfterImport && page().mode == DisplayMode::StackEdit) {
    GTEST_SKIP() << "imported sites keep no segments to edit";
  }
  TestApp();
  const CMtStn site = pagecases::DemoSite("A01", 45.5);
  zr7test::TempDir shared;
  const pagecases::RoadFiles files = pagecases::WriteRoadFiles(shared.path(), page(), site);
  // The earlier project worked with in the smallest window; the page then
  // shown at every size.
  const DcRect& first = pagecases::kClientSizes[0];
  RoadWindow fresh;
  pagecases::ShowPageByRoad(fresh.f, fresh.view, page(), site, road(), files, false, shared.path(), first);
  RoadWindow after;
  pagecases::ShowPageByRoad(after.f, after.view, page(), site, road(), files, true, shared.path(), first);
  for (const DcRect& client : pagecases::kClientSizes) {
    SCOPED_TRACE(testing::Message() << client.Width() << "x" << client.Height());
    const QImage expected = fresh.Shot(client);
    const QImage shot = after.Shot(client);
    ASSERT_EQ(shot.size(), expected.size());
    EXPECT_TRUE(shot == expected) << "the window differs from a fresh document's";

    // The texts as the window's fonts set them.
    QImage image(shot.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    std::vector<DcRecord> records;
    {
      KeepingQtDc dc(image);
      after.view.OnDraw(dc, client);
      records = dc.records;
    }
    EXPECT_TRUE(image == shot) << "the second drawing differs from the window's";
    EXPECT_EQ(pagecases::EarlierTexts(records), "");
    EXPECT_EQ(pagecases::Overlaps(pagecases::Texts(records)), "");
    const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(after.f.doc, page().mode, client);
    EXPECT_EQ(pagecases::TextsOutOfPlace(records, frames, client, pagecases::PageGivenTitles(after.f.doc, page().mode)),
              "");
    // The page's axes as on a fresh document's pages: tick labels on their
    // lines at even steps and round angles, one scale for the frames of a
    // page, centred titles centred.
    EXPECT_EQ(pagecases::TickLabelsOffTheirLines(records, frames), "");
    EXPECT_EQ(pagecases::OwnAxisLabelsOffTheirLines(after.f.doc, records, page().mode), "");
    if (InfoOf(page().mode).multiSite) {
      EXPECT_EQ(pagecases::FramesOnOtherScales(frames), "");
    }
    EXPECT_EQ(pagecases::TitlesOffCentre(after.f.doc, records, frames, page().mode, client), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageRoadInWindow,
                         testing::Combine(testing::ValuesIn(pagecases::kPages),
                                          testing::ValuesIn(pagecases::kRoadsAfter)),
                         [](const testing::TestParamInfo<PageRoadInWindow::ParamType>& info) {
                           return pagecases::RoadCaseName(std::get<0>(info.param), std::get<1>(info.param));
                         });

}  // namespace
