// The box link against the fake box on 127.0.0.1: listing with states,
// foreground and background downloads in active and passive mode, growing
// files, stop and close during a run, faults, hostile names, the start-up
// file, the firmware and web-page upgrades, and a protocol log without the
// password.
#include "libprs/box/BoxLink.h"
#include "libprs/box/BoxReplacementRecord.h"
#include "libprs/box/FirmwarePackage.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>
#include <mutex>
#include <random>
#include <regex>

#include "BoxLinkPeerKit.h"
#include "support/FifoTrap.h"

namespace {

using enum DownloadState;
using namespace boxpeer;

// libcurl's own new connection after a command, as it may make one after
// a refusal: the client passes everything to libcurl's, and once armed, right
// after the n-th next SIZE, runs a switch of the fake box (another box
// answers) and connects anew, as libcurl does by itself at its next
// command. And a box that carries out a step of its own (of an earlier run
// whose connection is gone) just before a DELE.
class ReconnectingClient : public IFtpClient {
 public:
  struct Trigger {
    std::mutex m;
    int sizesLeft = 0;               // 0: not armed
    std::function<void()> before;    // run before the new connection
    std::function<void(const std::string&)> beforeDelete;  // once, with the DELE's path
  };
  ReconnectingClient(std::unique_ptr<IFtpClient> inner, std::shared_ptr<Trigger> trigger)
      : m_inner(std::move(inner)), m_trigger(std::move(trigger)) {}
  FtpResult Logon(const FtpEndpoint& e) override {
    m_endpoint = e;
    return m_inner->Logon(e);
  }
  bool IsLoggedOn() const override { return m_inner->IsLoggedOn(); }
  uint64_t Connections() const override { return m_inner->Connections(); }
  FtpResult Ready() override { return m_inner->Ready(); }
  uint64_t Answers() const override { return m_inner->Answers(); }
  bool LostAfterProof(uint64_t& answers) const override { return m_inner->LostAfterProof(answers); }
  bool HoldConnection(bool hold) override {
    m_held = hold;
    return m_inner->HoldConnection(hold);
  }
  FtpResult List(const std::string& folder, std::string& raw) override { return m_inner->List(folder, raw); }
  FtpResult Retrieve(const std::string& path, const FtpSinkFn& sink, const FtpProgressFn& progress,
                     bool sizeFirst) override {
    return m_inner->Retrieve(path, sink, progress, sizeFirst);
  }
  FtpResult Store(const std::string& path, std::span<const char> bytes, const FtpProgressFn& progress) override {
    return m_inner->Store(path, bytes, progress);
  }
  FtpResult Delete(const std::string& path) override {
    std::function<void(const std::string&)> step;
    {
      std::lock_guard lk(m_trigger->m);
      step.swap(m_trigger->beforeDelete);
    }
    if (step) step(path);
    return m_inner->Delete(path);
  }
  FtpResult Rename(const std::string& from, const std::string& to) override { return m_inner->Rename(from, to); }
  FtpResult Size(const std::string& path, int64_t& size) override {
    const FtpResult r = m_inner->Size(path, size);
    std::function<void()> before;
    {
      std::lock_guard lk(m_trigger->m);
      if (m_trigger->sizesLeft > 0 && --m_trigger->sizesLeft == 0) before = m_trigger->before;
    }
    if (before) {
      before();
      (void)m_inner->HoldConnection(false);
      (void)m_inner->Logon(m_endpoint);
      (void)m_inner->HoldConnection(m_held);
    }
    return r;
  }
  FtpResult Logout() override { return m_inner->Logout(); }
  void SetProtocolLog(FtpLogFn log) override { m_inner->SetProtocolLog(std::move(log)); }
  void SetCancelCheck(FtpCancelFn cancel) override { m_inner->SetCancelCheck(std::move(cancel)); }

 private:
  std::unique_ptr<IFtpClient> m_inner;
  std::shared_ptr<Trigger> m_trigger;
  FtpEndpoint m_endpoint;
  bool m_held = false;
};

TEST_F(BoxLinkPeerTest, ListsStatesAndDownloadsByteIdenticalInBothModes) {
  const int64_t now = NowMinute();
  const std::string older1 = AddFile(now - 3 * 3600, 70000);
  const std::string older2 = AddFile(now - 3 * 3600 + 300, 1000);
  const std::string site1 = AddFile(now - 3600, 300000);
  const std::string site2 = AddFile(now - 3600 + 300, 5000);
  const std::string site3 = AddFile(now - 3600 + 600, 1);
  const std::string acquiring = AddFile(now - 60, 4000);
  ASSERT_TRUE(m_box->Switch("hostile on"));

  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    fs::remove_all(m_local.path() / "dl");
    auto link = MakeLink(passive);
    const BoxResult listed = link->ConnectAndList().get();
    ASSERT_TRUE(listed.ok) << listed.detail;
    EXPECT_TRUE(link->IsConnected());
    // The hostile names never enter the list.
    const std::map<std::string, DownloadState> first = {
        {older1, AcqDone}, {older2, AcqDone}, {site1, LastSite}, {site2, LastSite},
        {site3, LastSite}, {acquiring, Acquiring}};
    EXPECT_EQ(States(*link), first);

    // "Download" of rows given in reverse order: the two older files.
    auto sel = link->StartDownload(DownloadKind::Selected, 1, 0);
    ASSERT_TRUE(sel.valid());
    const BoxResult r1 = sel.get();
    EXPECT_TRUE(r1.ok) << r1.detail;
    EXPECT_FALSE(link->IsRunning());
    EXPECT_TRUE(fs::exists(Local(older1)));
    EXPECT_FALSE(fs::exists(Local(site1)));

    // "Download All": everything, three passes with relistings.
    auto all = link->StartDownload(DownloadKind::All);
    ASSERT_TRUE(all.valid());
    const BoxResult r2 = all.get();
    EXPECT_TRUE(r2.ok) << r2.detail;
    // Every listed file it did not take is named with why.
    const char* notBoxName = ": its name does not begin with the 16 digits of a box file";
    const std::vector<std::string> notTaken = {
        acquiring + ": still being recorded; it is downloaded once its recording has ended",
        std::string("../0001202401011200.TS3") + notBoxName,
        "0001202401011200/../../evil.TS3: its name holds a path separator",
        "0001202401011200\\..\\evil.TS3: its name holds a path separator",
        "0001202401011200 evil.TS3: its name holds a character other than letters, digits, \".\", \"_\" and \"-\"",
        std::string("000120240101120.TS3") + notBoxName,
        std::string("..") + notBoxName};
    EXPECT_EQ(r2.notTaken, notTaken);
    // The two older files are whole since "Download": not fetched again.
    EXPECT_EQ(r2.message, "3 file(s) downloaded, 7 not downloaded");
    EXPECT_EQ(m_rec.Count("RETR /Data/" + older1), passive ? 2u : 1u);
    for (const auto& [name, start] : std::map<std::string, int64_t>{
             {older1, now - 3 * 3600}, {site1, now - 3600}, {site3, now - 3600 + 600}}) {
      EXPECT_EQ(zr7test::ReadFileBytes(Local(name)), BoxBytes("Data/" + name)) << name;
      EXPECT_EQ(MTime(Local(name)), start) << name;
    }
    for (const auto& e : fs::directory_iterator(m_local.path() / "dl"))
      EXPECT_EQ(e.path().extension(), ".TS3") << e.path();  // no part file stays

    const std::map<std::string, DownloadState> after = {
        {older1, Downloaded}, {older2, Downloaded}, {site1, LastSiteDownloaded},
        {site2, LastSiteDownloaded}, {site3, LastSiteDownloaded}, {acquiring, Acquiring}};
    EXPECT_EQ(States(*link), after);
    const std::set<std::string> lastSite = {Local(site1).string(), Local(site2).string(),
                                            Local(site3).string()};
    EXPECT_EQ(link->LastSitePaths(), lastSite);
    // The file still being recorded stays on the box; the oldest file of the
    // last site comes last; five files in this link's life.
    EXPECT_FALSE(fs::exists(Local(acquiring)));
    EXPECT_EQ(link->DownloadStatus(), Local(site1).string() + " ( Files: 5)   Download Done!   7 File(s) Left on Zr7");

    // Out-of-range rows do nothing; nothing was written outside the folder.
    EXPECT_FALSE(link->StartDownload(DownloadKind::Selected, -1, 0).valid());
    EXPECT_FALSE(link->StartDownload(DownloadKind::Selected, 0, 6).valid());
    EXPECT_FALSE(fs::exists(m_local.path() / "evil.TS3"));
    EXPECT_FALSE(fs::exists(m_local.path() / "0001202401011200.TS3"));
  }
  EXPECT_EQ(m_rec.Log().find("QT48062"), std::string::npos);
  EXPECT_NE(m_rec.Log().find("PASS **********"), std::string::npos);
}

// A file the box is still recording is never kept under its name, stamped,
// counted or taken for the last site: a copy now would be a truncated one.
// Picked on purpose it is fetched as far as written into a partial copy of
// its own, and whole once the box has finished it.
TEST_F(BoxLinkPeerTest, AFileStillBeingRecordedIsNeverKeptOrCountedUntilItIsDone) {
  const int64_t now = NowMinute();
  const std::string older = AddFile(now - 3600, 2000);
  const std::string growing = AddFile(now - 3300, 20000);
  const std::string acquiring = AddFile(now, 10000);  // started this minute
  auto link = MakeLink();
  ASSERT_TRUE(link->ConnectAndList().get().ok);
  ASSERT_EQ(States(*link)[acquiring], Acquiring);
  const auto nothingOf = [&](const std::string& name) {
    EXPECT_FALSE(fs::exists(Local(name))) << name;
    EXPECT_EQ(link->DownloadedPaths().count(Local(name).string()), 0u) << name;
    EXPECT_EQ(link->LastSitePaths().count(Local(name).string()), 0u) << name;
  };
  const auto partial = [&](const std::string& name) { return PartialCopyPath(m_local.path() / "dl", name); };
  const auto partialText = [&](const std::string& name, int bytes) {
    return name + ": still being recorded; a partial copy of its first " + std::to_string(bytes) + " bytes is " +
           partial(name).string() + "; it is downloaded whole once its recording has ended";
  };

  // Picked on purpose: the file the listing shows recording, and one the box
  // appends to while it is fetched (complete as a transfer, not as a file).
  ASSERT_TRUE(m_box->Switch("grow_on_retr " + growing + " 5000 1"));
  const std::string waits = "; it is downloaded once its recording has ended";
  const BoxResult one = link->StartDownload(DownloadKind::Selected, 1, 2).get();
  EXPECT_EQ(one.message, "0 file(s) downloaded, 2 not downloaded");
  EXPECT_EQ(one.notTaken, (std::vector<std::string>{partialText(growing, 20000), partialText(acquiring, 10000)}));
  nothingOf(growing);
  nothingOf(acquiring);
  EXPECT_EQ(zr7test::ReadFileBytes(partial(growing)), Content(growing, 20000));
  EXPECT_EQ(zr7test::ReadFileBytes(partial(acquiring)), BoxBytes("Data/" + acquiring));
  EXPECT_GT(MTime(partial(growing)), now - 3300 + 60);  // not stamped with the file's start
  // Nothing but the folder of the partial copies in the download folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_local.path() / "dl"), fs::directory_iterator()), 1);
  EXPECT_EQ(link->DownloadStatus(), partial(acquiring).string() + " ( Files: 0)   Download Done!   2 File(s) Left on Zr7");

  // Once a listing shows it done, a later pass fetches it whole; the file
  // the box still records is left alone by a run that was not picked.
  const BoxResult all = link->StartDownload(DownloadKind::Background).get();
  EXPECT_EQ(all.message, "2 file(s) downloaded, 1 not downloaded");
  EXPECT_EQ(all.notTaken, std::vector<std::string>{acquiring + ": still being recorded" + waits});
  EXPECT_EQ(zr7test::ReadFileBytes(Local(growing)), BoxBytes("Data/" + growing));
  EXPECT_EQ(BoxBytes("Data/" + growing)->size(), 25000u);
  EXPECT_EQ(MTime(Local(growing)), now - 3300);
  EXPECT_FALSE(fs::exists(partial(growing)));  // the whole file replaced it
  EXPECT_EQ(zr7test::ReadFileBytes(Local(older)), BoxBytes("Data/" + older));
  // Listed before it grew, fetched grown: still being recorded, as far as
  // the run could tell, until the relisting.
  EXPECT_EQ(m_rec.Count("RETR /Data/" + growing), 3u);
  EXPECT_EQ(m_rec.Count("RETR /Data/" + acquiring), 1u);
  nothingOf(acquiring);
  EXPECT_TRUE(fs::exists(partial(acquiring)));
  EXPECT_EQ(link->LastSitePaths(), (std::set<std::string>{Local(older).string(), Local(growing).string()}));
  EXPECT_EQ(link->DownloadedPaths().size(), 2u);

  // With "Download Today (Local Time) Data Only" a file of an earlier day is
  // named too.
  const std::string earlier = AddFile(now - 3 * 86400, 1000);
  ASSERT_TRUE(link->ConnectAndList().get().ok);
  link->SetTodayOnly(true);
  const BoxResult today = link->StartDownload(DownloadKind::Background).get();
  EXPECT_EQ(today.notTaken,
            (std::vector<std::string>{earlier + ": not recorded today (\"Download Today (Local Time) Data Only\")",
                                      acquiring + ": still being recorded" + waits}));
  EXPECT_FALSE(fs::exists(Local(earlier)));

  // The box has finished the file (its files are taken as shorter): it is
  // fetched whole, stamped and counted, and its partial copy goes.
  link->SetFileMinutes(0);
  ASSERT_TRUE(link->ConnectAndList().get().ok);
  ASSERT_EQ(States(*link)[acquiring], LastSite);
  const BoxResult done = link->StartDownload(DownloadKind::Selected, 3, 3).get();
  EXPECT_TRUE(done.ok) << done.detail;
  EXPECT_EQ(done.message, "1 file(s) downloaded");
  EXPECT_EQ(zr7test::ReadFileBytes(Local(acquiring)), BoxBytes("Data/" + acquiring));
  EXPECT_EQ(MTime(Local(acquiring)), now);
  EXPECT_FALSE(fs::exists(partial(acquiring)));
  EXPECT_EQ(link->DownloadedPaths().count(Local(acquiring).string()), 1u);
}

TEST_F(BoxLinkPeerTest, StopAndCloseEndAStalledRunAndKeepTheEarlierCopy) {
  const int64_t now = NowMinute();
  const std::string name = AddFile(now - 3600, 200000);
  fs::create_directories(m_local.path() / "dl");
  ASSERT_TRUE(zr7test::WriteFileBytes(Local(name), "earlier copy"));
  auto link = MakeLink();
  link->SetFileMinutes(5);
  ASSERT_TRUE(link->ConnectAndList().get().ok);

  for (const char* fault : {"stall_retr 50000", "drop_retr 50000"}) {
    SCOPED_TRACE(fault);
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(m_box->Switch(fault));
    ASSERT_TRUE(link->ConnectAndList().get().ok);
    auto run = link->StartDownload(DownloadKind::Background);
    ASSERT_TRUE(run.valid());
    if (std::string(fault).rfind("stall", 0) == 0) {
      // Stopped mid-file: once the box has sent its first bytes and stalls.
      EXPECT_TRUE(m_box->WaitForStall(20000));
      const auto t0 = Clock::now();
      EXPECT_TRUE(link->StopDownload());
      ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
      EXPECT_LT(Clock::now() - t0, 10s);
      EXPECT_TRUE(link->RemoteFiles().empty());
    } else {
      ASSERT_EQ(run.wait_for(20s), std::future_status::ready);
    }
    EXPECT_FALSE(run.get().ok);
    EXPECT_FALSE(link->IsRunning());
    EXPECT_EQ(zr7test::ReadFileBytes(Local(name)), "earlier copy");
    EXPECT_FALSE(fs::exists(Local(name + ".part")));
  }

  // Closing during a stalled run cancels and joins within seconds.
  ASSERT_TRUE(m_box->Switch("clear"));
  ASSERT_TRUE(link->ConnectAndList().get().ok);
  ASSERT_TRUE(m_box->Switch("stall_retr 50000"));
  auto run = link->StartDownload(DownloadKind::Background);
  ASSERT_TRUE(run.valid());
  EXPECT_TRUE(m_box->WaitForStall(20000));
  const auto t0 = Clock::now();
  link->Close();
  EXPECT_LT(Clock::now() - t0, 10s);
  EXPECT_EQ(run.wait_for(0s), std::future_status::ready);
  EXPECT_FALSE(link->ConnectAndList().get().ok);  // a closed link runs nothing
}

TEST_F(BoxLinkPeerTest, AShortFileNeverReplacesTheEarlierCopy) {
  const std::string name = AddFile(NowMinute() - 3600, 40000);
  fs::create_directories(m_local.path() / "dl");
  // The box gives no size, closes the data connection early and still says 226.
  ASSERT_TRUE(m_box->Switch("no_size on"));
  for (bool passive : {false, true}) {
    auto link = MakeLink(passive);
    ASSERT_TRUE(link->ConnectAndList().get().ok);
    for (int sent : {1, 20000, 39999}) {
      SCOPED_TRACE(std::string(passive ? "passive " : "active ") + std::to_string(sent));
      ASSERT_TRUE(zr7test::WriteFileBytes(Local(name), "earlier copy"));
      ASSERT_TRUE(m_box->Switch("short_retr " + std::to_string(sent)));
      auto run = link->StartDownload(DownloadKind::Selected, 0, 0);
      ASSERT_TRUE(run.valid());
      ASSERT_EQ(run.wait_for(30s), std::future_status::ready);
      const BoxResult r = run.get();
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.failedFiles, 1);
      EXPECT_NE(r.detail.find("only " + std::to_string(sent) + " of 40000 bytes arrived"), std::string::npos)
          << r.detail;
      EXPECT_EQ(zr7test::ReadFileBytes(Local(name)), "earlier copy");
      EXPECT_EQ(std::distance(fs::directory_iterator(m_local.path() / "dl"), fs::directory_iterator()), 1);
      EXPECT_EQ(link->DownloadStatus(), Local(name).string() + " ( Files: 0)   1 File(s) Failed to Download!");
    }
  }
  // The whole file replaces the copy.
  ASSERT_TRUE(m_box->Switch("clear"));
  auto link = MakeLink();
  ASSERT_TRUE(link->ConnectAndList().get().ok);
  EXPECT_TRUE(link->StartDownload(DownloadKind::Selected, 0, 0).get().ok);
  EXPECT_EQ(zr7test::ReadFileBytes(Local(name)), BoxBytes("Data/" + name));
  EXPECT_EQ(link->DownloadStatus(), Local(name).string() + " ( Files: 1)   Download Done!");
}

