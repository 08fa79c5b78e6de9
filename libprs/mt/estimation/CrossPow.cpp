// Cross-power stack: packing, weighted merge and removal, accessors, segment
// building from window spectra and the EDI channel order.
#include "libprs/mt/estimation/CrossPow.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "libprs/mt/detail/CrossPowMath.h"
#include "libprs/mt/detail/SpecKernels.h"

using cplx = std::complex<double>;

namespace mt_detail {

HermitianMatrix Unpack(const CCrossPow& cp) {
  const int n = cp.Size();
  HermitianMatrix s(n, std::vector<cplx>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) s[i][j] = cp.GetElement(i, j);
  return s;
}

// Only the diagonal and upper triangle are written, because SetElement with i < j already fills
// both the real slot below and the imaginary slot above. Only the first min(stack size, rows of s)
// channels are copied.
void Pack(const HermitianMatrix& s, CCrossPow& cp) {
  const int n = std::min(cp.Size(), static_cast<int>(s.size()));
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) cp.SetElement(i, j, s[i][j]);
}

}  // namespace mt_detail

bool CrossPowMatrix::operator==(const CrossPowMatrix& other) const {
  if (m_n != other.m_n) return false;
  // Only the first m_n values of the first m_n rows are compared, so the unused tail of each fixed
  // row never affects equality.
  for (size_t i = 0; i < size(); ++i)
    if (!std::equal(m_rows[i].begin(), m_rows[i].begin() + m_n, other.m_rows[i].begin()))
      return false;
  return true;
}

CCrossPow::CCrossPow() : CCrossPow(kChannels, 0.0) {}

CCrossPow::CCrossPow(int n, double weight) : Matrix(n), Weight(weight) {}

void CCrossPow::Init(int n) {
  Matrix = CrossPowMatrix(n);
  Weight = 0.0;
}

void CCrossPow::Zero() {
  for (auto& row : Matrix) std::fill(row.begin(), row.end(), 0.0);
  Weight = 0.0;
}

void CCrossPow::SetElement(int i, int j, cplx value) {
  const int n = Size();
  if (i < 0 || j < 0 || i >= n || j >= n) return;
  if (i == j) {
    // A diagonal entry keeps only the real part, since an auto power has no imaginary part.
    Matrix[i][i] = value.real();
  } else if (i < j) {
    Matrix[j][i] = value.real();
    Matrix[i][j] = value.imag();
  } else {
    // Conjugating and swapping keeps one write path. For example, S(2,0) = 1+2i is stored as
    // S(0,2) = 1-2i, giving Matrix[2][0] = 1 and Matrix[0][2] = -2.
    SetElement(j, i, std::conj(value));
  }
}

void CCrossPow::Add(const CCrossPow& other) {
  const double w1 = Weight;
  const double w2 = other.Weight;
  if (w1 < 0.0 || w2 <= 0.0) return;
  // With w1 = 3 and w2 = 1, a = 0.75 and b = 0.25. With w1 = 0, a = 0 and b = 1, so the member is
  // copied.
  const double a = w1 / (w1 + w2);
  const double b = w2 / (w1 + w2);
  const size_t n = std::min(Matrix.size(), other.Matrix.size());
  for (size_t i = 0; i < n; ++i) {
    auto& row = Matrix[i];
    const auto& orow = other.Matrix[i];
    for (size_t j = 0; j < n && j < row.size() && j < orow.size(); ++j)
      row[j] = a * row[j] + b * orow[j];
  }
  Weight = w1 + w2;
}

void CCrossPow::Remove(const CCrossPow& other) {
  const double w1 = Weight;
  const double w2 = other.Weight;
  // Requiring w1 > w2 keeps d above 0, so the divisions below never divide by zero or by a
  // negative weight.
  if (!(w1 > w2 && w2 > 0.0)) return;
  const double d = w1 - w2;
  // With w1 = 4 and w2 = 1, d = 3, a = 4/3 and b = 1/3. Then a·m - b·x, with m = (3·m_old + x)/4,
  // gives back m_old.
  const double a = w1 / d;
  const double b = w2 / d;
  const size_t n = std::min(Matrix.size(), other.Matrix.size());
  for (size_t i = 0; i < n; ++i) {
    auto& row = Matrix[i];
    const auto& orow = other.Matrix[i];
    for (size_t j = 0; j < n && j < row.size() && j < orow.size(); ++j)
      row[j] = a * row[j] - b * orow[j];
  }
  Weight = d;
}

double CCrossPow::Coherency(int i, int j) const {
  const double sii = GetElement(i, i).real();
  const double sjj = GetElement(j, j).real();
  // A dead channel would divide by zero, so the coherency reads as 0 instead.
  if (sii == 0.0 || sjj == 0.0) return 0.0;
  return std::sqrt(std::norm(GetElement(i, j)) / (sii * sjj));
}

double CCrossPow::GetChanAmp(int c) const { return std::sqrt(GetElement(c, c).real()); }

namespace {

// A length of 0 or below leaves the amplitude unscaled.
double PerLength(double value, double length) { return length > 0.0 ? value / length : value; }

}  // namespace

