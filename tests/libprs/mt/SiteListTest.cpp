// Site lists: profile order, duplicate sites and the ordering helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "libprs/mt/records/SiteList.h"

namespace {

// A site east of (45 N, 7 E) by the given metres (about 78.8 km per degree
// of longitude at 45 degrees).
CMtStn SiteAt(double eastMetres, const std::string& name = "", double elev = 0.0) {
  // Latitude is fixed at 45, so SiteAt(300) lies 300 / 78846.8 degrees east of 7 E.
  CMtStn s;
  s.m_siteName = name;
  s.m_lat = 45.0;
  s.m_lon = 7.0 + eastMetres / 78846.8;
  s.m_elev = elev;
  return s;
}

// Names in list order, so a whole ordering can be compared at once.
std::vector<std::string> Names(const std::vector<CMtStn>& sites) {
  std::vector<std::string> names;
  for (const CMtStn& s : sites) names.push_back(s.m_siteName);
  return names;
}

// Direction 0 gives a, b, c, in order of increasing east distance, with offsets measured from a.
// Then b to c is 300 - 120 = 180 m, and direction 1 reverses the order.
TEST(SiteList, SortStnsAlongProfile) {
  std::vector<CMtStn> sites = {SiteAt(300, "c"), SiteAt(0, "a"), SiteAt(120, "b")};
  ASSERT_TRUE(SortStnsAlongProfile(sites, 0));
  EXPECT_EQ(Names(sites), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_NEAR(sites[0].m_offset, 0.0, 0.5);
  EXPECT_NEAR(sites[2].m_offset, 300.0, 0.5);
  EXPECT_NEAR(sites[1].GetPlaneDistance(sites[2]), 180.0, 0.5);
  ASSERT_TRUE(SortStnsAlongProfile(sites, 1));  // the line reversed
  EXPECT_EQ(Names(sites), (std::vector<std::string>{"c", "b", "a"}));

  // A lone site has its offset and plane coordinates, preset to 9, reset to 0.
  std::vector<CMtStn> one = {SiteAt(50)};
  one[0].m_offset = one[0].m_planeX = one[0].m_planeY = 9.0;
  ASSERT_TRUE(SortStnsAlongProfile(one, 0));
  EXPECT_EQ(one[0].m_offset + one[0].m_planeX + one[0].m_planeY, 0.0);

  // A latitude of 95 makes the sort fail and leaves the input order.
  std::vector<CMtStn> bad = {SiteAt(0, "a"), SiteAt(10, "b")};
  bad[1].m_lat = 95.0;
  EXPECT_FALSE(SortStnsAlongProfile(bad, 0));
  EXPECT_EQ(Names(bad), (std::vector<std::string>{"a", "b"}));
}

TEST(SiteList, FindDupSites) {
  using Groups = std::vector<std::vector<int32_t>>;
  struct Case {
    const char* name;
    std::vector<double> east;
    double threshold;
    Groups groups;
    std::string message;
  };
  // Groups and numbers follow profile order: east 500, 0, 503, 4, 250 sorts to 0, 4, 250, 500,
  // 503. Positions 0-1 and 3-4 group and are reported 1-based; single-member groups stay out of
  // the message.
  const Case cases[] = {
      {"empty", {}, 10, {}, ""},
      {"one", {0}, 10, {{0}}, ""},
      // The third lies 6 m from the second but 12 m from the group's first.
      {"chain", {0, 6, 12}, 10, {{0, 1}, {2}}, "Duplicate MT Sites:  <No. 1, No. 2>"},
      {"two groups, given out of order",
       {500, 0, 503, 4, 250},
       10,
       {{0, 1}, {2}, {3, 4}},
       "Duplicate MT Sites:  <No. 1, No. 2>; <No. 4, No. 5>"},
      {"apart", {0, 30}, 10, {{0}, {1}}, ""},
  };
  for (const Case& c : cases) {
    std::vector<CMtStn> sites;
    for (double e : c.east) sites.push_back(SiteAt(e));
    const std::optional<DupSites> dups = FindDupSites(sites, 0, c.threshold);
    ASSERT_TRUE(dups) << c.name;
    EXPECT_EQ(dups->groups, c.groups) << c.name;
    EXPECT_EQ(dups->message, c.message) << c.name;
    for (const CMtStn& s : sites) EXPECT_EQ(s.m_offset, 0.0);  // the list is not changed
  }

  // A threshold equal to the distance does not group.
  std::vector<CMtStn> pair = {SiteAt(0), SiteAt(7)};
  // Sorting sets the plane coordinates; a threshold of exactly d leaves two groups, one raised by
  // 1e-9 makes one.
  ASSERT_TRUE(SortStnsAlongProfile(pair, 0));
  const double d = pair[0].GetPlaneDistance(pair[1]);
  std::optional<DupSites> dups = FindDupSites(pair, 0, d);
  ASSERT_TRUE(dups);
  EXPECT_EQ(dups->groups.size(), 2u);
  dups = FindDupSites(pair, 0, d * (1.0 + 1e-9));
  ASSERT_TRUE(dups);
  EXPECT_EQ(dups->groups.size(), 1u);

  pair[0].m_lon = 181.0;
  EXPECT_FALSE(FindDupSites(pair, 0, 10.0));
}

// The groups are combined from the sites they were found among, whatever
// order the list is in.
TEST(SiteList, CombineDupSites) {
  // a1 and a2, 4 m apart, merge into a1 with elevation 105, midpoint longitude, start 100, end 300
  // and both files. An empty string means success.
  std::vector<CMtStn> sites = {SiteAt(500, "far"), SiteAt(0, "a1", 100.0),
                               SiteAt(4, "a2", 110.0)};
  sites[1].m_startTime = 200;
  sites[1].m_endTime = 300;
  sites[1].m_fileNames = {"/d/1.TS2"};
  sites[2].m_startTime = 100;
  sites[2].m_endTime = 250;
  sites[2].m_fileNames = {"/d/2.TS2"};
  ASSERT_EQ(CombineDupSites(sites, 0, 10.0), "");
  ASSERT_EQ(Names(sites), (std::vector<std::string>{"a1", "far"}));
  EXPECT_DOUBLE_EQ(sites[0].m_elev, 105.0);
  EXPECT_NEAR(sites[0].m_lon, 7.0 + 2.0 / 78846.8, 1e-12);
  EXPECT_EQ(sites[0].m_startTime, 100);
  EXPECT_EQ(sites[0].m_endTime, 300);
  EXPECT_EQ(sites[0].m_fileNames, (std::vector<std::string>{"/d/1.TS2", "/d/2.TS2"}));

  // With nothing to merge the given order stays; the list is not re-sorted.
  std::vector<CMtStn> apart = {SiteAt(300, "b"), SiteAt(0, "a")};
  EXPECT_EQ(CombineDupSites(apart, 0, 10.0), "");
  EXPECT_EQ(Names(apart), (std::vector<std::string>{"b", "a"}));

  // An invalid latitude gives a message and leaves the list untouched, even at a huge threshold.
  apart[0].m_lat = -91.0;
  EXPECT_NE(CombineDupSites(apart, 0, 1e9), "");
  EXPECT_EQ(Names(apart), (std::vector<std::string>{"b", "a"}));
}

TEST(SiteList, OrderingHelpers) {
  // Equal values keep input order: the two 3.0 come out as 0, then 2.
  EXPECT_EQ(ArgSortAscending({3.0, 1.0, 3.0, 2.0}), (std::vector<int32_t>{1, 3, 0, 2}));
  EXPECT_TRUE(ArgSortAscending({}).empty());

  std::vector<double> v = {5.0, 1.0, 5.0, 0.5};
  std::vector<int32_t> ix = {10, 11, 12, 13};
  // Each index moves with its value; the two 5.0 keep 10 before 12.
  SortWithIndex(v, ix);
  EXPECT_EQ(v, (std::vector<double>{0.5, 1.0, 5.0, 5.0}));
  EXPECT_EQ(ix, (std::vector<int32_t>{13, 11, 10, 12}));

  struct Case {
    std::vector<double> values;
    std::vector<double> merged;
    std::vector<int32_t> indices;
  };
  // Each run within 10 of its first value keeps only its last value and index. For example, 0, 10,
  // 20, 30 leaves 10 and 30, since a gap equal to the limit still merges.
  for (const Case& c : {Case{{0, 5, 8, 30}, {8, 30}, {2, 3}}, Case{{0, 5}, {5}, {1}},
                        Case{{0, 10, 20, 30}, {10, 30}, {1, 3}}, Case{{}, {}, {}}}) {
    std::vector<double> values = c.values;
    std::vector<int32_t> indices(values.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int32_t>(i);
    MergeNearValues(values, indices, 10.0);
    EXPECT_EQ(values, c.merged);
    EXPECT_EQ(indices, c.indices);
  }
}

}  // namespace