// A file the box refuses never holds up the others: it is tried first, again
// after them, and no more. A file whose transfer takes the link with it (a
// drop, or a stall that is ended) ends the run: nothing goes over a
// connection made anew, and every file not fetched is named with why.
TEST_F(BoxLinkPeerTest, OneBadFileNeverBlocksTheOthers) {
  const int64_t now = NowMinute();
  const std::string older = AddFile(now - 3 * 3600, 3000);
  const std::string site = AddFile(now - 3600, 5000);
  const std::string bad = AddFile(now - 3600 + 300, 50000);  // the newest: fetched first
  struct Row {
    const char* fault;
    bool linkLost;
  };
  for (const Row& row : {Row{"busy_450 RETR", false}, Row{"drop_retr 1000", true}, Row{"stall_retr 1000", true}}) {
    SCOPED_TRACE(row.fault);
    fs::remove_all(m_local.path() / "dl");
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(m_box->Switch(std::string(row.fault) + (row.fault[0] == 'b' ? " " + bad : "")));
    ASSERT_TRUE(m_box->Switch("retr_only " + bad));
    auto link = MakeLink(false, true, 3);  // a stall ends after the reply time-out
    ASSERT_TRUE(link->ConnectAndList().get().ok);
    m_rec.Clear();
    // Whether the link is up, as the run's end is told: what the run left.
    std::promise<bool> upAtEnd;
    m_rec.runFinished = [&] { upAtEnd.set_value(link->IsConnected()); };
    auto run = link->StartDownload(DownloadKind::Background);
    ASSERT_TRUE(run.valid());
    ASSERT_EQ(run.wait_for(120s), std::future_status::ready);
    const BoxResult r = run.get();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(link->IsConnected(), !row.linkLost);
    std::future<bool> told = upAtEnd.get_future();
    ASSERT_EQ(told.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(told.get(), !row.linkLost);
    EXPECT_FALSE(fs::exists(Local(bad)));
    const std::string log = m_rec.Log();
    const std::string retrBad = "RETR /Data/" + bad;
    // The cause is the one that ended the transfer, never libcurl's first complaint.
    EXPECT_NE(r.detail.find(retrBad), std::string::npos) << r.detail;
    EXPECT_EQ(r.detail.find("inet_ntop"), std::string::npos) << r.detail;
    if (row.linkLost) {
      // Tried once; the others are named, and nothing more was sent.
      const auto badText = std::find_if(r.notTaken.begin(), r.notTaken.end(),
                                        [&](const std::string& t) { return t.rfind(bad + ": ", 0) == 0; });
      ASSERT_NE(badText, r.notTaken.end()) << r.detail;
      const std::string cause = badText->substr(bad.size() + 2);
      EXPECT_EQ(m_rec.Count("RETR"), 1u) << log;
      EXPECT_EQ(m_rec.Count("USER"), 0u) << log;
      EXPECT_EQ(r.failedFiles, 3);
      EXPECT_EQ(r.message, "0 file(s) downloaded, 3 not downloaded");
      for (const std::string& good : {older, site}) {
        EXPECT_FALSE(fs::exists(Local(good))) << good;
        EXPECT_TRUE(std::count(r.notTaken.begin(), r.notTaken.end(),
                               good + ": Not downloaded: the link to Zr7 was lost (" + cause +
                                   "); the next download lists the box again"))
            << good << "\n" << r.detail;
      }
      EXPECT_EQ(link->DownloadStatus(), Local(bad).string() + " ( Files: 0)   3 File(s) Failed to Download!");
    } else {
      EXPECT_EQ(r.failedFiles, 1);
      for (const std::string& good : {older, site})
        EXPECT_EQ(zr7test::ReadFileBytes(Local(good)), BoxBytes("Data/" + good)) << good;
      // Tried first, then again only after the others, and no more in this run.
      EXPECT_EQ(m_rec.Count(retrBad), static_cast<std::size_t>(kDownloadTriesPerRun));
      const std::size_t firstBad = log.find(retrBad);
      const std::size_t lastBad = log.rfind(retrBad);
      for (const std::string& good : {older, site}) {
        const std::size_t at = log.find("RETR /Data/" + good);
        EXPECT_LT(firstBad, at);
        EXPECT_LT(at, lastBad);
      }
      // The failed file was the last one tried.
      EXPECT_EQ(link->DownloadStatus(), Local(bad).string() + " ( Files: 2)   1 File(s) Failed to Download!");
    }
    link.reset();
    m_rec.runFinished = {};
  }
}

// A transfer that drops the link ends the run and leaves the list as it
// was. A box still busy with it that answers the next LIST with 450: libcurl
// takes that for an empty folder, which emptied the list and ended the run
// as if nothing were left.
TEST_F(BoxLinkPeerTest, ABusyBoxAfterADroppedTransferNeverEmptiesTheList) {
  const int64_t now = NowMinute();
  const std::string older = AddFile(now - 3600, 20000);
  const std::string newer = AddFile(now - 3300, 30000);  // fetched first
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    fs::remove_all(m_local.path() / "dl");
    ASSERT_TRUE(m_box->Switch("clear"));
    m_rec.Clear();
    auto link = MakeLink(passive);
    ASSERT_TRUE(link->ConnectAndList().get().ok);
    const std::map<std::string, DownloadState> listed = {{older, LastSite}, {newer, LastSite}};
    for (const char* sw : {"drop_retr 1000", "retr_only", "retr_times 1"})
      ASSERT_TRUE(m_box->Switch(std::string(sw) == "retr_only" ? "retr_only " + newer : sw));
    const BoxResult dropped = link->StartDownload(DownloadKind::All).get();
    EXPECT_FALSE(dropped.ok);
    EXPECT_EQ(dropped.message, "0 file(s) downloaded, 2 not downloaded");
    EXPECT_EQ(States(*link), listed);
    EXPECT_EQ(m_rec.Count("RETR /Data/" + older), 0u);

    // The busy box answers the relisting between two passes with 450.
    ASSERT_TRUE(link->ConnectAndList().get().ok);
    ASSERT_TRUE(m_box->Switch("list_450 1 Data"));
    const BoxResult r = link->StartDownload(DownloadKind::All).get();
    EXPECT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(r.message, "2 file(s) downloaded");
    for (const std::string& name : {older, newer})
      EXPECT_EQ(zr7test::ReadFileBytes(Local(name)), BoxBytes("Data/" + name)) << name;
    // The list the busy box did not give stays, and the later relistings
    // bring the states; nothing fetched is fetched again.
    const std::map<std::string, DownloadState> states = {{older, LastSiteDownloaded}, {newer, LastSiteDownloaded}};
    EXPECT_EQ(States(*link), states);
    EXPECT_EQ(m_rec.Count("RETR /Data/" + older), 1u);
    EXPECT_EQ(m_rec.Count("RETR /Data/" + newer), 2u);
    EXPECT_EQ(m_rec.Count("450 Requested file action not taken."), 1u);

    // A listing the busy box refuses fails and keeps the list.
    ASSERT_TRUE(m_box->Switch("list_450 1 Data"));
    const BoxResult again = link->ConnectAndList().get();
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.detail.find("LIST /Data/ failed: the box answered \"450"), std::string::npos) << again.detail;
    EXPECT_EQ(States(*link), states);
  }
}

// A listing that fails leaves the list as it was: the next run still never
// fetches a file whose local copy is whole, counts only what is new, and a
// run whose last listing failed says so.
TEST_F(BoxLinkPeerTest, AfterAFailedListingWholeCopiesAreNotFetchedAgain) {
  const int64_t now = NowMinute();
  const std::string a = AddFile(now - 3 * 3600, 4000);
  const std::string b = AddFile(now - 3 * 3600 + 300, 5000);
  auto link = MakeLink();
  ASSERT_TRUE(link->ConnectAndList().get().ok);
  ASSERT_TRUE(m_box->Switch("list_450 on"));
  const BoxResult first = link->StartDownload(DownloadKind::All).get();
  EXPECT_FALSE(first.ok);
  EXPECT_EQ(first.message, "2 file(s) downloaded");
  EXPECT_NE(first.listError.find("LIST /Data/ failed: the box answered \"450"), std::string::npos) << first.listError;
  // The list is the one from before the run, its states as the copies are now.
  EXPECT_EQ(States(*link), (std::map<std::string, DownloadState>{{a, LastSiteDownloaded}, {b, LastSiteDownloaded}}));

  const std::string c = AddFile(now - 3600, 6000);
  ASSERT_TRUE(m_box->Switch("list_450 off"));
  const BoxResult second = link->StartDownload(DownloadKind::Background).get();
  EXPECT_TRUE(second.ok) << second.detail;
  EXPECT_EQ(second.message, "1 file(s) downloaded");
  EXPECT_TRUE(second.listError.empty());
  for (const std::string& name : {a, b, c}) {
    EXPECT_EQ(zr7test::ReadFileBytes(Local(name)), BoxBytes("Data/" + name)) << name;
    EXPECT_EQ(m_rec.Count("RETR /Data/" + name), 1u) << name;
  }
  EXPECT_EQ(link->DownloadedPaths().size(), 3u);
}

TEST_F(BoxLinkPeerTest, NamesOfTheBoxNeverMeetThePartFileOrSplitAtACr) {
  const int64_t now = NowMinute();
  const std::string name = AddFile(now - 3600, 30000);
  const std::string part = name + ".part";  // a box file of that name
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "Data" / part, Content(part, 1000)));
  // Box files with a CR in their names; no "X.TS3" may come of them.
  const std::string crName = TsName(now - 7200);
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "Data" / (crName + "\r"), "cr"));
  const std::string hidden = TsName(now - 10800);
  ASSERT_TRUE(zr7test::WriteFileBytes(
      m_root.path() / "Data" / ("x\r-rw-r--r--   1 zr7 zr7 2 Jan 01 12:00 " + hidden), "cr"));
  auto link = MakeLink();
  ASSERT_TRUE(link->ConnectAndList().get().ok);
  const std::map<std::string, DownloadState> listed = {{name, LastSite}, {part, LastSite}};
  EXPECT_EQ(States(*link), listed);

  // The complete local copy of "X.TS3.part" survives the download of "X.TS3".
  ASSERT_TRUE(link->StartDownload(DownloadKind::Selected, 1, 1).get().ok);
  ASSERT_EQ(link->RemoteFiles()[1]->m_name, part);
  ASSERT_EQ(zr7test::ReadFileBytes(Local(part)), Content(part, 1000));
  const BoxResult r = link->StartDownload(DownloadKind::Selected, 0, 0).get();
  ASSERT_TRUE(r.ok) << r.detail;
  EXPECT_EQ(zr7test::ReadFileBytes(Local(name)), Content(name, 30000));
  EXPECT_EQ(zr7test::ReadFileBytes(Local(part)), Content(part, 1000));
  EXPECT_FALSE(fs::exists(Local(crName)));
  EXPECT_FALSE(fs::exists(Local(hidden)));

  // "Download All" takes neither, and says so with why; the two whole
  // copies are not fetched again.
  const BoxResult all = link->StartDownload(DownloadKind::All).get();
  EXPECT_EQ(all.message, "0 file(s) downloaded, 2 not downloaded");
  EXPECT_EQ(all.notTaken,
            (std::vector<std::string>{
                crName + "\\r: its name holds a control character",
                "x\\r-rw-r--r--   1 zr7 zr7 2 Jan 01 12:00 " + hidden +
                    ": its name does not begin with the 16 digits of a box file"}));
  EXPECT_EQ(link->DownloadStatus(), "( Files: 2)   Download Done!   2 File(s) Left on Zr7");
}

TEST_F(BoxLinkPeerTest, DeletesOnlyListedFilesAndReportsRefusals) {
  const int64_t now = NowMinute();
  const std::string a = AddFile(now - 7200, 10);
  const std::string b = AddFile(now - 7000, 10);
  auto link = MakeLink();
  ASSERT_TRUE(link->ConnectAndList().get().ok);
  ASSERT_TRUE(m_box->Switch("refuse_dele on"));
  EXPECT_FALSE(link->DeleteFiles({a}).get().ok);
  EXPECT_TRUE(fs::exists(m_root.path() / "Data" / a));
  ASSERT_TRUE(m_box->Switch("refuse_dele off"));
  const BoxResult hostile = link->DeleteFiles({"../ZR/Zr7StartUp.prm", a}).get();
  EXPECT_FALSE(hostile.ok);
  EXPECT_NE(hostile.detail.find("not a listed box file: ../ZR/Zr7StartUp.prm"), std::string::npos);
  EXPECT_FALSE(fs::exists(m_root.path() / "Data" / a));
  EXPECT_EQ(link->RemoteFiles().size(), 1u);
  EXPECT_EQ(link->RemoteFiles()[0]->m_name, b);
}

TEST_F(BoxLinkPeerTest, StartUpFileReadSavedAndReset) {
  CZr7AcqPrm onBox = CZr7AcqPrm::FailedReadDefaults();
  onBox.SetSiteName("Site 7");
  const std::string oldBytes(reinterpret_cast<const char*>(onBox.data()), CZr7AcqPrm::kSize);
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Zr7StartUp.prm", oldBytes));
  auto link = MakeLink();

  const BoxResult read = link->ReadStartUpPrm().get();
  ASSERT_TRUE(read.ok) << read.detail;
  EXPECT_EQ(read.message, "Parameter File Is Read From Zr7!");
  ASSERT_TRUE(read.prm);
  EXPECT_EQ(*read.prm, onBox);

  CZr7AcqPrm edited = *read.prm;
  edited.SetFileMinutes(30);
  const std::string newBytes(reinterpret_cast<const char*>(edited.data()), CZr7AcqPrm::kSize);
  struct Row {
    const char* sw;
    bool ok;
    const char* message;
    const std::string* after;
  };
  const Row rows[] = {
      // The upload is refused: the file on the box stays as it was.
      {"refuse_stor 1", false, "Failed to Save Parameter File in Zr7!", &oldBytes},
      {"refuse_dele on", true, "Parameter File Is Saved to Zr7!", &newBytes},
      {"clear", true, "Parameter File Is Saved to Zr7!", &newBytes},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.sw);
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Zr7StartUp.prm", oldBytes));
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(m_box->Switch(r.sw));
    const BoxResult saved = link->SaveStartUpPrm(edited).get();
    EXPECT_EQ(saved.ok, r.ok) << saved.detail;
    EXPECT_EQ(saved.message, r.message);
    EXPECT_EQ(BoxBytes("ZR/Zr7StartUp.prm"), *r.after);
  }
  ASSERT_TRUE(m_box->Switch("clear"));

  EXPECT_EQ(link->ResetStartUpPrm().get().message, "Turn Off and Turn On Zr7 to Finish ZR7 Reset!");
  EXPECT_FALSE(fs::exists(m_root.path() / "ZR" / "Zr7StartUp.prm"));
  const BoxResult again = link->ResetStartUpPrm().get();
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.message, "Failed to Reset Parameters in Zr7!");

  // A missing file: reading fails; saving still stores the new one.
  const BoxResult missing = link->ReadStartUpPrm().get();
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.message, "Failed to Read Parameter File in Zr7!");
  EXPECT_TRUE(link->SaveStartUpPrm(edited).get().ok);
  EXPECT_EQ(BoxBytes("ZR/Zr7StartUp.prm"), newBytes);

  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Zr7StartUp.prm", newBytes.substr(0, 255)));
  EXPECT_EQ(link->ReadStartUpPrm().get().message, "Failed to Read ZR7 Acquisition File!");

  auto unreachable = MakeLink(false, false);
  const BoxResult none = unreachable->ReadStartUpPrm().get();
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.message, "Please Connect to Zr7 First! Zr7 Wi-Fi Password is 40961357");
  EXPECT_EQ(m_rec.Log().find("QT48062"), std::string::npos);
}

