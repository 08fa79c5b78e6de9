#include "libprs/mt/BatchPool.h"

#include <utility>

namespace mt_detail {

BatchPool::BatchPool(size_t workers) {
  for (size_t w = 1; w < workers; ++w) m_threads.emplace_back([this, w] { Loop(w); });
}

BatchPool::~BatchPool() {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_next = m_total;
    m_changed.wait(lock, [this] { return m_running == 0; });
    m_stop = true;
  }
  m_changed.notify_all();
  for (std::thread& t : m_threads) t.join();
}

void BatchPool::Start(size_t items0, size_t items1, Task task) {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_task = std::move(task);
    m_items0 = items0;
    m_total = items0 + items1;
    m_next = 0;
    m_failure = nullptr;
  }
  m_changed.notify_all();
}

void BatchPool::Finish() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return Claimable() || Ended(); });
    if (!Claimable()) break;
    RunOne(lock, 0);
  }
  std::exception_ptr failure = std::exchange(m_failure, nullptr);
  m_task = nullptr;
  m_next = m_total = m_items0 = 0;
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

bool BatchPool::Claimable() const {
  return m_next < m_total && (m_next < m_items0 || m_running0 == 0);
}

void BatchPool::RunOne(std::unique_lock<std::mutex>& lock, size_t worker) {
  const size_t item = m_next++;
  const bool first = item < m_items0;
  ++m_running;
  if (first) ++m_running0;
  lock.unlock();
  std::exception_ptr failure;
  try {
    m_task(first ? 0 : 1, first ? item : item - m_items0, worker);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  --m_running;
  bool wake = false;
  if (first && --m_running0 == 0 && m_next >= m_items0) wake = true;  // the second step opens
  if (failure) {
    if (!m_failure) m_failure = failure;
    m_next = m_total;
  }
  if (Ended()) wake = true;
  if (wake) m_changed.notify_all();
}

void BatchPool::Loop(size_t worker) {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_stop || Claimable(); });
    if (m_stop) return;
    RunOne(lock, worker);
  }
}

}  // namespace mt_detail
