// IFtpClient on libcurl's easy interface. One easy handle keeps the control
// connection alive between operations; every operation resets the handle's
// options (not its connection) and sets them anew.
//
// libcurl closes the connection instead of sending ABOR when a transfer is
// cancelled, and closes it with QUIT when the handle is cleaned up; the next
// operation then connects and logs on again by itself.
#include "platform/ftp/FtpClient.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

// libcurl's global state is set up once per process and never torn down:
// handles may live until static destruction.
void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A 4xx or 5xx reply line ("421 Too many connections").
bool IsErrorReply(std::string_view line) {
  return line.size() >= 3 && (line[0] == '4' || line[0] == '5') && std::isdigit(static_cast<unsigned char>(line[1])) &&
         std::isdigit(static_cast<unsigned char>(line[2]));
}

bool HasControlChar(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

class CurlFtpClient final : public IFtpClient {
 public:
  CurlFtpClient() {
    GlobalInitOnce();
    m_curl = curl_easy_init();
    m_multi = curl_multi_init();
  }
  ~CurlFtpClient() override { Close(); }
  CurlFtpClient(const CurlFtpClient&) = delete;
  CurlFtpClient& operator=(const CurlFtpClient&) = delete;

  FtpResult Logon(const FtpEndpoint& endpoint) override;
  FtpResult Ready() override;
  bool HoldConnection(bool hold) override {
    const bool was = m_hold;
    if (hold && !was) m_heldConnection = m_connections;
    m_hold = hold;
    return was;
  }
  bool IsLoggedOn() const override { return m_loggedOn; }
  uint64_t Connections() const override { return m_connections; }
  uint64_t Answers() const override { return m_answers; }
  bool LostAfterProof(uint64_t& answers) const override {
    answers = m_answersBeforeProof;
    return m_lostAfterProof;
  }
  FtpResult List(const std::string& folder, std::string& raw) override;
  FtpResult Retrieve(const std::string& path, const FtpSinkFn& sink, const FtpProgressFn& progress,
                     bool sizeFirst = true) override;
  FtpResult Store(const std::string& path, std::span<const char> bytes,
                  const FtpProgressFn& progress) override;
  FtpResult Delete(const std::string& path) override;
  FtpResult Rename(const std::string& from, const std::string& to) override;
  FtpResult Size(const std::string& path, int64_t& size) override;
  FtpResult Logout() override;
  void SetProtocolLog(FtpLogFn log) override { m_log = std::move(log); }
  void SetCancelCheck(FtpCancelFn cancel) override { m_cancel = std::move(cancel); }

 private:
  // Largest listing accepted from the server; a box folder holds a few
  // thousand files at most.
  static constexpr std::size_t kMaxListing = 16u << 20;
  // Longest wait for the answer to QUIT: a box that went silent must not
  // hold up the close (the program's own exit among them) for the reply
  // time-out.
  static constexpr long kQuitReplySec = 2;

  // Closes the handle's connection (QUIT on a healthy one).
  void Close();
  // Shuts the control connection of the last operation without a word.
  void DropConnection();
  // Runs the transfer the handle is set up for, to its end. libcurl's own
  // loop (curl_easy_perform) waits up to a second for a socket it has not
  // begun to watch yet: a passive data connection is at times opened only
  // a second after the 227 reply. This loop looks again at least every
  // kPollMs.
  CURLcode RunTransfer();
  static constexpr int kPollMs = 10;
  // libcurl counts the reply time-out of a reused connection from the last
  // reply on it, so an operation on a connection idle longer than that
  // fails at once ("Timeout was reached") with nothing sent. A connection
  // idle for half the reply time-out is dropped before an operation, which
  // then connects and logs on anew. One idle for a shorter while may have
  // gone mute (a box that keeps an idle connection open but no longer
  // answers on it): with prove, it is proven alive by a NOOP answered
  // within the short time-out, else dropped as well.
  void ReopenIfIdle(bool prove);

  // ReopenIfIdle(true), then SetOptions for path.
  bool Prepare(const std::string& path, FtpResult& fail);
  // Resets the handle's options and sets those every operation shares,
  // with replySec as the reply time-out.
  void SetOptions(const std::string& path, long replySec);
  // Sends commands after the logon (libcurl's quote list); what and path
  // name the operation in a failure's text.
  FtpResult Quote(const char* what, const std::string& path, const std::vector<std::string>& commands);
  FtpResult Perform(const char* what, const std::string& path);
  std::string FailureCause(CURLcode rc) const;
  std::string Url(const std::string& path) const;

  // Opens the sockets libcurl asks for, but none to the server's control
  // port while the connection is held.
  static curl_socket_t OnOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
  // Called by libcurl after the logon and before the first command of an
  // operation, with the control connection's addresses: counts a new
  // control connection, and ends the operation there, before it sends a
  // word, where the connection is not the one held.
  static int OnPrereq(void* self, char* remoteIp, char* localIp, int remotePort, int localPort);
  static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self);
  static int OnProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                        curl_off_t ulnow);
  void LogLines(FtpLogKind kind, std::string_view text);

  CURL* m_curl = nullptr;
  CURLM* m_multi = nullptr;  // holds the control connection between operations
  curl_socket_t m_controlSocket = CURL_SOCKET_BAD;  // the socket of the last control connection, while open
  FtpEndpoint m_endpoint;
  bool m_loggedOn = false;
  // Control connections: how many were made (counted at the first
  // operation over each), the addresses of the last one, whether a socket
  // to the server's port was opened since, and the one held.
  uint64_t m_connections = 0;
  std::string m_connectionAddress;
  bool m_socketOpened = false;
  uint64_t m_heldConnection = 0;
  uint64_t m_answers = 0;
  // The last NOOP proof: the replies before it was sent and after it was
  // answered; whether an operation failed after it with nothing answered
  // since.
  uint64_t m_answersBeforeProof = 0;
  uint64_t m_answersAfterProof = 0;
  bool m_proven = false;
  bool m_lostAfterProof = false;
  bool m_hold = false;
  bool m_refusedConnect = false;  // the last operation needed a new connection while held
  bool m_notHeld = false;         // the last operation found another connection than the one held
  // The last operation ended with the server's refusal, after which the
  // connection may have been closed (a server may close it with its
  // refusal, and libcurl closes it after a refused command of a quote list).
  bool m_reopenAfterRefusal = false;
  FtpLogFn m_log;
  FtpCancelFn m_cancel;
  const FtpProgressFn* m_progress = nullptr;
  std::string* m_listing = nullptr;  // collects the raw bytes of a LIST
  bool m_listingTooLong = false;
  bool m_listingOpened = false;      // a LIST got its 1xx reply: a data transfer began
  bool m_upload = false;
  // Stall watch: libcurl's own low-speed limit averages over several seconds,
  // so a transfer that moves nothing for the reply time-out is ended here.
  bool m_stalled = false;
  curl_off_t m_movedBytes = 0;
  std::chrono::steady_clock::time_point m_lastMove;
  std::chrono::steady_clock::time_point m_lastUse;  // the end of the last operation
  std::string m_lastReply;
  // A command of a quote list the server refused (its reply line), while
  // one runs.
  bool m_inQuote = false;
  std::string m_quoteRefusal;
  char m_error[CURL_ERROR_SIZE] = {};
};

