// The heap a piece of code takes: a program that links this kit counts every
// block that operator new hands out and delete takes back (the kit replaces
// the global operator new and delete), so a test can bound what an
// operation allocates on its way, freed again or not, and what it still
// holds after.
#pragma once

#include <cstdint>

namespace zr7test {

// The most bytes in use at any moment since construction, above those in
// use at construction. One meter at a time; allocations of every thread
// count.
class PeakAllocation {
 public:
  PeakAllocation();
  int64_t Bytes() const;

 private:
  int64_t m_base;
};

// The bytes that operator new handed out and delete has not yet taken back,
// over all threads.
int64_t HeapBytesInUse();

}  // namespace zr7test