TEST_F(BoxLinkPeerTest, UpgradesReplaceTheFirmwareAndTheWebPageOrLeaveThemAsTheyWere) {
  const std::string image(3 * FirmwarePackageFormat::kSplit + 11, 'i');
  std::mt19937 gen(3);
  const std::vector<uint8_t> package =
      PackFirmware({reinterpret_cast<const uint8_t*>(image.data()), image.size()}, gen);
  const std::string packageBytes(package.begin(), package.end());
  const fs::path good = m_local.path() / "good.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(good, packageBytes));
  const fs::path bad = m_local.path() / "bad.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(bad, "form" + image));
  // Only its head: the upgrade that left the box with an empty firmware.
  const fs::path headOnly = m_local.path() / "head.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(headOnly, packageBytes.substr(0, FirmwarePackageFormat::kHeadSize)));
  // A byte lost before the filler: its bytes disagree with the layout.
  const fs::path damaged = m_local.path() / "damaged.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(damaged, packageBytes.substr(0, 200) + packageBytes.substr(201)));
  const std::string older(5 * image.size(), 'o');
  const std::string oldPage = "<html>old</html>";
  const std::string newPage = "<html>" + std::string(70000, 'n') + "</html>";
  const fs::path page = m_local.path() / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(page, newPage));
  const fs::path missing = m_local.path() / "missing.html";
  AddFile(NowMinute() - 7200, 100);  // the box names itself by its recordings
  auto link = MakeLink();

  struct Row {
    const char* name;
    bool gui;                        // the web page, else the firmware
    std::vector<const char*> sw;
    const fs::path* file;
    bool ok;
    const char* message;
    std::string after;
    const char* detail = "";         // in the result's detail
    const char* next = "";           // told at the next connection, which settles what the job left
  };
  const Row rows[] = {
      // A longer older image is replaced completely, not appended to.
      {"new image", false, {}, &good, true, "Shutdown Zr7 and Restart Zr7 to Finish Upgrade!", image},
      {"no package", false, {}, &bad, false, "Firmware File Is Corrupted!", older, "does not begin with \"firm\""},
      {"a package of its head only", false, {}, &headOnly, false, "Firmware File Is Corrupted!", older,
       "head.bin is no firmware package of the box: it holds only its head, no firmware bytes"},
      {"a damaged package", false, {}, &damaged, false, "Firmware File Is Corrupted!", older,
       "damaged.bin is no firmware package of the box: its bytes disagree with its layout"},
      {"refused firmware upload", false, {"refuse_stor on"}, &good, false, "Failed to Upgrade Zr7!", older,
       "STOR /ZR7EXE.ZR7.{T}.part failed: the box answered \"553"},
      // The link is lost: the job stops there; the next connection undoes
      // what it left.
      {"firmware upload cut short", false, {"drop_stor 5000"}, &good, false, "Failed to Upgrade Zr7!", older,
       "The link to the box was lost while /ZR7EXE.ZR7 was replaced (STOR /ZR7EXE.ZR7.{T}.part failed",
       "The replacement of /ZR7EXE.ZR7 that was left half done was undone: the box holds its earlier file."},
      {"new page", true, {}, &page, true, "Zr7 Web Based Gui Is Upgraded!", newPage},
      // The box refuses the upload: its page was never touched.
      {"refused page upload", true, {"refuse_stor on"}, &page, false, "Failed to Upgrade Zr7 Gui!", oldPage,
       "STOR /ZR/Gui.html.{T}.part failed"},
      {"page upload cut short", true, {"drop_stor 30000"}, &page, false, "Failed to Upgrade Zr7 Gui!", oldPage,
       "The link to the box was lost while /ZR/Gui.html was replaced (STOR /ZR/Gui.html.{T}.part failed",
       "The replacement of /ZR/Gui.html that was left half done was undone: the box holds its earlier file."},
      {"refused delete", true, {"refuse_dele on"}, &page, true, "Zr7 Web Based Gui Is Upgraded!", newPage},
      // A box that renames only onto a free name, or not at all.
      {"rename onto a free name only", true, {"rename_free_only on"}, &page, true, "Zr7 Web Based Gui Is Upgraded!",
       newPage},
      {"no rename", true, {"refuse_rename on"}, &page, true, "Zr7 Web Based Gui Is Upgraded!", newPage},
      {"no rename and the page refused once", true, {"refuse_rename on", "stor_only Gui.html", "refuse_stor 1"}, &page,
       false, "Failed to Upgrade Zr7 Gui!", oldPage, "the earlier /ZR/Gui.html was put back"},
      // The file stored anew is cut (426): the earlier one goes back before
      // the failure is told.
      {"no rename and the page cut", true, {"refuse_rename on", "stor_only Gui.html", "stor_426 1000"}, &page, false,
       "Failed to Upgrade Zr7 Gui!", oldPage, "the earlier /ZR/Gui.html was put back"},
      {"no page", true, {}, &missing, false, "Failed to Upgrade Zr7 Gui!", oldPage, "missing.html"},
      // The box keeps the upload at its size with one byte changed: only the
      // digest of the bytes read back tells.
      {"a byte changed on the box", true, {"stor_only Gui.html.*.part", "flip_stor 1000"}, &page, false,
       "Failed to Upgrade Zr7 Gui!", oldPage, "STOR /ZR/Gui.html.{T}.part: the box holds other bytes than were uploaded"},
      {"a byte of the firmware changed on the box", false, {"stor_only ZR7EXE.ZR7.*.part", "flip_stor 0"}, &good, false,
       "Failed to Upgrade Zr7!", older, "STOR /ZR7EXE.ZR7.{T}.part: the box holds other bytes than were uploaded"},
      // Neither SIZE nor sizes in the listing nor rename: nothing is stored
      // over the page, and nothing is said of names that never were.
      {"no size anywhere and no rename", true, {"no_size on", "list_nosize on", "refuse_rename on"}, &page, false,
       "Failed to Upgrade Zr7 Gui!", oldPage, "nothing proves that its earlier bytes were read whole"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const char* boxFile = r.gui ? "ZR/Gui.html" : "ZR7EXE.ZR7";
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / boxFile, r.gui ? oldPage : older));
    ASSERT_TRUE(m_box->Switch("clear"));
    for (const char* sw : r.sw) ASSERT_TRUE(m_box->Switch(sw));
    m_rec.Clear();
    const BoxResult up = (r.gui ? link->UpgradeGui(*r.file) : link->UpgradeFirmware(*r.file)).get();
    EXPECT_EQ(up.ok, r.ok) << up.detail;
    EXPECT_EQ(up.message, r.message);
    EXPECT_TRUE(Holds(up.detail, r.detail)) << up.detail;
    // Only a name the box keeps is said to be kept.
    EXPECT_EQ(Holds(up.detail, "refused to remove"), std::string(r.name) == "refused delete") << up.detail;
    EXPECT_EQ(BoxBytes(boxFile), r.after);
    // A replacement withdrawn before the earlier file was copied or stepped
    // aside never touches the name it would have used for it.
    if (Holds(up.detail, "nothing was replaced (the box did not take the new file)")) {
      EXPECT_FALSE(Holds(m_rec.Log(), ".{T}.old")) << m_rec.Log();
    }
    if (*r.next) {
      ASSERT_TRUE(m_box->Switch("clear"));
      EXPECT_TRUE(link->ConnectAndList().get().ok);
      EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{r.next});
      EXPECT_EQ(BoxBytes(boxFile), r.after);
    }
    // Nothing of the upload stays beside the box's file (but the earlier
    // page where the box refuses to delete it, which is said).
    if (std::string(r.name) == "refused delete") {
      EXPECT_EQ(Own(boxFile, ".old"), oldPage);
      EXPECT_TRUE(Holds(up.detail, "the box refused to remove /ZR/Gui.html.{T}.old of the replacement")) << up.detail;
      // The box shows the new page whole: the replacement is finished, and
      // the record lets it go.
      EXPECT_EQ(zr7test::ReadFileBytes(RecordFile()).value_or(""), "");
      for (const std::string& n : Beside(boxFile)) fs::remove(m_root.path() / "ZR" / n);
      ASSERT_TRUE(m_box->Switch("clear"));
      (void)link->Disconnect().get();
      EXPECT_TRUE(link->ConnectAndList().get().ok);
      EXPECT_TRUE(link->TakeNotices().empty());
    }
    EXPECT_EQ(Beside(boxFile), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(RecordFile()) && !zr7test::ReadFileBytes(RecordFile())->empty());
    // A package that is refused sends nothing.
    if (std::string(r.message) == "Firmware File Is Corrupted!") {
      EXPECT_EQ(m_rec.Log(), "");
    }
  }
}

// A link lost in the middle of replacing a box file never leaves the box
// without it: the box keeps the old or the new file whole under its name or
// beside it under the replacement's own names, and the next connection
// settles the replacement from the link's record before anything else,
// telling which: the same link, or a new one as after the program was
// closed, which knows only the record. The new file goes in where it is
// whole on the box; a replacement that never reached the file is
// withdrawn; the earlier file goes back where the box does not take the new
// one. The box here drops the link after answering one command of the
// replacement (or during an upload) and refuses the connection tried at
// once.
TEST_F(BoxLinkPeerTest, AReplacementALostLinkInterruptsIsSettledFromTheRecordAtTheNextConnection) {
  const std::string oldPage = "<html>old</html>";
  const std::string newPage = "<html>" + std::string(3000, 'n') + "</html>";
  const fs::path page = m_local.path() / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(page, newPage));
  const std::string image(30000, 'f');
  std::mt19937 gen(5);
  const std::vector<uint8_t> packed = PackFirmware({reinterpret_cast<const uint8_t*>(image.data()), image.size()}, gen);
  const fs::path package = m_local.path() / "fw.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(package, std::string(packed.begin(), packed.end())));
  const std::string oldImage(20000, 'o');
  // An earlier web page longer than the new one.
  const std::string bigOldPage(5000, 'o');
  // What a box file holds, in short.
  const auto what = [](const std::optional<std::string>& bytes, const std::string& oldBytes,
                       const std::string& newBytes) -> std::string {
    if (!bytes) return "none";
    if (*bytes == oldBytes) return "old";
    if (*bytes == newBytes) return "new";
    return std::to_string(bytes->size()) + " other bytes";
  };
  const std::string gui = "/ZR/Gui.html";
  const std::string interrupted = "The replacement of " + gui + " that was left half done";
  const std::string finished = interrupted + " was finished: the box holds the new file.";
  const std::string cutStore = "STOR " + gui + ": the box holds 1000 bytes after the upload of 3013";
  const std::string refusedStore = "STOR " + gui + " failed: the box answered \"553 Store operation not allowed.\"";
  const auto undone = [&](const std::string& why) {
    return interrupted + " was undone: the box holds its earlier file" + (why.empty() ? "" : " (" + why + ")") + ".";
  };

  struct Row {
    const char* name;
    bool firmware;
    bool oldThere;                  // the box holds the file before
    std::vector<const char*> box;   // the box's kind and the cut: switches after the logon
    bool ok;                        // the upgrade's own result
    std::string between;            // the box file while the link is down
    std::vector<const char*> later; // switches before the next connection
    bool restart;                   // a new link connects next, as after the end of the program
    std::string notice;             // told at the next connection ("{T}": a token)
    std::string after;              // the box file in the end
    bool settled = true;            // nothing of the replacement is left in the end
    bool bigOld = false;            // the earlier web page is longer than the new one
  };
  // Commands of a replacement on a box that renames: SIZE and RETR of the
  // file, STOR, SIZE and RETR of the upload
  // (read back), RNFR and RNTO of the file aside, of the upload in, DELE of
  // the file aside. On a box without rename: the same up to the refused
  // RNFR, then STOR, SIZE and RETR of the copy, STOR, SIZE and RETR of the
  // file, DELE of the upload and the copy.
  const Row rows[] = {
      // A box that renames only onto a free name: the old file steps aside,
      // the new one takes its name, the old one goes.
      {"free names: the old file stepped aside", false, true, {"rename_free_only on", "drop_after RNTO 1 refuse"},
       false, "none", {}, false, finished, "new"},
      {"free names: the old file stepped aside, restarted", false, true,
       {"rename_free_only on", "drop_after RNTO 1 refuse"}, false, "none", {}, true, finished, "new"},
      // Done, and said so: the next connection only removes the backup.
      {"free names: the new file is in", false, true, {"rename_free_only on", "drop_after RNTO 2 refuse"}, true, "new",
       {}, false, "", "new"},
      {"free names: the new file is in, restarted", false, true, {"rename_free_only on", "drop_after RNTO 2 refuse"},
       true, "new", {}, true, finished, "new"},
      {"free names: after the backup's DELE", false, true, {"rename_free_only on", "drop_after DELE 1 refuse"}, true,
       "new", {}, false, "", "new"},
      // The box answers again at once: the job does not go on over the new
      // connection (another box may answer there); the next connection
      // settles it, once it has proved the box the replacement's own.
      {"free names: the box answers again at once", false, true, {"rename_free_only on", "drop_after RNTO 1"}, false,
       "none", {}, false, finished, "new"},
      // The box takes the old file back, not the new one (a full disk).
      {"free names: the box refuses to finish", false, true, {"rename_free_only on", "drop_after RNTO 1 refuse"},
       false, "none", {"refuse_rename on", "stor_only Gui.html", "cut_stor 1000"}, false, undone(cutStore), "old"},
      // The upload is whole on the box, but the box cannot send it: the
      // earlier file goes back, and the connection goes on.
      {"free names: the upload cannot be read", false, true, {"rename_free_only on", "drop_after RNTO 1 refuse"},
       false, "none", {"drop_retr 10", "retr_only Gui.html.*.part"}, true, undone(""), "old"},
      // The box takes neither file: both stay, and the user is told where.
      {"free names: the box takes neither file", false, true, {"rename_free_only on", "drop_after RNTO 1 refuse"},
       false, "none", {"refuse_rename on", "refuse_stor on"}, false,
       interrupted + " could not be finished or undone: " + refusedStore + "; putting the earlier " + gui +
           " back failed: " + refusedStore + ". Found on the box: " + gui + ": missing, " + gui +
           ".{T}.part: the new file, " + gui + ".{T}.old: the earlier file. It is tried again at the next connection "
           "to the box.",
       "none", false},
      // The new file never reached the name: the replacement is withdrawn,
      // by the same link when the box answers again and by a new one.
      {"free names: the upload checked", false, true, {"rename_free_only on", "drop_after RNFR 1 refuse"}, false,
       "old", {}, false, undone(""), "old"},
      {"free names: the upload checked, restarted", false, true, {"rename_free_only on", "drop_after RNFR 1 refuse"},
       false, "old", {}, true, undone(""), "old"},
      {"free names: the upload cut", false, true,
       {"rename_free_only on", "stor_only Gui.html.*.part", "drop_stor 1000", "greet_421 on"}, false, "old", {}, false,
       undone(""), "old"},
      {"free names: the upload cut, restarted", false, true,
       {"rename_free_only on", "stor_only Gui.html.*.part", "drop_stor 1000", "greet_421 on"}, false, "old", {}, true,
       undone(""), "old"},
      {"firmware, free names, restarted", true, true, {"rename_free_only on", "drop_after RNTO 1 refuse"}, false,
       "none", {}, true,
       "The replacement of /ZR7EXE.ZR7 that was left half done was finished: the box holds the new file. "
       "Shutdown Zr7 and Restart Zr7 to Finish Upgrade!",
       "new"},
      // Without rename.
      {"no rename: the copy made, restarted", false, true, {"refuse_rename on", "drop_after SIZE 3 refuse"}, false,
       "old", {}, true, undone(""), "old"},
      {"no rename: the file stored, its check cut, restarted", false, true,
       {"refuse_rename on", "drop_after SIZE 4 refuse"}, false, "new", {}, true, finished, "new"},
      // The file stored anew is cut: the copy and the upload stay whole
      // beside it, and the cut bytes are the program's own.
      {"no rename: the file stored anew was cut", false, true,
       {"refuse_rename on", "stor_only Gui.html", "drop_stor 1000 refuse"}, false, "1000 other bytes", {"clear"}, false,
       finished, "new"},
      {"no rename: the file stored anew was cut, restarted", false, true,
       {"refuse_rename on", "stor_only Gui.html", "drop_stor 1000 refuse"}, false, "1000 other bytes", {"clear"}, true,
       finished, "new"},
      // The box refuses the new file; the earlier one, longer, is put back
      // and that store is cut: the cut bytes are the program's own too.
      {"no rename: the put-back of a longer earlier file cut", false, true,
       {"refuse_rename on", "stor_only Gui.html", "refuse_stor 1", "drop_stor 4000 refuse"}, false, "4000 other bytes",
       {"clear"}, true, finished, "new", true, true},
      {"no rename: the box refuses to finish", false, true, {"refuse_rename on", "stor_only Gui.html", "drop_stor 1000 refuse"},
       false, "1000 other bytes", {"clear", "refuse_rename on", "stor_only Gui.html", "cut_stor 1000"}, true,
       undone(cutStore), "old"},
      // The box's web page wrote the file since the cut store: it is kept.
      {"no rename: the box wrote the file since", false, true,
       {"refuse_rename on", "stor_only Gui.html", "drop_stor 1000 refuse"}, false, "1000 other bytes", {"clear", "write"},
       true,
       interrupted + " was given up: " + gui + " holds other bytes than either file: the box changed it since, so "
           "the box's file stays as it is. Found on the box: " + gui + ": other bytes, " + gui +
           ".{T}.part: the new file, " + gui + ".{T}.old: the earlier file. The replacement's own files were removed.",
       "9 other bytes"},
      // The box had no such file.
      {"no file: the upload's check cut, restarted", false, false, {"refuse_rename on", "drop_after SIZE 2 refuse"},
       false, "none", {}, true, interrupted + " was undone: the box holds no " + gui + ", as before.", "none"},
      {"no file: the file stored was cut, restarted", false, false,
       {"refuse_rename on", "stor_only Gui.html", "drop_stor 0 refuse"}, false, "0 other bytes", {"clear"}, true, finished,
       "new"},
      // The upload is whole beside the free name, but the store that was to
      // finish it is cut: what it left goes, and the name is free again.
      {"no file: the finishing store cut, restarted", false, false, {"drop_after RNFR 1 refuse"}, false, "none",
       {"clear", "refuse_rename on", "stor_only Gui.html", "cut_stor 1000"}, true,
       interrupted + " was undone: the box holds no " + gui + ", as before (" + cutStore + ").", "none"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string boxFile = r.firmware ? "ZR7EXE.ZR7" : "ZR/Gui.html";
    const std::string& oldBytes = r.firmware ? oldImage : r.bigOld ? bigOldPage : oldPage;
    const std::string& newBytes = r.firmware ? image : newPage;
    fs::remove(RecordFile());
    fs::remove(m_root.path() / boxFile);
    if (r.oldThere) {
      ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / boxFile, oldBytes));
    }
    for (const std::string& n : Beside(boxFile)) fs::remove((m_root.path() / boxFile).parent_path() / n);
    ASSERT_TRUE(m_box->Switch("clear"));
    auto link = MakeLink();
    ASSERT_TRUE(link->ConnectAndList().get().ok);  // logged on: the upgrade's commands share the connection
    for (const char* sw : r.box) ASSERT_TRUE(m_box->Switch(sw));
    const BoxResult up = (r.firmware ? link->UpgradeFirmware(package) : link->UpgradeGui(page)).get();
    EXPECT_EQ(up.ok, r.ok) << up.detail;
    if (!r.ok) {
      EXPECT_TRUE(Holds(up.detail, "The link to the box was lost while /")) << up.detail;
      EXPECT_TRUE(Holds(up.detail, "at the next connection to the box")) << up.detail;
    }
    EXPECT_EQ(what(BoxBytes(boxFile), oldBytes, newBytes), r.between) << up.detail;
    // The earlier file's own name holds the earlier bytes (or the first of
    // them, where its store was cut), or nothing.
    if (const std::optional<std::string> kept = Own(boxFile, ".old")) {
      EXPECT_TRUE(kept->size() <= oldBytes.size() && oldBytes.compare(0, kept->size(), *kept) == 0)
          << what(kept, oldBytes, newBytes);
    }
    // Whatever the box lacks under the name is there whole under another.
    if (r.between != "old" && r.between != "new") {
      if (r.oldThere) {
        EXPECT_EQ(what(Own(boxFile, ".old"), oldBytes, newBytes), "old");
      }
      EXPECT_EQ(what(Own(boxFile, ".part"), oldBytes, newBytes), "new");
    }
    EXPECT_TRUE(link->TakeNotices().empty());

    if (r.restart) link = MakeLink();
    ASSERT_TRUE(m_box->Switch("greet_421 off"));
    for (const char* sw : r.later) {
      if (std::string(sw) == "write") ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / boxFile, "box's own"));
      else ASSERT_TRUE(m_box->Switch(sw));
    }
    m_rec.Clear();
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    const std::vector<std::string> notices = link->TakeNotices();
    if (r.notice.empty()) {
      EXPECT_EQ(notices, std::vector<std::string>{});
    } else {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_TRUE(Is(notices[0], r.notice)) << notices[0];
    }
    // The replacement is settled before the data folder is listed (a
    // listing of it may come first: it tells which box answers).
    const std::string log = m_rec.Log();
    ASSERT_NE(log.rfind("LIST /Data"), std::string::npos) << log;
    const std::string listed = log.substr(log.rfind("LIST /Data"));
    for (const char* cmd : {"SIZE", "RETR", "STOR", "DELE", "RNFR"})
      EXPECT_EQ(listed.find(cmd), std::string::npos) << cmd << "\n" << log;
    EXPECT_EQ(what(BoxBytes(boxFile), oldBytes, newBytes), r.after);
    EXPECT_TRUE(link->TakeNotices().empty());  // told once
    if (!r.settled) {
      // The old and the new bytes stay whole beside the name, and the
      // record keeps the replacement; the next logon tries again and says
      // nothing new.
      EXPECT_EQ(what(Own(boxFile, ".old"), oldBytes, newBytes), "old");
      EXPECT_EQ(what(Own(boxFile, ".part"), oldBytes, newBytes), "new");
      const std::optional<std::string> record = zr7test::ReadFileBytes(RecordFile());
      ASSERT_TRUE(record.has_value());
      EXPECT_NE(record->find("/" + boxFile), std::string::npos) << *record;
      EXPECT_TRUE(link->Disconnect().get().ok);
      m_rec.Clear();
      EXPECT_TRUE(link->ConnectAndList().get().ok);
      EXPECT_TRUE(link->TakeNotices().empty());
      EXPECT_GT(m_rec.Count("SIZE /" + boxFile), 0u) << m_rec.Log();
      continue;
    }
    EXPECT_EQ(Beside(boxFile), std::vector<std::string>{});
    // Nothing is left to settle: the next logon sends nothing but the listing.
    EXPECT_TRUE(link->Disconnect().get().ok);
    m_rec.Clear();
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_TRUE(link->TakeNotices().empty());
    for (const char* cmd : {"RETR", "STOR", "DELE", "RNFR", "SIZE"})
      EXPECT_EQ(m_rec.Count(cmd), 0u) << cmd << "\n" << m_rec.Log();
    EXPECT_EQ(m_rec.Count("LIST /Data"), 1u) << m_rec.Log();
  }
}