std::string CurlFtpClient::Url(const std::string& path) const {
  // The login folder is not "/" on every server, so an absolute path starts
  // with an escaped slash ("%2F"); each segment is escaped on its own.
  std::string url = "ftp://" + m_endpoint.host + ":" + std::to_string(m_endpoint.port) + "/";
  std::string_view rest = path;
  if (!rest.empty() && rest.front() == '/') {
    url += "%2F";
    rest.remove_prefix(1);
  }
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view seg = rest.substr(0, slash);
    if (char* esc = curl_easy_escape(m_curl, seg.data(), static_cast<int>(seg.size()))) {
      url += esc;
      curl_free(esc);
    }
    if (slash == std::string_view::npos) break;
    url += '/';
    rest.remove_prefix(slash + 1);
  }
  return url;
}

void CurlFtpClient::ReopenIfIdle(bool prove) {
  if (!m_loggedOn || !m_curl) return;
  const auto idleLimit = std::chrono::milliseconds(std::max(500, m_endpoint.replyTimeoutSec * 500));
  const auto idle = std::chrono::steady_clock::now() - m_lastUse;
  if (idle >= idleLimit) {
    DropConnection();
    return;
  }
  if (!prove || idle < std::chrono::milliseconds(m_endpoint.aliveCheckIdleMs)) return;
  const long aliveSec = std::max(1, std::min(m_endpoint.aliveReplySec, m_endpoint.replyTimeoutSec));
  const uint64_t before = m_answers;
  const uint64_t connection = m_connections;
  SetOptions("/", aliveSec);
  curl_slist* noop = curl_slist_append(nullptr, "NOOP");
  curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(m_curl, CURLOPT_QUOTE, noop);
  const CURLcode rc = RunTransfer();
  curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(noop);
  if (rc == CURLE_OK) {
    m_lastUse = std::chrono::steady_clock::now();
    m_proven = m_connections == connection;
    m_lostAfterProof = false;
    m_answersBeforeProof = before;
    m_answersAfterProof = m_answers;
    return;
  }
  // No answer in time (or none at all): the operation connects anew.
  DropConnection();
}

