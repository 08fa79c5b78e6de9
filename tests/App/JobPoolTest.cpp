// The worker pool of the processing commands.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "App/core/JobPool.h"
#include "libprs/common/TimeHelpers.h"

namespace {

TEST(JobPool, RunsEveryJobOnItsThreadsAndKeepsTheErrorsApart) {
  std::atomic<int> running{0}, most{0};
  std::vector<CJobPool::Job> jobs;
  for (int i = 0; i < 9; ++i) {
    jobs.push_back([&, i]() -> std::string {
      const int now = ++running;
      int seen = most.load();
      // compare_exchange_weak reloads seen when it fails, so the loop ends once most already holds
      // now or more; most ends as the peak number of jobs running at once.
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      SleepMs(5);
      --running;
      if (i == 4) throw std::runtime_error("bad record");
      return i % 3 == 0 ? "site " + std::to_string(i) : "";
    });
  }
  CJobPool pool(std::move(jobs), 3);
  EXPECT_EQ(pool.Threads(), 3u);
  const std::vector<std::string>& errors = pool.Wait();
  EXPECT_TRUE(pool.Finished());
  // Each result keeps its job's index: job 4's exception becomes its own entry with a prefix,
  // while jobs 0, 3 and 6 give their site text.
  EXPECT_EQ(errors, (std::vector<std::string>{"site 0", "", "", "site 3", "Processing failed: bad record", "",
                                              "site 6", "", ""}));
  EXPECT_LE(most.load(), 3);

  CJobPool none({});
  EXPECT_TRUE(none.Finished());
  EXPECT_EQ(none.Threads(), 0u);
}

}  // namespace
