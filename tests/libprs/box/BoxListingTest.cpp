// Which listed names are taken, their order, the state rules and the plan of
// a download pass.
#include "libprs/box/BoxListing.h"
#include "libprs/box/DownloadPlan.h"

#include <gtest/gtest.h>

#include "libprs/common/TimeHelpers.h"
#include "support/TestSupport.h"

namespace {

using enum DownloadState;

// Builds one line of a Unix-style long listing, ending in CRLF. Only the size and the name change;
// the date and owner are fixed, so a test can vary the name alone.
std::string UnixLine(const std::string& name, int64_t size) {
  return "-rw-r--r--   1 zr7 zr7 " + std::to_string(size) + " Jan 01 12:00 " + name + "\r\n";
}

// Names that are taken come out sorted by start time, and then by name at the same start. The
// three 12:00 names therefore come before the 12:05 one, TS2 before TS3, and 0001 before 0002. A
// name listed twice is taken once.
TEST(BoxListing, KeepsSafeTsNamesInStartOrder) {
  std::string listing = "total 9\r\n";
  for (const char* name : {"0001202401011205.TS3", "0001202401011200.TS3", "0001202401011200.TS2",
                           "0002202401011200.TS3",  // same minute and digit, another name: kept
                           "0001202401011205.TS3",  // listed twice: kept once
                           "../0001202401011200.TS3", "0001202401011200/../../evil.TS3",
                           "0001202401011200\\..\\evil.TS3", "0001202401011200 evil.TS3",
                           "000120240101120.TS3", "Zr7StartUp.prm"})
    listing += UnixLine(name, 10);
  // A folder whose name would pass as a box file is still left out, because only file lines are
  // taken.
  listing += "drwxr-xr-x   2 zr7 zr7 4096 Jan 01 12:00 0001202401011210\r\n";
  // The second argument becomes each entry's m_path, and it is kept as given, trailing slash
  // included.
  const auto list = BuildRemoteList(listing, "/Data/");
  std::vector<std::string> names;
  for (const auto& f : list) names.push_back(f.m_name);
  const std::vector<std::string> want = {"0001202401011200.TS2", "0001202401011200.TS3",
                                         "0002202401011200.TS3", "0001202401011205.TS3"};
  EXPECT_EQ(names, want);
  EXPECT_EQ(list[0].m_startTime, MakeTime(2024, 1, 1, 12, 0));
  EXPECT_EQ(list[0].m_path, "/Data/");
  EXPECT_EQ(list[0].m_size, 10);
  // Entries start Unset; a state comes only from AssignDownloadStates.
  EXPECT_EQ(list[0].m_state, Unset);
  // An empty listing gives an empty list rather than an error.
  EXPECT_TRUE(BuildRemoteList("", "/Data/").empty());
}

TEST(BoxListing, EveryFileNotTakenIsNamedWithWhy) {
  // Each case pairs a name with the exact reason text expected in the skipped list. Names that are
  // taken leave why null and add nothing to want.
  const struct {
    std::string name;
    const char* why;  // nullptr: taken
  } cases[] = {
      {"0001202401011200.TS3", nullptr},
      {"0001202401011200.TS3\r", "its name holds a control character"},
      {"0001202401011205\x01.TS3", "its name holds a control character"},
      {"../0001202401011200.TS3", "its name does not begin with the 16 digits of a box file"},
      {"0001202401011200/../../evil.TS3", "its name holds a path separator"},
      {"0001202401011200\\..\\evil.TS3", "its name holds a path separator"},
      {"0001202401011200 evil.TS3", "its name holds a character other than letters, digits, \".\", \"_\" and \"-\""},
      {"0001202401011200..TS3", "its name holds \"..\""},
      {"0001202401011200" + std::string(65, 'x'), "its name is longer than 80 characters"},
      {"000120240101120.TS3", "its name does not begin with the 16 digits of a box file"},
      {"0001196912311200.TS3", "its name holds no valid start time"},
      {"Zr7StartUp.prm", "its name does not begin with the 16 digits of a box file"},
  };
  std::string listing = "total 9\r\n";
  std::vector<SkippedBoxFile> want;
  for (const auto& c : cases) {
    listing += UnixLine(c.name, 10);
    if (c.why) want.push_back({c.name, c.why});
  }
  listing += "drwxr-xr-x   2 zr7 zr7 4096 Jan 01 12:00 0001202401011210\r\n";  // a folder is no file
  // Lines in a form not read here may be files: each is named whole, first.
  std::vector<SkippedBoxFile> unread;
  // These are a month name that is not English, a bare name, and a line of facts separated by
  // semicolons. None of them is split into fields, so the whole line is what gets reported.
  for (const char* line : {"-rw-r--r--   1 zr7 zr7 10 Mrz 01 12:00 0001202401011215.TS3",
                           "0001202401011220.TS3",  // a name alone
                           "type=file;size=10; 0001202401011225.TS3"}) {
    listing += std::string(line) + "\r\n";
    unread.push_back({line, "its line of the box's listing is in a form this program does not read"});
  }
  // Lines in an unread form are reported before the name-based skips, even though they come later
  // in the listing.
  want.insert(want.begin(), unread.begin(), unread.end());
  std::vector<SkippedBoxFile> skipped;
  // The third argument is optional; only when it is given are the refused entries collected, in
  // the order shown by want.
  const auto list = BuildRemoteList(listing, "/Data/", &skipped);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].m_name, "0001202401011200.TS3");
  EXPECT_EQ(skipped, want);
  // Control characters are escaped so that a reason never carries a raw CR into a log line.
  EXPECT_EQ(PrintableBoxName("0001202401011200.TS3\r"), "0001202401011200.TS3\\r");
  // C escapes such as \n and \t are used where they exist, and other control bytes become \xNN.
  // Bytes above 0x7F pass through unchanged, so UTF-8 names stay readable. The explicit length
  // keeps all eight bytes.
  EXPECT_EQ(PrintableBoxName(std::string("a\x01\n\tb\x7F\xC3\xA9", 8)), "a\\x01\\n\\tb\\x7F\xC3\xA9");
}

