// The inner loops of site processing in a form the vector units can run:
// the plan's targets bundled by level, window length and step so that the
// kernels of up to three targets share one pass over a window; decimation
// four outputs at a time; segment cross powers from the window spectra as
// separate real and imaginary arrays. Wider vectors are taken at run time
// when the processor has them (AVX2 with FMA), so the build needs no
// machine-specific flag. Private to this library.
//
// Everything here is const once built, except the work buffers, which each
// thread owns: several threads may transform records with one SpecKernels.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "libprs/mt/records/MtCodes.h"

class CCrossPow;
class CSpecPlan;

namespace mt_detail {

// Channels of a cross-power matrix (the cross powers' slots).
constexpr int kSlots = ChannelSlot::kCount;

// A segment's mean cross powers, packed like a CCrossPow matrix of 7
// channels (auto powers on the diagonal, real parts below it, imaginary
// parts above it), with the number of windows averaged.
struct SegmentSums {
  std::array<double, kSlots * kSlots> m{};
  int32_t count = 0;
};

// Scratch space of one thread's transforms.
struct SpecWork {
  std::vector<double> x, even, odd;
};

// One pass of up to three targets that share a level, kernel length, step
// and window count.
struct SpecBundle {
  int32_t level = 0;
  int32_t taps = 0;
  int32_t step = 0;
  int32_t windows = 0;
  std::vector<int32_t> targets;  // flat target indices
  // Kernels interleaved in blocks of four samples: for block b, target q,
  // the four real parts, then the four imaginary parts.
  std::vector<double> kernel;
  double invM = 0.0, meanT = 0.0, stt = 0.0, invStt = 0.0;
  std::vector<std::complex<double>> sumK, sumKc;  // per target: sum K, sum K (t - T/M)
};

// A spectral plan prepared for records of one level-0 length. Targets are
// numbered flat: level by level, entry by entry, as the plan holds them.
class SpecKernels {
 public:
  // Prepares the plan's targets for series of `length` samples: the window
  // counts of CSpecPlan::CountWindowsFor, no windows for a target whose last
  // window would not fit in its level (a hand-made plan), and the bundles.
  void Build(const CSpecPlan& plan, int32_t length);

  int32_t Length() const { return m_length; }
  size_t Targets() const { return m_windows.size(); }
  // Windows of a target for this length (0: none).
  int32_t Windows(size_t target) const { return m_windows[target]; }
  // Doubles of one channel's spectra, and where a target's begin: its
  // windows' real parts, then their imaginary parts.
  size_t ChannelSize() const { return m_channelSize; }
  size_t Offset(size_t target) const { return m_offsets[target]; }

  // The calibrated window spectra of one channel, as CSpecPlan::CalcSpectra
  // defines them: series holds Length() samples, stride floats apart (a
  // channel of a record stored sample by sample; 0 repeats one sample);
  // calib one factor per target (the channel slot's); out ChannelSize()
  // doubles, written for every target with windows.
  void Transform(const float* series, const std::complex<double>* calib, SpecWork& work,
                 double* out, size_t stride = 1) const;

 private:
  int32_t m_length = 0;
  int32_t m_lastLevel = -1;  // deepest level with a bundle
  std::vector<double> m_filter;
  std::vector<int32_t> m_windows;
  std::vector<size_t> m_offsets;
  size_t m_channelSize = 0;
  std::vector<SpecBundle> m_bundles;  // by level
};

// Cross powers of the windows of one target: re[c], im[c] hold the spectra
// of nw windows of channel c (c < nch <= 7; the other channels are zero).
// Windows are averaged in runs of groupSize (the last run may be shorter;
// groupSize 0: one run of all), each run appended to out.
void SegmentCrossPowers(const double* const* re, const double* const* im, int nch, size_t nw,
                        size_t groupSize, std::vector<SegmentSums>& out);

// A segment as a 7-channel stack of weight count * windowWeight.
void ToCrossPow(const SegmentSums& s, double windowWeight, CCrossPow& out);

// Asks the system to back a large block with large pages where it can
// (fewer page faults while it fills); nothing else changes.
void AdviseLargePages(void* data, size_t bytes);

// Makes the pages of a block of this process's own heap memory that is
// about to be written present in one step instead of one fault per page
// (a block's first and last pages may hold other data: their contents are
// kept).
void PrepareToWrite(void* data, size_t bytes);

// Low-pass with filter h (m taps) and halving, on a series of n values held
// in double but rounded to single precision: output i = sum over t of h(t)
// x(2i + m - 1 - t), rounded to single precision, (n - m + 1) / 2 values
// (none when n < m), written over the front of x. The values after the new
// end are set to zero up to the old end or 8 on. Returns the new length.
size_t DecimateInPlace(const std::vector<double>& h, double* x, size_t n, SpecWork& work);

}  // namespace mt_detail