// The boxes of a survey answer at one address. A replacement cut on box A
// is settled on A only: box B is never changed for it (neither when it holds
// its own start-up file, nor when it holds none, nor when it does not name
// itself), B's own replacements are not held up by it, and bytes the link
// holds for one replacement never serve another.
TEST_F(BoxLinkPeerTest, AReplacementIsSettledOnlyOnTheBoxItWasBegunOn) {
  const std::string prm = "/ZR/Zr7StartUp.prm";
  const auto bytesOf = [](const CZr7AcqPrm& p) {
    return std::string(reinterpret_cast<const char*>(p.data()), CZr7AcqPrm::kSize);
  };
  CZr7AcqPrm forA = CZr7AcqPrm::FailedReadDefaults();
  forA.SetSiteName("new of A");
  CZr7AcqPrm forB = CZr7AcqPrm::FailedReadDefaults();
  forB.SetSiteName("new of B");
  const std::string oldA(256, 'a');
  const std::string oldB(256, 'b');
  const int64_t start = NowMinute() - 3600;
  // Box A (serial 1) is the fixture's folder, box B (serial 2) another one.
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "Data" / TsName(start, 1), "A's recording"));
  zr7test::TempDir other;
  const fs::path rootB = other.path() / "B";
  fs::create_directories(rootB / "Data");
  fs::create_directories(rootB / "ZR");
  const auto folderB = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(rootB / "ZR")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::string cutOnA = "The replacement of " + prm + " that was left half done";

  struct Row {
    const char* name;
    bool bHolds;      // B holds a start-up file of its own (not after Reset Parameters)
    bool bNamed;      // B's TS files name it
    bool restart;     // B is met by a new run of the program
    std::string told; // at the connection to B
  };
  const Row rows[] = {
      {"B holds its own file", true, true, false,
       cutOnA + " on box 0001 is settled at a connection to that box: this is box 0002, and nothing on it was "
                "changed."},
      {"B holds none", false, true, false,
       cutOnA + " on box 0001 is settled at a connection to that box: this is box 0002, and nothing on it was "
                "changed."},
      {"B does not name itself", true, false, true,
       cutOnA + " on box 0001 cannot be settled on this box: this box does not name itself (its data folder /Data/ "
                "holds no TS file that names it) and holds neither " + prm + ".{T}.part nor " + prm +
           ".{T}.old, so nothing on it was changed. It is settled at a connection to the box it was begun on."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(RecordFile());
    ASSERT_TRUE(m_box->Switch("box off"));
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Zr7StartUp.prm", oldA));
    for (const std::string& n : Beside("ZR/Zr7StartUp.prm")) fs::remove(m_root.path() / "ZR" / n);
    fs::remove_all(rootB / "Data");
    fs::remove_all(rootB / "ZR");
    fs::create_directories(rootB / "Data");
    fs::create_directories(rootB / "ZR");
    if (r.bNamed) {
      ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "Data" / TsName(start, 2), "B's recording"));
    }
    if (r.bHolds) {
      ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "ZR" / "Zr7StartUp.prm", oldB));
    }
    const std::vector<std::string> bBefore = folderB();

    // On A, the link is lost once the earlier file has stepped aside.
    auto link = MakeLink();
    ASSERT_TRUE(link->ConnectAndList().get().ok);
    ASSERT_TRUE(m_box->Switch("rename_free_only on"));
    ASSERT_TRUE(m_box->Switch("drop_after RNTO 1 refuse"));
    EXPECT_FALSE(link->SaveStartUpPrm(forA).get().ok);
    EXPECT_EQ(BoxBytes("ZR/Zr7StartUp.prm"), std::nullopt);
    EXPECT_EQ(Own("ZR/Zr7StartUp.prm", ".old"), oldA);
    EXPECT_EQ(Own("ZR/Zr7StartUp.prm", ".part"), bytesOf(forA));

    // B answers at the address now.
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(m_box->Switch("box " + rootB.string()));
    if (r.restart) link = MakeLink();
    m_rec.Clear();
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    const std::vector<std::string> told = link->TakeNotices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(Is(told[0], r.told)) << told[0];
    // B is only looked at (its file is read where it could be the new one).
    for (const char* cmd : {"STOR", "DELE", "RNFR"}) EXPECT_EQ(m_rec.Count(cmd), 0u) << cmd << "\n" << m_rec.Log();
    EXPECT_EQ(folderB(), bBefore);
    EXPECT_EQ(zr7test::ReadFileBytes(rootB / "ZR" / "Zr7StartUp.prm"),
              r.bHolds ? std::optional<std::string>(oldB) : std::nullopt);
    // Said once.
    EXPECT_TRUE(link->Disconnect().get().ok);
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_TRUE(link->TakeNotices().empty());
    // B's own start-up file is saved all the same.
    const BoxResult savedB = link->SaveStartUpPrm(forB).get();
    EXPECT_TRUE(savedB.ok) << savedB.detail;
    EXPECT_EQ(zr7test::ReadFileBytes(rootB / "ZR" / "Zr7StartUp.prm"), bytesOf(forB));

    // A again: its replacement is finished there.
    EXPECT_TRUE(link->Disconnect().get().ok);
    ASSERT_TRUE(m_box->Switch("box off"));
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{cutOnA + " was finished: the box holds the new file."});
    EXPECT_EQ(BoxBytes("ZR/Zr7StartUp.prm"), bytesOf(forA));
    EXPECT_EQ(Beside("ZR/Zr7StartUp.prm"), std::vector<std::string>{});
    EXPECT_EQ(zr7test::ReadFileBytes(rootB / "ZR" / "Zr7StartUp.prm"), bytesOf(forB));
    EXPECT_EQ(zr7test::ReadFileBytes(RecordFile()), std::string());
  }

  // Another box comes to the address while the link is connected: nothing
  // is begun on it before it was looked at.
  {
    ASSERT_TRUE(m_box->Switch("box off"));
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "ZR" / "Zr7StartUp.prm", oldB));
    auto link = MakeLink();
    ASSERT_TRUE(link->ConnectAndList().get().ok);
    ASSERT_TRUE(m_box->Switch("box " + rootB.string()));
    const BoxResult swapped = link->SaveStartUpPrm(forA).get();
    EXPECT_FALSE(swapped.ok);
    EXPECT_EQ(zr7test::ReadFileBytes(rootB / "ZR" / "Zr7StartUp.prm"), oldB);
    EXPECT_EQ(folderB(), std::vector<std::string>{"Zr7StartUp.prm"});
    // Looked at on the next connection, B takes its own file.
    const BoxResult saved = link->SaveStartUpPrm(forB).get();
    EXPECT_TRUE(saved.ok) << saved.detail;
    EXPECT_EQ(zr7test::ReadFileBytes(rootB / "ZR" / "Zr7StartUp.prm"), bytesOf(forB));
    EXPECT_EQ(BoxBytes("ZR/Zr7StartUp.prm"), bytesOf(forA));
  }

  // Both boxes cut in one run: the link holds the bytes of both. A's
  // upload is spoilt on the box, so A's new file can come only from the
  // link's memory, and it must be A's.
  ASSERT_TRUE(m_box->Switch("box off"));
  ASSERT_TRUE(m_box->Switch("clear"));
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Zr7StartUp.prm", oldA));
  ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "ZR" / "Zr7StartUp.prm", oldB));
  auto link = MakeLink();
  for (bool onA : {true, false}) {
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(m_box->Switch(onA ? "box off" : "box " + rootB.string()));
    (void)link->Disconnect().get();  // the link may be gone already
    ASSERT_TRUE(link->ConnectAndList().get().ok);
    ASSERT_TRUE(m_box->Switch("rename_free_only on"));
    ASSERT_TRUE(m_box->Switch("drop_after RNTO 1 refuse"));
    EXPECT_FALSE(link->SaveStartUpPrm(onA ? forA : forB).get().ok);
  }
  (void)link->TakeNotices();
  for (const std::string& n : Beside("ZR/Zr7StartUp.prm")) {
    if (n.ends_with(".part")) {
      ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / n, std::string(256, 'x')));
    }
  }
  ASSERT_TRUE(m_box->Switch("clear"));
  ASSERT_TRUE(m_box->Switch("box off"));
  (void)link->Disconnect().get();  // the link may be gone already
  EXPECT_TRUE(link->ConnectAndList().get().ok);
  EXPECT_EQ(BoxBytes("ZR/Zr7StartUp.prm"), bytesOf(forA));
  EXPECT_EQ(Beside("ZR/Zr7StartUp.prm"), std::vector<std::string>{});
  ASSERT_TRUE(m_box->Switch("box " + rootB.string()));
  (void)link->Disconnect().get();  // the link may be gone already
  EXPECT_TRUE(link->ConnectAndList().get().ok);
  EXPECT_EQ(zr7test::ReadFileBytes(rootB / "ZR" / "Zr7StartUp.prm"), bytesOf(forB));

  // A's replacement begun by an earlier run (the link holds no bytes of
  // it), B's by this one: A's spoilt upload is never made good from B's
  // bytes. A takes its earlier file back.
  ASSERT_TRUE(m_box->Switch("box off"));
  ASSERT_TRUE(m_box->Switch("clear"));
  fs::remove(RecordFile());
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Zr7StartUp.prm", oldA));
  ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "ZR" / "Zr7StartUp.prm", oldB));
  for (bool onA : {true, false}) {
    link = MakeLink();
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(m_box->Switch(onA ? "box off" : "box " + rootB.string()));
    ASSERT_TRUE(link->ConnectAndList().get().ok);
    ASSERT_TRUE(m_box->Switch("rename_free_only on"));
    ASSERT_TRUE(m_box->Switch("drop_after RNTO 1 refuse"));
    EXPECT_FALSE(link->SaveStartUpPrm(onA ? forA : forB).get().ok);
  }
  (void)link->TakeNotices();
  for (const std::string& n : Beside("ZR/Zr7StartUp.prm")) {
    if (n.ends_with(".part")) {
      ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / n, std::string(256, 'x')));
    }
  }
  ASSERT_TRUE(m_box->Switch("clear"));
  ASSERT_TRUE(m_box->Switch("box off"));
  (void)link->Disconnect().get();  // the link may be gone already
  EXPECT_TRUE(link->ConnectAndList().get().ok);
  EXPECT_EQ(BoxBytes("ZR/Zr7StartUp.prm"), oldA);
  // (B's replacement, told of in the same breath, in the record's order.)
  const std::vector<std::string> onA = link->TakeNotices();
  EXPECT_EQ(std::count(onA.begin(), onA.end(), cutOnA + " was undone: the box holds its earlier file."), 1);
  ASSERT_TRUE(m_box->Switch("box " + rootB.string()));
  (void)link->Disconnect().get();
  EXPECT_TRUE(link->ConnectAndList().get().ok);
  EXPECT_EQ(zr7test::ReadFileBytes(rootB / "ZR" / "Zr7StartUp.prm"), bytesOf(forB));
  ASSERT_TRUE(m_box->Switch("box off"));
}

// A box out of space (552 after the data) is told as full, not as a lost
// link; the upgrade is not tried again, and the box keeps its file.
TEST_F(BoxLinkPeerTest, AFullBoxIsToldAsFullAndKeepsItsFile) {
  const std::string image(30000, 'f');
  std::mt19937 gen(11);
  const std::vector<uint8_t> packed = PackFirmware({reinterpret_cast<const uint8_t*>(image.data()), image.size()}, gen);
  const fs::path package = m_local.path() / "fw.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(package, std::string(packed.begin(), packed.end())));
  const std::string older(20000, 'o');
  for (const char* room : {"full 10000", "full 0"}) {
    SCOPED_TRACE(room);
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR7EXE.ZR7", older));
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(m_box->Switch(room));
    auto link = MakeLink();
    m_rec.Clear();
    const BoxResult up = link->UpgradeFirmware(package).get();
    EXPECT_FALSE(up.ok);
    EXPECT_EQ(up.message, "Failed to Upgrade Zr7!");
    EXPECT_TRUE(Holds(up.detail, "the box is full: it did not take /ZR7EXE.ZR7.{T}.part")) << up.detail;
    EXPECT_TRUE(Holds(up.detail, "nothing was replaced")) << up.detail;
    EXPECT_FALSE(Holds(up.detail, "lost")) << up.detail;
    EXPECT_EQ(m_rec.Count("STOR "), 1u) << m_rec.Log();
    EXPECT_EQ(BoxBytes("ZR7EXE.ZR7"), older);
    EXPECT_EQ(Beside("ZR7EXE.ZR7"), std::vector<std::string>{});
    EXPECT_TRUE(link->TakeNotices().empty());
  }
  ASSERT_TRUE(m_box->Switch("full off"));
}

// A record that cannot be read (bytes that are no record, a folder, a pipe)
// proves nothing on the box: it is set aside and kept, the user is told
// where, without its bytes, and the box's files can be replaced again.
TEST_F(BoxLinkPeerTest, AnUnreadableRecordIsSetAsideAndTheBoxCanBeUpgradedAgain) {
  const fs::path page = m_local.path() / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(page, "<html>new</html>"));
  const fs::path aside = RecordFile().string() + ".unreadable";
  for (const char* kind : {"garbage", "folder", "pipe"}) {
    SCOPED_TRACE(kind);
    fs::remove_all(RecordFile());
    fs::remove_all(aside);
    fs::create_directories(RecordFile().parent_path());
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Gui.html", "<html>old</html>"));
    std::unique_ptr<zr7test::FifoTrap> pipe;
    if (std::string(kind) == "garbage") {
      ASSERT_TRUE(zr7test::WriteFileBytes(RecordFile(), std::string("?0Uz\x9f\x01=\xfe") + std::string(200, 'q')));
    } else if (std::string(kind) == "folder") {
      fs::create_directory(RecordFile());
    } else {
      pipe = std::make_unique<zr7test::FifoTrap>(RecordFile());
      ASSERT_TRUE(pipe->ok());
    }
    auto link = MakeLink();
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    const std::vector<std::string> told = link->TakeNotices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(Holds(told[0], "The record of the replacements of the box's files cannot be read (")) << told[0];
    EXPECT_TRUE(Holds(told[0], RecordFile().string())) << told[0];
    EXPECT_TRUE(Holds(told[0], "It was set aside as " + aside.string() + " and kept")) << told[0];
    EXPECT_FALSE(Holds(told[0], "?0Uz")) << told[0];
    EXPECT_FALSE(Holds(told[0], "qqq")) << told[0];
    EXPECT_TRUE(fs::exists(fs::symlink_status(aside)));
    const BoxResult up = link->UpgradeGui(page).get();
    EXPECT_TRUE(up.ok) << up.detail;
    EXPECT_EQ(BoxBytes("ZR/Gui.html"), "<html>new</html>");
    EXPECT_TRUE(link->TakeNotices().empty());
    if (pipe) {
      EXPECT_TRUE(pipe->Done());
    }
  }
}

// A replacement cut between its renames and settled by no one here (begun
// by another computer, or its record lost): the box lacks its file under
// its name. The user hears what the box lacks and where its earlier file
// lies; nothing on the box is changed.
TEST_F(BoxLinkPeerTest, ABoxLeftWithoutItsFileIsSaidAndNothingIsTouched) {
  for (const std::string rel : {"ZR/Zr7StartUp.prm", "ZR7EXE.ZR7", "ZR/Gui.html"}) {
    SCOPED_TRACE(rel);
    fs::remove_all(RecordFile());
    fs::remove_all(RecordFile().string() + ".unreadable");
    fs::remove(m_root.path() / rel);
    const std::map<std::string, std::string> left = {{rel + ".1234abcd.old", std::string(256, 'o')},
                                                     {rel + ".1234abcd.part", std::string(256, 'n')}};
    for (const auto& [name, bytes] : left) ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / name, bytes));
    const std::string told = "The box holds no /" + rel + " under its name, but holds /" + rel + ".1234abcd.old, /" +
                             rel + ".1234abcd.part: what a replacement left that was begun by another computer, or "
                             "whose record was lost. Its earlier file is /" + rel + ".1234abcd.old. Nothing on the box "
                             "was changed: this program cannot prove those files its own.";
    auto link = MakeLink();
    m_rec.Clear();
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{told});
    // Said at every connection: another box may have answered between.
    EXPECT_TRUE(link->Disconnect().get().ok);
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{told});
    // But not while another run of the program is at work on that file:
    // the names may be its own.
    {
      BoxReplacementRecord theirs(RecordFile());
      ASSERT_TRUE(theirs.Claim("/" + rel));
      EXPECT_TRUE(link->Disconnect().get().ok);
      EXPECT_TRUE(link->ConnectAndList().get().ok);
      EXPECT_TRUE(link->TakeNotices().empty());
      theirs.Unclaim("/" + rel);
    }
    // A record that cannot be read is set aside: what it may have known
    // of is looked for again.
    fs::create_directories(RecordFile().parent_path());
    ASSERT_TRUE(zr7test::WriteFileBytes(RecordFile(), "\x01\x02"));
    EXPECT_TRUE(link->Disconnect().get().ok);
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    const std::vector<std::string> again = link->TakeNotices();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_TRUE(Holds(again[0], "It was set aside as")) << again[0];
    EXPECT_EQ(again[1], told);
    for (const char* cmd : {"STOR", "DELE", "RNFR", "RETR"}) EXPECT_EQ(m_rec.Count(cmd), 0u) << cmd << "\n" << m_rec.Log();
    for (const auto& [name, bytes] : left) EXPECT_EQ(BoxBytes(name), bytes) << name;
    EXPECT_FALSE(fs::exists(m_root.path() / rel));
    // A box without SIZE that lists its folder whole says so by its listing.
    if (rel == "ZR/Gui.html") {
      ASSERT_TRUE(m_box->Switch("no_size on"));
      EXPECT_TRUE(link->Disconnect().get().ok);
      EXPECT_TRUE(link->ConnectAndList().get().ok);
      EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{told});
      ASSERT_TRUE(m_box->Switch("no_size off"));
    }
    for (const auto& [name, bytes] : left) fs::remove(m_root.path() / name);
  }
  // A box that holds its file, and no box file where nothing of a
  // replacement is left, are said nothing of.
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR/Gui.html", "<html>box</html>"));
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR/Gui.html.1234abcd.old", "<html>old</html>"));
  auto link = MakeLink();
  EXPECT_TRUE(link->ConnectAndList().get().ok);
  EXPECT_TRUE(link->TakeNotices().empty());
  // A box met after another one is looked at anew: the link met box B
  // first, then A, which lacks its file.
  {
    zr7test::TempDir otherBox;
    fs::create_directories(otherBox.path() / "Data");
    fs::create_directories(otherBox.path() / "ZR");
    fs::remove(m_root.path() / "ZR/Gui.html");
    ASSERT_TRUE(m_box->Switch("box " + otherBox.path().string()));
    auto fresh = MakeLink();
    EXPECT_TRUE(fresh->ConnectAndList().get().ok);
    EXPECT_TRUE(fresh->TakeNotices().empty());
    ASSERT_TRUE(m_box->Switch("box off"));
    (void)fresh->Disconnect().get();
    EXPECT_TRUE(fresh->ConnectAndList().get().ok);
    const std::vector<std::string> onA = fresh->TakeNotices();
    ASSERT_EQ(onA.size(), 1u);
    EXPECT_TRUE(Holds(onA[0], "The box holds no /ZR/Gui.html under its name, but holds /ZR/Gui.html.1234abcd.old"))
        << onA[0];
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR/Gui.html", "<html>box</html>"));
  }
  // Nor one whose listing leaves the file out while SIZE finds it.
  ASSERT_TRUE(m_box->Switch("list_hide Gui.html"));
  EXPECT_TRUE(link->Disconnect().get().ok);
  m_rec.Clear();
  EXPECT_TRUE(link->ConnectAndList().get().ok);
  EXPECT_EQ(m_rec.Count("SIZE /ZR/Gui.html"), 1u) << m_rec.Log();
  EXPECT_TRUE(link->TakeNotices().empty());
  ASSERT_TRUE(m_box->Switch("list_hide off"));
}

