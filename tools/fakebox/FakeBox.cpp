// Launcher of the fake box: spawns the script with pipes on its standard
// input and output, reads the port it listens on, and passes switches.
#include "FakeBox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

extern char** environ;

namespace zr7test {

FakeBox::FakeBox(std::filesystem::path root) : m_root(std::move(root)) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    m_error = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  const std::string script = ZR7_FAKEBOX_SCRIPT;
  const std::string rootArg = m_root.string();
  std::vector<char*> argv = {const_cast<char*>("/usr/bin/python3"),
                             const_cast<char*>(script.c_str()), const_cast<char*>("--root"),
                             const_cast<char*>(rootArg.c_str()), nullptr};
  const int rc = posix_spawn(&m_pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);
  m_in = in[1];
  m_out = out[0];
  if (rc != 0) {
    m_pid = -1;
    m_error = std::string("cannot start /usr/bin/python3: ") + std::strerror(rc);
    return;
  }
  const std::string line = ReadLine(15000);
  if (line.rfind("PORT ", 0) != 0) {
    m_error = "fake box did not report its port: '" + line + "'";
    return;
  }
  m_port = static_cast<uint16_t>(std::stoi(line.substr(5)));
}

FakeBox::~FakeBox() {
  if (m_in >= 0) {
    const char quit[] = "quit\n";
    [[maybe_unused]] const auto n = write(m_in, quit, sizeof quit - 1);
    close(m_in);
  }
  if (m_pid > 0) {
    // The server exits on "quit"; give it a few seconds before forcing it.
    for (int i = 0; i < 100; ++i) {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = -1;
        break;
      }
      usleep(50 * 1000);
    }
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  if (m_out >= 0) close(m_out);
}

bool FakeBox::Switch(const std::string& line) { return Send(line, 10000); }

bool FakeBox::WaitForStall(int timeoutMs) {
  // The server answers within its own bound; the reply's bound is longer.
  return Send("wait_stall " + std::to_string(timeoutMs), timeoutMs + 10000);
}

bool FakeBox::SwitchWaiting(const std::string& line, int timeoutMs) { return Send(line, timeoutMs + 10000); }

bool FakeBox::WaitForIdle(int idleMs, int timeoutMs) {
  return Send("wait_idle " + std::to_string(idleMs) + " " + std::to_string(timeoutMs), timeoutMs + 10000);
}

bool FakeBox::Send(const std::string& line, int replyMs) {
  const std::string msg = line + "\n";
  if (m_in < 0 || write(m_in, msg.data(), msg.size()) != static_cast<ssize_t>(msg.size()))
    return false;
  return ReadLine(replyMs) == "OK";
}

std::string FakeBox::ReadLine(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const std::size_t nl = m_buffer.find('\n');
    if (nl != std::string::npos) {
      std::string line = m_buffer.substr(0, nl);
      m_buffer.erase(0, nl + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{m_out, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char buf[256];
    const ssize_t n = read(m_out, buf, sizeof buf);
    if (n <= 0) return {};
    m_buffer.append(buf, static_cast<std::size_t>(n));
  }
}

std::string GrowPattern(int64_t offset, int64_t count) {
  std::string s(static_cast<std::size_t>(count), '\0');
  for (int64_t i = 0; i < count; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((offset + i) % 251);
  return s;
}

std::string TsName(int64_t t, int serial) {
  const time_t tt = static_cast<time_t>(t);
  tm u{};
  gmtime_r(&tt, &u);
  char buf[32];
  strftime(buf, sizeof buf, "%Y%m%d%H%M.TS3", &u);
  char head[16];
  snprintf(head, sizeof head, "%04d", serial % 10000);
  return head + std::string(buf);
}

int64_t MTime(const std::filesystem::path& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 ? st.st_mtime : -1;
}

}  // namespace zr7test
