// ICMP echo packet, checksum, reply matching and the reachability test.
#include "platform/net/IcmpEcho.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

std::atomic<uint32_t> g_identifier{1};
std::atomic<uint32_t> g_sequence{1};

uint32_t TickMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(ts.tv_sec * 1000ULL + static_cast<uint64_t>(ts.tv_nsec) / 1000000ULL);
}

void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

using Clock = std::chrono::steady_clock;

// Sends the next request of the counters and returns it through sent.
int SendNextEcho(int socket, const sockaddr_in& to, IcmpEchoPacket& sent) {
  // Identifier and sequence come from two counters that move together, so
  // they are equal in every request of a run.
  const uint32_t id = g_identifier.fetch_add(1);
  const uint32_t seq = g_sequence.fetch_add(1);
  sent = BuildIcmpEchoRequest(static_cast<uint16_t>(id), static_cast<uint16_t>(seq), TickMs());
  const ssize_t n = sendto(socket, sent.data(), sent.size(), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to);
  return n < 0 ? -errno : static_cast<int>(n);
}

int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool Stopped(const ReachOptions& o) { return o.cancelled && o.cancelled(); }

// Waits up to end for events on fd, looking at the cancel between slices:
// poll's result (0 when the time ran out or the test was stopped, which
// stopped then tells).
int PollUntil(int fd, short events, Clock::time_point end, const ReachOptions& o, bool& stopped) {
  stopped = false;
  for (int left = MsLeft(end); left > 0; left = MsLeft(end)) {
    if ((stopped = Stopped(o))) return 0;
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, o.cancelled ? std::min(left, kReachCancelPollMs) : left);
    if (n < 0 && errno == EINTR) continue;
    if (n != 0) return n;
  }
  stopped = Stopped(o);
  return 0;
}

// Waits out the time up to end unless the test is stopped; false when stopped.
bool WaitUntil(Clock::time_point end, const ReachOptions& o) {
  bool stopped = false;
  (void)PollUntil(-1, 0, end, o, stopped);  // a negative descriptor is never ready
  return !stopped;
}

ReachResult StoppedResult(ReachMethod method) {
  ReachResult res;
  res.method = method;
  res.detail = "stopped";
  return res;
}

// Echo over an ICMP socket: per try one request, then every datagram that
// arrives within the time-out is examined; only the matching reply counts.
ReachResult EchoOver(int fd, bool raw, const sockaddr_in& to, const ReachOptions& o) {
  ReachResult res;
  res.method = raw ? ReachMethod::RawIcmp : ReachMethod::PingSocket;
  for (int t = 0; t < o.tries; ++t) {
    // A failed send is not fatal: the wait below simply sees no reply.
    IcmpEchoPacket sent;
    SendNextEcho(fd, to, sent);
    const auto end = Clock::now() + std::chrono::milliseconds(o.timeoutMs);
    while (MsLeft(end) > 0) {
      bool stopped = false;
      const int n = PollUntil(fd, POLLIN, end, o, stopped);
      if (stopped) return StoppedResult(res.method);
      if (n < 0) {
        res.detail = std::string("waiting for the echo reply failed: ") + std::strerror(errno);
        return res;
      }
      if (n == 0) break;
      uint8_t buf[1024];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t got = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (got <= 0) continue;
      if (IsEchoReplyFor({buf, static_cast<std::size_t>(got)}, raw, from.sin_addr, to.sin_addr,
                         sent, raw)) {
        res.reachable = true;
        return res;
      }
    }
  }
  res.detail = "no echo reply";
  return res;
}

ReachResult TcpConnect(const sockaddr_in& base, const ReachOptions& o) {
  ReachResult res;
  res.method = ReachMethod::TcpConnect;
  sockaddr_in to = base;
  to.sin_port = htons(o.tcpPort);
  for (int t = 0; t < o.tries; ++t) {
    Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
      res.detail = std::string("socket: ") + std::strerror(errno);
      return res;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(o.timeoutMs);
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
      res.reachable = true;
      return res;
    }
    if (errno != EINPROGRESS) {
      res.detail = std::string("connect: ") + std::strerror(errno);
      // A refused or unroutable connection fails at once; wait out the try
      // so that two tries take their time like the echo does.
      if (!WaitUntil(end, o)) return StoppedResult(res.method);
      continue;
    }
    bool stopped = false;
    if (PollUntil(fd.get(), POLLOUT, end, o, stopped) == 1) {
      int err = 0;
      socklen_t len = sizeof err;
      getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len);
      if (err == 0) {
        res.reachable = true;
        return res;
      }
      res.detail = std::string("connect: ") + std::strerror(err);
      if (!WaitUntil(end, o)) return StoppedResult(res.method);
    } else if (stopped) {
      return StoppedResult(res.method);
    } else {
      res.detail = "connect: no answer";
    }
  }
  return res;
}

}  // namespace

IcmpEchoPacket BuildIcmpEchoRequest(uint16_t identifier, uint16_t sequence, uint32_t tickMs) {
  IcmpEchoPacket p{};
  p[0] = 8;
  p[1] = 0;
  PutLe16(&p[4], identifier);
  PutLe16(&p[6], sequence);
  p[8] = 0;
  PutLe16(&p[9], static_cast<uint16_t>(tickMs));
  PutLe16(&p[11], static_cast<uint16_t>(tickMs >> 16));
  for (int i = 0; i < 32; ++i) p[13 + i] = static_cast<uint8_t>(0x20 + i);
  const uint16_t sum = InternetChecksum(p);
  p[2] = static_cast<uint8_t>(sum >> 8);
  p[3] = static_cast<uint8_t>(sum);
  return p;
}

uint16_t InternetChecksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) sum += static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1]);
  if (i < bytes.size()) sum += static_cast<uint32_t>(bytes[i] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

int SendIcmpEcho(int socket, const sockaddr_in& to) {
  IcmpEchoPacket sent;
  return SendNextEcho(socket, to, sent);
}

bool IsEchoReplyFor(std::span<const uint8_t> d, bool withIpHeader, const in_addr& from,
                    const in_addr& expected, const IcmpEchoPacket& request, bool checkIdentifier) {
  if (from.s_addr != expected.s_addr) return false;
  if (withIpHeader) {
    if (d.size() < 20 || (d[0] >> 4) != 4) return false;
    const std::size_t ihl = static_cast<std::size_t>(d[0] & 0x0F) * 4;
    if (ihl < 20 || d.size() < ihl) return false;
    in_addr src{};
    std::memcpy(&src.s_addr, d.data() + 12, 4);
    if (src.s_addr != expected.s_addr || d[9] != IPPROTO_ICMP) return false;
    d = d.subspan(ihl);
  }
  if (d.size() < 8 || d[0] != 0 || d[1] != 0) return false;
  const bool idOk = !checkIdentifier || (d[4] == request[4] && d[5] == request[5]);
  return idOk && d[6] == request[6] && d[7] == request[7];
}

ReachResult PingHost(const std::string& host, const ReachOptions& o) {
  ReachResult res;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  if (inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1) {
    res.detail = "'" + host + "' is no IPv4 address";
    return res;
  }
  if (o.raw) {
    Fd fd(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (fd.get() >= 0) return EchoOver(fd.get(), true, to, o);
  }
  if (o.pingSocket) {
    Fd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (fd.get() >= 0) return EchoOver(fd.get(), false, to, o);
  }
  if (o.tcp) return TcpConnect(to, o);
  res.detail = "no ICMP socket is permitted";
  return res;
}