// The record of a replacement goes only once the box is seen without the
// replacement's own names. A box that still takes the bytes of a stopped
// upload answers 550 to SIZE and DELE of that file meanwhile: the record
// keeps it until the box has let it go. A box whose SIZE runs one change
// behind says a cut upload is missing: its listing shows it, and it goes.
TEST_F(BoxLinkPeerTest, TheRecordGoesOnlyOnceTheBoxIsSeenWithoutTheReplacementsNames) {
  AddFile(NowMinute() - 7200, 100);  // the box names itself by its recordings
  std::string image(300000, '\0');
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 % 253);
  std::mt19937 gen(13);
  const std::vector<uint8_t> packed = PackFirmware({reinterpret_cast<const uint8_t*>(image.data()), image.size()}, gen);
  const fs::path package = m_local.path() / "fw.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(package, std::string(packed.begin(), packed.end())));
  const std::string older(20000, 'o');
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR7EXE.ZR7", older));
  const auto record = [&] { return zr7test::ReadFileBytes(RecordFile()).value_or(""); };

  // Stopped while the slow box takes the upload's bytes. The box answers
  // the upload only once it has taken them all (300 s): the reply time-out
  // is long enough that the stop, not the time-out, ends the upload also
  // when a loaded machine is slow to stop it, and the waits for the box
  // allow a loaded machine minutes (the steps take a second or two).
  auto link = MakeLink(false, true, 60);
  ASSERT_TRUE(link->ConnectAndList().get().ok);
  ASSERT_TRUE(m_box->Switch("slow_stor 1000"));
  std::future<BoxResult> up = link->UpgradeFirmware(package);
  ASSERT_TRUE(m_box->SwitchWaiting("wait_taking 120000", 120000));
  link->CancelJobs();
  ASSERT_EQ(up.wait_for(120s), std::future_status::ready);  // the stop ends the upload within a second or so
  const BoxResult stopped = up.get();
  EXPECT_FALSE(stopped.ok);
  EXPECT_TRUE(Holds(stopped.detail, "what was stored beside it is removed at the next connection to the box"))
      << stopped.detail;
  ASSERT_EQ(Beside("ZR7EXE.ZR7").size(), 1u);
  // The next connection finds the box still taking them: it cannot remove
  // the upload, and the record keeps it.
  EXPECT_TRUE(link->ConnectAndList().get().ok);
  const std::vector<std::string> told = link->TakeNotices();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(Is(told[0], "The replacement of /ZR7EXE.ZR7 that was left half done was undone: the box holds its "
                          "earlier file. The box refused to remove /ZR7EXE.ZR7.{T}.part of the replacement for now; "
                          "that is tried again at the next connection to the box."))
      << told[0];
  EXPECT_NE(record().find("path=/ZR7EXE.ZR7"), std::string::npos) << record();
  // Once the box has taken them, the next connection removes the upload,
  // says nothing more, and the record lets it go.
  ASSERT_TRUE(m_box->Switch("slow_stor off"));
  ASSERT_TRUE(m_box->SwitchWaiting("wait_taken 120000", 120000));
  ASSERT_EQ(Beside("ZR7EXE.ZR7").size(), 1u);
  (void)link->Disconnect().get();
  EXPECT_TRUE(link->ConnectAndList().get().ok);
  EXPECT_TRUE(link->TakeNotices().empty());
  EXPECT_EQ(Beside("ZR7EXE.ZR7"), std::vector<std::string>{});
  EXPECT_EQ(record(), "");
  EXPECT_EQ(BoxBytes("ZR7EXE.ZR7"), older);

  // SIZE one change behind, the upload cut: the box holds it all the same.
  for (const char* sw : {"clear", "size_lag on", "stor_only ZR7EXE.ZR7.*.part", "drop_stor 1000 refuse"})
    ASSERT_TRUE(m_box->Switch(sw));
  EXPECT_FALSE(link->UpgradeFirmware(package).get().ok);
  ASSERT_EQ(Beside("ZR7EXE.ZR7").size(), 1u);
  ASSERT_TRUE(m_box->Switch("greet_421 off"));
  link = MakeLink();
  EXPECT_TRUE(link->ConnectAndList().get().ok);
  EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{"The replacement of /ZR7EXE.ZR7 that was left half done was "
                                                          "undone: the box holds its earlier file."});
  EXPECT_EQ(Beside("ZR7EXE.ZR7"), std::vector<std::string>{});
  EXPECT_EQ(record(), "");
  EXPECT_EQ(BoxBytes("ZR7EXE.ZR7"), older);

  // Where only that SIZE says the file is missing, the replacement does not
  // take it for missing: it is read, or nothing is replaced; a replacement
  // the box refuses never frees the name.
  fs::remove(m_root.path() / "ZR" / "Gui.html");
  ASSERT_TRUE(m_box->Switch("clear"));
  ASSERT_TRUE(m_box->Switch("size_lag on"));
  const fs::path page = m_local.path() / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(page, "<html>first</html>"));
  const BoxResult first = link->UpgradeGui(page).get();
  ASSERT_TRUE(first.ok) << first.detail;
  ASSERT_EQ(BoxBytes("ZR/Gui.html"), "<html>first</html>");
  for (const char* sw : {"refuse_rename on", "stor_only Gui.html", "refuse_stor 1"}) ASSERT_TRUE(m_box->Switch(sw));
  ASSERT_TRUE(zr7test::WriteFileBytes(page, "<html>second</html>"));
  const BoxResult second = link->UpgradeGui(page).get();
  EXPECT_FALSE(second.ok);
  EXPECT_TRUE(Holds(second.detail, "the earlier /ZR/Gui.html was put back") ||
              Holds(second.detail, "nothing was replaced: /ZR/Gui.html cannot be read"))
      << second.detail;
  EXPECT_EQ(BoxBytes("ZR/Gui.html"), "<html>first</html>");
  ASSERT_TRUE(m_box->Switch("clear"));
}

// Names on the box that the program cannot prove are its own (left by the
// user, another tool or an earlier program) are never deleted, renamed or
// moved in, at a connection or during a replacement; a file is taken as
// missing only where the box says so, never because a listing does not
// show it; and one the box cannot send never stops a connection.
TEST_F(BoxLinkPeerTest, NamesTheProgramCannotProveItsOwnAreNeverTouched) {
  const std::string prm(256, 'p');
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Zr7StartUp.prm", prm));
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Gui.html", "<html>box</html>"));
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR7EXE.ZR7", std::string(20000, 'o')));
  const std::map<std::string, std::string> strays = {
      {"ZR7EXE.ZR7.old", "user's firmware"},
      {"ZR/Gui.html.copy", "user's page"},
      {"ZR/Zr7StartUp.prm.old", std::string(256, 'j')},
      {"ZR/Zr7StartUp.prm.part", std::string(180, 'x')},
      {"ZR/Gui.html.0123abcd.part", "looks like ours, is not in the record"},
  };
  for (const auto& [rel, bytes] : strays) ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / rel, bytes));
  const auto unchanged = [&] {
    for (const auto& [rel, bytes] : strays) EXPECT_EQ(BoxBytes(rel), bytes) << rel;
  };

  // A stray ".part" the box cannot send at all.
  ASSERT_TRUE(m_box->Switch("drop_retr 10"));
  ASSERT_TRUE(m_box->Switch("retr_only *.part"));
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "a new link" : "the same link");
    auto link = MakeLink();
    const BoxResult listed = link->ConnectAndList().get();
    EXPECT_TRUE(listed.ok) << listed.detail;
    EXPECT_TRUE(link->TakeNotices().empty());
    for (const char* cmd : {"DELE", "RNFR", "RETR", "STOR", "SIZE"}) EXPECT_EQ(m_rec.Count(cmd), 0u) << m_rec.Log();
    EXPECT_EQ(BoxBytes("ZR/Zr7StartUp.prm"), prm);
    unchanged();
    m_rec.Clear();
  }
  ASSERT_TRUE(m_box->Switch("clear"));

  // A replacement beside them, on a box that renames only onto free names
  // and refuses DELE: the strays stay, and a second replacement is never
  // blocked by what the first left.
  const fs::path page = m_local.path() / "Gui.html";
  ASSERT_TRUE(m_box->Switch("rename_free_only on"));
  ASSERT_TRUE(m_box->Switch("refuse_dele on"));
  auto link = MakeLink();
  for (const std::string content : {"<html>first</html>", "<html>second</html>"}) {
    SCOPED_TRACE(content);
    ASSERT_TRUE(zr7test::WriteFileBytes(page, content));
    const BoxResult up = link->UpgradeGui(page).get();
    EXPECT_TRUE(up.ok) << up.detail;
    EXPECT_EQ(up.message, "Zr7 Web Based Gui Is Upgraded!");
    EXPECT_EQ(BoxBytes("ZR/Gui.html"), content);
    EXPECT_TRUE(Holds(up.detail, "the box refused to remove /ZR/Gui.html.{T}.old of the replacement")) << up.detail;
    EXPECT_TRUE(link->TakeNotices().empty());
  }
  unchanged();
  ASSERT_TRUE(m_box->Switch("clear"));

  // A listing that does not show the files (LIST answers another folder)
  // proves nothing: the replacement reads the file it replaces and puts it
  // back when the box does not take the new one.
  ASSERT_TRUE(m_box->Switch("list_other Data"));
  ASSERT_TRUE(m_box->Switch("refuse_rename on"));
  ASSERT_TRUE(m_box->Switch("stor_only ZR7EXE.ZR7"));
  ASSERT_TRUE(m_box->Switch("stor_426 25000"));
  const std::string image(30000, 'f');
  std::mt19937 gen(9);
  const std::vector<uint8_t> packed = PackFirmware({reinterpret_cast<const uint8_t*>(image.data()), image.size()}, gen);
  const fs::path package = m_local.path() / "fw.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(package, std::string(packed.begin(), packed.end())));
  auto other = MakeLink();
  const BoxResult fw = other->UpgradeFirmware(package).get();
  EXPECT_FALSE(fw.ok);
  EXPECT_NE(fw.detail.find("the earlier /ZR7EXE.ZR7 was put back"), std::string::npos) << fw.detail;
  EXPECT_EQ(BoxBytes("ZR7EXE.ZR7"), std::string(20000, 'o'));
  // Without SIZE as well: the file is there all the same, but nothing
  // proves it read whole, and on a box that does not rename it would be
  // stored over: nothing is stored.
  ASSERT_TRUE(m_box->Switch("no_size on"));
  m_rec.Clear();
  const BoxResult blind = other->UpgradeFirmware(package).get();
  EXPECT_FALSE(blind.ok);
  EXPECT_TRUE(Holds(blind.detail, "nothing was replaced: the box does not rename, so /ZR7EXE.ZR7 would be stored over"))
      << blind.detail;
  EXPECT_EQ(m_rec.Count("STOR"), 0u) << m_rec.Log();
  EXPECT_EQ(BoxBytes("ZR7EXE.ZR7"), std::string(20000, 'o'));
  unchanged();
}

// Where the box had no such file, what a cut store left under the name is
// never taken for "no file": the box must let it go, or the replacement
// stays in the record. And a replacement the connection could not settle is
// never overwritten by the next one: its record is the only note of where
// the earlier file is.
TEST_F(BoxLinkPeerTest, AReplacementLeftUnsettledIsNeverTakenForNoFileOrOverwritten) {
  const std::string gui = "/ZR/Gui.html";
  const std::string first = "<html>" + std::string(3000, 'n') + "</html>";
  const std::string second = "<html>second</html>";
  const fs::path page = m_local.path() / "Gui.html";
  const std::string finished = "The replacement of " + gui + " that was left half done was finished: the box holds the "
                               "new file.";

  // No web page on a box that neither renames nor removes: the store
  // under the name breaks off (426) after 1000 bytes.
  fs::remove(m_root.path() / "ZR" / "Gui.html");
  for (const char* sw : {"refuse_rename on", "refuse_dele on", "stor_only Gui.html", "stor_426 1000"})
    ASSERT_TRUE(m_box->Switch(sw));
  ASSERT_TRUE(zr7test::WriteFileBytes(page, first));
  auto link = MakeLink();
  const BoxResult cut = link->UpgradeGui(page).get();
  EXPECT_FALSE(cut.ok);
  EXPECT_TRUE(Holds(cut.detail, "freeing " + gui + " again failed: the box refused to remove what was stored as " + gui))
      << cut.detail;
  EXPECT_FALSE(Holds(cut.detail, "as before")) << cut.detail;
  EXPECT_EQ(BoxBytes("ZR/Gui.html"), first.substr(0, 1000));
  // Once the box lets it, the next connection finishes the replacement.
  ASSERT_TRUE(m_box->Switch("clear"));
  EXPECT_TRUE(link->Disconnect().get().ok);
  EXPECT_TRUE(link->ConnectAndList().get().ok);
  EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{finished});
  EXPECT_EQ(BoxBytes("ZR/Gui.html"), first);
  EXPECT_EQ(Beside("ZR/Gui.html"), std::vector<std::string>{});

  // A box that renames only onto free names: the earlier page steps aside
  // and the link is lost before the new one takes the name. The next
  // connection cannot read the files beside it, so it waits.
  ASSERT_TRUE(m_box->Switch("rename_free_only on"));
  ASSERT_TRUE(m_box->Switch("drop_after RNTO 1 refuse"));
  ASSERT_TRUE(zr7test::WriteFileBytes(page, second));
  EXPECT_FALSE(link->UpgradeGui(page).get().ok);
  EXPECT_EQ(BoxBytes("ZR/Gui.html"), std::nullopt);
  EXPECT_EQ(Own("ZR/Gui.html", ".old"), first);
  for (const char* sw : {"greet_421 off", "drop_after off", "drop_retr 10", "retr_only Gui.html.*"})
    ASSERT_TRUE(m_box->Switch(sw));
  link = MakeLink();
  EXPECT_TRUE(link->ConnectAndList().get().ok);
  const std::vector<std::string> waiting = link->TakeNotices();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_TRUE(Holds(waiting[0], "cannot be settled now")) << waiting[0];
  // The next upgrade leaves it alone and says why.
  m_rec.Clear();
  const BoxResult blocked = link->UpgradeGui(page).get();
  EXPECT_FALSE(blocked.ok);
  EXPECT_TRUE(Holds(blocked.detail, "an earlier replacement of " + gui + " is not settled yet")) << blocked.detail;
  EXPECT_EQ(m_rec.Count("STOR"), 0u) << m_rec.Log();
  EXPECT_EQ(Own("ZR/Gui.html", ".old"), first);
  // Once the box sends them again, the replacement is finished, and the
  // next upgrade goes through.
  ASSERT_TRUE(m_box->Switch("clear"));
  ASSERT_TRUE(m_box->Switch("rename_free_only on"));
  EXPECT_TRUE(link->Disconnect().get().ok);
  EXPECT_TRUE(link->ConnectAndList().get().ok);
  EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{finished});
  EXPECT_EQ(BoxBytes("ZR/Gui.html"), second);
  ASSERT_TRUE(zr7test::WriteFileBytes(page, first));
  const BoxResult again = link->UpgradeGui(page).get();
  EXPECT_TRUE(again.ok) << again.detail;
  EXPECT_EQ(BoxBytes("ZR/Gui.html"), first);
  EXPECT_EQ(Beside("ZR/Gui.html"), std::vector<std::string>{});
}

// An upload is never taken as whole on the box's word: where the box gives
// no size (SIZE), the size in a listing or the bytes read back check it, and
// where nothing can, nothing is replaced. The old file read for a put-back is
// checked the same way.
TEST_F(BoxLinkPeerTest, AnUploadTheBoxCutIsNeverTakenAsWhole) {
  const std::string image(30000, 'f');
  std::mt19937 gen(7);
  const std::vector<uint8_t> packed = PackFirmware({reinterpret_cast<const uint8_t*>(image.data()), image.size()}, gen);
  const fs::path package = m_local.path() / "fw.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(package, std::string(packed.begin(), packed.end())));
  const std::string older(20000, 'o');
  const std::string cut = "STOR /ZR7EXE.ZR7.{T}.part: the box holds 15000 bytes after the upload of 30000";
  const std::string readBack = "STOR /ZR7EXE.ZR7.{T}.part: 15000 bytes were read back after the upload of 30000";
  // The earlier file read cut without a size that shows it, on a box that
  // does not rename: it would be stored over, so nothing is.
  const std::string unproven =
      "nothing was replaced: the box does not rename, so /ZR7EXE.ZR7 would be stored over, and nothing proves that its "
      "earlier bytes were read whole (the box gives its size neither by SIZE nor in its listing); the box's "
      "/ZR7EXE.ZR7 was not changed";
  const std::vector<const char*> blindCut = {"no_size on",          "list_other Data",   "refuse_rename on",
                                             "short_retr 10000",    "retr_only ZR7EXE.ZR7", "stor_only ZR7EXE.ZR7",
                                             "stor_426 25000"};
  struct Row {
    const char* name;
    std::vector<const char*> sw;
    bool ok;
    std::string detail;
  };
  const Row rows[] = {
      {"SIZE tells", {"cut_stor 15000"}, false, cut},
      {"the listing tells", {"no_size on", "cut_stor 15000"}, false, cut},
      {"reading back tells", {"no_size on", "list_nosize on", "cut_stor 15000"}, false, readBack},
      // A box that gives the size of what it was sent, not of what it kept.
      {"SIZE claims it whole", {"claim_cut on", "cut_stor 15000"}, false, readBack},
      {"the listing claims it whole", {"claim_cut on", "no_size on", "cut_stor 15000"}, false, readBack},
      {"nothing can tell", {"no_size on", "list_nosize on", "refuse_retr on", "retr_only ZR7EXE.ZR7.*.part"}, false,
       "the upload of /ZR7EXE.ZR7.{T}.part cannot be checked: the box gives no size (SIZE), its listing gives no "
       "size, and reading it back failed: RETR /ZR7EXE.ZR7.{T}.part failed: the box answered \"550 Not enough "
       "privileges.\""},
      {"read back whole", {"no_size on", "list_nosize on"}, true, ""},
      // A box whose read of the earlier file is cut, without SIZE, whose
      // listing answers another folder, that does not rename (learnt now),
      // and whose store of the file is cut.
      {"no rename learnt, the earlier file unproven", blindCut, false, unproven},
      {"the old file read is cut",
       {"refuse_rename on", "no_size on", "short_retr 100", "retr_only ZR7EXE.ZR7"}, false,
       "nothing was replaced: RETR /ZR7EXE.ZR7: 100 of 20000 bytes arrived"},
      {"no rename, the box gives no size", {"refuse_rename on", "no_size on"}, true, ""},
      {"no rename known, the earlier file unproven", blindCut, false, unproven},
      // A box that is busy (450) does not say the file is missing.
      {"RETR busy", {"no_size on", "list_nosize on", "busy_450 RETR ZR7EXE.ZR7"}, false,
       "nothing was replaced: /ZR7EXE.ZR7 cannot be read: RETR /ZR7EXE.ZR7 failed: the box answered \"450 Requested "
       "file action not taken.\""},
      {"SIZE and RETR busy", {"busy_450 both ZR7EXE.ZR7"}, false,
       "nothing was replaced: /ZR7EXE.ZR7 cannot be read: RETR /ZR7EXE.ZR7 failed: the box answered \"450 Requested "
       "file action not taken.\""},
      {"SIZE busy, the store cut", {"busy_450 SIZE ZR7EXE.ZR7", "stor_only ZR7EXE.ZR7", "stor_426 25000"}, false,
       "the earlier /ZR7EXE.ZR7 was put back"},
  };
  // The box that answers another folder does: a listing of /ZR/ shows the
  // recording in /Data/ (the rows above rely on a listing that shows the
  // box's files, just not the one replaced).
  const std::string recording = AddFile(NowMinute() - 7200, 100);
  ASSERT_TRUE(m_box->Switch("list_other Data"));
  {
    auto lister = MakeLink();
    lister->SetRemoteFolder("/ZR/");
    const BoxResult listed = lister->ConnectAndList().get();
    ASSERT_TRUE(listed.ok) << listed.detail;
    EXPECT_EQ(States(*lister), (std::map<std::string, DownloadState>{{recording, LastSite}}));
  }
  auto link = MakeLink();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR7EXE.ZR7", older));
    ASSERT_TRUE(m_box->Switch("clear"));
    for (const char* sw : r.sw) ASSERT_TRUE(m_box->Switch(sw));
    const BoxResult up = link->UpgradeFirmware(package).get();
    EXPECT_EQ(up.ok, r.ok) << up.detail;
    EXPECT_EQ(up.message, r.ok ? "Shutdown Zr7 and Restart Zr7 to Finish Upgrade!" : "Failed to Upgrade Zr7!");
    EXPECT_TRUE(Holds(up.detail, r.detail)) << up.detail;
    EXPECT_EQ(BoxBytes("ZR7EXE.ZR7"), r.ok ? image : older);
    EXPECT_EQ(Beside("ZR7EXE.ZR7"), std::vector<std::string>{});
  }
}

