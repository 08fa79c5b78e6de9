// The libcurl client against the fake box on 127.0.0.1: transfers in active
// and passive mode, refusals, a stalled and a dropped transfer, cancel, and a
// protocol log that never shows the password.
#include "platform/ftp/FtpClient.h"
#include "platform/ftp/FtpListParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FakeBox.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class CurlFtpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_root = new zr7test::TempDir;
    std::filesystem::create_directories(s_root->path() / "Data");
    std::filesystem::create_directories(s_root->path() / "ZR");
    s_box = new zr7test::FakeBox(s_root->path());
  }
  static void TearDownTestSuite() {
    delete s_box;
    delete s_root;
  }
  void SetUp() override {
    ASSERT_TRUE(s_box->ok()) << s_box->error();
    ASSERT_TRUE(s_box->Switch("clear"));
  }

  static FtpEndpoint Endpoint(bool passive) {
    FtpEndpoint ep;
    ep.host = "127.0.0.1";
    ep.port = s_box->port();
    ep.user = "ZR7";
    ep.password = "QT48062";
    ep.passive = passive;
    ep.replyTimeoutSec = 2;
    // The logon counts as the connect: a busy machine may take its time.
    ep.connectTimeoutSec = 60;
    return ep;
  }

  static std::unique_ptr<IFtpClient> LoggedOnClient(bool passive, std::string* log = nullptr) {
    auto c = CreateCurlFtpClient();
    if (log)
      c->SetProtocolLog([log](FtpLogKind, std::string_view line) {
        log->append(line);
        log->push_back('\n');
      });
    const FtpResult r = c->Logon(Endpoint(passive));
    EXPECT_TRUE(r.Ok()) << r.text;
    return c;
  }

  static FtpResult Fetch(IFtpClient& c, const std::string& path, std::string& out) {
    out.clear();
    return c.Retrieve(
        path, [&](std::span<const char> b) { out.append(b.data(), b.size()); return true; }, {});
  }

  static zr7test::TempDir* s_root;
  static zr7test::FakeBox* s_box;
};
zr7test::TempDir* CurlFtpClientTest::s_root = nullptr;
zr7test::FakeBox* CurlFtpClientTest::s_box = nullptr;

TEST_F(CurlFtpClientTest, TransfersAreByteIdenticalInActiveAndPassiveMode) {
  const std::string content = zr7test::GrowPattern(0, 3 * 1024 * 1024 + 17);
  ASSERT_TRUE(zr7test::WriteFileBytes(s_root->path() / "Data" / "0001202401011200.TS3", content));
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    std::string log;
    auto c = LoggedOnClient(passive, &log);
    ASSERT_TRUE(c->IsLoggedOn());

    // An empty folder lists nothing, and that is no failure.
    std::filesystem::create_directories(s_root->path() / "Empty");
    std::string raw = "left over";
    const FtpResult none = c->List("/Empty/", raw);
    EXPECT_TRUE(none.Ok()) << none.text;
    EXPECT_EQ(raw, "");

    ASSERT_TRUE(c->List("/Data/", raw).Ok());
    const auto entries = ParseFtpListing(raw);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "0001202401011200.TS3");
    EXPECT_EQ(entries[0].size, static_cast<int64_t>(content.size()));

    std::string got;
    int64_t lastDone = 0;
    const FtpResult r = c->Retrieve(
        "/Data/0001202401011200.TS3",
        [&](std::span<const char> b) { got.append(b.data(), b.size()); return true; },
        [&](int64_t done, int64_t) { lastDone = done; });
    ASSERT_TRUE(r.Ok()) << r.text;
    EXPECT_TRUE(got == content);
    EXPECT_EQ(lastDone, static_cast<int64_t>(content.size()));

    const std::string upload = zr7test::GrowPattern(7, 1000);
    ASSERT_TRUE(c->Store("/ZR/up.bin", upload, {}).Ok());
    int64_t size = 0;
    ASSERT_TRUE(c->Size("/ZR/up.bin", size).Ok());
    EXPECT_EQ(size, 1000);
    EXPECT_EQ(zr7test::ReadFileBytes(s_root->path() / "ZR" / "up.bin"), upload);
    ASSERT_TRUE(c->Rename("/ZR/up.bin", "/ZR/moved.bin").Ok());
    EXPECT_FALSE(std::filesystem::exists(s_root->path() / "ZR" / "up.bin"));
    EXPECT_EQ(zr7test::ReadFileBytes(s_root->path() / "ZR" / "moved.bin"), upload);
    const FtpResult noSource = c->Rename("/ZR/up.bin", "/ZR/moved.bin");
    EXPECT_EQ(noSource.status, FtpStatus::Refused);
    EXPECT_EQ(noSource.reply, 550);
    EXPECT_NE(noSource.text.find("Rename of /ZR/up.bin to /ZR/moved.bin failed"), std::string::npos) << noSource.text;
    ASSERT_TRUE(c->Rename("/ZR/moved.bin", "/ZR/up.bin").Ok());
    ASSERT_TRUE(c->Delete("/ZR/up.bin").Ok());
    EXPECT_FALSE(std::filesystem::exists(s_root->path() / "ZR" / "up.bin"));

    const FtpResult again = c->Delete("/ZR/up.bin");
    EXPECT_EQ(again.status, FtpStatus::Refused);
    EXPECT_EQ(again.reply, 550);
    EXPECT_TRUE(c->IsLoggedOn());  // a refusal keeps the connection

    EXPECT_NE(log.find(passive ? "PASV" : "PORT 127,0,0,1"), std::string::npos) << log;
    EXPECT_NE(log.find("PASS **********"), std::string::npos);
    EXPECT_EQ(log.find("QT48062"), std::string::npos);
    EXPECT_TRUE(c->Logout().Ok());
    EXPECT_FALSE(c->IsLoggedOn());
  }
}

