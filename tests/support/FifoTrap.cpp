// A named pipe whose readers are released once its bound has passed.
#include "support/FifoTrap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr7test {

FifoTrap::FifoTrap(std::filesystem::path path, std::chrono::seconds bound)
    : m_path(std::move(path)), m_deadline(std::chrono::steady_clock::now() + bound) {
  m_ok = ::mkfifo(m_path.c_str(), 0600) == 0;
  if (m_ok) m_watcher = std::thread([this] { Watch(); });
}

FifoTrap::~FifoTrap() { (void)Done(); }

bool FifoTrap::Done() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
  }
  m_wake.notify_all();
  if (m_watcher.joinable()) m_watcher.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  return !m_released;
}

void FifoTrap::Watch() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_wake.wait_until(lock, m_deadline, [this] { return m_done; })) return;
  // Past the bound: a reader that has the pipe open (one waiting in its
  // open among them) lets the writing end open at once; closing it gives
  // the reader an end of file. Looked at again until the test is over, as
  // a reader may come later.
  while (!m_done) {
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      m_released = true;
      ::close(fd);
    }
    m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; });
  }
}

}  // namespace zr7test
