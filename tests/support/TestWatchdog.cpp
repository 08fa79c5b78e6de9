// A bound on every test of a test program: a test still running after
// ZR7_TEST_BOUND_SEC seconds (default 300) is reported by name and the
// program aborts, so a wait that never ends (a modal loop, a future, a join)
// fails at once instead of holding the run until CTest's time-out. Linked
// into every test program by zr7_add_test.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::seconds Bound() {
  const char* text = std::getenv("ZR7_TEST_BOUND_SEC");
  const long seconds = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 300);
}

// The watched test; shared with the watching thread and never destroyed, as
// that thread outlives the listener gtest deletes at exit.
struct Watch {
  explicit Watch(std::chrono::seconds b) : bound(b) {}
  const std::chrono::seconds bound;
  std::mutex mutex;
  std::condition_variable wake;
  std::string name;
  Clock::time_point deadline;
  bool running = false;
};

void WatchTests(Watch& w) {
  std::unique_lock<std::mutex> lock(w.mutex);
  for (;;) {
    if (!w.running) {
      w.wake.wait(lock);
      continue;
    }
    const Clock::time_point deadline = w.deadline;
    if (w.wake.wait_until(lock, deadline) == std::cv_status::timeout && w.running && w.deadline == deadline) {
      std::fprintf(stderr, "\n*** %s has run longer than its bound of %lld s: aborting\n", w.name.c_str(),
                   static_cast<long long>(w.bound.count()));
      std::fflush(stderr);
      std::abort();
    }
  }
}

class Watchdog : public ::testing::EmptyTestEventListener {
 public:
  Watchdog() : m_watch(*new Watch(Bound())) {
    std::thread([&w = m_watch] { WatchTests(w); }).detach();
  }

  void OnTestStart(const ::testing::TestInfo& info) override {
    std::lock_guard<std::mutex> lock(m_watch.mutex);
    m_watch.name = std::string(info.test_suite_name()) + "." + info.name();
    m_watch.deadline = Clock::now() + m_watch.bound;
    m_watch.running = true;
    m_watch.wake.notify_all();
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard<std::mutex> lock(m_watch.mutex);
    m_watch.running = false;
  }

 private:
  Watch& m_watch;
};

const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
  return true;
}();

}  // namespace