TEST_F(CurlFtpClientTest, FailuresNameTheirCauseButNeverThePassword) {
  FtpEndpoint wrong = Endpoint(false);
  wrong.password = "WrongSecret";
  std::string log;
  auto c = CreateCurlFtpClient();
  c->SetProtocolLog([&](FtpLogKind, std::string_view line) { log.append(line); });
  const FtpResult r = c->Logon(wrong);
  EXPECT_EQ(r.status, FtpStatus::Refused);
  EXPECT_EQ(r.reply, 530);
  EXPECT_FALSE(c->IsLoggedOn());
  EXPECT_EQ(r.text.find("WrongSecret"), std::string::npos);
  EXPECT_EQ(log.find("WrongSecret"), std::string::npos);

  FtpEndpoint closed = Endpoint(false);
  closed.port = 1;  // nothing listens on a privileged port of the loopback here
  const FtpResult none = c->Logon(closed);
  EXPECT_EQ(none.status, FtpStatus::Failed);
  EXPECT_NE(none.text.find("127.0.0.1:1"), std::string::npos) << none.text;
}

TEST_F(CurlFtpClientTest, FaultsOfTheBoxEndTheOperationWithTheirStatusAndCause) {
  const std::string content = zr7test::GrowPattern(0, 512 * 1024);
  ASSERT_TRUE(zr7test::WriteFileBytes(s_root->path() / "ZR" / "Zr7StartUp.prm", content));
  struct Row {
    const char* sw;
    const char* op;
    FtpStatus status;
    int reply;
    const char* cause;  // in the text
  };
  const Row rows[] = {
      {"refuse_dele on", "DELE", FtpStatus::Refused, 550, "the box answered \"550 Delete operation not allowed.\""},
      {"refuse_stor on", "STOR", FtpStatus::Refused, 553, "the box answered \"553 Store operation not allowed.\""},
      {"drop_retr 4096", "RETR", FtpStatus::Failed, 0, "RETR /ZR/Zr7StartUp.prm failed: "},
      // The 2-second stall limit ends it.
      {"stall_retr 4096", "RETR", FtpStatus::Failed, 0, "RETR /ZR/Zr7StartUp.prm failed: nothing moved for 2 s"},
      // libcurl takes a 450 for an empty folder; a busy box is no empty one.
      {"list_450 on", "LIST", FtpStatus::Refused, 450,
       "LIST /Data/ failed: the box answered \"450 Requested file action not taken.\""},
      // libcurl calls a 421 a time-out; the box's own words say more.
      {"greet_421 on", "LOGON", FtpStatus::Failed, 421, "the box answered \"421 Too many connections."},
  };
  for (bool passive : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(passive ? "passive " : "active ") + row.sw);
      ASSERT_TRUE(s_box->Switch("clear"));
      std::unique_ptr<IFtpClient> c;
      if (std::string(row.op) == "LOGON") c = CreateCurlFtpClient();
      else c = LoggedOnClient(passive);
      ASSERT_TRUE(s_box->Switch(row.sw));
      const auto t0 = Clock::now();
      FtpResult r;
      std::string got;
      if (std::string(row.op) == "DELE") r = c->Delete("/ZR/Zr7StartUp.prm");
      else if (std::string(row.op) == "STOR") r = c->Store("/ZR/Zr7StartUp.prm", "new", {});
      else if (std::string(row.op) == "LOGON") r = c->Logon(Endpoint(passive));
      else if (std::string(row.op) == "LIST") r = c->List("/Data/", got);
      else r = Fetch(*c, "/ZR/Zr7StartUp.prm", got);
      EXPECT_EQ(r.status, row.status) << r.text;
      if (row.reply) {
        EXPECT_EQ(r.reply, row.reply);
      }
      EXPECT_NE(r.text.find(row.cause), std::string::npos) << r.text;
      // libcurl's first complaint of an active transfer is no cause.
      EXPECT_EQ(r.text.find("inet_ntop"), std::string::npos) << r.text;
      EXPECT_LT(Clock::now() - t0, 8s);
      EXPECT_LT(got.size(), content.size());
      EXPECT_EQ(zr7test::ReadFileBytes(s_root->path() / "ZR" / "Zr7StartUp.prm"), content);
    }
  }
}

