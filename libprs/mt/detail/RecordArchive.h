// Archive helpers shared by the record layouts of this library only.
#pragma once

#include <cstdint>

#include "libprs/mt/estimation/CrossPow.h"
#include "platform/archive/Archive.h"

namespace mt_detail {

// Largest stored matrix dimension: the records hold 7 x 7 stacks.
constexpr int32_t kMaxMatrix = CCrossPow::kChannels;

// Reserved fields: written as zeros, read and ignored.
template <typename T>
void IoReserved(CArchive& ar, int count) {
  for (int i = 0; i < count; ++i) {
    T zero{};
    ar.Io(zero);
  }
}

// The top-left d x d block of a stack's matrix, row by row; entries beyond
// the stack's own size are written as 0.
inline void WriteMatrix(CArchive& ar, const CCrossPow& cp, int32_t d) {
  for (int32_t i = 0; i < d; ++i)
    for (int32_t j = 0; j < d; ++j)
      ar.WriteF64(i < cp.Size() && j < static_cast<int32_t>(cp.Matrix[i].size()) ? cp.Matrix[i][j]
                                                                                  : 0.0);
}

// Stores the block, or reads it into a stack of at least d x d.
inline void IoMatrix(CArchive& ar, CCrossPow& cp, int32_t d) {
  if (ar.IsStoring()) return WriteMatrix(ar, cp, d);
  for (int32_t i = 0; i < d; ++i)
    for (int32_t j = 0; j < d; ++j) cp.Matrix[i][j] = ar.ReadF64();
}

// A stored matrix dimension must lie in 0 to kMaxMatrix.
inline int32_t CheckDimension(int32_t d) {
  if (d < 0 || d > kMaxMatrix)
    throw CArchiveException(CArchiveException::badFormat,
                            "a site record holds an impossible matrix size");
  return d;
}

}  // namespace mt_detail
