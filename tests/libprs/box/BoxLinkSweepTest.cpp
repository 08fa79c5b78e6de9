// Every job of the box link, with the link cut after each of its commands
// in turn, in active and in passive mode: the box answers the command (or
// refuses it and does not carry it out), closes the connection, and from
// then on box B answers at the address. B holds files of A's names and
// sizes with other bytes, and one of its own. Whatever the command: B is
// never changed, no byte of B is kept under A's names, A ends whole (a
// replacement is settled at the next connection to A), and what each job
// says is what A and the download folder hold. A delete or a download whose
// list was made before the connection was made anew takes none of its files.
#include "libprs/box/BoxLink.h"
#include "libprs/box/FirmwarePackage.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "BoxLinkPeerKit.h"

namespace {

using namespace boxpeer;

class BoxLinkSweep : public BoxLinkPeerTest {
 protected:
  void SetUp() override {
    BoxLinkPeerTest::SetUp();
    // A's recordings, and B's: the same names and sizes, other bytes, and
    // one name of B's own.
    const int64_t start = NowMinute() - 7200;
    m_a = {TsName(start), TsName(start + 300), TsName(start + 600)};
    m_bOnly = TsName(start + 900);
    const fs::path b = RootB();
    fs::create_directories(b / "Data");
    fs::create_directories(b / "ZR");
    for (const std::string& n : m_a) ASSERT_TRUE(zr7test::WriteFileBytes(b / "Data" / n, BytesB(n)));
    ASSERT_TRUE(zr7test::WriteFileBytes(b / "Data" / m_bOnly, BytesB(m_bOnly)));
    ASSERT_TRUE(zr7test::WriteFileBytes(b / "ZR7EXE.ZR7", std::string(2500, 'B')));
    ASSERT_TRUE(zr7test::WriteFileBytes(b / "ZR" / "Gui.html", "<html>B</html>"));
    ASSERT_TRUE(zr7test::WriteFileBytes(b / "ZR" / "Zr7StartUp.prm", std::string(256, 'B')));
    m_bFiles = Folder(b);

    const std::string image(3000, 'f');
    m_package = WritePackage(image, 5);
    m_page = m_local.path() / "Gui.html";
    ASSERT_TRUE(zr7test::WriteFileBytes(m_page, "<html>new</html>"));
    m_prm = CZr7AcqPrm::FailedReadDefaults();
    m_prm.SetSiteName("new of A");
    m_kinds = {
        {"firmware", "ZR7EXE.ZR7", std::string(2000, 'o'), image, "Shutdown Zr7 and Restart Zr7 to Finish Upgrade!",
         [this](CBoxLink& l) { return l.UpgradeFirmware(m_package).get(); }},
        {"web page", "ZR/Gui.html", "<html>old</html>", "<html>new</html>", "Zr7 Web Based Gui Is Upgraded!",
         [this](CBoxLink& l) { return l.UpgradeGui(m_page).get(); }},
        {"start-up file", "ZR/Zr7StartUp.prm", std::string(256, 'a'),
         std::string(reinterpret_cast<const char*>(m_prm.data()), CZr7AcqPrm::kSize), "Parameter File Is Saved to Zr7!",
         [this](CBoxLink& l) { return l.SaveStartUpPrm(m_prm).get(); }},
    };
  }

  // A job of the sweep: whether it takes files of the list (made first),
  // the job, and what must hold after it, from its result.
  struct Job {
    const char* name;
    bool listed;
    std::function<BoxResult(CBoxLink&)> run;
    std::function<void(CBoxLink&, const BoxResult&)> check;
  };

  // The fake box updates its folder at once.
  static void NoPauses(BoxLinkSettings& s) { s.folderPauseMs = 0; }

  fs::path RootB() const { return m_other.path() / "B"; }
  static std::string BytesA(const std::string& name) { return Content(name, 3000); }
  static std::string BytesB(const std::string&) { return std::string(3000, 'B'); }

  static std::map<std::string, std::string> Folder(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = *zr7test::ReadFileBytes(e.path());
    }
    return files;
  }