double CCrossPow::GetExAmp(double length) const { return PerLength(GetChanAmp(ChannelSlot::Ex) * 1e6, length); }
double CCrossPow::GetEyAmp(double length) const { return PerLength(GetChanAmp(ChannelSlot::Ey) * 1e6, length); }
double CCrossPow::GetRxAmp(double length) const { return PerLength(GetChanAmp(ChannelSlot::Rx) * 1e6, length); }
double CCrossPow::GetHxAmp() const { return GetChanAmp(ChannelSlot::Hx) * 1000.0; }
double CCrossPow::GetHyAmp() const { return GetChanAmp(ChannelSlot::Hy) * 1000.0; }

void CCrossPow::ReverseChannel(int c) {
  if (c < 0 || c >= Size()) return;
  for (int k = 0; k < Size(); ++k) {
    if (k == c) continue;
    // Negating both packed slots flips the real and imaginary parts of S(c, k), which is X_c times
    // -1. Skipping k == c leaves the auto power unchanged.
    Matrix[c][k] = -Matrix[c][k];
    Matrix[k][c] = -Matrix[k][c];
  }
}

void CCrossPow::SwapChannels(int i, int j) {
  const int n = Size();
  if (i < 0 || j < 0 || i >= n || j >= n || i == j) return;
  // Entries move as stored, so for a pair whose index order flips, the packing rule now reads its
  // value from the other triangle.
  std::swap(Matrix[i], Matrix[j]);
  for (auto& row : Matrix) std::swap(row[i], row[j]);
}

CCrossPow SumCrossPowList(const std::vector<CCrossPow>& list, const std::vector<bool>& mask) {
  // The sum starts at weight 0, so Add copies the first accepted member outright.
  CCrossPow sum;
  for (size_t k = 0; k < list.size(); ++k) {
    // With a non-empty mask, a member beyond the mask's length counts as unselected.
    if (!mask.empty() && (k >= mask.size() || !mask[k])) continue;
    if (list[k].Weight <= 0.0) continue;
    sum.Add(list[k]);
  }
  return sum;
}

bool CalcSegCrossPow(CCrossPow& total, std::vector<CCrossPow>& segments,
                     const std::vector<std::vector<cplx>>& spectra, int groupSize, int divisor) {
  if (spectra.size() < 2) return false;
  const size_t nch = std::min<size_t>(spectra.size(), CCrossPow::kChannels);
  size_t nw = spectra[0].size();
  // The window count is that of the shortest channel, so every channel contributes the same
  // windows.
  for (size_t c = 1; c < nch; ++c) nw = std::min(nw, spectra[c].size());
  // For example, divisor 4 gives each window weight 0.25, while a divisor of 0 or 1 gives weight
  // 1.
  const double weight = divisor >= 2 ? 1.0 / divisor : 1.0;

  // Every window of a segment has the same weight, so the segment is their
  // plain mean, and the total takes each segment by weight (the same
  // weighted mean as taking the windows one by one).
  std::vector<double> parts(2 * nch * nw);
  const double* re[CCrossPow::kChannels];
  const double* im[CCrossPow::kChannels];
  for (size_t c = 0; c < nch; ++c) {
    // Channel c owns 2·nw doubles: nw real parts followed by nw imaginary parts. re[c] and im[c]
    // point at the two halves.
    double* r = parts.data() + 2 * c * nw;
    for (size_t t = 0; t < nw; ++t) {
      r[t] = spectra[c][t].real();
      r[nw + t] = spectra[c][t].imag();
    }
    re[c] = r;
    im[c] = r + nw;
  }
  std::vector<mt_detail::SegmentSums> sums;
  mt_detail::SegmentCrossPowers(re, im, static_cast<int>(nch), nw,
                                static_cast<size_t>(std::max(groupSize, 0)), sums);
  for (const mt_detail::SegmentSums& s : sums) {
    CCrossPow segment;
    mt_detail::ToCrossPow(s, weight, segment);
    // The segment is merged into total before it is moved into the list.
    total.Add(segment);
    segments.push_back(std::move(segment));
  }
  return true;
}

void ReorderEdiCrossPow(CCrossPow& stack) {
  // Internal channel k comes from EDI channel kFrom[k].
  static constexpr std::array<int, 5> kFrom = {3, 4, 0, 1, 2};
  const int n = stack.Size();
  if (n < 5) return;
  const mt_detail::HermitianMatrix s = mt_detail::Unpack(stack);
  std::vector<int> from(n);
  // Channels 5 and 6 map to themselves.
  for (int k = 0; k < n; ++k) from[k] = k < 5 ? kFrom[k] : k;
  mt_detail::HermitianMatrix r(n, std::vector<cplx>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) r[i][j] = s[from[i]][from[j]];
  mt_detail::Pack(r, stack);
}

std::string GetChanName(int index) {
  static constexpr std::array<const char*, 9> kNames = {"Ex",  "Ey",  "Hx",  "Hy", "Hz",
                                                        "Rx1", "Ry1", "Rx2", "Ry2"};
  // Any index outside 0 to 8 gives an empty name.
  if (index < 0 || index >= static_cast<int>(kNames.size())) return {};
  return kNames[index];
}
