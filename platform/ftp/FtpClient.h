// The FTP client the box link talks through: an RFC 959 client reduced to what
// the program needs of the box (log on, LIST, RETR, STOR, DELE, RNFR and
// RNTO, SIZE, QUIT, and NOOP on a connection left idle),
// with a cancel check, progress, a protocol log and time-outs on every wait.
//
// One object is used by one thread at a time (the box link's worker); only
// the cancel check may be read from elsewhere, and it is the caller's
// function. Transfers never resume or append: RETR always starts at byte 0,
// STOR always replaces the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct FtpEndpoint {
  std::string host;              // IPv4 literal or host name
  uint16_t port = 21;
  std::string user;
  std::string password;          // sent with PASS, never logged
  bool passive = false;          // false: active mode (PORT), true: PASV
  int replyTimeoutSec = 100;     // longest wait for a reply, an accept or data
  int connectTimeoutSec = 10;
  // A control connection idle for longer than this is proven alive (NOOP,
  // answered within aliveReplySec) before an operation uses it; one that
  // does not answer is opened anew. One idle for half the reply time-out
  // is opened anew at once.
  int aliveCheckIdleMs = 5000;
  int aliveReplySec = 5;
};

enum class FtpStatus {
  Ok,        // the command completed with a 2xx reply
  Refused,   // the server answered with a 4xx or 5xx reply
  Failed,    // no connection, a time-out, a broken link or a local write error
  Aborted,   // the cancel check asked to stop
};

struct [[nodiscard]] FtpResult {
  FtpStatus status = FtpStatus::Failed;
  int reply = 0;      // last FTP reply code seen, 0 when none came
  std::string text;   // empty on success, else operation, path and cause
  bool Ok() const { return status == FtpStatus::Ok; }
};

enum class FtpLogKind { Command, Reply };

// One protocol line without its line end; a PASS command arrives as
// "PASS **********".
using FtpLogFn = std::function<void(FtpLogKind, std::string_view line)>;
// Bytes moved so far and the total when known (-1 when not).
using FtpProgressFn = std::function<void(int64_t done, int64_t total)>;
// Receives the bytes of a download in order; false stops the transfer, which
// then fails.
using FtpSinkFn = std::function<bool(std::span<const char> bytes)>;
// Polled during every operation; true stops it with FtpStatus::Aborted.
using FtpCancelFn = std::function<bool()>;

class IFtpClient {
 public:
  virtual ~IFtpClient() = default;

  // Closes an open connection (QUIT), connects and logs on.
  virtual FtpResult Logon(const FtpEndpoint& endpoint) = 0;
  // True from a successful logon until QUIT or a failure that broke the link.
  virtual bool IsLoggedOn() const = 0;
  // The control connections made so far: the logons', and those an
  // operation made by itself because the one before was closed. Each is
  // counted before the first command of an operation goes over it (after
  // its logon): by the socket opened to the server's port and the local
  // port it shows, never by a data connection (of passive mode).
  virtual uint64_t Connections() const = 0;
  // For a logged-on client: sends nothing on an open control connection,
  // and connects and logs on again where the server has closed it.
  virtual FtpResult Ready() = 0;
  // Replies received so far (every reply line of the server).
  virtual uint64_t Answers() const = 0;
  // Whether an operation failed because the control connection last proven
  // alive by a NOOP was gone before anything more was answered on it (a
  // server whose idle time ran out just as it answered), since that proof;
  // answers (Answers() before the NOOP was sent) tells which proof.
  virtual bool LostAfterProof(uint64_t& answers) const = 0;
  // While held, every operation goes over the control connection that was
  // open when the hold was taken, or fails (FtpStatus::Failed) before a
  // command of its own goes out: no new control connection is made (Ready
  // and Logon included), except one after a refusal of the server (which
  // may close the connection with it), and that one gets no further than
  // its logon. Another server may answer at the address than the one the
  // held connection was made to. Taking a hold that is taken already keeps
  // the connection it holds. Returns whether the connection was held before.
  virtual bool HoldConnection(bool hold) = 0;
  // LIST of a folder ("/Data/"); the raw listing text goes to raw.
  virtual FtpResult List(const std::string& folder, std::string& raw) = 0;
  // RETR of an absolute path in binary, from its first byte. sizeFirst: the
  // client asks SIZE before RETR, so that the progress knows the whole and a
  // transfer that ends short of it fails; without it no SIZE is sent (a box
  // whose SIZE runs behind answers 550 for a file it has just taken), and the
  // caller proves what arrived.
  virtual FtpResult Retrieve(const std::string& path, const FtpSinkFn& sink,
                             const FtpProgressFn& progress, bool sizeFirst = true) = 0;
  // STOR of the bytes under an absolute path in binary.
  virtual FtpResult Store(const std::string& path, std::span<const char> bytes,
                          const FtpProgressFn& progress) = 0;
  virtual FtpResult Delete(const std::string& path) = 0;
  // RNFR from, RNTO to: renames a file of the server (absolute paths).
  virtual FtpResult Rename(const std::string& from, const std::string& to) = 0;
  // SIZE of a file; size is -1 when the server gave none.
  virtual FtpResult Size(const std::string& path, int64_t& size) = 0;
  // QUIT and close; the client is logged off whatever the reply said.
  virtual FtpResult Logout() = 0;

  virtual void SetProtocolLog(FtpLogFn log) = 0;
  virtual void SetCancelCheck(FtpCancelFn cancel) = 0;
};

// The libcurl implementation.
std::unique_ptr<IFtpClient> CreateCurlFtpClient();

// The protocol-log form of a command line: a PASS command with its argument
// replaced by ten asterisks, anything else unchanged.
std::string MaskFtpCommand(std::string_view line);
