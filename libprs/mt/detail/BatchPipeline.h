// A fixed set of threads that runs a site's records through two steps, batch
// after batch: each record's transform (on any thread, in any order, the
// records of several batches at once), then the batch's merges (one item per
// destination, on any threads) once every record of the batch is transformed
// and every batch handed over before it is merged. No thread waits for a
// whole batch to end before it takes the next batch's records. The threads
// live as long as the pipeline. Private to this library.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mt_detail {

class BatchPipeline {
 public:
  // One item: record `item` of the batch in `slot` (merge false) or its
  // merge `item`; the worker that runs it: 0 for the thread that waits, 1 ..
  // workers - 1 for the pipeline's.
  using Task = std::function<void(bool merge, size_t slot, size_t item, size_t worker)>;

  // Starts workers - 1 threads (none for one worker or none); batches lie
  // in slots 0 .. slots - 1.
  BatchPipeline(size_t workers, size_t slots, Task task);
  BatchPipeline(const BatchPipeline&) = delete;
  BatchPipeline& operator=(const BatchPipeline&) = delete;
  // Skips every item not begun, waits for those running, ends the threads.
  ~BatchPipeline();

  // Hands over the next batch, in a free slot: records transforms, then
  // merges merges.
  void Submit(size_t slot, size_t records, size_t merges);
  // Runs items on this thread too until the slot is free (its batch, if
  // any, merged or skipped); once a task has thrown, waits for the items
  // running and rethrows the first exception (every item not begun is
  // skipped).
  void Wait(size_t slot);
  // For a merge task: no batch handed over after the one in slot is merged,
  // and their records not begun are skipped.
  void EndAfter(size_t slot);

 private:
  struct Slot {
    bool busy = false;
    uint64_t seq = 0;  // the batch's place in the order of handing over
    size_t records = 0, nextRecord = 0, doneRecords = 0;
    size_t merges = 0, nextMerge = 0, doneMerges = 0;
  };
  struct Item {
    bool merge = false;
    size_t slot = 0, index = 0;
  };

  // Under the lock. The next item to run, merges of the batch next in order
  // first, then the records of the oldest batch; false when none.
  bool Next(Item* item);
  bool Claimable() { return Next(nullptr); }
  // Frees the slots of the batches done, in order; true when one was freed.
  bool Settle();
  void RunOne(std::unique_lock<std::mutex>& lock, size_t worker);
  void Loop(size_t worker);

  Task m_task;
  std::mutex m_mutex;
  std::condition_variable m_changed;  // work to claim, a slot freed, a failure or stop
  std::vector<Slot> m_slots;
  uint64_t m_submitted = 0, m_merged = 0;  // batches handed over, merged (in order)
  uint64_t m_lastMerged = UINT64_MAX;     // the last batch that may merge
  size_t m_running = 0;
  std::exception_ptr m_failure;
  bool m_stop = false;
  std::vector<std::thread> m_threads;
};

}  // namespace mt_detail