// Two runs of the program on one computer meet one box at its address and
// share the record: a file one of them is replacing is neither replaced
// beside it nor settled by the other, which says so and changes nothing;
// and upgrades begun at once by both leave the box with the firmware of one
// that was told it is done, nothing beside it, and an empty record. Two
// links stand for the two runs (each its own claim, as two processes).
TEST_F(BoxLinkPeerTest, TwoRunsUpgradingOneBoxNeverUndoEachOther) {
  AddFile(NowMinute() - 7200, 100);  // the box names itself by its recordings
  std::mt19937 gen(19);
  std::vector<std::pair<std::string, fs::path>> images;
  for (const std::size_t size : {30000u, 26000u}) {
    std::string image(size, '\0');
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<char>((i * 7 + size) % 253);
    const std::vector<uint8_t> packed = PackFirmware({reinterpret_cast<const uint8_t*>(image.data()), size}, gen);
    const fs::path package = m_local.path() / ("fw" + std::to_string(size) + ".bin");
    ASSERT_TRUE(zr7test::WriteFileBytes(package, std::string(packed.begin(), packed.end())));
    images.emplace_back(image, package);
  }
  const std::string older(20000, 'o');
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR7EXE.ZR7", older));
  const auto record = [&] { return zr7test::ReadFileBytes(RecordFile()).value_or(""); };
  auto a = MakeLink(false, true, 120);
  auto b = MakeLink(false, true, 120);
  Recorder recB;
  b->SetObserver(&recB);
  ASSERT_TRUE(a->ConnectAndList().get().ok);
  ASSERT_TRUE(b->ConnectAndList().get().ok);

  // A is at work: the slow box takes its upload (for two minutes, which
  // A's reply time-out allows). B's upgrade and B's next connection leave
  // the firmware to A.
  ASSERT_TRUE(m_box->Switch("slow_stor 250"));
  std::future<BoxResult> upA = a->UpgradeFirmware(images[0].second);
  ASSERT_TRUE(m_box->SwitchWaiting("wait_taking 120000", 120000));
  recB.Clear();
  const BoxResult refused = b->UpgradeFirmware(images[1].second).get();
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.message, "Failed to Upgrade Zr7!");
  EXPECT_TRUE(Holds(refused.detail, "nothing was replaced: another run of the program is replacing /ZR7EXE.ZR7 on the "
                                    "box at this address now; the box's /ZR7EXE.ZR7 was not changed by this one"))
      << refused.detail;
  EXPECT_TRUE(b->Disconnect().get().ok);
  EXPECT_TRUE(b->ConnectAndList().get().ok);
  EXPECT_TRUE(b->TakeNotices().empty());
  for (const char* cmd : {"STOR", "DELE", "RNFR", "RETR"}) EXPECT_EQ(recB.Count(cmd), 0u) << cmd << "\n" << recB.Log();
  EXPECT_NE(record().find("path=/ZR7EXE.ZR7"), std::string::npos) << record();
  ASSERT_TRUE(m_box->Switch("slow_stor off"));
  ASSERT_EQ(upA.wait_for(120s), std::future_status::ready);
  const BoxResult doneA = upA.get();
  EXPECT_TRUE(doneA.ok) << doneA.detail;
  EXPECT_TRUE(BoxBytes("ZR7EXE.ZR7") == images[0].first);
  EXPECT_EQ(Beside("ZR7EXE.ZR7"), std::vector<std::string>{});
  EXPECT_EQ(record(), "");

  // Both at once, again and again, on a box whose answers to RNFR come late
  // (so that the two replacements meet): whatever the order, what each is
  // told is true of the box.
  ASSERT_TRUE(m_box->Switch("slow_cmd RNFR 300"));
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::optional<std::string> before = BoxBytes("ZR7EXE.ZR7");
    const auto& [imageA, packageA] = images[round % 2];
    const auto& [imageB, packageB] = images[(round + 1) % 2];
    std::future<BoxResult> fa = a->UpgradeFirmware(packageA);
    std::future<BoxResult> fb = b->UpgradeFirmware(packageB);
    ASSERT_EQ(fa.wait_for(120s), std::future_status::ready);
    ASSERT_EQ(fb.wait_for(120s), std::future_status::ready);
    const BoxResult ra = fa.get();
    const BoxResult rb = fb.get();
    for (const BoxResult* r : {&ra, &rb}) {
      EXPECT_TRUE(r->ok || Holds(r->detail, "nothing was replaced")) << r->detail;
    }
    const std::optional<std::string> after = BoxBytes("ZR7EXE.ZR7");
    if (ra.ok && rb.ok) {
      EXPECT_TRUE(after == imageA || after == imageB);
    } else if (ra.ok || rb.ok) {
      EXPECT_TRUE(after == (ra.ok ? imageA : imageB)) << ra.detail << "\n" << rb.detail;
    } else {
      EXPECT_TRUE(after == before) << ra.detail << "\n" << rb.detail;
    }
    EXPECT_EQ(Beside("ZR7EXE.ZR7"), std::vector<std::string>{});
    EXPECT_EQ(record(), "");
    EXPECT_TRUE(a->TakeNotices().empty());
    EXPECT_TRUE(b->TakeNotices().empty());
  }
}

// A box that refuses DELE keeps the earlier file beside every new one. A
// replacement whose new file the box shows whole is finished, and its entry
// goes: after 30 saves the record is empty, a connection sends no more
// commands than after none, and a new run of the program is told nothing.
// One undone, whose own names the box keeps, is tried once more, told once,
// and let go.
TEST_F(BoxLinkPeerTest, ABoxThatRefusesToRemoveNeverGrowsTheRecord) {
  CZr7AcqPrm prm = CZr7AcqPrm::FailedReadDefaults();
  const auto bytesOf = [](const CZr7AcqPrm& p) { return std::string(reinterpret_cast<const char*>(p.data()), CZr7AcqPrm::kSize); };
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Zr7StartUp.prm", bytesOf(prm)));
  const auto record = [&] { return zr7test::ReadFileBytes(RecordFile()).value_or(""); };
  auto link = MakeLink();
  const auto connectionCommands = [&] {
    (void)link->Disconnect().get();
    m_rec.Clear();
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    return m_rec.Commands();
  };
  ASSERT_TRUE(link->ConnectAndList().get().ok);
  const int before = connectionCommands();
  ASSERT_TRUE(m_box->Switch("refuse_dele on"));
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE("save " + std::to_string(i + 1));
    prm.SetFileMinutes(static_cast<uint16_t>(10 + i));
    const BoxResult saved = link->SaveStartUpPrm(prm).get();
    ASSERT_TRUE(saved.ok) << saved.detail;
    EXPECT_TRUE(Holds(saved.detail, "the box refused to remove /ZR/Zr7StartUp.prm.{T}.old of the replacement; it stays "
                                    "on the box beside the new /ZR/Zr7StartUp.prm"))
        << saved.detail;
    EXPECT_TRUE(BoxBytes("ZR/Zr7StartUp.prm") == bytesOf(prm));
    EXPECT_EQ(record(), "");
  }
  EXPECT_EQ(Beside("ZR/Zr7StartUp.prm").size(), 30u);  // the box kept every earlier file
  EXPECT_LE(connectionCommands(), before);
  EXPECT_TRUE(link->TakeNotices().empty());
  auto later = MakeLink();
  EXPECT_TRUE(later->ConnectAndList().get().ok);
  EXPECT_TRUE(later->TakeNotices().empty());

  // Undone (the box refused the new file once, and took the earlier one
  // back): its own names are tried once more at the next connection.
  for (const char* sw : {"refuse_rename on", "stor_only Zr7StartUp.prm", "refuse_stor 1"}) ASSERT_TRUE(m_box->Switch(sw));
  const std::string kept = bytesOf(prm);
  prm.SetFileMinutes(60);
  const BoxResult undone = link->SaveStartUpPrm(prm).get();
  EXPECT_FALSE(undone.ok);
  EXPECT_TRUE(Holds(undone.detail, "the earlier /ZR/Zr7StartUp.prm was put back")) << undone.detail;
  EXPECT_TRUE(Holds(undone.detail, "of the replacement; that is tried again at the next connection to the box"))
      << undone.detail;
  EXPECT_TRUE(BoxBytes("ZR/Zr7StartUp.prm") == kept);
  EXPECT_NE(record().find("stage=done"), std::string::npos) << record();
  EXPECT_GT(connectionCommands(), before);  // the second try
  const std::vector<std::string> told = link->TakeNotices();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(Is(told[0], "The box still refuses to remove /ZR/Zr7StartUp.prm.{T}.part, /ZR/Zr7StartUp.prm.{T}.old, "
                          "what a replacement of /ZR/Zr7StartUp.prm left beside it; it stays on the box and is not "
                          "tried again."))
      << told[0];
  EXPECT_EQ(record(), "");
  EXPECT_LE(connectionCommands(), before);
  EXPECT_TRUE(link->TakeNotices().empty());
}

// A box whose SIZE runs one change behind (it answers for a file as it was
// before its last store, removal or rename): the bytes read back decide
// whether an upload is whole, and the listing, where it gives what
// arrived, proves the earlier file read whole. Upgrades go through twice in
// a row, on a box that renames and on one that stores the file over.
TEST_F(BoxLinkPeerTest, ASizeOneChangeBehindNeverFailsAWholeUpload) {
  AddFile(NowMinute() - 7200, 100);  // the box names itself by its recordings
  std::mt19937 gen(17);
  std::vector<std::pair<std::string, fs::path>> images;
  for (const std::size_t size : {30000u, 27000u}) {
    std::string image(size, '\0');
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<char>((i * 13 + size) % 251);
    const std::vector<uint8_t> packed = PackFirmware({reinterpret_cast<const uint8_t*>(image.data()), size}, gen);
    const fs::path package = m_local.path() / ("fw" + std::to_string(size) + ".bin");
    ASSERT_TRUE(zr7test::WriteFileBytes(package, std::string(packed.begin(), packed.end())));
    images.emplace_back(image, package);
  }
  const std::vector<std::string> pages = {"<html>" + std::string(3000, 'a') + "</html>",
                                          "<html>" + std::string(500, 'b') + "</html>"};
  const fs::path pageFile = m_local.path() / "Gui.html";
  auto link = MakeLink();
  for (const bool rename : {true, false}) {
    SCOPED_TRACE(rename ? "a box that renames" : "a box that stores the file over");
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR7EXE.ZR7", std::string(25000, 'o')));
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Gui.html", "<html>old</html>"));
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(m_box->Switch("size_lag on"));
    if (!rename) {
      ASSERT_TRUE(m_box->Switch("refuse_rename on"));
    }
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "first upgrade" : "second upgrade");
      m_rec.Clear();
      const BoxResult fw = link->UpgradeFirmware(images[i].second).get();
      EXPECT_TRUE(fw.ok) << fw.detail;
      EXPECT_EQ(fw.message, "Shutdown Zr7 and Restart Zr7 to Finish Upgrade!");
      EXPECT_EQ(BoxBytes("ZR7EXE.ZR7"), images[i].first);
      // The box did answer for the file as it was before the upload.
      if (!rename) {
        EXPECT_TRUE(Holds(m_rec.Log(), "SIZE /ZR7EXE.ZR7\n213 " + std::to_string(i == 0 ? 25000 : images[0].first.size())))
            << m_rec.Log();
      }
      ASSERT_TRUE(zr7test::WriteFileBytes(pageFile, pages[i]));
      const BoxResult gui = link->UpgradeGui(pageFile).get();
      EXPECT_TRUE(gui.ok) << gui.detail;
      EXPECT_EQ(gui.message, "Zr7 Web Based Gui Is Upgraded!");
      EXPECT_EQ(BoxBytes("ZR/Gui.html"), pages[i]);
      EXPECT_EQ(Beside("ZR7EXE.ZR7"), std::vector<std::string>{});
      EXPECT_EQ(Beside("ZR/Gui.html"), std::vector<std::string>{});
      EXPECT_EQ(zr7test::ReadFileBytes(RecordFile()).value_or(""), "");
    }
    EXPECT_TRUE(link->TakeNotices().empty());
  }
}

// A box that cuts an upload, answers 226 and then gives the size it was
// sent (by SIZE or in its listing): the bytes read back tell, for each of
// the box's own files, and the box keeps its file.
TEST_F(BoxLinkPeerTest, ABoxThatGivesTheSizeItWasSentKeepsItsFile) {
  const std::string image(30000, 'f');
  std::mt19937 gen(11);
  const std::vector<uint8_t> packed = PackFirmware({reinterpret_cast<const uint8_t*>(image.data()), image.size()}, gen);
  const fs::path package = m_local.path() / "fw.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(package, std::string(packed.begin(), packed.end())));
  const std::string page = "<html>" + std::string(20022 - 13, 'p') + "</html>";
  ASSERT_EQ(page.size(), 20022u);
  const fs::path pageFile = m_local.path() / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(pageFile, page));
  CZr7AcqPrm prm = CZr7AcqPrm::FailedReadDefaults();
  const std::string oldPrm(reinterpret_cast<const char*>(prm.data()), CZr7AcqPrm::kSize);
  prm.SetFileMinutes(30);

  struct Row {
    const char* file;  // on the box
    std::string older;
    int64_t sent;
    std::function<BoxResult(CBoxLink&)> upload;
    const char* message;
  };
  const Row rows[] = {
      {"ZR7EXE.ZR7", std::string(20000, 'o'), 30000, [&](CBoxLink& l) { return l.UpgradeFirmware(package).get(); },
       "Failed to Upgrade Zr7!"},
      {"ZR/Gui.html", "<html>old</html>", 20022, [&](CBoxLink& l) { return l.UpgradeGui(pageFile).get(); },
       "Failed to Upgrade Zr7 Gui!"},
      {"ZR/Zr7StartUp.prm", oldPrm, 256, [&](CBoxLink& l) { return l.SaveStartUpPrm(prm).get(); },
       "Failed to Save Parameter File in Zr7!"},
  };
  auto link = MakeLink();
  for (const Row& r : rows) {
    for (const char* where : {"SIZE", "the listing"}) {
      SCOPED_TRACE(std::string(r.file) + ", " + where);
      ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / r.file, r.older));
      ASSERT_TRUE(m_box->Switch("clear"));
      const std::string name = fs::path(r.file).filename().string();
      for (const std::string& sw : {std::string("claim_cut on"), "stor_only " + name + ".*.part",
                                    "cut_stor " + std::to_string(r.sent / 2)}) {
        ASSERT_TRUE(m_box->Switch(sw));
      }
      if (std::string(where) == "the listing") {
        ASSERT_TRUE(m_box->Switch("no_size on"));
      }
      m_rec.Clear();
      const BoxResult up = r.upload(*link);
      EXPECT_FALSE(up.ok) << up.detail;
      EXPECT_EQ(up.message, r.message);
      EXPECT_TRUE(Holds(up.detail, "STOR /" + std::string(r.file) + ".{T}.part: " + std::to_string(r.sent / 2) +
                                       " bytes were read back after the upload of " + std::to_string(r.sent)))
          << up.detail;
      // The box said by SIZE that the upload was whole.
      if (std::string(where) == "SIZE") {
        EXPECT_TRUE(Holds(m_rec.Log(), "SIZE /" + std::string(r.file) + ".{T}.part\n213 " + std::to_string(r.sent) + "\n"))
            << m_rec.Log();
      }
      EXPECT_EQ(BoxBytes(r.file), r.older);
      EXPECT_EQ(Beside(r.file), std::vector<std::string>{});
    }
  }
}

// A box that keeps an idle connection open but stops answering on it: the
// next job proves the connection alive with a short wait and is done on a
// new one; it never waits the reply time-out, and never fails.
TEST_F(BoxLinkPeerTest, AJobAfterAnIdleOnAMuteLinkIsDoneOnANewConnection) {
  CZr7AcqPrm onBox = CZr7AcqPrm::FailedReadDefaults();
  onBox.SetFileMinutes(30);
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Zr7StartUp.prm",
                                      std::string(reinterpret_cast<const char*>(onBox.data()), CZr7AcqPrm::kSize)));
  auto link = MakeLink(false, true, 60, [](BoxLinkSettings& s) {
    s.aliveCheckIdleMs = 300;
    s.aliveReplySec = 1;
  });
  ASSERT_TRUE(link->ConnectAndList().get().ok);
  ASSERT_TRUE(m_box->Switch("mute_idle 1000"));
  ASSERT_TRUE(m_box->WaitForIdle(1200, 30000));  // the box is mute on that connection now
  m_rec.Clear();
  const auto t0 = Clock::now();
  const BoxResult read = link->ReadStartUpPrm().get();
  EXPECT_LT(Clock::now() - t0, 30s);  // not the reply time-out of 60 s
  EXPECT_TRUE(read.ok) << read.detail;
  EXPECT_EQ(read.message, "Parameter File Is Read From Zr7!");
  ASSERT_TRUE(read.prm);
  EXPECT_EQ(*read.prm, onBox);
  EXPECT_EQ(m_rec.Count("NOOP"), 1u) << m_rec.Log();
  EXPECT_EQ(m_rec.Count("USER ZR7"), 1u) << m_rec.Log();  // opened anew
  EXPECT_TRUE(link->TakeNotices().empty());
}