TEST_F(CurlFtpClientTest, CancelStopsAStalledTransferAtOnce) {
  ASSERT_TRUE(zr7test::WriteFileBytes(s_root->path() / "ZR" / "Gui.html", std::string(100000, 'g')));
  ASSERT_TRUE(s_box->Switch("stall_retr 1000"));
  FtpEndpoint ep = Endpoint(false);
  ep.replyTimeoutSec = 60;
  auto c = CreateCurlFtpClient();
  ASSERT_TRUE(c->Logon(ep).Ok());
  EXPECT_EQ(c->Connections(), 1u);
  std::atomic<bool> cancel{false};
  c->SetCancelCheck([&] { return cancel.load(); });
  // The cancel comes once the box has sent its first bytes and stalls (or,
  // when it never does, after the wait's bound, and the test fails).
  bool stalled = false;
  Clock::time_point cancelledAt;
  std::thread stopper([&] {
    stalled = s_box->WaitForStall(20000);
    cancelledAt = Clock::now();
    cancel = true;
  });
  std::string got;
  const FtpResult r = Fetch(*c, "/ZR/Gui.html", got);
  const auto ended = Clock::now();
  stopper.join();
  EXPECT_TRUE(stalled);
  EXPECT_EQ(r.status, FtpStatus::Aborted);
  EXPECT_LT(ended - cancelledAt, 10s);
  EXPECT_LE(got.size(), 1000u);  // nothing after the stall
  EXPECT_FALSE(c->IsLoggedOn());

  // The next operation connects again by itself, and says so.
  cancel = false;
  ASSERT_TRUE(s_box->Switch("clear"));
  EXPECT_TRUE(Fetch(*c, "/ZR/Gui.html", got).Ok());
  EXPECT_EQ(got.size(), 100000u);
  EXPECT_EQ(c->Connections(), 2u);
  EXPECT_TRUE(Fetch(*c, "/ZR/Gui.html", got).Ok());
  EXPECT_EQ(c->Connections(), 2u);

  // Ready sends nothing on an open connection, and logs on again on one
  // the box has closed (once its close has arrived).
  std::string log;
  c->SetProtocolLog([&log](FtpLogKind, std::string_view line) { log += std::string(line) + "\n"; });
  EXPECT_TRUE(c->Ready().Ok());
  EXPECT_EQ(log, "");
  ASSERT_TRUE(zr7test::WriteFileBytes(s_root->path() / "ZR" / "scratch", "s"));
  ASSERT_TRUE(s_box->Switch("drop_after DELE 1"));
  ASSERT_TRUE(c->Delete("/ZR/scratch").Ok());
  EXPECT_TRUE(c->IsLoggedOn());
  const auto end = Clock::now() + 20s;
  while (c->Connections() == 2 && Clock::now() < end) ASSERT_TRUE(c->Ready().Ok());
  EXPECT_EQ(c->Connections(), 3u);
  EXPECT_EQ(log.find("DELE /ZR/scratch"), 0u) << log;
  EXPECT_NE(log.find("USER ZR7"), std::string::npos) << log;
}