// Entries 5 minutes long, site gap 10 minutes; times in minutes after 12:00.
struct StateCase {
  const char* what;
  std::vector<int> startMin;
  int nowMin;
  std::vector<DownloadState> want;
  // Empty means no file has a local copy; otherwise entry i says whether file i gets a copy of its
  // listed size.
  std::vector<bool> localComplete = {};
  // When set, an empty folder is passed, so the state code resolves the bare names against the
  // working folder.
  bool emptyFolder = false;
};

// A file is Acquiring while now minus its start is under the 5-minute length, and only the three
// newest files can be Acquiring. Files whose starts are within length plus gap (15 minutes) of
// each other form one site. The newest site is LastSite and older ones are AcqDone. A complete
// copy turns these into LastSiteDownloaded and Downloaded.
TEST(BoxListing, StateRules) {
  const std::vector<StateCase> cases = {
      {"three files, all within a file length of now", {0, 2, 4}, 4, {Acquiring, Acquiring, Acquiring}},
      {"a file length after its start a file is no longer acquiring", {0, 2, 4}, 5, {LastSite, Acquiring, Acquiring}},
      {"with four files the fourth newest is never acquiring", {0, 1, 2, 3}, 4,
       {LastSite, Acquiring, Acquiring, Acquiring}},
      {"a site and an older one", {-20, 0, 5, 10}, 60, {AcqDone, LastSite, LastSite, LastSite}},
      {"gaps of exactly length plus gap join the site", {-15, 0, 15, 30}, 60,
       {LastSite, LastSite, LastSite, LastSite}},
      {"complete local copies", {-60, 0, 5}, 60, {Downloaded, LastSiteDownloaded, LastSite}, {true, true, false}},
      {"older files need a local folder", {-60, 0}, 60, {AcqDone, LastSiteDownloaded}, {true, true}, true},
      {"empty list", {}, 60, {}},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.what);
    zr7test::TempDir dir;
    std::vector<CFTPFileStatus> list;
    for (std::size_t i = 0; i < c.startMin.size(); ++i) {
      CFTPFileStatus f;
      // Minutes after 12:00 are turned into seconds, so -20 becomes 11:40.
      f.m_startTime = MakeTime(2024, 1, 1, 12, 0) + 60 * c.startMin[i];
      f.m_name = "file" + std::to_string(i);
      f.m_size = 4;
      if (!c.localComplete.empty() && c.localComplete[i]) {
        ASSERT_TRUE(zr7test::WriteFileBytes(dir / f.m_name, "1234"));
        // A bare name resolves against the working folder: put the copy there too.
        if (c.emptyFolder) {
          ASSERT_TRUE(zr7test::WriteFileBytes(f.m_name, "1234"));
        }
      }
      list.push_back(f);
    }
    // The 5 and 10 are the file length and the site gap in minutes, matching the cases above.
    AssignDownloadStates(list, MakeTime(2024, 1, 1, 12, 0) + 60 * c.nowMin, 5, 10,
                         c.emptyFolder ? std::filesystem::path() : dir.path());
    std::vector<DownloadState> got;
    for (const auto& f : list) got.push_back(f.m_state);
    EXPECT_EQ(got, c.want);
    // This removes any copies written to the working folder so they cannot leak into the next
    // case. Removing a name that is not there is harmless.
    for (const auto& f : list) std::filesystem::remove(f.m_name);
  }

  // The site span is inclusive to the second.
  std::vector<CFTPFileStatus> pair(2);
  pair[1].m_startTime = MakeTime(2024, 1, 1, 12, 0);
  // The start is one second more than 15 minutes earlier, which breaks the site. The older file
  // becomes AcqDone, showing that the 15-minute span ends exactly at its edge.
  pair[0].m_startTime = pair[1].m_startTime - 15 * 60 - 1;
  pair[0].m_name = pair[1].m_name = "x";
  // A folder that does not exist means no copies, so no Downloaded state is possible.
  AssignDownloadStates(pair, pair[1].m_startTime + 3600, 5, 10, "/nonexistent");
  EXPECT_EQ(pair[0].m_state, AcqDone);
  EXPECT_EQ(pair[1].m_state, LastSite);

  // A local copy of a different size than listed is no copy.
  zr7test::TempDir dir;
  // The copy holds 3 bytes against a listed 4, so it counts as absent.
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "x", "123"));
  pair[0].m_size = pair[1].m_size = 4;
  AssignDownloadStates(pair, pair[1].m_startTime + 3600, 5, 10, dir.path());
  EXPECT_EQ(pair[1].m_state, LastSite);
}

