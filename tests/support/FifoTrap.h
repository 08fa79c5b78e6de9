// A named pipe (FIFO) offered to the program where it expects a file: none
// of its readers may wait on it. The wait of a faulty reader is bounded: a
// reader still waiting on the pipe once the bound has passed is given an end
// of file (the pipe's writing end is opened and closed), so that the test
// goes on and fails instead of hanging.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace zr7test {

class FifoTrap {
 public:
  // Makes the pipe at path (ok() tells whether it could) and watches it.
  explicit FifoTrap(std::filesystem::path path, std::chrono::seconds bound = std::chrono::seconds(20));
  ~FifoTrap();
  FifoTrap(const FifoTrap&) = delete;
  FifoTrap& operator=(const FifoTrap&) = delete;

  bool ok() const { return m_ok; }
  const std::filesystem::path& path() const { return m_path; }
  // Ends the watch once what the test ran is over: true when no reader had
  // to be released from the pipe.
  bool Done();

 private:
  void Watch();

  std::filesystem::path m_path;
  std::chrono::steady_clock::time_point m_deadline;
  bool m_ok = false;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_done = false;
  bool m_released = false;
  std::thread m_watcher;
};

}  // namespace zr7test