// A box that answers the NOOP that proves an idle link alive, and closes the
// link at the next command without an answer (its idle time ran out just as
// it answered): each job, whatever it is, is done over a new connection
// opened once. A delete or a download takes no file of a list made on the
// connection before (another box may answer on the new one): it lists the
// box again and says so, and is done when asked again.
TEST_F(BoxLinkPeerTest, AJobWhoseLinkClosesRightAfterItsNoopIsDoneOverANewOne) {
  const CZr7AcqPrm prm = CZr7AcqPrm::FailedReadDefaults();
  const std::string prmBytes(reinterpret_cast<const char*>(prm.data()), CZr7AcqPrm::kSize);
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Zr7StartUp.prm", prmBytes));
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Gui.html", "<html>old</html>"));
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR7EXE.ZR7", std::string(20000, 'o')));
  const std::string kept = AddFile(NowMinute() - 7200, 3000);
  const std::string doomed = AddFile(NowMinute() - 6900, 2000);
  const std::string image(25000, 'i');
  std::mt19937 gen(23);
  const std::vector<uint8_t> packed = PackFirmware({reinterpret_cast<const uint8_t*>(image.data()), image.size()}, gen);
  const fs::path package = m_local.path() / "fw.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(package, std::string(packed.begin(), packed.end())));
  const fs::path page = m_local.path() / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(page, "<html>new</html>"));
  // An idle of 1.5 s is proven by a NOOP: long enough that no pause within
  // a job on a loaded machine comes near it.
  auto link = MakeLink(false, true, 60, [](BoxLinkSettings& s) { s.aliveCheckIdleMs = 1500; });

  struct Row {
    const char* name;
    std::function<BoxResult()> job;
    std::function<bool()> done;  // what the job did is on the box or here
    const char* listed = nullptr;  // a job of the list's files: what it says on a new connection
  };
  const Row rows[] = {
      {"list", [&] { return link->ConnectAndList().get(); }, [&] { return States(*link).count(kept) == 1; }},
      {"read the start-up file", [&] { return link->ReadStartUpPrm().get(); }, [] { return true; }},
      {"save the start-up file", [&] { return link->SaveStartUpPrm(prm).get(); },
       [&] { return Beside("ZR/Zr7StartUp.prm").empty(); }},
      {"upgrade the web page", [&] { return link->UpgradeGui(page).get(); },
       [&] { return BoxBytes("ZR/Gui.html") == "<html>new</html>"; }},
      {"upgrade the firmware", [&] { return link->UpgradeFirmware(package).get(); },
       [&] { return BoxBytes("ZR7EXE.ZR7") == image; }},
      {"delete a file", [&] { return link->DeleteFiles({doomed}).get(); },
       [&] { return !fs::exists(m_root.path() / "Data" / doomed); },
       "Nothing was deleted: the connection to Zr7 was made anew since its files were listed, and another box may "
       "answer at its address now. Its files are listed again; pick the files to delete again."},
      {"download a file",
       [&] {
         auto run = link->StartDownload(DownloadKind::Selected, 0, 0);
         return run.valid() ? run.get() : BoxResult{false, {}, "no run", {}};
       },
       [&] { return zr7test::ReadFileBytes(Local(kept)) == Content(kept, 3000); },
       "Nothing was downloaded: the connection to Zr7 was made anew since its files were listed, and another box "
       "may answer at its address now. Its files are listed again; start the download again."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(m_box->Switch("noop_close off"));
    (void)link->Disconnect().get();
    ASSERT_TRUE(link->ConnectAndList().get().ok);  // a new connection, then left idle
    ASSERT_TRUE(m_box->Switch("noop_close on"));
    ASSERT_TRUE(m_box->WaitForIdle(1800, 30000));
    m_rec.Clear();
    const BoxResult res = r.job();
    EXPECT_EQ(m_rec.Count("NOOP"), 1u) << m_rec.Log();      // proven alive, then closed
    EXPECT_EQ(m_rec.Count("USER ZR7"), 1u) << m_rec.Log();  // opened anew once
    EXPECT_TRUE(link->TakeNotices().empty());
    if (r.listed) {
      EXPECT_FALSE(res.ok);
      EXPECT_EQ(res.detail, r.listed);
      EXPECT_FALSE(r.done());
      // Nothing of the list's files over the new connection.
      const std::string log = m_rec.Log();
      const std::string overNew = log.substr(log.find("USER ZR7"));
      EXPECT_EQ(overNew.find("DELE"), std::string::npos) << log;
      EXPECT_EQ(overNew.find("RETR"), std::string::npos) << log;
      const BoxResult again = r.job();
      EXPECT_TRUE(again.ok) << again.detail;
    } else {
      EXPECT_TRUE(res.ok) << res.detail;
    }
    EXPECT_TRUE(r.done());
  }
}

// A job that loses its connection never goes on over a new one, after
// whichever command of whichever replacement the box closed it: the box
// that answers at the address then (another box, of another serial, of no
// recording, or one holding a copy of A's recording) is never changed, nor
// told A's replacement as its own; the job says it stopped; the next
// connection to A settles it, so that A ends with its earlier or its new
// file whole under its name, nothing beside it, and is told which. The same
// on a box that gives no size, lists names only and has no recording, whose
// link is remade to itself.
TEST_F(BoxLinkPeerTest, AJobWhoseLinkIsRemadeStopsAndItsOwnBoxIsSettledAtEveryCommand) {
  const int64_t start = NowMinute() - 3600;
  const std::string image(30000, 'f');
  std::mt19937 gen(17);
  const std::vector<uint8_t> packed = PackFirmware({reinterpret_cast<const uint8_t*>(image.data()), image.size()}, gen);
  const fs::path package = m_local.path() / "fw.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(package, std::string(packed.begin(), packed.end())));
  const std::string newPage = "<html>" + std::string(3000, 'n') + "</html>";
  const fs::path page = m_local.path() / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(page, newPage));
  CZr7AcqPrm prm = CZr7AcqPrm::FailedReadDefaults();
  prm.SetSiteName("new of A");
  const std::string newPrm(reinterpret_cast<const char*>(prm.data()), CZr7AcqPrm::kSize);

  const Kind kinds[] = {
      {"firmware", "ZR7EXE.ZR7", std::string(20000, 'o'), image, "Shutdown Zr7 and Restart Zr7 to Finish Upgrade!",
       [&](CBoxLink& l) { return l.UpgradeFirmware(package).get(); }},
      {"web page", "ZR/Gui.html", "<html>old</html>", newPage, "Zr7 Web Based Gui Is Upgraded!",
       [&](CBoxLink& l) { return l.UpgradeGui(page).get(); }},
      {"start-up file", "ZR/Zr7StartUp.prm", std::string(256, 'a'), newPrm, "Parameter File Is Saved to Zr7!",
       [&](CBoxLink& l) { return l.SaveStartUpPrm(prm).get(); }},
  };
  // Box B's folder; serial: its recording's (0: none; 1: a copy of A's).
  zr7test::TempDir other;
  const fs::path rootB = other.path() / "B";
  const auto layB = [&](int serial) {
    fs::remove_all(rootB);
    fs::create_directories(rootB / "Data");
    fs::create_directories(rootB / "ZR");
    if (serial > 0) {
      ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "Data" / TsName(start, serial), "a recording"));
    }
    ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "ZR7EXE.ZR7", std::string(25000, 'B')));
    ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "ZR" / "Gui.html", "<html>B</html>"));
    // The box that shows A's recording holds no start-up file (reset).
    if (serial != 1) {
      ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "ZR" / "Zr7StartUp.prm", std::string(256, 'B')));
    }
  };
  const auto folder = [](const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = *zr7test::ReadFileBytes(e.path());
    }
    return files;
  };
  // What a box file of A holds, in short.
  const auto what = [&](const Kind& k, const std::optional<std::string>& bytes) { return What(k.old, k.fresh, bytes); };
  const auto layA = [&](const Kind& k, bool named) {
    fs::remove(RecordFile());
    fs::remove_all(m_root.path() / "Data");
    fs::create_directories(m_root.path() / "Data");
    if (named) {
      ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "Data" / TsName(start, 1), "A's recording"));
    }
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / k.rel, k.old));
    for (const std::string& n : Beside(k.rel)) fs::remove((m_root.path() / k.rel).parent_path() / n);
  };
  const char* const settledWords[] = {"was undone", "was finished", "was given up", "could not be finished"};

  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    for (bool blind : {false, true}) {
      SCOPED_TRACE(blind ? "A without SIZE, listing names only, without recordings, remade to itself" : "A, then B");
      const std::vector<const char*> aSwitches =
          blind ? std::vector<const char*>{"no_size on", "list_names on"} : std::vector<const char*>{};
      // The commands of the whole job, on a box that keeps the link.
      layA(k, !blind);
      ASSERT_TRUE(m_box->Switch("box off"));
      ASSERT_TRUE(m_box->Switch("clear"));
      for (const char* sw : aSwitches) ASSERT_TRUE(m_box->Switch(sw));
      int commands = 0;
      {
        auto link = MakeLink();
        ASSERT_TRUE(link->ConnectAndList().get().ok);
        m_rec.Clear();
        const BoxResult whole = k.run(*link);
        ASSERT_TRUE(whole.ok) << whole.detail;
        commands = m_rec.Commands();
        ASSERT_GT(commands, 5);
        EXPECT_EQ(what(k, BoxBytes(k.rel)), "new");
      }
      for (int n = 1; n <= commands; ++n) {
        const int serialB = n % 3 == 0 ? 2 : n % 3 == 1 ? 0 : 1;
        SCOPED_TRACE("cut after command " + std::to_string(n) + (blind ? "" : ", B's recording " + std::to_string(serialB)));
        layA(k, !blind);
        layB(serialB);
        const std::map<std::string, std::string> bBefore = folder(rootB);
        ASSERT_TRUE(m_box->Switch("box off"));
        ASSERT_TRUE(m_box->Switch("clear"));
        for (const char* sw : aSwitches) ASSERT_TRUE(m_box->Switch(sw));
        auto link = MakeLink();
        ASSERT_TRUE(link->ConnectAndList().get().ok);
        ASSERT_TRUE(m_box->Switch(blind ? "cut_after " + std::to_string(n)
                                        : "cut_after " + std::to_string(n) + " " + rootB.string()));
        m_rec.Clear();
        const BoxResult r = k.run(*link);
        // What it says A holds is what A holds.
        const std::string between = CheckReplacementSays(k.rel, k.old, k.fresh, k.okMessage, r);
        if (!r.ok) {
          EXPECT_TRUE(Holds(r.detail, "The link to the box was lost")) << r.detail;
        }
        if (!blind) {
          // B is never changed, and never told A's replacement as its own.
          EXPECT_EQ(folder(rootB), bBefore) << m_rec.Log();
          EXPECT_TRUE(link->ConnectAndList().get().ok);
          for (const std::string& told : link->TakeNotices()) {
            for (const char* word : settledWords) EXPECT_FALSE(Holds(told, word)) << told;
          }
          EXPECT_EQ(folder(rootB), bBefore);
          ASSERT_TRUE(m_box->Switch("box off"));
          (void)link->Disconnect().get();
        }
        ASSERT_TRUE(m_box->Switch("cut_after off"));
        // The next connection to A settles it, and says which.
        EXPECT_TRUE(link->ConnectAndList().get().ok);
        const std::vector<std::string> told = link->TakeNotices();
        const std::string after = what(k, BoxBytes(k.rel));
        EXPECT_TRUE(after == "old" || after == "new") << after;
        EXPECT_EQ(Beside(k.rel), std::vector<std::string>{});
        // The record keeps at most a replacement that never came past
        // storing its own names (a box may still hold them; here none does).
        const std::string record = zr7test::ReadFileBytes(RecordFile()).value_or("");
        EXPECT_TRUE(record.empty() || (Count(record, "stage=upload") == 1 && Count(record, "token=") == 1)) << record;
        for (const std::string& t : told) {
          EXPECT_FALSE(Holds(t, "holds neither")) << t;
          if (Holds(t, "was finished")) {
            EXPECT_EQ(after, "new") << t;
          }
          if (Holds(t, "was undone")) {
            EXPECT_EQ(after, "old") << t;
          }
        }
        if (after != between) {
          EXPECT_EQ(told.size(), 1u) << after << " " << between;
        }
      }
    }
  }
  ASSERT_TRUE(m_box->Switch("box off"));
}


// A box whose SIZE gives one byte more than a file holds, and a link lost
// just before the box's reply to a command of a firmware upgrade (the box
// carried it out), whichever command it was: the bytes read back decide
// what the box holds, a size only explains. The next connection finds the
// new firmware in place or the earlier one, and never gives the
// replacement up for "other bytes".
TEST_F(BoxLinkPeerTest, ASizeOneByteHighNeverGivesUpAReplacement) {
  const std::string image(3000, 'i');
  const std::string old(2000, 'o');
  const fs::path package = WritePackage(image, 29);
  const auto lay = [&] {
    fs::remove(RecordFile());
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR7EXE.ZR7", old));
    for (const std::string& n : Beside("ZR7EXE.ZR7")) fs::remove(m_root.path() / n);
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(m_box->Switch("size_plus 1"));
  };
  int commands = 0;
  {
    lay();
    auto link = MakeLink();
    m_rec.Clear();
    const BoxResult whole = link->UpgradeFirmware(package).get();
    ASSERT_TRUE(whole.ok) << whole.detail;
    commands = m_rec.Commands();
  }
  for (int n = 1; n <= commands; ++n) {
    SCOPED_TRACE("no reply to command " + std::to_string(n));
    lay();
    auto link = MakeLink();
    ASSERT_TRUE(m_box->Switch("cut_after " + std::to_string(n) + " mute"));
    const BoxResult r = link->UpgradeFirmware(package).get();
    ASSERT_TRUE(m_box->Switch("cut_after off"));
    if (r.ok) {
      EXPECT_EQ(BoxBytes("ZR7EXE.ZR7"), image);
    }
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    const std::optional<std::string> after = BoxBytes("ZR7EXE.ZR7");
    EXPECT_TRUE(after == image || after == old);
    EXPECT_EQ(Beside("ZR7EXE.ZR7"), std::vector<std::string>{});
    for (const std::string& t : link->TakeNotices()) {
      EXPECT_FALSE(Holds(t, "given up")) << t;
      EXPECT_FALSE(Holds(t, "could not be finished")) << t;
      if (Holds(t, "was finished")) {
        EXPECT_EQ(after, image) << t;
      }
    }
    if (HasFailure()) break;
  }
}

// A read-back of an upload that the box breaks off with 426, its link still
// there, is the box's refusal of that upload, never a lost link: the
// replacement is withdrawn at once, the box keeps its earlier file and
// nothing beside it, and the user hears that nothing was replaced.
TEST_F(BoxLinkPeerTest, AReadBackTheBoxBreaksOffIsARefusalNotALostLink) {
  const std::string page = "<html>" + std::string(3000, 'n') + "</html>";
  const fs::path file = m_local.path() / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(file, page));
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    fs::remove(RecordFile());
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Gui.html", "<html>old</html>"));
    ASSERT_TRUE(m_box->Switch("clear"));
    for (const char* sw : {"retr_426 100", "retr_only Gui.html.*.part", "retr_times 1"}) ASSERT_TRUE(m_box->Switch(sw));
    auto link = MakeLink(passive);
    m_rec.Clear();
    const BoxResult r = link->UpgradeGui(file).get();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Failed to Upgrade Zr7 Gui!");
    EXPECT_TRUE(Holds(r.detail, "nothing was replaced (the box did not take the new file)")) << r.detail;
    EXPECT_FALSE(Holds(r.detail, "The link to the box was lost")) << r.detail;
    EXPECT_EQ(m_rec.Count("426 Connection closed"), 1u) << m_rec.Log();
    EXPECT_EQ(BoxBytes("ZR/Gui.html"), "<html>old</html>");
    EXPECT_EQ(Beside("ZR/Gui.html"), std::vector<std::string>{});
    EXPECT_EQ(zr7test::ReadFileBytes(RecordFile()).value_or(""), "");
    // Nothing is left for the next connection to settle or tell.
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{});
  }
}

// A settling whose connection is lost goes on over a new one only once the
// box there proves itself the replacement's own, and then only over that
// one: whichever command the link is lost after next (box B answering from
// then on), nothing of the settling goes to B, and A is settled at the
// connection after.
TEST_F(BoxLinkPeerTest, ASettlingGoesOnOnlyOverTheConnectionItProved) {
  const std::string image(3000, 'i');
  const std::string old(2000, 'o');
  const fs::path package = WritePackage(image, 31);
  zr7test::TempDir other;
  const fs::path rootB = other.path() / "B";
  fs::create_directories(rootB / "Data");
  fs::create_directories(rootB / "ZR");
  ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "ZR7EXE.ZR7", std::string(2500, 'B')));
  for (int k = 1; k <= 24; ++k) {
    SCOPED_TRACE("B after command " + std::to_string(k) + " of the new connection");
    fs::remove(RecordFile());
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR7EXE.ZR7", old));
    for (const std::string& n : Beside("ZR7EXE.ZR7")) fs::remove(m_root.path() / n);
    ASSERT_TRUE(m_box->Switch("box off"));
    ASSERT_TRUE(m_box->Switch("clear"));
    // The link goes once the earlier firmware has stepped aside: the new
    // one is whole beside it, and in the link's memory.
    auto link = MakeLink();
    ASSERT_TRUE(m_box->Switch("drop_after RNTO 1"));
    ASSERT_FALSE(link->UpgradeFirmware(package).get().ok);
    ASSERT_FALSE(fs::exists(m_root.path() / "ZR7EXE.ZR7"));
    // The settling's read of the new file is cut; A answers the new
    // connection (and proves itself), then B from its k-th command on.
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(m_box->Switch("switch_after RETR 1 " + m_root.path().string()));
    ASSERT_TRUE(m_box->Switch("cut_after " + std::to_string(k) + " " + rootB.string()));
    (void)link->ConnectAndList().get();
    (void)link->TakeNotices();
    EXPECT_EQ(zr7test::ReadFileBytes(rootB / "ZR7EXE.ZR7"), std::string(2500, 'B'));
    EXPECT_EQ(std::distance(fs::directory_iterator(rootB), fs::directory_iterator()), 3);  // Data, ZR and the firmware
    ASSERT_TRUE(m_box->Switch("cut_after off"));
    ASSERT_TRUE(m_box->Switch("box off"));
    (void)link->Disconnect().get();
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    (void)link->TakeNotices();
    const std::optional<std::string> after = BoxBytes("ZR7EXE.ZR7");
    EXPECT_TRUE(after == image || after == old);
    EXPECT_EQ(Beside("ZR7EXE.ZR7"), std::vector<std::string>{});
    if (HasFailure()) break;
  }
  ASSERT_TRUE(m_box->Switch("box off"));
}

