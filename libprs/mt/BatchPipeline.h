// A fixed set of threads that runs the work of one batch of records at a
// time, in two steps: the items of the first step (the records' transforms)
// on any threads in any order, then, once every one of them has ended, the
// items of the second (the merges, one per destination). The threads live
// as long as the pool, so a batch costs no thread start. Private to this
// library.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mt_detail {

class BatchPool {
 public:
  // step (0 or 1), the item's index within its step and the worker that runs
  // it: 0 for the thread that calls Finish, 1 .. workers - 1 for the pool's.
  using Task = std::function<void(int step, size_t item, size_t worker)>;

  // Starts workers - 1 threads (none for one worker or none).
  explicit BatchPool(size_t workers);
  BatchPool(const BatchPool&) = delete;
  BatchPool& operator=(const BatchPool&) = delete;
  // Skips what a running batch has not begun, waits for what it has, then
  // ends the threads.
  ~BatchPool();

  // Starts a batch of items0 items of step 0 and items1 of step 1 on the
  // pool's threads. The previous batch must have been finished.
  void Start(size_t items0, size_t items1, Task task);
  // Runs items of the batch on this thread too, until the whole batch has
  // ended; then rethrows the first exception a task threw (the items not
  // yet begun at that moment are skipped). Nothing when no batch runs.
  void Finish();

 private:
  // Under the lock.
  bool Claimable() const;
  bool Ended() const { return m_next == m_total && m_running == 0; }
  // Claims the next item and runs it with the lock released.
  void RunOne(std::unique_lock<std::mutex>& lock, size_t worker);
  void Loop(size_t worker);

  std::mutex m_mutex;
  std::condition_variable m_changed;  // an item claimable, a batch ended or stop
  Task m_task;
  size_t m_items0 = 0, m_total = 0;
  size_t m_next = 0;  // next item to claim, both steps counted together
  size_t m_running = 0, m_running0 = 0;  // items running, of them of step 0
  std::exception_ptr m_failure;
  bool m_stop = false;
  std::vector<std::thread> m_threads;
};

}  // namespace mt_detail