  // A as each case finds it; the download folder and the record empty.
  void LayA() {
    fs::remove_all(m_root.path());
    fs::create_directories(m_root.path() / "Data");
    fs::create_directories(m_root.path() / "ZR");
    for (const std::string& n : m_a) ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / "Data" / n, BytesA(n)));
    for (const Kind& k : m_kinds) ASSERT_TRUE(zr7test::WriteFileBytes(m_root.path() / k.rel, k.old));
    fs::remove_all(m_local.path() / "dl");
    fs::remove(RecordFile());
  }
  bool OnA(const std::string& name) const { return BoxBytes("Data/" + name) == BytesA(name); }

  // The download folder holds only A's bytes, under A's names; what the
  // run says it fetched is there, and every file of A it did not fetch is
  // named.
  void CheckDownloaded(CBoxLink& link, const BoxResult& r, const std::vector<std::string>& rows) {
    std::set<std::string> local;
    if (r.detail == "no run") {
      EXPECT_FALSE(fs::exists(m_local.path() / "dl"));  // the listing failed: no rows to pick
      return;
    }
    if (fs::exists(m_local.path() / "dl")) {
      for (const auto& e : fs::recursive_directory_iterator(m_local.path() / "dl")) {
        if (!e.is_regular_file()) continue;
        const std::string n = e.path().filename().string();
        EXPECT_NE(n, m_bOnly);
        EXPECT_EQ(zr7test::ReadFileBytes(e.path()), BytesA(n)) << n;  // never B's bytes
        local.insert(n);
      }
    }
    const std::string count = std::to_string(local.size()) + " file(s) downloaded";
    EXPECT_EQ(r.message.substr(0, count.size()), count) << r.message << "\n" << r.detail;
    EXPECT_EQ(link.DownloadedPaths().size(), local.size());
    for (const std::string& p : link.LastSitePaths()) EXPECT_TRUE(local.count(fs::path(p).filename().string())) << p;
    if (r.ok) {
      EXPECT_EQ(local, std::set<std::string>(rows.begin(), rows.end()));
      return;
    }
    if (r.detail.rfind("Nothing was downloaded: ", 0) == 0) {
      EXPECT_TRUE(local.empty());
      return;
    }
    for (const std::string& n : rows) {
      if (local.count(n)) continue;
      EXPECT_TRUE(std::any_of(r.notTaken.begin(), r.notTaken.end(), [&](const std::string& t) { return t.rfind(n + ": ", 0) == 0; }))
          << n << "\n" << r.detail;
    }
  }

  // What a failed delete says is not deleted is on A.
  void CheckDeleted(const BoxResult& r, const std::vector<std::string>& names) {
    if (r.ok) {
      for (const std::string& n : names) EXPECT_FALSE(fs::exists(m_root.path() / "Data" / n)) << n;
      return;
    }
    if (r.message == "Failed to List Zr7 Files!") {
      // Each was deleted; the box could not be listed afterwards.
      for (const std::string& n : names) EXPECT_FALSE(fs::exists(m_root.path() / "Data" / n)) << n;
      return;
    }
    EXPECT_EQ(r.message, "Failed to Delete Zr7 File(s)!") << r.detail;
    if (r.detail.rfind("Nothing was deleted: ", 0) == 0) {
      for (const std::string& n : names) EXPECT_TRUE(OnA(n)) << n;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (Holds(r.detail, "the files after " + names[i] + " were not deleted")) {
        // None was tried after the link was lost.
        for (std::size_t j = i + 1; j < names.size(); ++j) {
          EXPECT_TRUE(OnA(names[j])) << names[j];
          EXPECT_FALSE(Holds(r.detail, "DELE /Data/" + names[j])) << r.detail;
        }
      }
    }
  }

  // One replacement cut after command n; then A is settled.
  void CheckReplaced(CBoxLink& link, const Kind& k, const BoxResult& r) {
    (void)CheckReplacementSays(k.rel, k.old, k.fresh, k.okMessage, r);
    // The next connection to A settles it, and says which.
    ASSERT_TRUE(m_box->Switch("box off"));
    const BoxResult settled = link.ConnectAndList().get();
    EXPECT_TRUE(settled.ok) << settled.detail << "\n" << r.detail << "\n" << m_rec.Log();
    const std::string after = What(k.old, k.fresh, BoxBytes(k.rel));
    EXPECT_TRUE(after == "old" || after == "new") << after;
    EXPECT_EQ(Beside(k.rel), std::vector<std::string>{});
    for (const std::string& t : link.TakeNotices()) {
      EXPECT_FALSE(Holds(t, "holds neither")) << t;
      if (Holds(t, "was finished")) {
        EXPECT_EQ(after, "new") << t;
      }
      if (Holds(t, "was undone")) {
        EXPECT_EQ(after, "old") << t;
      }
    }
  }

  // Runs job once without a cut (counting its commands, and those of the
  // listing before it), then cut after each command in turn (after the
  // listing's last one too, for a job of the list's files), answered and
  // refused, in both modes.
  void Sweep(const Job& job) {
    for (bool passive : {false, true}) {
      SCOPED_TRACE(passive ? "passive" : "active");
      int listing = 0;
      int commands = 0;
      {
        LayA();
        ASSERT_TRUE(m_box->Switch("box off"));
        ASSERT_TRUE(m_box->Switch("clear"));
        auto link = MakeLink(passive, true, 10, NoPauses);
        m_rec.Clear();
        if (job.listed) {
          ASSERT_TRUE(link->ConnectAndList().get().ok);
        }
        listing = m_rec.Commands();
        m_rec.Clear();
        const BoxResult whole = job.run(*link);
        ASSERT_TRUE(whole.ok) << whole.detail;
        commands = m_rec.Commands();
        ASSERT_GT(commands, 0);
      }
      for (int n = job.listed ? 0 : 1; n <= commands; ++n) {
        for (bool refuse : {false, true}) {
          SCOPED_TRACE("cut after command " + std::to_string(n) + (refuse ? ", refused" : ""));
          LayA();
          ASSERT_TRUE(m_box->Switch("box off"));
          ASSERT_TRUE(m_box->Switch("clear"));
          const std::string cut = " " + RootB().string() + (refuse ? " refuse" : "");
          auto link = MakeLink(passive, true, 10, NoPauses);
          if (n == 0) {
            // Between the listing and the job.
            ASSERT_TRUE(m_box->Switch("cut_after " + std::to_string(listing) + cut));
            (void)link->ConnectAndList().get();
            ASSERT_TRUE(m_box->SwitchWaiting("wait_cut 20000", 20000));
          } else {
            if (job.listed) {
              ASSERT_TRUE(link->ConnectAndList().get().ok);
            }
            ASSERT_TRUE(m_box->Switch("cut_after " + std::to_string(n) + cut));
          }
          m_rec.Clear();
          const BoxResult r = job.run(*link);
          ASSERT_TRUE(m_box->Switch("cut_after off"));
          EXPECT_EQ(Folder(RootB()), m_bFiles) << m_rec.Log();
          job.check(*link, r);
          if (HasFailure()) return;
        }
      }
    }
  }

  Job ReplaceJob(const Kind& k) {
    return {k.name, false, k.run, [this, &k](CBoxLink& link, const BoxResult& r) { CheckReplaced(link, k, r); }};
  }

  zr7test::TempDir m_other;
  std::vector<std::string> m_a;
  std::string m_bOnly;
  std::map<std::string, std::string> m_bFiles;
  fs::path m_package;
  fs::path m_page;
  CZr7AcqPrm m_prm;
  std::vector<Kind> m_kinds;
};

