// The threads of a site's processing: every record and merge runs once, a
// batch merges only after all its records and after the batch before it,
// the records of a later batch do not wait for an earlier batch to end, and
// a failure or an early end stops what has not begun.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "libprs/mt/detail/BatchPipeline.h"

namespace {

using mt_detail::BatchPipeline;

constexpr size_t kSlots = 3;

TEST(BatchPipeline, RunsEveryItemOnceAndMergesInOrder) {
  for (size_t workers : {1u, 3u, 8u}) {
    constexpr int kBatches = 40;
    std::vector<size_t> records(kBatches), merges(kBatches);
    std::vector<std::atomic<int>> recordRuns(kBatches * 17), mergeRuns(kBatches * 5);
    std::vector<std::atomic<int>> transformed(kBatches), merged(kBatches);
    std::array<int, kSlots> batchIn{};
    std::atomic<bool> early{false}, badWorker{false};
    BatchPipeline pipeline(workers, kSlots, [&](bool merge, size_t slot, size_t item, size_t worker) {
      if (worker >= workers) badWorker = true;
      const int b = batchIn[slot];
      if (!merge) {
        ++recordRuns[static_cast<size_t>(b) * 17 + item];
        ++transformed[static_cast<size_t>(b)];
        return;
      }
      if (transformed[static_cast<size_t>(b)] != static_cast<int>(records[static_cast<size_t>(b)]) ||
          (b > 0 && merged[static_cast<size_t>(b) - 1] != static_cast<int>(merges[static_cast<size_t>(b) - 1])))
        early = true;
      ++mergeRuns[static_cast<size_t>(b) * 5 + item];
      ++merged[static_cast<size_t>(b)];
    });
    for (int b = 0; b < kBatches; ++b) {
      const size_t slot = static_cast<size_t>(b) % kSlots;
      pipeline.Wait(slot);
      records[static_cast<size_t>(b)] = static_cast<size_t>(b * 7 % 18);  // 0 .. 17
      merges[static_cast<size_t>(b)] = static_cast<size_t>(b % 6);        // 0 .. 5
      batchIn[slot] = b;
      pipeline.Submit(slot, records[static_cast<size_t>(b)], merges[static_cast<size_t>(b)]);
    }
    for (size_t slot = 0; slot < kSlots; ++slot) pipeline.Wait(slot);
    for (int b = 0; b < kBatches; ++b) {
      for (size_t i = 0; i < 17; ++i)
        EXPECT_EQ(recordRuns[static_cast<size_t>(b) * 17 + i], i < records[static_cast<size_t>(b)] ? 1 : 0)
            << workers << " workers, batch " << b;
      for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(mergeRuns[static_cast<size_t>(b) * 5 + i], i < merges[static_cast<size_t>(b)] ? 1 : 0)
            << workers << " workers, batch " << b;
    }
    EXPECT_FALSE(early) << workers << " workers";
    EXPECT_FALSE(badWorker);
  }
}

// A slow record of one batch does not hold back the next batch's records:
// the first batch's only record waits (at most a minute) until a record of
// the second has run.
TEST(BatchPipeline, ALaterBatchsRecordsRunBeforeAnEarlierBatchEnds) {
  std::mutex mutex;
  std::condition_variable changed;
  bool laterRan = false, gaveUp = false;
  BatchPipeline pipeline(3, kSlots, [&](bool merge, size_t slot, size_t, size_t) {
    if (merge) return;
    std::unique_lock<std::mutex> lock(mutex);
    if (slot == 1) {
      laterRan = true;
      changed.notify_all();
    } else if (!changed.wait_for(lock, std::chrono::minutes(1), [&] { return laterRan; })) {
      gaveUp = true;
    }
  });
  pipeline.Submit(0, 1, 2);
  pipeline.Submit(1, 4, 2);
  pipeline.Wait(0);
  pipeline.Wait(1);
  EXPECT_TRUE(laterRan);
  EXPECT_FALSE(gaveUp);
}

// A failing record: Wait rethrows it, and no merge runs after it.
TEST(BatchPipeline, AFailureStopsWhatHasNotBegunAndIsRethrown) {
  std::atomic<int> mergesRun{0};
  BatchPipeline pipeline(4, kSlots, [&](bool merge, size_t, size_t item, size_t) {
    if (merge) ++mergesRun;
    if (!merge && item == 7) throw std::runtime_error("record 7");
  });
  pipeline.Submit(0, 30, 10);
  pipeline.Submit(1, 30, 10);
  EXPECT_THROW(
      {
        try {
          pipeline.Wait(1);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "record 7");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(mergesRun, 0);
}

// A merge that ends the pipeline after its batch: the later batches merge
// nothing, their slots come free, and the batch itself merges whole.
TEST(BatchPipeline, EndAfterSkipsTheLaterBatches) {
  for (size_t workers : {1u, 4u}) {
    std::atomic<int> merges[kSlots] = {};
    BatchPipeline* self = nullptr;
    BatchPipeline pipeline(workers, kSlots, [&](bool merge, size_t slot, size_t, size_t) {
      if (!merge) return;
      ++merges[slot];
      if (slot == 0) self->EndAfter(slot);
    });
    self = &pipeline;
    pipeline.Submit(0, 5, 3);
    pipeline.Submit(1, 5, 3);
    pipeline.Submit(2, 5, 3);
    for (size_t slot = 0; slot < kSlots; ++slot) pipeline.Wait(slot);
    EXPECT_EQ(merges[0], 3) << workers;
    EXPECT_EQ(merges[1], 0) << workers;
    EXPECT_EQ(merges[2], 0) << workers;
    pipeline.Submit(0, 2, 2);  // handed over after the end: skipped too
    pipeline.Wait(0);
    EXPECT_EQ(merges[0], 3) << workers;
  }
}

// A pipeline given up while batches run (the reading failed) waits for the
// items running and skips the rest.
TEST(BatchPipeline, EndsWhileBatchesRun) {
  std::atomic<int> runs{0};
  {
    BatchPipeline pipeline(4, kSlots, [&](bool, size_t, size_t, size_t) { ++runs; });
    pipeline.Submit(0, 1000, 10);
    pipeline.Submit(1, 1000, 10);
  }
  EXPECT_LE(runs, 2020);
}

}  // namespace