// A stop, or a failure, while the box owes a transfer's last reply leaves no
// connection for the next operation to reuse: on a box that hangs there,
// that one would wait out the whole reply time-out.
TEST_F(CurlFtpClientTest, AStoppedTransferNeverLeavesItsConnectionToTheNextOperation) {
  ASSERT_TRUE(zr7test::WriteFileBytes(s_root->path() / "ZR" / "Gui.html", std::string(5000, 'g')));
  for (const char* cmd : {"LIST", "RETR", "STOR"}) {
    SCOPED_TRACE(cmd);
    ASSERT_TRUE(s_box->Switch("clear"));
    FtpEndpoint ep = Endpoint(false);
    ep.replyTimeoutSec = 100;
    auto c = CreateCurlFtpClient();
    ASSERT_TRUE(c->Logon(ep).Ok());
    ASSERT_TRUE(s_box->Switch(std::string("hold_226 ") + cmd));
    std::atomic<bool> cancel{false};
    c->SetCancelCheck([&] { return cancel.load(); });
    bool stalled = false;
    std::thread stopper([&] {
      stalled = s_box->WaitForStall(20000);
      cancel = true;
    });
    std::string got;
    FtpResult r;
    if (std::string(cmd) == "LIST") r = c->List("/ZR/", got);
    else if (std::string(cmd) == "RETR") r = Fetch(*c, "/ZR/Gui.html", got);
    else r = c->Store("/ZR/up.bin", std::string(3000, 'u'), {});
    stopper.join();
    EXPECT_TRUE(stalled);
    EXPECT_EQ(r.status, FtpStatus::Aborted) << r.text;
    // The box still owes that reply on the old connection: the next
    // operation opens a new one and is answered there.
    cancel = false;
    ASSERT_TRUE(s_box->Switch("clear"));
    EXPECT_EQ(c->Connections(), 1u);
    const auto t0 = Clock::now();
    EXPECT_TRUE(c->List("/ZR/", got).Ok());
    EXPECT_EQ(c->Connections(), 2u);
    EXPECT_LT(Clock::now() - t0, 30s);
  }
}

// libcurl counts the reply time-out of a reused connection from its last
// reply: a link left idle longer than that is opened anew, never reported
// as a box that does not answer.
TEST_F(CurlFtpClientTest, ALinkIdleLongerThanTheReplyTimeOutIsOpenedAnew) {
  FtpEndpoint ep = Endpoint(false);
  ep.replyTimeoutSec = 1;
  for (const char* op : {"Ready", "LIST"}) {
    SCOPED_TRACE(op);
    auto c = CreateCurlFtpClient();
    ASSERT_TRUE(c->Logon(ep).Ok());
    std::string raw;
    ASSERT_TRUE(c->List("/ZR/", raw).Ok());
    // No command on the link for longer than the reply time-out.
    ASSERT_TRUE(s_box->WaitForIdle(1500, 30000));
    const FtpResult r = std::string(op) == "Ready" ? c->Ready() : c->List("/ZR/", raw);
    EXPECT_TRUE(r.Ok()) << r.text;
    EXPECT_TRUE(c->IsLoggedOn());
    EXPECT_EQ(c->Connections(), 2u);
  }
}