bool CurlFtpClient::Prepare(const std::string& path, FtpResult& fail) {
  fail = {};
  ReopenIfIdle(true);
  if (!m_curl) {
    fail.text = "FTP client could not be created";
    return false;
  }
  if (HasControlChar(path)) {
    fail.text = "FTP path refused: it contains control characters";
    return false;
  }
  SetOptions(path, m_endpoint.replyTimeoutSec);
  return true;
}

void CurlFtpClient::SetOptions(const std::string& path, long replySec) {
  curl_easy_reset(m_curl);
  m_lastReply.clear();
  m_error[0] = '\0';
  m_progress = nullptr;
  m_listing = nullptr;
  m_upload = false;
  m_stalled = false;
  m_movedBytes = 0;
  m_lastMove = std::chrono::steady_clock::now();
  const long reply = replySec;
  curl_easy_setopt(m_curl, CURLOPT_URL, Url(path).c_str());
  curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_endpoint.user.c_str());
  curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_endpoint.password.c_str());
  curl_easy_setopt(m_curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_endpoint.connectTimeoutSec));
  curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, reply);
  curl_easy_setopt(m_curl, CURLOPT_ACCEPTTIMEOUT_MS, reply * 1000);
  curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(m_curl, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(m_curl, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024);
  if (m_endpoint.passive) {
    curl_easy_setopt(m_curl, CURLOPT_FTP_USE_EPSV, 0L);  // plain PASV
  } else {
    // Active mode on the control connection's own address, announced with
    // PORT, which the box understands.
    curl_easy_setopt(m_curl, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(m_curl, CURLOPT_FTP_USE_EPRT, 0L);
  }
  // Operations without a body (logon, SIZE, DELE) would otherwise print
  // libcurl's pseudo-headers to standard output.
  curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t n, size_t m, void*) { return n * m; });
  curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, +[](char*, size_t n, size_t m, void*) { return n * m; });
  curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_error);
  curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, &CurlFtpClient::OnDebug);
  curl_easy_setopt(m_curl, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &CurlFtpClient::OnProgress);
  curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
  m_refusedConnect = false;
  m_notHeld = false;
  curl_easy_setopt(m_curl, CURLOPT_OPENSOCKETFUNCTION, &CurlFtpClient::OnOpenSocket);
  curl_easy_setopt(m_curl, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(m_curl, CURLOPT_CLOSESOCKETFUNCTION, +[](void* self, curl_socket_t sock) -> int {
    auto* c = static_cast<CurlFtpClient*>(self);
    if (sock == c->m_controlSocket) c->m_controlSocket = CURL_SOCKET_BAD;
    return ::close(sock);
  });
  curl_easy_setopt(m_curl, CURLOPT_CLOSESOCKETDATA, this);
  curl_easy_setopt(m_curl, CURLOPT_PREREQFUNCTION, &CurlFtpClient::OnPrereq);
  curl_easy_setopt(m_curl, CURLOPT_PREREQDATA, this);
}

