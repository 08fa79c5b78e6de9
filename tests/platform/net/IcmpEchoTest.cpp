// The echo request's bytes, the reply matching and the reachability test on
// the loopback (and in a private network namespace whose loopback is down).
#include "platform/net/IcmpEcho.h"

#include <arpa/inet.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

in_addr Addr(const char* s) {
  in_addr a{};
  inet_pton(AF_INET, s, &a);
  return a;
}

TEST(IcmpEcho, RequestLayoutAndChecksum) {
  const IcmpEchoPacket p = BuildIcmpEchoRequest(0x0102, 0x0304, 0xA1B2C3D4);
  EXPECT_EQ(p[0], 8);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[4], 0x02);  // little-endian identifier
  EXPECT_EQ(p[5], 0x01);
  EXPECT_EQ(p[6], 0x04);
  EXPECT_EQ(p[7], 0x03);
  EXPECT_EQ(p[8], 0);
  EXPECT_EQ(p[9], 0xD4);  // little-endian tick count, unaligned
  EXPECT_EQ(p[12], 0xA1);
  EXPECT_EQ(p[13], 0x20);
  EXPECT_EQ(p[44], 0x3F);
  EXPECT_EQ(InternetChecksum(p), 0);  // a correct checksum sums to zero

  // RFC 1071's worked example, and an odd byte count padded with a zero.
  const uint8_t rfc[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  EXPECT_EQ(InternetChecksum(rfc), static_cast<uint16_t>(~0xddf2));
  const uint8_t odd[] = {0x12, 0x34, 0x56};
  EXPECT_EQ(InternetChecksum(odd), static_cast<uint16_t>(~(0x1234 + 0x5600)));
}

TEST(IcmpEcho, OnlyTheMatchingReplyFromTheBoxCounts) {
  const in_addr box = Addr("10.1.2.3");
  const in_addr other = Addr("10.1.2.4");
  const IcmpEchoPacket req = BuildIcmpEchoRequest(7, 7, 0);
  auto reply = [&](uint8_t type, uint8_t seq, in_addr src) {
    std::vector<uint8_t> d(20 + req.size());
    d[0] = 0x45;
    d[9] = IPPROTO_ICMP;
    std::memcpy(&d[12], &src.s_addr, 4);
    std::copy(req.begin(), req.end(), d.begin() + 20);
    d[20] = type;
    d[26] = seq;
    return d;
  };
  std::vector<uint8_t> truncated = reply(0, 7, box);
  truncated.resize(24);
  struct Row {
    const char* what;
    std::vector<uint8_t> d;
    in_addr from;
    bool match;
  };
  const Row rows[] = {
      {"echo reply", reply(0, 7, box), box, true},
      {"our own request seen on the raw socket", reply(8, 7, box), box, false},
      {"destination unreachable", reply(3, 7, box), box, false},
      {"reply to another request", reply(0, 8, box), box, false},
      {"reply from another host", reply(0, 7, other), other, false},
      {"header claims the box, sender differs", reply(0, 7, box), other, false},
      {"truncated", truncated, box, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(IsEchoReplyFor(r.d, true, r.from, box, req, true), r.match) << r.what;

  // A ping socket delivers the ICMP message alone, its identifier set by the kernel.
  std::vector<uint8_t> bare(req.begin(), req.end());
  bare[0] = 0;
  bare[4] = 0x55;
  EXPECT_TRUE(IsEchoReplyFor(bare, false, box, box, req, false));
  EXPECT_FALSE(IsEchoReplyFor(bare, false, box, box, req, true));
}

TEST(IcmpEcho, CountersStepTogether) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);  // a UDP socket just receives the bytes
  ASSERT_GE(fd, 0);
  sockaddr_in me{};
  me.sin_family = AF_INET;
  me.sin_addr = Addr("127.0.0.1");
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me), 0);
  socklen_t len = sizeof me;
  getsockname(fd, reinterpret_cast<sockaddr*>(&me), &len);
  uint8_t a[64], b[64];
  ASSERT_EQ(SendIcmpEcho(fd, me), 45);
  ASSERT_EQ(recv(fd, a, sizeof a, 0), 45);
  ASSERT_EQ(SendIcmpEcho(fd, me), 45);
  ASSERT_EQ(recv(fd, b, sizeof b, 0), 45);
  close(fd);
  const int idA = a[4] | a[5] << 8, seqA = a[6] | a[7] << 8;
  const int idB = b[4] | b[5] << 8, seqB = b[6] | b[7] << 8;
  EXPECT_EQ(idA, seqA);
  EXPECT_EQ(idB, idA + 1);
  EXPECT_EQ(seqB, seqA + 1);
  EXPECT_GE(idA, 1);
}