// Earlier bytes that nothing proved whole (a box without SIZE, whose
// listing gives no sizes, cut their transfer and answered 226) are never
// put back from the link's memory: the box keeps the whole earlier file
// beside the name rather than the first of its bytes under it.
TEST_F(BoxLinkPeerTest, EarlierBytesNotProvedWholeAreNeverPutBackFromMemory) {
  const std::string oldA(256, 'a');
  CZr7AcqPrm prm = CZr7AcqPrm::FailedReadDefaults();
  prm.SetSiteName("new");
  ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Zr7StartUp.prm", oldA));
  auto link = MakeLink();
  ASSERT_TRUE(link->ConnectAndList().get().ok);
  for (const char* sw : {"no_size on", "list_nosize on", "retr_only Zr7StartUp.prm", "short_retr 100", "retr_times 1",
                         "drop_after RNTO 1 refuse"})
    ASSERT_TRUE(m_box->Switch(sw));
  EXPECT_FALSE(link->SaveStartUpPrm(prm).get().ok);
  ASSERT_EQ(BoxBytes("ZR/Zr7StartUp.prm"), std::nullopt);  // stepped aside
  ASSERT_EQ(Own("ZR/Zr7StartUp.prm", ".old"), oldA);
  // The upload is spoilt, and the box refuses the new file once: the new
  // file cannot go in, and the earlier bytes the link read are not whole.
  for (const std::string& n : Beside("ZR/Zr7StartUp.prm")) {
    if (n.ends_with(".part")) {
      ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / n, std::string(256, 'x')));
    }
  }
  for (const char* sw : {"clear", "greet_421 off", "no_size on", "list_nosize on", "refuse_stor 1"})
    ASSERT_TRUE(m_box->Switch(sw));
  EXPECT_TRUE(link->ConnectAndList().get().ok);
  (void)link->TakeNotices();
  EXPECT_NE(BoxBytes("ZR/Zr7StartUp.prm"), oldA.substr(0, 100));
  // The earlier file is whole, under its name or beside it.
  EXPECT_TRUE(BoxBytes("ZR/Zr7StartUp.prm") == oldA || Own("ZR/Zr7StartUp.prm", ".old") == oldA);
}


// TS names do not make a box: a box is a replacement's own where it holds
// the replacement's own names. Box A whose card now holds another box's
// recordings (a card swapped) is settled all the same; box B that holds a
// copy of A's recording (files put back) is never taken for A.
TEST_F(BoxLinkPeerTest, ABoxIsKnownByTheReplacementsOwnNamesNotByItsRecordings) {
  const int64_t start = NowMinute() - 3600;
  const std::string prm = "/ZR/Zr7StartUp.prm";
  CZr7AcqPrm forA = CZr7AcqPrm::FailedReadDefaults();
  forA.SetSiteName("new of A");
  const std::string newA(reinterpret_cast<const char*>(forA.data()), CZr7AcqPrm::kSize);
  const std::string oldA(256, 'a');
  const std::string cut = "The replacement of " + prm + " that was left half done";
  zr7test::TempDir other;
  const fs::path rootB = other.path() / "B";
  for (bool aSwapped : {false, true}) {
    SCOPED_TRACE(aSwapped ? "A's card holds box 0003's recordings" : "B holds a copy of A's recording");
    fs::remove(RecordFile());
    fs::remove_all(m_root.path() / "Data");
    fs::create_directories(m_root.path() / "Data");
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "Data" / TsName(start, 1), "A's recording"));
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Zr7StartUp.prm", oldA));
    fs::remove_all(rootB);
    fs::create_directories(rootB / "Data");
    fs::create_directories(rootB / "ZR");
    ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "Data" / TsName(start, 1), "A's recording"));
    ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "ZR" / "Zr7StartUp.prm", std::string(256, 'b')));
    ASSERT_TRUE(m_box->Switch("box off"));
    ASSERT_TRUE(m_box->Switch("clear"));
    // On A, the link is lost once the earlier file has stepped aside.
    auto link = MakeLink();
    ASSERT_TRUE(link->ConnectAndList().get().ok);
    ASSERT_TRUE(m_box->Switch("rename_free_only on"));
    ASSERT_TRUE(m_box->Switch("drop_after RNTO 1 refuse"));
    EXPECT_FALSE(link->SaveStartUpPrm(forA).get().ok);
    ASSERT_EQ(BoxBytes("ZR/Zr7StartUp.prm"), std::nullopt);
    ASSERT_TRUE(m_box->Switch("clear"));
    if (aSwapped) {
      fs::remove(m_root.path() / "Data" / TsName(start, 1));
      ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "Data" / TsName(start, 3), "another box's recording"));
    } else {
      // B answers first, with a copy of A's recording: nothing of A's
      // replacement is done or said as B's.
      ASSERT_TRUE(m_box->Switch("box " + rootB.string()));
      link = MakeLink();
      m_rec.Clear();
      EXPECT_TRUE(link->ConnectAndList().get().ok);
      const std::vector<std::string> onB = link->TakeNotices();
      ASSERT_EQ(onB.size(), 1u);
      EXPECT_TRUE(Holds(onB[0], cut + " on box 0001 cannot be settled on this box")) << onB[0];
      for (const char* cmd : {"STOR", "DELE", "RNFR"}) EXPECT_EQ(m_rec.Count(cmd), 0u) << cmd << "\n" << m_rec.Log();
      EXPECT_EQ(zr7test::ReadFileBytes(rootB / "ZR" / "Zr7StartUp.prm"), std::string(256, 'b'));
      EXPECT_EQ(std::distance(fs::directory_iterator(rootB / "ZR"), fs::directory_iterator()), 1);
      ASSERT_TRUE(m_box->Switch("box off"));
      (void)link->Disconnect().get();
    }
    // A is settled by what only it holds.
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{cut + " was finished: the box holds the new file."});
    EXPECT_EQ(BoxBytes("ZR/Zr7StartUp.prm"), newA);
    EXPECT_EQ(Beside("ZR/Zr7StartUp.prm"), std::vector<std::string>{});
    EXPECT_EQ(zr7test::ReadFileBytes(RecordFile()).value_or(""), "");
  }
  ASSERT_TRUE(m_box->Switch("box off"));
}

// What a replacement left is settled on its own box only, and what the user
// hears of it is true: a box without SIZE that lists names alone, cut
// between its last step and its answer; the names a replacement could not
// remove, met on another box first; a look at the box that another box
// answered half way; a box whose listing is in a form not read here; a
// record whose lock cannot be opened; a box known not to rename, cut after
// its copy of the earlier file.
TEST_F(BoxLinkPeerTest, WhatAReplacementLeftIsSettledOnItsOwnBoxOnlyAndToldTrue) {
  const std::string recording = AddFile(NowMinute() - 7200, 100);  // box A names itself by its recordings
  const std::string oldPage = "<html>old</html>";
  const std::string newPage = "<html>" + std::string(3000, 'n') + "</html>";
  const fs::path page = m_local.path() / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(page, newPage));
  const std::string gui = "/ZR/Gui.html";
  const std::string cut = "The replacement of " + gui + " that was left half done";
  const auto record = [&] { return zr7test::ReadFileBytes(RecordFile()).value_or(""); };
  const auto fresh = [&](std::vector<const char*> switches) {
    fs::remove(RecordFile());
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Gui.html", oldPage));
    for (const std::string& n : Beside("ZR/Gui.html")) fs::remove(m_root.path() / "ZR" / n);
    ASSERT_TRUE(m_box->Switch("box off"));
    ASSERT_TRUE(m_box->Switch("clear"));
    for (const char* sw : switches) ASSERT_TRUE(m_box->Switch(sw));
  };
  // Box B answers at the same address: its own page, no names of A's, and
  // a copy of A's recording (files put back), so that it names itself as A.
  zr7test::TempDir other;
  const fs::path rootB = other.path() / "B";
  fs::create_directories(rootB / "Data");
  fs::create_directories(rootB / "ZR");
  ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "Data" / recording, *BoxBytes("Data/" + recording)));
  ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "ZR" / "Gui.html", "<html>B</html>"));
  const auto folderB = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(rootB))
      if (e.is_regular_file()) files[fs::relative(e.path(), rootB).string()] = *zr7test::ReadFileBytes(e.path());
    return files;
  };
  const std::map<std::string, std::string> bAsItWas = folderB();
  // Connects and lists: the one notice the link has then.
  const auto onlyNotice = [&](CBoxLink& l) -> std::string {
    EXPECT_TRUE(l.ConnectAndList().get().ok);
    const std::vector<std::string> told = l.TakeNotices();
    EXPECT_EQ(told.size(), 1u);
    return told.empty() ? std::string() : told[0];
  };
  const auto settledWords = [&](const std::vector<std::string>& told) {
    for (const std::string& t : told)
      for (const char* word : {"was undone", "was finished", "was given up", "could not be finished"})
        if (Holds(t, word)) return true;
    return false;
  };

  {
    SCOPED_TRACE("no SIZE, names only: cut between the last DELE and its answer");
    fresh({"no_size on", "list_names on"});
    auto link = MakeLink();
    ASSERT_TRUE(link->ConnectAndList().get().ok);
    ASSERT_TRUE(m_box->Switch("mute_after DELE 1"));
    const BoxResult up = link->UpgradeGui(page).get();
    EXPECT_TRUE(up.ok) << up.detail;
    EXPECT_EQ(BoxBytes("ZR/Gui.html"), newPage);
    // The next run of the program proves the new file by its bytes.
    link = MakeLink();
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{cut + " was finished: the box holds the new file."});
    EXPECT_EQ(record(), "");
    EXPECT_EQ(Beside("ZR/Gui.html"), std::vector<std::string>{});
    (void)link->Disconnect().get();
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_TRUE(link->TakeNotices().empty());
  }
  {
    SCOPED_TRACE("names A refused to remove, met on B first");
    fresh({"refuse_rename on", "stor_only Gui.html", "refuse_stor 1", "refuse_dele on"});
    auto link = MakeLink();
    const BoxResult up = link->UpgradeGui(page).get();
    EXPECT_FALSE(up.ok);
    EXPECT_TRUE(Holds(up.detail, "the earlier /ZR/Gui.html was put back")) << up.detail;
    EXPECT_TRUE(Holds(up.detail, "the box refused to remove /ZR/Gui.html.{T}.part of the replacement")) << up.detail;
    ASSERT_EQ(Beside("ZR/Gui.html").size(), 2u);
    ASSERT_TRUE(m_box->Switch("clear"));
    (void)link->Disconnect().get();
    ASSERT_TRUE(m_box->Switch("box " + rootB.string()));
    for (bool restart : {false, true}) {
      if (restart) link = MakeLink();
      EXPECT_TRUE(link->ConnectAndList().get().ok);
      EXPECT_TRUE(link->TakeNotices().empty());
      EXPECT_EQ(folderB(), bAsItWas);
      EXPECT_NE(record().find("stage=done"), std::string::npos) << record();
    }
    // A's next connection removes them.
    (void)link->Disconnect().get();
    ASSERT_TRUE(m_box->Switch("box off"));
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_FALSE(settledWords(link->TakeNotices()));
    EXPECT_EQ(Beside("ZR/Gui.html"), std::vector<std::string>{});
    EXPECT_EQ(record(), "");
    EXPECT_EQ(BoxBytes("ZR/Gui.html"), oldPage);
  }
  {
    SCOPED_TRACE("B answers half way through the look at A; then A keeps the earlier file's name");
    fresh({"rename_free_only on", "drop_after RNTO 1 refuse"});
    const auto trigger = std::make_shared<ReconnectingClient::Trigger>();
    auto link = MakeLink(false, true, 10, {}, [trigger] {
      return std::make_unique<ReconnectingClient>(CreateCurlFtpClient(), trigger);
    });
    ASSERT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_FALSE(link->UpgradeGui(page).get().ok);
    ASSERT_EQ(BoxBytes("ZR/Gui.html"), std::nullopt);  // stepped aside
    ASSERT_TRUE(m_box->Switch("clear"));
    // The look asks SIZE of A's own name, then of the file (550), after
    // which the link is made anew to B.
    {
      std::lock_guard lk(trigger->m);
      trigger->sizesLeft = 2;
      trigger->before = [&] { ASSERT_TRUE(m_box->Switch("box " + rootB.string())); };
    }
    (void)link->ConnectAndList().get();
    {
      std::lock_guard lk(trigger->m);
      EXPECT_EQ(trigger->sizesLeft, 0);
    }
    EXPECT_FALSE(settledWords(link->TakeNotices()));
    EXPECT_EQ(folderB(), bAsItWas);
    EXPECT_NE(record().find("stage=swap"), std::string::npos) << record();
    ASSERT_TRUE(m_box->Switch("box off"));
    ASSERT_TRUE(m_box->Switch("refuse_dele on"));
    (void)link->Disconnect().get();
    const std::string told = onlyNotice(*link);
    EXPECT_TRUE(Is(told, cut + " was finished: the box holds the new file. The box refused to remove " + gui +
                             ".{T}.old of the replacement; it stays on the box."))
        << told;
    EXPECT_EQ(BoxBytes("ZR/Gui.html"), newPage);
    // Finished: the record lets it go, whatever name the box keeps.
    EXPECT_EQ(record(), "");
    ASSERT_TRUE(m_box->Switch("clear"));
    (void)link->Disconnect().get();
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_TRUE(link->TakeNotices().empty());
  }
  {
    SCOPED_TRACE("the box steps the earlier file aside for an earlier run after the look");
    // The earlier run's link went right after its RNFR of the file; the box
    // carries out its RNTO only once the next run has looked.
    fresh({"rename_free_only on", "drop_after RNFR 1 refuse"});
    EXPECT_FALSE(MakeLink()->UpgradeGui(page).get().ok);
    ASSERT_EQ(BoxBytes("ZR/Gui.html"), oldPage);
    ASSERT_TRUE(m_box->Switch("clear"));
    const auto trigger = std::make_shared<ReconnectingClient::Trigger>();
    trigger->beforeDelete = [&](const std::string& name) {
      const std::string keep = name.substr(0, name.size() - 5) + ".old";  // NAME.<token>.part -> .old
      fs::rename(m_root.path() / "ZR" / "Gui.html", m_root.path() / keep.substr(1));
    };
    auto link = MakeLink(false, true, 10, {}, [trigger] {
      return std::make_unique<ReconnectingClient>(CreateCurlFtpClient(), trigger);
    });
    const std::string first = onlyNotice(*link);
    EXPECT_TRUE(Holds(first, cut + " cannot be settled now: " + gui +
                                 " changed while the replacement was settled (now: missing)"))
        << first;
    ASSERT_EQ(Own("ZR/Gui.html", ".old"), oldPage);
    // The next connection puts it back, and says so truly.
    (void)link->Disconnect().get();
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{cut + " was undone: the box holds its earlier file."});
    EXPECT_EQ(BoxBytes("ZR/Gui.html"), oldPage);
    EXPECT_EQ(Beside("ZR/Gui.html"), std::vector<std::string>{});
    EXPECT_EQ(record(), "");
  }
  {
    SCOPED_TRACE("a box without SIZE whose listing is in a form not read here");
    fresh({"stor_only Gui.html.*.part", "drop_stor 1000"});
    auto link = MakeLink();
    ASSERT_TRUE(link->ConnectAndList().get().ok);
    ASSERT_TRUE(m_box->Switch("greet_421 on"));
    EXPECT_FALSE(link->UpgradeGui(page).get().ok);
    ASSERT_EQ(Beside("ZR/Gui.html").size(), 1u);
    for (const char* sw : {"clear", "no_size on", "list_month Mrz"}) ASSERT_TRUE(m_box->Switch(sw));
    // It cannot be told whether the box holds the upload: said, nothing done.
    const std::string told = onlyNotice(*link);
    EXPECT_TRUE(Holds(told, cut + " on box 0001 cannot be settled on this box now: the box does not tell whether "
                            "it holds " + gui + ".{T}.part or " + gui + ".{T}.old"))
        << told;
    EXPECT_EQ(Beside("ZR/Gui.html").size(), 1u);
    EXPECT_NE(record().find("stage=upload"), std::string::npos) << record();
    ASSERT_TRUE(m_box->Switch("clear"));
    (void)link->Disconnect().get();
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{cut + " was undone: the box holds its earlier file."});
    EXPECT_EQ(Beside("ZR/Gui.html"), std::vector<std::string>{});
    // A refused DELE the box's SIZE and listing cannot tell of leaves the
    // name, for all the program knows: said, and kept in the record.
    for (const char* sw : {"no_size on", "list_month Mrz", "refuse_dele on"}) ASSERT_TRUE(m_box->Switch(sw));
    const BoxResult up = link->UpgradeGui(page).get();
    EXPECT_TRUE(up.ok) << up.detail;
    EXPECT_TRUE(Holds(up.detail, "the box refused to remove " + gui + ".{T}.old of the replacement")) << up.detail;
    EXPECT_EQ(BoxBytes("ZR/Gui.html"), newPage);
  }
  {
    SCOPED_TRACE("the record's lock is a folder");
    fresh({});
    fs::remove(RecordFile().string() + ".lock");
    fs::create_directories(RecordFile().string() + ".lock");
    auto link = MakeLink();
    m_rec.Clear();
    const BoxResult up = link->UpgradeGui(page).get();
    EXPECT_FALSE(up.ok);
    EXPECT_EQ(up.detail, "nothing was replaced: the lock of the record of the replacements, " + RecordFile().string() +
                             ".lock, cannot be opened (Is a directory), so nothing keeps another run of the program "
                             "from replacing " + gui + " at the same time; the box's " + gui + " was not changed");
    EXPECT_EQ(m_rec.Count("STOR"), 0u) << m_rec.Log();
    EXPECT_EQ(BoxBytes("ZR/Gui.html"), oldPage);
    fs::remove(RecordFile().string() + ".lock");
    EXPECT_TRUE(link->UpgradeGui(page).get().ok);
    EXPECT_EQ(BoxBytes("ZR/Gui.html"), newPage);
  }
  {
    SCOPED_TRACE("a box known not to rename, cut after the copy of the earlier file");
    fresh({"refuse_rename on"});
    auto link = MakeLink();
    ASSERT_TRUE(link->UpgradeGui(page).get().ok);  // learns that the box does not rename
    ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "ZR" / "Gui.html", oldPage));
    // SIZE of the file, of the upload, of the copy: the link goes after it.
    ASSERT_TRUE(m_box->Switch("drop_after SIZE 3 refuse"));
    const BoxResult up = link->UpgradeGui(page).get();
    EXPECT_FALSE(up.ok);
    EXPECT_EQ(BoxBytes("ZR/Gui.html"), oldPage);
    EXPECT_EQ(Own("ZR/Gui.html", ".old"), oldPage);
    EXPECT_EQ(Own("ZR/Gui.html", ".part"), newPage);
    ASSERT_TRUE(m_box->Switch("greet_421 off"));
    EXPECT_TRUE(link->ConnectAndList().get().ok);
    EXPECT_EQ(link->TakeNotices(), std::vector<std::string>{cut + " was undone: the box holds its earlier file."});
    EXPECT_EQ(Beside("ZR/Gui.html"), std::vector<std::string>{});
  }
  ASSERT_TRUE(m_box->Switch("box off"));
}

}  // namespace