FtpResult CurlFtpClient::Perform(const char* what, const std::string& path) {
  const CURLcode rc = RunTransfer();
  // Nothing answered since the NOOP that proved the connection, and now it
  // failed: the connection closed right after the proof.
  // It stays said until the next proof.
  if (rc != CURLE_OK && rc != CURLE_ABORTED_BY_CALLBACK && m_proven && m_answers == m_answersAfterProof)
    m_lostAfterProof = true;
  if (m_answers != m_answersAfterProof) m_proven = false;
  m_lastUse = std::chrono::steady_clock::now();
  long reply = 0;
  curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &reply);
  FtpResult r;
  r.reply = static_cast<int>(reply);
  switch (rc) {
    case CURLE_OK:
      r.status = FtpStatus::Ok;
      m_loggedOn = true;
      m_reopenAfterRefusal = false;
      return r;
    case CURLE_ABORTED_BY_CALLBACK:
      r.status = FtpStatus::Aborted;
      break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_QUOTE_ERROR:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_UPLOAD_FAILED:
    case CURLE_LOGIN_DENIED:
      r.status = FtpStatus::Refused;
      break;
    default:
      r.status = FtpStatus::Failed;
      break;
  }
  // A refusal leaves the control connection usable; anything else (and a
  // refused logon) may have closed it.
  if (r.status != FtpStatus::Refused || rc == CURLE_LOGIN_DENIED) m_loggedOn = false;
  // A stop or a failure during the wait for a transfer's last reply leaves
  // libcurl's connection open with that reply owed: the next operation
  // would reuse it and wait for a box that no longer answers. The control
  // connection is shut here, so that libcurl finds it dead and connects
  // anew (without a QUIT to wait for).
  // An operation whose last word was the box's error reply (426, 552) owes
  // nothing: the connection stays as libcurl left it (a 421 says the box
  // closes it).
  const bool answered = r.status == FtpStatus::Failed && !m_stalled && rc != CURLE_OPERATION_TIMEDOUT &&
                        IsErrorReply(m_lastReply) && m_lastReply.rfind("421", 0) != 0;
  if (r.status == FtpStatus::Aborted || (r.status == FtpStatus::Failed && !answered)) DropConnection();
  m_reopenAfterRefusal = r.status == FtpStatus::Refused || answered;
  const std::string head = std::string(what) + " " + path;
  if (m_refusedConnect || m_notHeld) {
    r.status = FtpStatus::Failed;
    r.text = head + (m_notHeld ? " failed: the connection to the box was made anew, and another box may answer at "
                                 "its address now; nothing of it was sent over the new connection"
                               : " failed: the connection to the box was lost");
    m_reopenAfterRefusal = false;
    return r;
  }
  if (m_stalled) {
    r.status = FtpStatus::Failed;
    r.text = head + " failed: nothing moved for " + std::to_string(m_endpoint.replyTimeoutSec) + " s";
  } else if (r.status == FtpStatus::Aborted) {
    r.text = head + " stopped";
  } else {
    r.text = head + " failed: " + FailureCause(rc);
  }
  if (r.status != FtpStatus::Aborted && !m_lastReply.empty() && !IsErrorReply(m_lastReply))
    r.text += " (" + m_lastReply + ")";
  return r;
}

std::string CurlFtpClient::FailureCause(CURLcode rc) const {
  // An error reply of the box is the cause in its own words. libcurl turns a
  // 421 (the box will not serve: too many connections, shutting down) into
  // "Timeout was reached", so the reply must come first.
  if (IsErrorReply(m_lastReply)) return "the box answered \"" + m_lastReply + "\"";
  // libcurl's error buffer keeps the first error of an operation, which need
  // not be the one that ended it: in active mode it holds a complaint about
  // formatting the listening socket's address ("sa_addr inet_ntop() failed
  // with errno 97") for every transfer. Its text is used only where no data
  // connection was opened yet, to say why the control connection failed.
  const bool connectPhase = rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST;
  if (connectPhase && m_error[0]) return m_error;
  return curl_easy_strerror(rc);
}

FtpResult CurlFtpClient::Logon(const FtpEndpoint& endpoint) {
  // Best effort: the new session does not depend on how the old one ended.
  if (m_loggedOn) (void)Logout();
  m_endpoint = endpoint;
  FtpResult r;
  if (!Prepare("/", r)) return r;
  curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
  return Perform("Logon to", m_endpoint.host + ":" + std::to_string(m_endpoint.port));
}

