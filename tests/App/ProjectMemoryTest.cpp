// Opening a project over itself, importing over it and closing it: what the
// project held is given back, to the heap and to the system. A program of its own, so that
// the allocator's state is this test's alone.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "App/core/JobPool.h"
#include "support/AllocationMeter.h"
#include "support/DocTestKit.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZR7_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZR7_SANITIZED 1
#endif
#endif
#ifdef ZR7_SANITIZED
// A sanitizer's allocator keeps what was freed for a while (its
// quarantine): what is resident tells nothing of the program's own.
constexpr bool kResidentTells = false;
#else
constexpr bool kResidentTells = true;
#endif

// The memory of this process that is resident now, bytes.
int64_t Resident() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0;
  int64_t pages = 0;
  statm >> size >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

// What the program's other threads (the processing, the box link) do
// meanwhile: threads that take and give back memory. The C library's
// allocator gives each thread an arena of its own and hands arenas over to
// the threads that come after, so a project's next open reads into an
// arena other than the one its former copy was freed into.
void OtherThreadsAllocate() {
  std::vector<CJobPool::Job> jobs;
  for (int k = 0; k < 8; ++k) {
    jobs.push_back([] {
      std::vector<std::vector<char>> blocks;
      for (int j = 0; j < 1000; ++j) blocks.emplace_back(1000, 'x');
      return std::string();
    });
  }
  CJobPool pool(std::move(jobs), 8);
  (void)pool.Wait();
}

// Four sites whose kept segments make a project of about 40 MB.
std::vector<CMtStn> SitesWithSegments() {
  std::vector<CMtStn> sites;
  for (int s = 0; s < 4; ++s) {
    CMtStn site = MakeSite("S" + std::to_string(s), 45.5 + 0.01 * s, 7.25, 40);
    MtFileGroup group;
    group.local.m_path = "/data/S" + std::to_string(s) + ".TS3";
    for (const CMtFreq& record : site.m_freqs) {
      CFreqSegments set;
      set.m_freq = record.m_freq;
      for (int k = 0; k < 600; ++k) set.m_segments.emplace_back(CCrossPow::kChannels, 1.0 + k);
      group.segments.push_back(std::move(set));
    }
    site.m_fileGroups.push_back(std::move(group));
    sites.push_back(std::move(site));
  }
  return sites;
}

TEST(ProjectMemory, WhatAReplacedOrClosedProjectHeldIsGivenBack) {
  DocFixture writer;
  const std::string project = (writer.dir / "big.Zr7").string();
  writer.doc.Work().SetSites(SitesWithSegments());
  ASSERT_TRUE(writer.doc.OnSaveDocument(project));
  writer.doc.Work().SetSites({});
  ASSERT_GT(std::filesystem::file_size(project), uintmax_t{35} << 20);

  // The allocator keeps free memory up to its trim threshold at the top of
  // each arena, a threshold it raises up to 64 MiB as the program frees
  // large blocks: fixed at 4 MiB here, what stays resident is the
  // program's own doing.
  if (kResidentTells) {
    ASSERT_EQ(mallopt(M_MMAP_THRESHOLD, 4 << 20), 1);
    ASSERT_EQ(mallopt(M_TRIM_THRESHOLD, 4 << 20), 1);
  }
  DocFixture f;
  OtherThreadsAllocate();
  (void)malloc_trim(0);
  const int64_t heap0 = zr7test::HeapBytesInUse();
  const int64_t resident0 = Resident();
  ASSERT_TRUE(f.doc.OnOpenDocument(project));
  const int64_t held = zr7test::HeapBytesInUse() - heap0;  // the project's own
  ASSERT_GT(held, int64_t{35} << 20);

  // Opened again over itself: one project is held, and resident, at a time.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    OtherThreadsAllocate();
    ASSERT_TRUE(f.doc.OnOpenDocument(project));
    EXPECT_LE(zr7test::HeapBytesInUse() - heap0, held + held / 50);
    if (kResidentTells) {
      EXPECT_LE(Resident() - resident0, held + held / 2);
    }
  }
  // Replaced by an imported site: the project's memory goes back as well.
  f.ui.openFiles.push_back({(std::filesystem::path(ZR7_TEST_DATA_DIR) / "exchange" / "impedance.edi").string()});
  f.doc.OnImportEdiFiles();
  ASSERT_EQ(f.doc.Sites().size(), 1u);
  EXPECT_LE(zr7test::HeapBytesInUse() - heap0, int64_t{1} << 20);
  if (kResidentTells) {
    EXPECT_LE(Resident() - resident0, held / 4);
  }

  // Closed: the heap is as before the project, and the system has the
  // memory back.
  OtherThreadsAllocate();
  ASSERT_TRUE(f.doc.OnOpenDocument(project));
  f.doc.OnClose();
  ASSERT_TRUE(f.doc.Sites().empty());
  EXPECT_LE(zr7test::HeapBytesInUse() - heap0, int64_t{1} << 20);
  if (kResidentTells) {
    EXPECT_LE(Resident() - resident0, held / 4);
  }
  EXPECT_EQ(f.ui.unscripted, 0);
}

}  // namespace
