// Every page of PageCases.h shows the project in hand, whatever project the
// document showed before: after "Close", after opening a project file and
// after importing EDI files, each page draws what a fresh document draws on
// the same road, names nothing of the earlier project, and passes the
// whole-page checks (no texts that meet, every text in its frame), at the
// client sizes of 1280 x 800, 1440 x 900 and 1920 x 1080 screens.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "PageRoads.h"
#include "support/DocTestKit.h"
#include "support/RecordingDc.h"

namespace {

using pagecases::Page;
using pagecases::Road;

class PageRoad : public testing::TestWithParam<std::tuple<Page, Road>> {
 protected:
  const Page& page() const { return std::get<0>(GetParam()); }
  Road road() const { return std::get<1>(GetParam()); }
};

TEST_P(PageRoad, ShowsTheProjectInHandAsAFreshDocumentDoes) {
  if (road() == Road::AfterImport && page().mode == DisplayMode::StackEdit) {
    GTEST_SKIP() << "imported sites keep no segments to edit";
  }
  const CMtStn site = pagecases::DemoSite("A01", 45.5);
  zr7test::TempDir shared;
  const pagecases::RoadFiles files = pagecases::WriteRoadFiles(shared.path(), page(), site);
  // The earlier project worked with in the smallest window; the page then
  // drawn at every size.
  const DcRect& first = pagecases::kClientSizes[0];
  DocFixture fresh;
  CZr7ProView freshView(fresh.doc);
  pagecases::ShowPageByRoad(fresh, freshView, page(), site, road(), files, false, shared.path(), first);
  DocFixture after;
  CZr7ProView afterView(after.doc);
  pagecases::ShowPageByRoad(after, afterView, page(), site, road(), files, true, shared.path(), first);
  // The section's image itself, colour by colour.
  EXPECT_TRUE(after.doc.m_emapSection.m_hDib.pixels == fresh.doc.m_emapSection.m_hDib.pixels &&
              after.doc.m_emapSection.m_hDib.palette == fresh.doc.m_emapSection.m_hDib.palette)
      << "the section image differs from a fresh document's";
  for (const DcRect& client : pagecases::kClientSizes) {
    SCOPED_TRACE(testing::Message() << client.Width() << "x" << client.Height());
    const std::vector<DcRecord> expected = pagecases::DrawRecords(freshView, client);
    RecordingDc dc;
    afterView.OnDraw(dc, client);
    const std::vector<DcRecord>& drawn = dc.Records();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(pagecases::DrawingDifference(expected, drawn), "");
    EXPECT_EQ(pagecases::EarlierTexts(drawn), "");
    EXPECT_EQ(pagecases::Overlaps(dc.TextBoxes()), "");
    EXPECT_EQ(pagecases::TextsOutOfPlace(drawn, pagecases::DrawnFrames(after.doc, page().mode, client), client,
                                         pagecases::PageGivenTitles(after.doc, page().mode)),
              "");
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageRoad,
                         testing::Combine(testing::ValuesIn(pagecases::kPages),
                                          testing::ValuesIn(pagecases::kRoadsAfter)),
                         [](const testing::TestParamInfo<PageRoad::ParamType>& info) {
                           return pagecases::RoadCaseName(std::get<0>(info.param), std::get<1>(info.param));
                         });

}  // namespace