FtpResult CurlFtpClient::Ready() {
  // An operation without a file and without a body sends nothing on an open
  // connection; libcurl opens a closed one again and logs on. A box that
  // closes the connection just as it is taken up fails that try (libcurl
  // found it open a moment before): the connection is shut then, and one
  // more try connects anew.
  FtpResult r;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!Prepare("/", r)) return r;
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    r = Perform("Logon to", m_endpoint.host + ":" + std::to_string(m_endpoint.port));
    if (r.status != FtpStatus::Failed) break;
  }
  return r;
}

FtpResult CurlFtpClient::List(const std::string& folder, std::string& raw) {
  FtpResult r;
  std::string dir = folder;
  if (dir.empty() || dir.back() != '/') dir += '/';
  if (!Prepare(dir, r)) return r;
  // libcurl lists in ASCII mode and turns every CR of the listing into a line
  // end, so a CR inside a name would split it into a phantom name. The bytes
  // as they came off the data connection reach the debug callback before that
  // conversion: the listing is taken from there, the converted copy dropped.
  std::string text;
  m_listing = &text;
  m_listingTooLong = false;
  m_listingOpened = false;
  curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION,
                   +[](char*, size_t n, size_t m, void* self) -> size_t {
                     return static_cast<CurlFtpClient*>(self)->m_listingTooLong ? 0 : n * m;
                   });
  curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
  r = Perform("LIST", dir);
  m_listing = nullptr;
  // libcurl takes a 450 reply to LIST for an empty folder and succeeds
  // without a transfer; a box answers 450 when it is busy (as after a link
  // that dropped mid-transfer), and its folder is not empty for that. Only a
  // LIST whose data transfer began lists the folder.
  if (r.Ok() && !m_listingOpened) {
    r.status = FtpStatus::Refused;
    r.text = "LIST " + dir + " failed: " +
             (m_lastReply.empty() ? std::string("no listing came") : "the box answered \"" + m_lastReply + "\"");
    return r;
  }
  if (r.Ok()) raw = std::move(text);
  return r;
}

FtpResult CurlFtpClient::Retrieve(const std::string& path, const FtpSinkFn& sink,
                                  const FtpProgressFn& progress, bool sizeFirst) {
  FtpResult r;
  if (!Prepare(path, r)) return r;
  // libcurl asks SIZE before RETR unless told to ignore the length.
  curl_easy_setopt(m_curl, CURLOPT_IGNORE_CONTENT_LENGTH, sizeFirst ? 0L : 1L);
  m_progress = &progress;
  curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION,
                   +[](char* p, size_t n, size_t m, void* ud) -> size_t {
                     const auto& fn = *static_cast<const FtpSinkFn*>(ud);
                     return fn(std::span<const char>(p, n * m)) ? n * m : 0;
                   });
  curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
  return Perform("RETR", path);
}

FtpResult CurlFtpClient::Store(const std::string& path, std::span<const char> bytes,
                               const FtpProgressFn& progress) {
  FtpResult r;
  if (!Prepare(path, r)) return r;
  m_progress = &progress;
  m_upload = true;
  std::span<const char> left = bytes;
  curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
  curl_easy_setopt(m_curl, CURLOPT_READFUNCTION,
                   +[](char* p, size_t n, size_t m, void* ud) -> size_t {
                     auto& src = *static_cast<std::span<const char>*>(ud);
                     const size_t k = std::min(n * m, src.size());
                     std::copy_n(src.data(), k, p);
                     src = src.subspan(k);
                     return k;
                   });
  curl_easy_setopt(m_curl, CURLOPT_READDATA, &left);
  return Perform("STOR", path);
}