// From states 0 to 6, AcqDone and LastSite files are queued. The already-copied last-site file
// goes into lastSite, and queued LastSite files go into pending. Downloaded files are skipped, and
// Acquiring files are only named in recording. The row bounds may be given in either order and are
// clamped.
TEST(DownloadPlan, OrderFiltersAndPathSets) {
  // Oldest first: acq. done, last site x2, downloaded last site, downloaded, acquiring x2.
  const DownloadState states[] = {AcqDone, LastSite, LastSite, LastSiteDownloaded, Downloaded,
                            Acquiring, Acquiring};
  RemoteList list;
  for (int i = 0; i < 7; ++i) {
    auto f = std::make_shared<CFTPFileStatus>();
    f->m_startTime = 1000 + i;
    f->m_name = "f" + std::to_string(i);
    f->m_path = "/Data/";
    f->m_state = states[i];
    list.push_back(f);
  }
  // The queue is walked back to front, which is the order in which items are taken.
  auto names = [](const DownloadPass& p) {
    std::string s;
    for (auto it = p.queue.rbegin(); it != p.queue.rend(); ++it) s += it->localPath.filename().string() + " ";
    return s;
  };
  const auto all = [](const CFTPFileStatus&) { return true; };
  const DownloadPass p = PlanDownloadPass(list, 0, 6, false, all, "/dl");
  // Files still being recorded wait: a copy now would be a truncated one.
  EXPECT_EQ(names(p), "f2 f1 f0 ");  // taken from the back
  EXPECT_EQ(p.queue.back().remotePath, "/Data/f2");
  EXPECT_EQ(p.queue.back().localPath, std::filesystem::path("/dl/f2"));
  EXPECT_EQ(p.lastSite, (std::set<std::string>{"/dl/f3"}));
  EXPECT_EQ(p.pending, (std::set<std::string>{"/dl/f1", "/dl/f2"}));
  EXPECT_EQ(p.recording, (std::vector<std::string>{"f5", "f6"}));

  EXPECT_EQ(names(PlanDownloadPass(list, 2, 0, false, all, "/dl")), "f2 f1 f0 ");  // reversed rows
  const DownloadPass clamped = PlanDownloadPass(list, 4, 99, false, all, "/dl");
  EXPECT_EQ(names(clamped), "");
  EXPECT_EQ(clamped.recording, (std::vector<std::string>{"f5", "f6"}));
  const auto odd = [](const CFTPFileStatus& f) { return f.m_startTime % 2 == 1; };
  // The filter also limits recording: of f5 and f6, only f5 has an odd start.
  const DownloadPass today = PlanDownloadPass(list, 0, 6, true, odd, "/dl");
  EXPECT_EQ(names(today), "f1 ");
  EXPECT_EQ(today.recording, (std::vector<std::string>{"f5"}));

  // Files that failed in this run come after the others; spent ones drop out.
  DownloadPass retry = PlanDownloadPass(list, 0, 6, false, all, "/dl");
  // With a limit of 2, f1 has failed twice and is dropped. f2 has failed once and moves to the
  // front, where it is taken last, after f0.
  DeferFailedItems(retry.queue, {{"/dl/f2", 1}, {"/dl/f1", 2}}, 2);
  EXPECT_EQ(names(retry), "f0 f2 ");
}

