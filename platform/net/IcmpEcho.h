// Reachability of the box: an ICMP echo request and its reply, with the
// fallbacks Linux needs (a raw socket wants CAP_NET_RAW, the unprivileged
// ping socket wants the user's group in net.ipv4.ping_group_range).
//
// Echo request on the wire (45 bytes; the system adds the IP header):
//   0 type 8, 1 code 0, 2-3 RFC 1071 checksum, 4-5 identifier and 6-7
//   sequence number (both little-endian, from one counter pair that starts
//   at 1), 8 zero, 9-12 milliseconds since system start (little-endian),
//   13-44 the bytes 0x20 to 0x3F.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

using IcmpEchoPacket = std::array<uint8_t, 45>;

IcmpEchoPacket BuildIcmpEchoRequest(uint16_t identifier, uint16_t sequence, uint32_t tickMs);

// RFC 1071 Internet checksum: one's complement of the one's complement sum
// of the 16-bit big-endian words; an odd last byte counts as followed by a
// zero byte. A packet with a correct checksum field sums to 0.
uint16_t InternetChecksum(std::span<const uint8_t> bytes);

// Sends the next echo request of the program-wide counters on an ICMP socket
// (raw or ping socket) to an address; returns the bytes sent or -errno.
[[nodiscard]] int SendIcmpEcho(int socket, const sockaddr_in& to);

// True when a received datagram is an echo reply (type 0, code 0) from the
// expected address that answers the request sent (the same identifier and
// sequence number as bytes 4-7 of the request; a ping socket's kernel sets
// the identifier itself, so pass checkIdentifier false there). A raw socket
// delivers the IP header in front (withIpHeader).
bool IsEchoReplyFor(std::span<const uint8_t> datagram, bool withIpHeader, const in_addr& from,
                    const in_addr& expected, const IcmpEchoPacket& request, bool checkIdentifier);

enum class ReachMethod { None, RawIcmp, PingSocket, TcpConnect };

struct ReachOptions {
  int tries = 2;
  int timeoutMs = 1000;      // per try
  uint16_t tcpPort = 21;     // the last fallback connects here
  // Methods to try in order (a test may force one); the first whose socket
  // can be created decides.
  bool raw = true, pingSocket = true, tcp = true;
  // Polled while the test waits (at least every kReachCancelPollMs): true
  // ends it at once, unreachable with detail "stopped".
  std::function<bool()> cancelled;
};

inline constexpr int kReachCancelPollMs = 50;

struct [[nodiscard]] ReachResult {
  bool reachable = false;
  ReachMethod method = ReachMethod::None;
  std::string detail;  // why it is unreachable; empty when it answered
};

// Tests whether the IPv4 literal host answers. No name lookup: a host that
// is no dotted IPv4 literal is unreachable. Blocks up to tries x timeoutMs,
// or until options.cancelled says stop.
ReachResult PingHost(const std::string& host, const ReachOptions& options = {});
