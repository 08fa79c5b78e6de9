// Starts and stops the fake box (fakebox.py under Debian's /usr/bin/python3)
// for tests and benchmarks: an FTP server on 127.0.0.1 and a free port that
// serves a folder the caller lays out, with switches for faults.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace zr7test {

class FakeBox {
 public:
  // Serves root (which should hold "Data/" and "ZR/"). Check ok() and
  // error() before use.
  explicit FakeBox(std::filesystem::path root);
  ~FakeBox();  // stops the server and waits for it
  FakeBox(const FakeBox&) = delete;
  FakeBox& operator=(const FakeBox&) = delete;

  bool ok() const { return m_port != 0; }
  const std::string& error() const { return m_error; }
  uint16_t port() const { return m_port; }
  const std::filesystem::path& root() const { return m_root; }

  // Sends one switch line (see fakebox.py) and waits for its answer; true
  // on "OK".
  bool Switch(const std::string& line);
  // Waits until a RETR has stalled under "stall_retr" (sent its bytes and
  // then nothing) since the last wait, or since the stall was switched on or
  // cleared; false when none did within timeoutMs. A test that acts on a
  // stalled transfer waits for this instead of for a time.
  bool WaitForStall(int timeoutMs);
  // Sends a switch that waits ("wait_taken 30000"), allowing its answer
  // timeoutMs and more.
  bool SwitchWaiting(const std::string& line, int timeoutMs);
  // Waits until no command has come to the box on any connection for
  // idleMs (a link left idle that long); false when that did not happen
  // within timeoutMs.
  bool WaitForIdle(int idleMs, int timeoutMs);

 private:
  // Sends a line and waits up to replyMs for the answer; true on "OK".
  bool Send(const std::string& line, int replyMs);
  std::string ReadLine(int timeoutMs);

  std::filesystem::path m_root;
  pid_t m_pid = -1;
  int m_in = -1;    // the server's standard input
  int m_out = -1;   // the server's standard output
  uint16_t m_port = 0;
  std::string m_error;
  std::string m_buffer;
};

// The content the fake box's grower appends: byte i of a file is i % 251.
std::string GrowPattern(int64_t offset, int64_t count);

// The box's name of a file of box serial (1 unless said) that started at UTC
// time t (whole minutes): the serial in four digits, then the start.
std::string TsName(int64_t t, int serial = 1);

// Modification time of a file in seconds since 1970, -1 when it cannot be read.
int64_t MTime(const std::filesystem::path& p);

}  // namespace zr7test