TEST(DownloadPlan, StatusPaneText) {
  // With the third argument true, no ending is added, and with no path and nothing else to report
  // the text is empty.
  EXPECT_EQ(FormatDownloadStatus("", 3, true), "");
  // A run that transferred nothing still says how it ended.
  EXPECT_EQ(FormatDownloadStatus("", 3, false, 0, 1), "( Files: 3)   Download Done!   1 File(s) Left on Zr7");
  EXPECT_EQ(FormatDownloadStatus("/dl/a.TS3", 3, true), "/dl/a.TS3 ( Files: 3)");
  EXPECT_EQ(FormatDownloadStatus("/dl/a.TS3", 12, false), "/dl/a.TS3 ( Files: 12)   Download Done!");
  // A run that lost files is never "done".
  EXPECT_EQ(FormatDownloadStatus("/dl/a.TS3", 12, true, 2), "/dl/a.TS3 ( Files: 12)");
  // Any failure replaces "Download Done!" with the failure count.
  EXPECT_EQ(FormatDownloadStatus("/dl/a.TS3", 12, false, 2), "/dl/a.TS3 ( Files: 12)   2 File(s) Failed to Download!");
  // Files it left on the box otherwise (still being recorded, refused names).
  EXPECT_EQ(FormatDownloadStatus("/dl/a.TS3", 12, false, 0, 3),
            "/dl/a.TS3 ( Files: 12)   Download Done!   3 File(s) Left on Zr7");
  EXPECT_EQ(FormatDownloadStatus("/dl/a.TS3", 12, false, 1, 3),
            "/dl/a.TS3 ( Files: 12)   1 File(s) Failed to Download!   3 File(s) Left on Zr7");
}

TEST(DownloadPlan, RunReportNamesEveryFileLeftWithWhy) {
  // The left count is the number of reasons minus the failures: here 2 − 1 = 1. A blank line then
  // separates the counts from the reasons.
  EXPECT_EQ(DownloadRunReport(1, {"a.TS3: RETR /Data/a.TS3 failed", "b.TS3\\r: its name holds a control character"}),
            "1 File(s) Failed to Download!\n1 File(s) Left on Zr7\n\n"
            "a.TS3: RETR /Data/a.TS3 failed\nb.TS3\\r: its name holds a control character");
  std::vector<std::string> many;
  for (int i = 0; i < 32; ++i) many.push_back("f" + std::to_string(i) + ": not recorded today");
  const std::string report = DownloadRunReport(0, many);
  // rfind at position 0 tests for a prefix. With no failures, the failed line is left out
  // entirely.
  EXPECT_EQ(report.rfind("32 File(s) Left on Zr7\n\nf0: not recorded today\n", 0), 0u) << report;
  // Only the first 30 reasons are listed, and the other 2 are counted in a closing line.
  EXPECT_NE(report.find("\nf29: not recorded today\n... and 2 more"), std::string::npos) << report;
  EXPECT_EQ(report.find("f30"), std::string::npos);
}

}  // namespace
