// The worker pool of the processing commands.
#include "App/core/JobPool.h"

#include <algorithm>
#include <exception>
#include <system_error>

CJobPool::CJobPool(std::vector<Job> jobs, unsigned maxThreads)
    : m_jobs(std::move(jobs)), m_errors(m_jobs.size()) {
  // Zero means one thread per hardware thread, and at least one, since hardware_concurrency may
  // report 0.
  if (maxThreads == 0) maxThreads = std::max(1u, std::thread::hardware_concurrency());
  // No more threads than jobs: 3 jobs with 8 allowed start 3 threads.
  const size_t count = std::min<size_t>(maxThreads, m_jobs.size());
  try {
    m_threads.reserve(count);
    for (size_t i = 0; i < count; ++i) m_threads.emplace_back([this] { Work(); });
  } catch (const std::exception&) {
    // Out of threads (std::system_error) or memory: the threads started so
    // far do the work.
  }
  // When no thread started, the constructor runs every job itself on the calling thread.
  if (m_threads.empty()) Work();
}

CJobPool::~CJobPool() { Wait(); }

const std::vector<std::string>& CJobPool::Wait() {
  for (std::thread& t : m_threads) {
    if (t.joinable()) t.join();
  }
  return m_errors;
}

void CJobPool::Work() {
  for (;;) {
    // Each worker claims the next index atomically, so each job runs once.
    const size_t i = m_next.fetch_add(1);
    if (i >= m_jobs.size()) return;
    try {
      // m_errors was sized to the job count beforehand, so workers write distinct slots without a
      // lock.
      m_errors[i] = m_jobs[i]();
    } catch (const std::exception& e) {
      m_errors[i] = std::string("Processing failed: ") + e.what();
    } catch (...) {
      m_errors[i] = "Processing failed: unknown error";
    }
    m_done.fetch_add(1);
  }
}