ReachOptions Only(ReachMethod m) {
  ReachOptions o;
  o.raw = m == ReachMethod::RawIcmp;
  o.pingSocket = m == ReachMethod::PingSocket;
  o.tcp = m == ReachMethod::TcpConnect;
  return o;
}

bool Permitted(int type) {
  const int fd = socket(AF_INET, type, IPPROTO_ICMP);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(IcmpEcho, LoopbackAnswersEveryMethod) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr = Addr("127.0.0.1");
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

  for (ReachMethod m : {ReachMethod::RawIcmp, ReachMethod::PingSocket, ReachMethod::TcpConnect}) {
    if (m == ReachMethod::RawIcmp && !Permitted(SOCK_RAW)) continue;       // needs CAP_NET_RAW
    if (m == ReachMethod::PingSocket && !Permitted(SOCK_DGRAM)) continue;  // ping_group_range
    ReachOptions o = Only(m);
    o.tcpPort = ntohs(a.sin_port);
    const ReachResult r = PingHost("127.0.0.1", o);
    EXPECT_TRUE(r.reachable) << static_cast<int>(m) << " " << r.detail;
    EXPECT_EQ(r.method, m);
  }
  close(listener);

  // Nothing listens any more: the FTP port fallback sees no box after two tries.
  ReachOptions o = Only(ReachMethod::TcpConnect);
  o.tcpPort = ntohs(a.sin_port);
  o.timeoutMs = 200;
  const auto t0 = Clock::now();
  EXPECT_FALSE(PingHost("127.0.0.1", o).reachable);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(350));
  // The waits between the tries end when the test is stopped.
  o.timeoutMs = 60000;
  int looks = 0;
  o.cancelled = [&looks] { return ++looks > 2; };
  const auto t1 = Clock::now();
  const ReachResult stopped = PingHost("127.0.0.1", o);
  EXPECT_FALSE(stopped.reachable);
  EXPECT_EQ(stopped.detail, "stopped");
  EXPECT_LT(Clock::now() - t1, std::chrono::seconds(5));

  // Host names are never looked up.
  const ReachResult named = PingHost("localhost");
  EXPECT_FALSE(named.reachable);
  EXPECT_EQ(named.detail, "'localhost' is no IPv4 address");
}

TEST(IcmpEcho, SilentHostIsUnreachableAfterTwoOneSecondTriesUnlessStopped) {
  // A private network namespace has its loopback down, so 127.0.0.1 answers
  // nothing there and no packet leaves this machine's own namespace.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(2);
    const auto t0 = Clock::now();
    const ReachResult r = PingHost("127.0.0.1");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
    if (r.reachable || ms.count() < 1900 || ms.count() >= 3500) _exit(1);
    // A wait that is stopped ends at once: the cancel is looked at while
    // nothing arrives, not only after the tries.
    int looks = 0;
    ReachOptions o;
    o.cancelled = [&looks] { return ++looks > 2; };
    const auto t1 = Clock::now();
    const ReachResult stopped = PingHost("127.0.0.1", o);
    const auto stoppedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t1);
    _exit(!stopped.reachable && stopped.detail == "stopped" && stoppedMs.count() < 500 ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no permission for a private network namespace";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
