/*
 * Runs batches of items on a fixed set of threads under one mutex. Submit gives a batch the next
 * sequence number. Next hands out merges of the batch next in order before records of the oldest
 * batch. RunOne runs each item unlocked, then counts it done. Settle frees batches strictly in
 * sequence order, so one batch's merges begin only once the batch before it is freed. Wait lets
 * its caller work as worker 0.
 */
#include "libprs/mt/detail/BatchPipeline.h"

#include <utility>

namespace mt_detail {

BatchPipeline::BatchPipeline(size_t workers, size_t slots, Task task)
    : m_task(std::move(task)), m_slots(slots) {
  // Worker 0 is the thread in Wait, so only workers - 1 threads start here.
  for (size_t w = 1; w < workers; ++w) m_threads.emplace_back([this, w] { Loop(w); });
}

BatchPipeline::~BatchPipeline() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  for (std::thread& t : m_threads) t.join();
}

void BatchPipeline::Submit(size_t slot, size_t records, size_t merges) {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    Slot& s = m_slots[slot];
    s = Slot{true, m_submitted++, records, 0, 0, merges, 0, 0};
    // A batch handed over after an EndAfter cut counts as done with no merges, so it is only freed
    // in turn.
    if (s.seq > m_lastMerged) {
      s.nextRecord = s.doneRecords = records;
      s.merges = 0;
    }
    Settle();
  }
  m_changed.notify_all();
}

void BatchPipeline::Wait(size_t slot) {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (m_failure) {
      // Items already running still change slots, so the rethrow waits until none remain.
      m_changed.wait(lock, [this] { return m_running == 0; });
      std::rethrow_exception(m_failure);
    }
    if (!m_slots[slot].busy) return;
    if (Claimable())
      RunOne(lock, 0);
    else
      m_changed.wait(lock);
  }
}

void BatchPipeline::EndAfter(size_t slot) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  const uint64_t last = m_slots[slot].seq;
  // The earliest cut wins; a later or equal one changes nothing.
  if (last >= m_lastMerged) return;
  m_lastMerged = last;
  for (Slot& s : m_slots) {
    if (!s.busy || s.seq <= last) continue;
    s.doneRecords += s.records - s.nextRecord;
    s.nextRecord = s.records;
    s.merges = s.nextMerge;  // none begun: a later batch merges only after this one
  }
}

bool BatchPipeline::Next(Item* item) {
  if (m_failure || m_stop) return false;
  for (size_t k = 0; k < m_slots.size(); ++k) {
    Slot& s = m_slots[k];
    if (s.busy && s.seq == m_merged && s.doneRecords == s.records && s.nextMerge < s.merges) {
      if (item) *item = {true, k, s.nextMerge++};
      return true;
    }
  }
  Slot* oldest = nullptr;
  size_t at = 0;
  for (size_t k = 0; k < m_slots.size(); ++k) {
    Slot& s = m_slots[k];
    if (s.busy && s.nextRecord < s.records && (!oldest || s.seq < oldest->seq)) {
      oldest = &s;
      at = k;
    }
  }
  if (!oldest) return false;
  if (item) *item = {false, at, oldest->nextRecord++};
  return true;
}

bool BatchPipeline::Settle() {
  bool freed = false;
  // Slots are not in sequence order, so passes repeat: slot 0 at seq 6 and slot 1 at seq 5, with
  // m_merged 5, free slot 1 first, then slot 0.
  for (bool more = true; more;) {
    more = false;
    for (Slot& s : m_slots) {
      if (s.busy && s.seq == m_merged && s.doneRecords == s.records && s.doneMerges == s.merges) {
        s.busy = false;
        ++m_merged;
        freed = more = true;
      }
    }
  }
  return freed;
}

void BatchPipeline::RunOne(std::unique_lock<std::mutex>& lock, size_t worker) {
  Item item;
  if (!Next(&item)) return;
  ++m_running;
  // Next's increment already claimed the item, so other workers may claim items while this task
  // runs.
  lock.unlock();
  std::exception_ptr failure;
  try {
    m_task(item.merge, item.slot, item.index, worker);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  --m_running;
  Slot& s = m_slots[item.slot];
  bool wake = false;
  if (item.merge) {
    ++s.doneMerges;
  } else if (++s.doneRecords == s.records) {
    wake = true;  // its merges may begin
  }
  if (failure && !m_failure) m_failure = failure;
  if (Settle() || m_failure) wake = true;
  if (wake) m_changed.notify_all();
}

void BatchPipeline::Loop(size_t worker) {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_stop || Claimable(); });
    if (m_stop) return;
    RunOne(lock, worker);
  }
}

}  // namespace mt_detail