FtpResult CurlFtpClient::Quote(const char* what, const std::string& path, const std::vector<std::string>& commands) {
  FtpResult r;
  if (!Prepare("/", r)) return r;
  for (const std::string& cmd : commands) {
    if (HasControlChar(cmd)) {
      r.text = "FTP path refused: it contains control characters";
      return r;
    }
  }
  // libcurl closes the control connection after a command of its quote
  // list that the server refuses; a refusal leaves the connection as good as
  // it was. The commands go with libcurl's "*" (a refusal does not fail the
  // operation), the first refusal ends them here, and its reply is the
  // result.
  curl_slist* quote = nullptr;
  for (const std::string& cmd : commands) quote = curl_slist_append(quote, ("*" + cmd).c_str());
  curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(m_curl, CURLOPT_QUOTE, quote);
  m_quoteRefusal.clear();
  m_inQuote = true;
  r = Perform(what, path);
  m_inQuote = false;
  curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(quote);
  if (r.Ok() && !m_quoteRefusal.empty()) {
    m_reopenAfterRefusal = true;
    r.status = FtpStatus::Refused;
    r.reply = std::stoi(m_quoteRefusal.substr(0, 3));
    r.text = std::string(what) + " " + path + " failed: the box answered \"" + m_quoteRefusal + "\"";
  }
  return r;
}

FtpResult CurlFtpClient::Delete(const std::string& path) { return Quote("DELE", path, {"DELE " + path}); }

FtpResult CurlFtpClient::Rename(const std::string& from, const std::string& to) {
  return Quote("Rename of", from + " to " + to, {"RNFR " + from, "RNTO " + to});
}

FtpResult CurlFtpClient::Size(const std::string& path, int64_t& size) {
  FtpResult r;
  size = -1;
  if (!Prepare(path, r)) return r;
  curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
  r = Perform("SIZE", path);
  if (r.Ok()) {
    curl_off_t len = -1;
    curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    size = len;
  }
  return r;
}

void CurlFtpClient::DropConnection() {
  if (m_controlSocket != CURL_SOCKET_BAD) ::shutdown(m_controlSocket, SHUT_RDWR);
}

CURLcode CurlFtpClient::RunTransfer() {
  if (curl_multi_add_handle(m_multi, m_curl) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode rc = CURLE_FAILED_INIT;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(m_multi, &running) != CURLM_OK) break;
    bool done = false;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == m_curl) {
        rc = msg->data.result;
        done = true;
      }
    }
    if (done || running == 0) break;
    long wait = -1;
    (void)curl_multi_timeout(m_multi, &wait);
    if (wait < 0 || wait > kPollMs) wait = kPollMs;
    if (wait > 0 && curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(wait), nullptr) != CURLM_OK) break;
  }
  curl_multi_remove_handle(m_multi, m_curl);
  return rc;
}

void CurlFtpClient::Close() {
  if (!m_curl) return;
  // Cleaning up the handle sends QUIT on a healthy connection and waits for
  // its answer as long as the reply time-out of the handle's last operation
  // said (libcurl's connection cache keeps it). An operation that sends
  // nothing (no file, no body, on the open connection) makes that short; it
  // does not look at the cancel, so that a closing link still says goodbye.
  if (m_loggedOn) {
    ReopenIfIdle(false);  // no NOOP first: QUIT's own short wait is enough
    SetOptions("/", kQuitReplySec);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, kQuitReplySec);
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 1L);
    (void)RunTransfer();
  }
  curl_easy_cleanup(m_curl);
  m_curl = nullptr;
  // The connection is the multi handle's: it goes (with QUIT) here.
  curl_multi_cleanup(m_multi);
  m_multi = nullptr;
}

FtpResult CurlFtpClient::Logout() {
  FtpResult r;
  const bool was = m_loggedOn;
  if (m_curl) {
    Close();
    m_curl = curl_easy_init();
    m_multi = curl_multi_init();
  }
  m_loggedOn = false;
  r.status = was ? FtpStatus::Ok : FtpStatus::Failed;
  if (!was) r.text = "QUIT failed: not connected";
  return r;
}

void CurlFtpClient::LogLines(FtpLogKind kind, std::string_view text) {
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) {
      if (kind == FtpLogKind::Reply) {
        ++m_answers;
        m_lastReply.assign(line);
        if (m_inQuote && m_quoteRefusal.empty() && IsErrorReply(line)) m_quoteRefusal.assign(line);
        if (m_listing && line.front() == '1') m_listingOpened = true;
        if (m_log) m_log(kind, line);
      } else if (m_log) {
        m_log(kind, MaskFtpCommand(line));
      }
    }
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