// A box that keeps an idle connection open but no longer answers on it:
// the next operation proves the connection alive with a short wait, and
// opens it anew, never waiting the whole reply time-out.
TEST_F(CurlFtpClientTest, AMuteIdleLinkIsOpenedAnewAfterAShortWait) {
  FtpEndpoint ep = Endpoint(false);
  ep.replyTimeoutSec = 60;
  ep.aliveCheckIdleMs = 300;
  ep.aliveReplySec = 1;
  ASSERT_TRUE(zr7test::WriteFileBytes(s_root->path() / "ZR" / "Idle.bin", std::string(4321, 'i')));
  ASSERT_TRUE(s_box->Switch("mute_idle 1000"));
  for (const char* op : {"Ready", "LIST", "SIZE"}) {
    SCOPED_TRACE(op);
    auto c = CreateCurlFtpClient();
    std::string log;
    c->SetProtocolLog([&log](FtpLogKind, std::string_view line) {
      log.append(line);
      log.push_back('\n');
    });
    ASSERT_TRUE(c->Logon(ep).Ok());
    std::string raw;
    ASSERT_TRUE(c->List("/ZR/", raw).Ok());
    ASSERT_TRUE(s_box->WaitForIdle(1200, 30000));  // the box is mute on that connection now
    const auto t0 = Clock::now();
    int64_t size = -1;
    const std::string what = op;
    const FtpResult r = what == "Ready" ? c->Ready() : what == "LIST" ? c->List("/ZR/", raw) : c->Size("/ZR/Idle.bin", size);
    EXPECT_TRUE(r.Ok()) << r.text;
    EXPECT_LT(Clock::now() - t0, 30s);  // not the reply time-out of 60 s
    EXPECT_EQ(c->Connections(), 2u);
    EXPECT_NE(log.find("NOOP"), std::string::npos) << log;
    if (what == "SIZE") {
      EXPECT_EQ(size, 4321);
    }
  }
}

