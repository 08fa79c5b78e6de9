// A pool of worker threads for a fixed list of jobs (CJobPool): at most the
// machine's hardware threads, each taking the next job not yet taken until
// none is left. A job returns its error text ("" on success); an exception
// that leaves a job becomes that job's error text, so none ends the program.
//
// Threads: the jobs run on the pool's threads from construction on; the
// owner polls Done() or Finished() from any thread and calls Wait() (or the
// destructor) to join. Each job writes only its own error text; the list of
// texts is read after Wait().
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class CJobPool {
 public:
  using Job = std::function<std::string()>;

  // Starts min(jobs, maxThreads) threads; maxThreads 0 means the hardware
  // threads (at least one). When no thread can be started, the jobs run here
  // before the constructor returns.
  explicit CJobPool(std::vector<Job> jobs, unsigned maxThreads = 0);
  ~CJobPool();  // Wait()
  CJobPool(const CJobPool&) = delete;
  CJobPool& operator=(const CJobPool&) = delete;

  size_t Size() const { return m_jobs.size(); }
  // Jobs that have ended.
  size_t Done() const { return m_done.load(); }
  bool Finished() const { return Done() == Size(); }
  // Threads that were started.
  size_t Threads() const { return m_threads.size(); }
  // Blocks until every job has ended and the threads are joined; the error
  // texts in job order.
  const std::vector<std::string>& Wait();

 private:
  void Work();

  std::vector<Job> m_jobs;
  std::vector<std::string> m_errors;
  std::atomic<size_t> m_next{0};
  std::atomic<size_t> m_done{0};
  std::vector<std::thread> m_threads;
};