curl_socket_t CurlFtpClient::OnOpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
  auto* c = static_cast<CurlFtpClient*>(self);
  // A control connection goes to the server's port; a data connection (or
  // the socket that listens for one) never does.
  int port = -1;
  if (address->family == AF_INET && address->addrlen >= sizeof(sockaddr_in))
    port = ntohs(reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_port);
  else if (address->family == AF_INET6 && address->addrlen >= sizeof(sockaddr_in6))
    port = ntohs(reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_port);
  // A connection may be closed with a refusal: the one operation after a
  // refusal may connect anew, while held too; OnPrereq then ends it after
  // its logon.
  if (port == c->m_endpoint.port) {
    if (c->m_hold && !c->m_reopenAfterRefusal) {
      c->m_refusedConnect = true;
      return CURL_SOCKET_BAD;
    }
    // One new connection after a refusal, no more.
    if (c->m_hold) c->m_reopenAfterRefusal = false;
    c->m_socketOpened = true;
    c->m_controlSocket = ::socket(address->family, address->socktype, address->protocol);
    return c->m_controlSocket;
  }
  return ::socket(address->family, address->socktype, address->protocol);
}

int CurlFtpClient::OnPrereq(void* self, char* remoteIp, char* localIp, int remotePort, int localPort) {
  auto* c = static_cast<CurlFtpClient*>(self);
  // A new control connection shows itself by the socket opened for it, and
  // by a local port of its own.
  std::string address = std::string(localIp ? localIp : "") + ":" + std::to_string(localPort) + "-" +
                        (remoteIp ? remoteIp : "") + ":" + std::to_string(remotePort);
  if (c->m_socketOpened || address != c->m_connectionAddress) {
    ++c->m_connections;
    c->m_connectionAddress = std::move(address);
    c->m_socketOpened = false;
  }
  if (c->m_hold && c->m_connections != c->m_heldConnection) {
    c->m_notHeld = true;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

int CurlFtpClient::OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
  auto* c = static_cast<CurlFtpClient*>(self);
  if (type == CURLINFO_DATA_IN && c->m_listing) {
    if (c->m_listing->size() + size > kMaxListing) c->m_listingTooLong = true;
    else c->m_listing->append(data, size);
    return 0;
  }
  if (type == CURLINFO_HEADER_OUT) c->LogLines(FtpLogKind::Command, {data, size});
  else if (type == CURLINFO_HEADER_IN) c->LogLines(FtpLogKind::Reply, {data, size});
  return 0;
}

int CurlFtpClient::OnProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                              curl_off_t ulnow) {
  auto* c = static_cast<CurlFtpClient*>(self);
  if (c->m_cancel && c->m_cancel()) return 1;
  const auto now = std::chrono::steady_clock::now();
  if (dlnow + ulnow != c->m_movedBytes) {
    c->m_movedBytes = dlnow + ulnow;
    c->m_lastMove = now;
  } else if (now - c->m_lastMove >= std::chrono::seconds(c->m_endpoint.replyTimeoutSec)) {
    c->m_stalled = true;
    return 1;
  }
  if (c->m_progress && *c->m_progress) {
    if (c->m_upload) (*c->m_progress)(ulnow, ultotal > 0 ? ultotal : -1);
    else (*c->m_progress)(dlnow, dltotal > 0 ? dltotal : -1);
  }
  return 0;
}

}  // namespace

std::unique_ptr<IFtpClient> CreateCurlFtpClient() { return std::make_unique<CurlFtpClient>(); }

std::string MaskFtpCommand(std::string_view line) {
  const bool isPass = line.size() >= 4 &&
                      std::toupper(static_cast<unsigned char>(line[0])) == 'P' &&
                      std::toupper(static_cast<unsigned char>(line[1])) == 'A' &&
                      std::toupper(static_cast<unsigned char>(line[2])) == 'S' &&
                      std::toupper(static_cast<unsigned char>(line[3])) == 'S' &&
                      (line.size() == 4 || line[4] == ' ');
  return isPass ? "PASS **********" : std::string(line);
}