TEST_F(BoxLinkSweep, ListReadAndResetNeverTellAnotherBoxAsA) {
  const std::string prmA(256, 'a');
  const Job jobs[] = {
      {"list", false, [](CBoxLink& l) { return l.ConnectAndList().get(); },
       [&](CBoxLink& l, const BoxResult& r) {
         if (!r.ok) return;
         std::set<std::string> names;
         for (const auto& f : l.RemoteFiles()) names.insert(f->m_name);
         EXPECT_EQ(names, std::set<std::string>(m_a.begin(), m_a.end()));
       }},
      {"read", false, [](CBoxLink& l) { return l.ReadStartUpPrm().get(); },
       [&](CBoxLink&, const BoxResult& r) {
         if (!r.ok) {
           EXPECT_EQ(r.message, "Failed to Read Parameter File in Zr7!");
           return;
         }
         ASSERT_TRUE(r.prm);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.prm->data()), CZr7AcqPrm::kSize), prmA);
       }},
      {"reset", false, [](CBoxLink& l) { return l.ResetStartUpPrm().get(); },
       [&](CBoxLink&, const BoxResult& r) {
         if (r.ok) {
           EXPECT_FALSE(fs::exists(m_root.path() / "ZR" / "Zr7StartUp.prm"));
         } else {
           EXPECT_EQ(BoxBytes("ZR/Zr7StartUp.prm"), prmA) << r.detail;
         }
       }},
  };
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.name);
    Sweep(job);
  }
}

TEST_F(BoxLinkSweep, DeletesNeverReachAnotherBox) {
  const Job jobs[] = {
      {"delete", true, [&](CBoxLink& l) { return l.DeleteFiles({m_a[0]}).get(); },
       [&](CBoxLink&, const BoxResult& r) {
         CheckDeleted(r, {m_a[0]});
         EXPECT_TRUE(OnA(m_a[1]));
       }},
      {"delete all", true, [&](CBoxLink& l) { return l.DeleteFiles(m_a).get(); },
       [&](CBoxLink&, const BoxResult& r) { CheckDeleted(r, m_a); }},
  };
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.name);
    Sweep(job);
  }
}

// The download dialog's "Download All" (a listing, then a run of three
// passes over every row) is swept where the user starts it, in the dialog.
TEST_F(BoxLinkSweep, DownloadsKeepNoByteOfAnotherBox) {
  const auto run = [](DownloadKind kind, int32_t first, int32_t last) {
    return [=](CBoxLink& l) {
      auto f = l.StartDownload(kind, first, last);
      return f.valid() ? f.get() : BoxResult{false, {}, "no run", {}};
    };
  };
  const Job jobs[] = {
      {"download", true, run(DownloadKind::Selected, 0, 0),
       [&](CBoxLink& l, const BoxResult& r) { CheckDownloaded(l, r, {m_a[0]}); }},
      {"background download", true, run(DownloadKind::Background, 0, -1),
       [&](CBoxLink& l, const BoxResult& r) { CheckDownloaded(l, r, m_a); }},
  };
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.name);
    Sweep(job);
  }
}

TEST_F(BoxLinkSweep, TheFirmwareIsReplacedOnABoxOnlyOverItsOwnConnection) { Sweep(ReplaceJob(m_kinds[0])); }
TEST_F(BoxLinkSweep, TheWebPageIsReplacedOnABoxOnlyOverItsOwnConnection) { Sweep(ReplaceJob(m_kinds[1])); }
TEST_F(BoxLinkSweep, TheStartUpFileIsSavedOnABoxOnlyOverItsOwnConnection) { Sweep(ReplaceJob(m_kinds[2])); }

}  // namespace