// A job on a connection left idle for a while, whose reply comes late but
// within the reply time-out: it waits for it. After more than half the
// time-out the connection is opened anew (libcurl may count the wait for a
// reply from the last reply on a reused connection); after a shorter idle
// it is proven alive by a NOOP with its short time-out, which is not the
// job's.
TEST_F(CurlFtpClientTest, AJobAfterAnIdleWaitsTheWholeReplyTimeOutForASlowReply) {
  ASSERT_TRUE(zr7test::WriteFileBytes(s_root->path() / "ZR" / "Idle.bin", std::string(4321, 'i')));
  struct Row {
    const char* name;
    int replySec;
    int idleMs;
    int aliveCheckIdleMs;
    int slowMs;               // the SIZE reply comes that late
    uint64_t connections;     // 0: either (a NOOP late on a busy machine opens it anew)
  };
  const Row rows[] = {
      {"between half and the whole time-out", 6, 3500, 60000, 3500, 2},
      {"after the NOOP", 20, 1200, 300, 3500, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(s_box->Switch("clear"));
    FtpEndpoint ep = Endpoint(false);
    ep.replyTimeoutSec = row.replySec;
    ep.aliveCheckIdleMs = row.aliveCheckIdleMs;
    ep.aliveReplySec = 2;
    auto c = CreateCurlFtpClient();
    ASSERT_TRUE(c->Logon(ep).Ok());
    std::string raw;
    ASSERT_TRUE(c->List("/ZR/", raw).Ok());
    ASSERT_TRUE(s_box->Switch("slow_cmd SIZE " + std::to_string(row.slowMs)));
    ASSERT_TRUE(s_box->WaitForIdle(row.idleMs, 30000));
    int64_t size = -1;
    const FtpResult r = c->Size("/ZR/Idle.bin", size);
    EXPECT_TRUE(r.Ok()) << r.text;
    EXPECT_EQ(size, 4321);
    if (row.connections) {
      EXPECT_EQ(c->Connections(), row.connections);
    }
  }
}

// A box that went silent holds up the log-out, and the client's end (the
// program's exit), for a moment only, not for the reply time-out.
TEST_F(CurlFtpClientTest, ASilentBoxHoldsUpTheLogOutForAMomentOnly) {
  ASSERT_TRUE(s_box->Switch("stall_cmd QUIT"));
  FtpEndpoint ep = Endpoint(false);
  ep.replyTimeoutSec = 100;
  for (bool logout : {true, false}) {
    SCOPED_TRACE(logout ? "log-out" : "end of the client");
    auto c = CreateCurlFtpClient();
    ASSERT_TRUE(c->Logon(ep).Ok());
    std::string raw;
    ASSERT_TRUE(c->List("/ZR/", raw).Ok());
    const auto t0 = Clock::now();
    if (logout) {
      EXPECT_TRUE(c->Logout().Ok());
      EXPECT_FALSE(c->IsLoggedOn());
    } else {
      c.reset();
    }
    EXPECT_TRUE(s_box->WaitForStall(20000));  // QUIT was sent and never answered
    EXPECT_LT(Clock::now() - t0, 10s);
  }
}

// A held connection carries every operation or none: where the box closes
// it, the next operation fails without a new connection; where the box
// closed it with a refusal, the one operation after may connect anew, and
// gets no further than the logon there (another box may answer now). In
// both modes the count of control connections is never moved by a data
// connection.
TEST_F(CurlFtpClientTest, AHeldConnectionNeverCarriesACommandOverAnother) {
  ASSERT_TRUE(zr7test::WriteFileBytes(s_root->path() / "ZR" / "Gui.html", std::string(3000, 'g')));
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    ASSERT_TRUE(s_box->Switch("clear"));
    std::string log;
    auto c = LoggedOnClient(passive, &log);
    std::string got;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(Fetch(*c, "/ZR/Gui.html", got).Ok());
      ASSERT_TRUE(c->List("/ZR/", got).Ok());
    }
    EXPECT_EQ(c->Connections(), 1u);
    const auto logons = [&log] {
      std::size_t n = 0;
      for (auto p = log.find("USER ZR7"); p != std::string::npos; p = log.find("USER ZR7", p + 1)) ++n;
      return n;
    };
    ASSERT_EQ(logons(), 1u);

    // Closed after an answer: nothing more, not even a logon.
    EXPECT_FALSE(c->HoldConnection(true));
    EXPECT_TRUE(c->HoldConnection(true));
    ASSERT_TRUE(zr7test::WriteFileBytes(s_root->path() / "ZR" / "scratch", "s"));
    ASSERT_TRUE(s_box->Switch("cut_after 1"));
    ASSERT_TRUE(c->Delete("/ZR/scratch").Ok());
    ASSERT_TRUE(s_box->SwitchWaiting("wait_cut 20000", 20000));
    int64_t size = -1;
    FtpResult r = c->Size("/ZR/Gui.html", size);
    EXPECT_EQ(r.status, FtpStatus::Failed) << r.text;
    EXPECT_FALSE(c->Ready().Ok());
    EXPECT_EQ(logons(), 1u);
    EXPECT_EQ(c->Connections(), 1u);

    // Closed with a refusal: one new connection, logged on and no more.
    EXPECT_TRUE(c->HoldConnection(false));
    ASSERT_TRUE(c->Ready().Ok());
    EXPECT_EQ(logons(), 2u);
    EXPECT_EQ(c->Connections(), 2u);
    EXPECT_FALSE(c->HoldConnection(true));
    ASSERT_TRUE(s_box->Switch("cut_after 1 refuse"));
    EXPECT_EQ(c->Delete("/ZR/Gui.html").status, FtpStatus::Refused);
    ASSERT_TRUE(s_box->SwitchWaiting("wait_cut 20000", 20000));
    log.clear();
    r = c->Store("/ZR/Gui.html", "new", {});
    EXPECT_EQ(r.status, FtpStatus::Failed);
    EXPECT_NE(r.text.find("the connection to the box was made anew"), std::string::npos) << r.text;
    EXPECT_EQ(logons(), 1u) << log;
    EXPECT_EQ(log.find("STOR"), std::string::npos) << log;
    EXPECT_EQ(log.find(passive ? "PASV" : "PORT"), std::string::npos) << log;
    EXPECT_EQ(c->Connections(), 3u);  // counted before its first command
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(c->Size("/ZR/Gui.html", size).status, FtpStatus::Failed);
      EXPECT_EQ(Fetch(*c, "/ZR/Gui.html", got).status, FtpStatus::Failed);
    }
    EXPECT_EQ(logons(), 1u) << log;
    EXPECT_EQ(log.find("SIZE"), std::string::npos) << log;
    EXPECT_EQ(zr7test::ReadFileBytes(s_root->path() / "ZR" / "Gui.html"), std::string(3000, 'g'));

    // Let go, the next operation connects anew and is done there.
    EXPECT_TRUE(c->HoldConnection(false));
    ASSERT_TRUE(Fetch(*c, "/ZR/Gui.html", got).Ok());
    EXPECT_EQ(got, std::string(3000, 'g'));
    EXPECT_EQ(logons(), 2u) << log;
    EXPECT_EQ(c->Connections(), 4u);
  }
}

}  // namespace
