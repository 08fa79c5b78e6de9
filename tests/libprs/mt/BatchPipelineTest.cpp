// The batch threads of a site's processing: every item runs once, the
// second step only after the whole first, and a failure ends the batch.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "libprs/mt/BatchPool.h"

namespace {

using mt_detail::BatchPool;

TEST(BatchPool, RunsEveryItemOnceAndTheSecondStepAfterTheFirst) {
  for (size_t workers : {1u, 3u, 8u}) {
    BatchPool pool(workers);
    for (int batch = 0; batch < 20; ++batch) {
      const size_t items0 = 1 + static_cast<size_t>(batch) * 3 % 17, items1 = static_cast<size_t>(batch) % 5;
      std::vector<std::atomic<int>> runs0(items0), runs1(items1);
      std::atomic<size_t> ended0{0};
      std::atomic<bool> early{false}, badWorker{false};
      pool.Start(items0, items1, [&](int step, size_t item, size_t worker) {
        if (worker >= workers) badWorker = true;
        if (step == 0) {
          ++runs0[item];
          ++ended0;
        } else {
          if (ended0 != items0) early = true;
          ++runs1[item];
        }
      });
      pool.Finish();
      for (const auto& r : runs0) EXPECT_EQ(r, 1) << workers << " workers, batch " << batch;
      for (const auto& r : runs1) EXPECT_EQ(r, 1) << workers << " workers, batch " << batch;
      EXPECT_FALSE(early) << workers << " workers, batch " << batch;
      EXPECT_FALSE(badWorker);
    }
  }
}

// A failing item: Finish rethrows it, nothing of the second step runs, and
// the next batch runs whole.
TEST(BatchPool, AFailureEndsTheBatchAndIsRethrown) {
  BatchPool pool(4);
  std::atomic<int> second{0};
  pool.Start(30, 10, [&](int step, size_t item, size_t) {
    if (step == 1) ++second;
    if (step == 0 && item == 7) throw std::runtime_error("record 7");
  });
  EXPECT_THROW(
      {
        try {
          pool.Finish();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "record 7");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(second, 0);

  std::atomic<int> all{0};
  pool.Start(12, 3, [&](int, size_t, size_t) { ++all; });
  pool.Finish();
  EXPECT_EQ(all, 15);
  pool.Finish();  // no batch: nothing
}

// A pool given up while its batch runs (the reading failed) waits for the
// items running and skips the rest.
TEST(BatchPool, EndsWhileABatchRuns) {
  std::atomic<int> runs{0};
  {
    BatchPool pool(4);
    pool.Start(1000, 10, [&](int, size_t, size_t) { ++runs; });
  }
  EXPECT_LE(runs, 1010);
}

}  // namespace
