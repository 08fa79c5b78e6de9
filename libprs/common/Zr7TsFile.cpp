// Reading TS files record by record.
#include "libprs/common/Zr7TsFile.h"

#include "libprs/common/AtomicFile.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int kRate75 = 75;

// Reads the iovecs' bytes from offset on; the number of bytes read, which is
// short only at the end of the file, or -1 on a read error.
int64_t ReadFullyAt(int fd, iovec* iov, int count, int64_t offset) {
  int64_t total = 0;
  while (count > 0) {
    const ssize_t got = ::preadv(fd, iov, count, offset + total);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    total += got;
    for (std::size_t left = static_cast<std::size_t>(got); left > 0 && count > 0;) {
      if (left >= iov->iov_len) {
        left -= iov->iov_len;
        ++iov;
        --count;
      } else {
        iov->iov_base = static_cast<char*>(iov->iov_base) + left;
        iov->iov_len -= left;
        left = 0;
      }
    }
    while (count > 0 && iov->iov_len == 0) {
      ++iov;
      --count;
    }
  }
  return total;
}

// Samples split per chunk of at most this many floats: the chunk stays in the
// processor's cache between the read and the split, which keeps the reader
// close to the speed of a plain read of the file.
constexpr std::size_t kChunkFloats = 64 * 1024;

#if defined(__x86_64__)
// Splits count samples of five interleaved channels, four samples (five
// vectors) at a time: each output vector takes two lanes from each of two
// source vectors and joins them.
void SplitFive(const float* data, std::size_t count, float* const* dst) {
  std::size_t s = 0;
  for (; s + 4 <= count; s += 4) {
    const float* p = data + s * 5;
    const __m128 v0 = _mm_loadu_ps(p), v1 = _mm_loadu_ps(p + 4), v2 = _mm_loadu_ps(p + 8);
    const __m128 v3 = _mm_loadu_ps(p + 12), v4 = _mm_loadu_ps(p + 16);
    // pick(a, b, i, j) = {a[i], a[i], b[j], b[j]}; join(lo, hi) = {lo[0], lo[2], hi[0], hi[2]}.
#define ZR7_PICK(a, b, i, j) _mm_shuffle_ps(a, b, _MM_SHUFFLE(j, j, i, i))
#define ZR7_JOIN(lo, hi) _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))
    _mm_storeu_ps(dst[0] + s, ZR7_JOIN(ZR7_PICK(v0, v1, 0, 1), ZR7_PICK(v2, v3, 2, 3)));
    _mm_storeu_ps(dst[1] + s, ZR7_JOIN(ZR7_PICK(v0, v1, 1, 2), ZR7_PICK(v2, v4, 3, 0)));
    _mm_storeu_ps(dst[2] + s, ZR7_JOIN(ZR7_PICK(v0, v1, 2, 3), ZR7_PICK(v3, v4, 0, 1)));
    _mm_storeu_ps(dst[3] + s, ZR7_JOIN(ZR7_PICK(v0, v2, 3, 0), ZR7_PICK(v3, v4, 1, 2)));
    _mm_storeu_ps(dst[4] + s, ZR7_JOIN(ZR7_PICK(v1, v2, 0, 1), ZR7_PICK(v3, v4, 2, 3)));
#undef ZR7_PICK
#undef ZR7_JOIN
  }
  for (; s < count; ++s) {
    for (int c = 0; c < 5; ++c) dst[c][s] = data[s * 5 + c];
  }
}
#endif

#if defined(__x86_64__)
// Lanes of the k-th of five vectors of eight floats (five interleaved
// channels, eight samples) that hold samples of channel c. As 5 and 8 share
// no factor, each lane holds a sample of c in exactly one of the vectors.
constexpr int FiveLanes(int c, int k) {
  int lanes = 0;
  for (int s = 0; s < 8; ++s) {
    if ((5 * s + c) / 8 == k) lanes |= 1 << ((5 * s + c) % 8);
  }
  return lanes;
}

// Channel c of eight samples: its lanes gathered from the five vectors by
// blends, then put in sample order by one permutation.
template <int C>
__attribute__((target("avx2"))) inline __m256 PickFive(const __m256* v) {
  __m256 mixed = _mm256_blend_ps(v[0], v[1], FiveLanes(C, 1));
  mixed = _mm256_blend_ps(mixed, v[2], FiveLanes(C, 2));
  mixed = _mm256_blend_ps(mixed, v[3], FiveLanes(C, 3));
  mixed = _mm256_blend_ps(mixed, v[4], FiveLanes(C, 4));
  const __m256i order = _mm256_setr_epi32((C + 0) % 8, (C + 5) % 8, (C + 10) % 8, (C + 15) % 8,
                                          (C + 20) % 8, (C + 25) % 8, (C + 30) % 8, (C + 35) % 8);
  return _mm256_permutevar8x32_ps(mixed, order);
}

// SplitFive with eight samples (five 256-bit vectors) at a time.
__attribute__((target("avx2"))) void SplitFiveWide(const float* data, std::size_t count, float* const* dst) {
  float* const d0 = dst[0];
  float* const d1 = dst[1];
  float* const d2 = dst[2];
  float* const d3 = dst[3];
  float* const d4 = dst[4];
  std::size_t s = 0;
  for (; s + 8 <= count; s += 8) {
    const float* p = data + s * 5;
    const __m256 v[5] = {_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8), _mm256_loadu_ps(p + 16),
                         _mm256_loadu_ps(p + 24), _mm256_loadu_ps(p + 32)};
    _mm256_storeu_ps(d0 + s, PickFive<0>(v));
    _mm256_storeu_ps(d1 + s, PickFive<1>(v));
    _mm256_storeu_ps(d2 + s, PickFive<2>(v));
    _mm256_storeu_ps(d3 + s, PickFive<3>(v));
    _mm256_storeu_ps(d4 + s, PickFive<4>(v));
  }
  for (; s < count; ++s) {
    for (int c = 0; c < 5; ++c) dst[c][s] = data[s * 5 + c];
  }
}

bool HasAvx2() {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
}
#endif

#if defined(__x86_64__)
// The floats from i on, in steps of 32, whose magnitude's bits exceed limit
// (as integers: for floats of one sign their bits order as their values do,
// and NaN and the infinities lie above every finite float); i is left at the
// first float not looked at.
__attribute__((target("avx2"))) inline __m256i Beyond(const float* p, __m256i magnitude, __m256i limit) {
  return _mm256_cmpgt_epi32(_mm256_and_si256(_mm256_castps_si256(_mm256_loadu_ps(p)), magnitude), limit);
}

__attribute__((target("avx2"))) bool AnyBeyondWide(const float* data, std::size_t count, uint32_t limitBits,
                                                   std::size_t& i) {
  const __m256i magnitude = _mm256_set1_epi32(0x7fffffff);
  const __m256i limit = _mm256_set1_epi32(static_cast<int32_t>(limitBits));
  __m256i seen = _mm256_setzero_si256();
  for (; i + 32 <= count; i += 32) {
    const __m256i a = _mm256_or_si256(Beyond(data + i, magnitude, limit), Beyond(data + i + 8, magnitude, limit));
    const __m256i b =
        _mm256_or_si256(Beyond(data + i + 16, magnitude, limit), Beyond(data + i + 24, magnitude, limit));
    seen = _mm256_or_si256(seen, _mm256_or_si256(a, b));
  }
  return _mm256_movemask_epi8(seen) != 0;
}

// As AnyBeyondWide, eight floats at a time.
bool AnyBeyond(const float* data, std::size_t count, uint32_t limitBits, std::size_t& i) {
  const __m128i magnitude = _mm_set1_epi32(0x7fffffff);
  const __m128i limit = _mm_set1_epi32(static_cast<int32_t>(limitBits));
  __m128i seen = _mm_setzero_si128();
  for (; i + 8 <= count; i += 8) {
    const __m128i a = _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(data + i)), magnitude);
    const __m128i b = _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(data + i + 4)), magnitude);
    seen = _mm_or_si128(seen, _mm_or_si128(_mm_cmpgt_epi32(a, limit), _mm_cmpgt_epi32(b, limit)));
  }
  return _mm_movemask_epi8(seen) != 0;
}
#endif

// The bits of a float's magnitude, which order as the magnitudes do.
uint32_t MagnitudeBits(float value) { return std::bit_cast<uint32_t>(value) & 0x7fffffffu; }

// How the count floats stand against a limit (the bits of a finite,
// non-negative float): all within it, one beyond it but none that is not a
// number, or one that is not a number (NaN or an infinity), which names the
// record first (the order of the values). A record is checked as it is
// read, while it is in the cache, by vector compares of the magnitudes'
// bits: a small part of the cost of the read. Only a chunk that fails is
// looked at again, sample by sample.
enum class SampleCheck { Within, Beyond, NotFinite };

SampleCheck CheckSamples(const float* data, std::size_t count, uint32_t limitBits) {
  std::size_t i = 0;
  bool beyond = false;
#if defined(__x86_64__)
  beyond = HasAvx2() ? AnyBeyondWide(data, count, limitBits, i) : AnyBeyond(data, count, limitBits, i);
  if (beyond) i = 0;
#endif
  for (; i < count; ++i) {
    if (!std::isfinite(data[i])) return SampleCheck::NotFinite;
    beyond = beyond || MagnitudeBits(data[i]) > limitBits;
  }
  return beyond ? SampleCheck::Beyond : SampleCheck::Within;
}

// The worse of two checks.
SampleCheck Worse(SampleCheck a, SampleCheck b) { return std::max(a, b); }

// Writes count samples of sample-major data of nch channels into the vectors
// of out, from sample first on: out[k] takes the k-th channel that the mask
// keeps (every channel when the mask's size is not nch). The vectors hold
// first + count samples at least.
void SplitSamples(const float* data, std::size_t count, int nch, const std::vector<bool>& mask,
                  std::vector<std::vector<float>>& out, std::size_t first) {
#if defined(__x86_64__)
  if (nch == 5 && out.size() == 5) {
    float* const dst[5] = {out[0].data() + first, out[1].data() + first, out[2].data() + first,
                           out[3].data() + first, out[4].data() + first};
    if (HasAvx2()) {
      SplitFiveWide(data, count, dst);
    } else {
      SplitFive(data, count, dst);
    }
    return;
  }
#endif
  const bool useMask = mask.size() == static_cast<std::size_t>(nch);
  const std::size_t stride = static_cast<std::size_t>(nch);
  std::size_t k = 0;
  for (int c = 0; c < nch; ++c) {
    if (useMask && !mask[static_cast<std::size_t>(c)]) continue;
    float* dst = out[k++].data() + first;
    const float* src = data + c;
    for (std::size_t s = 0; s < count; ++s) dst[s] = src[s * stride];
  }
}

// One vector of nsamp samples per channel that the mask keeps.
void ShapeChannels(std::vector<std::vector<float>>& out, int nch, int nsamp, const std::vector<bool>& mask) {
  const bool useMask = mask.size() == static_cast<std::size_t>(nch);
  std::size_t kept = 0;
  for (int c = 0; c < nch; ++c) kept += !useMask || mask[static_cast<std::size_t>(c)] ? 1 : 0;
  out.resize(kept);
  for (std::vector<float>& channel : out) channel.resize(static_cast<std::size_t>(nsamp));
}

// Removes each channel's mean: the sum in single precision in sample order,
// divided by the sample count as a single-precision number. The box's 75 Hz
// band carries a slowly drifting offset that would swamp the display.
void RemoveChannelMeans(std::vector<std::vector<float>>& channels) {
  for (std::vector<float>& channel : channels) {
    if (channel.empty()) continue;
    float sum = 0.0f;
    for (float v : channel) sum += v;
    const float mean = sum / static_cast<float>(channel.size());
    for (float& v : channel) v -= mean;
  }
}

}  // namespace

CZr7TsFile::CZr7TsFile() : m_chMask(kTsMaxChannels, true) {}

CZr7TsFile::~CZr7TsFile() { CloseFile(); }

void CZr7TsFile::CloseFile() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

void CZr7TsFile::Close() {
  CloseFile();
  m_startTime = 0;
  m_path.clear();
  m_times.clear();
  m_timesMade = false;
}

bool CZr7TsFile::OpenFile(const std::string& path, bool rate75Rule) {
  if (IsOpen()) {
    struct stat open {};
    struct stat asked {};
    if (::fstat(m_fd, &open) == 0 && ::stat(path.c_str(), &asked) == 0 &&
        open.st_dev == asked.st_dev && open.st_ino == asked.st_ino) {
      return true;
    }
    Close();
  }
  m_fd = OpenRegularFile(path);
  if (m_fd < 0) {
    m_lastError = "Failed to Open File!";
    Close();
    return false;
  }
  m_path = path;
  m_readFailed = false;
  m_times.clear();
  m_timesMade = false;

  TsHeadBytes bytes;
  iovec iov{bytes.data(), bytes.size()};
  struct stat info {};
  if (ReadFullyAt(m_fd, &iov, 1, 0) != static_cast<int64_t>(bytes.size()) || ::fstat(m_fd, &info) != 0) {
    m_lastError = "Failed to Read File Tag!";
    Close();
    return false;
  }
  TsHead head = DecodeTsHead(bytes);
  if (!TsHeadIsValid(head)) {
    m_lastError = "Wrong File Format";
    Close();
    return false;
  }
  if (rate75Rule) head.recInterval = static_cast<uint8_t>(TsRecordInterval(head));
  head.nrec = TsRecordCount(info.st_size, head);
  m_fileSize = info.st_size;
  m_head = head;
  m_startTime = TsStartTime(head);
  m_curRec = -1;
  m_recInfo = TsRecInfo();
  m_chData.clear();
  m_lastError.clear();
  return true;
}

bool CZr7TsFile::Open(const std::string& path, bool closeAfterHead) {
  if (!OpenFile(path, true)) return false;
  if (closeAfterHead) CloseFile();
  return true;
}

bool CZr7TsFile::OpenWithLastPos(const std::string& path) {
  if (!OpenFile(path, false)) return false;
  // A position that is no number (a record without a GPS fix, a spoilt
  // block) would reach the site: the head's own is kept then.
  if (m_head.nrec > 0 && ReadRecord(m_head.nrec - 1) == 0 && std::isfinite(m_recInfo.lat) &&
      std::isfinite(m_recInfo.lon) && std::isfinite(m_recInfo.elev)) {
    m_head.lat = m_recInfo.lat;
    m_head.lon = m_recInfo.lon;
    m_head.elev = m_recInfo.elev;
  }
  return true;
}

int CZr7TsFile::Reopen(const std::string& path) {
  m_lastError.clear();
  Close();
  const int fd = OpenRegularFile(path);
  TsHeadBytes bytes;
  iovec iov{bytes.data(), bytes.size()};
  struct stat info {};
  const bool read = fd >= 0 && ReadFullyAt(fd, &iov, 1, 0) == static_cast<int64_t>(bytes.size()) &&
                    ::fstat(fd, &info) == 0;
  if (fd >= 0) ::close(fd);
  if (!read) {
    m_lastError = "File Read Fail for " + path;
    return 1;
  }
  TsHead head = DecodeTsHead(bytes);
  if (!TsHeadIsValid(head)) {
    m_lastError = "Wrong File Format for " + path;
    return 4;
  }
  head.nrec = TsRecordCount(info.st_size, head);
  m_fileSize = info.st_size;
  m_head = head;
  m_startTime = TsStartTime(head);
  return 0;
}

bool CZr7TsFile::HoldsRecord(int32_t index) const {
  const int64_t recordBytes = TsRecordBytes(m_head);
  if (index < 0 || recordBytes <= 0) return false;
  const int64_t payload = m_fileSize - static_cast<int64_t>(kTsHeadSize);
  return payload > 0 && index < payload / recordBytes;
}

std::string CZr7TsFile::CutRecordNote() const {
  const int64_t recordBytes = TsRecordBytes(m_head);
  const int64_t payload = m_fileSize + m_head.countCorrection - static_cast<int64_t>(kTsHeadSize);
  if (m_path.empty() || recordBytes <= 0 || payload <= 0 || payload % recordBytes == 0) return "";
  const int64_t whole = payload / recordBytes;
  return m_path + " ends inside record " + std::to_string(whole + 1) +
         (whole == 0 ? ": it holds no whole record"
                     : ": only its " + std::to_string(whole) + (whole == 1 ? " whole record is" : " whole records are") +
                           " read");
}

int CZr7TsFile::ReadRawRecord(int32_t index, float* samples, TsRecInfo& block) {
  if (index < 0 || index >= m_head.nrec) {
    m_lastError = "End of File for " + m_path;
    return 3;
  }
  SampleCheck check = SampleCheck::Within;
  if (!m_readFailed) {
    const auto floats = static_cast<std::size_t>(TsRecordFloats(m_head));
    const int64_t at = static_cast<int64_t>(kTsHeadSize) + int64_t{index} * TsRecordBytes(m_head);
    // The samples a chunk at a time, each checked while it is in the cache.
    for (std::size_t first = 0; first < floats && !m_readFailed; first += kChunkFloats) {
      const std::size_t count = std::min(kChunkFloats, floats - first);
      if (ReadAt(samples + first, count * sizeof(float), at + static_cast<int64_t>(first * sizeof(float)))) {
        check = Worse(check, CheckSamples(samples + first, count, m_limitBits));
      }
    }
    TsRecInfoBytes bytes;
    if (!m_readFailed && ReadAt(bytes.data(), bytes.size(), at + static_cast<int64_t>(floats * sizeof(float)))) {
      block = DecodeTsRecInfo(bytes);
    }
  }
  if (m_readFailed) return CheckStatus(false);
  if (block.tag != kTsRecInfoTag) {
    m_lastError = "Wrong File Format for " + m_path;
    return kTsRecordDamaged;
  }
  if (check != SampleCheck::Within) {
    m_lastError = BadSampleText(index, check == SampleCheck::NotFinite);
    return kTsRecordDamaged;
  }
  return 0;
}

std::string CZr7TsFile::BadSampleText(int32_t index, bool notFinite) const {
  return std::string(notFinite ? "Sample Not a Number" : "Sample Out of Range") + " in Record " +
         std::to_string(int64_t{index} + 1) + " of " + m_path;
}

void CZr7TsFile::SetSampleLimit(float volts) {
  m_limitBits = std::isfinite(volts) && volts >= 0.0f ? MagnitudeBits(volts) : kNoLimitBits;
}

int CZr7TsFile::ReadRecordBlock(int32_t index, TsRecInfo& block) {
  if (index < 0 || index >= m_head.nrec) {
    m_lastError = "End of File for " + m_path;
    return 3;
  }
  m_lastError.clear();
  if (!HoldsRecord(index)) m_readFailed = true;
  TsRecInfoBytes bytes;
  const int64_t at = static_cast<int64_t>(kTsHeadSize) + int64_t{index} * TsRecordBytes(m_head) +
                     TsRecordFloats(m_head) * 4;
  if (!m_readFailed && ReadAt(bytes.data(), bytes.size(), at)) block = DecodeTsRecInfo(bytes);
  if (m_readFailed) return CheckStatus(false);
  if (block.tag != kTsRecInfoTag) {
    m_lastError = "Wrong File Format for " + m_path;
    return 4;
  }
  return 0;
}

TsTimeLookup CZr7TsFile::FindRecordByTime(int64_t t, int64_t hint, int32_t& index, TsRecInfo& block,
                                          std::set<int32_t>* damaged) {
  if (!m_timesMade) {
    const TsTimeLookup found = SearchByInterval(t, hint, index, block, damaged);
    if (found != TsTimeLookup::None) return found;
    // A box writes its records in time order, but a clock fault can put a
    // record anywhere: every record's time is looked at, once.
    if (!MakeTimeIndex(damaged)) return TsTimeLookup::ReadFailed;
  }
  const auto it = std::lower_bound(m_times.begin(), m_times.end(), std::pair<int64_t, int32_t>(t, INT32_MIN));
  if (it == m_times.end() || it->first != t) return TsTimeLookup::None;
  if (ReadRecordBlock(it->second, block) != 0) return TsTimeLookup::ReadFailed;  // it read a moment ago
  index = it->second;
  return TsTimeLookup::Found;
}

bool CZr7TsFile::MakeTimeIndex(std::set<int32_t>* damaged) {
  m_times.clear();
  // Records a count correction promises but the file lacks are no records
  // of any time: reading them would fail every later search of the file.
  for (int32_t at = 0; at < m_head.nrec && HoldsRecord(at); ++at) {
    TsRecInfo block;
    const int status = ReadRecordBlock(at, block);
    if (status == kTsRecordDamaged) {
      if (damaged) damaged->insert(at);
      continue;
    }
    if (status != 0) {
      m_times.clear();
      return false;
    }
    m_times.emplace_back(TsRecordTime(m_startTime, block), at);
  }
  // By time, and the first record of a time that repeats first.
  std::sort(m_times.begin(), m_times.end());
  m_timesMade = true;
  return true;
}

TsTimeLookup CZr7TsFile::SearchByInterval(int64_t t, int64_t hint, int32_t& index, TsRecInfo& block,
                                          std::set<int32_t>* damaged) {
  // The record, when there is one, lies in [lo, hi).
  int32_t lo = 0;
  int32_t hi = m_head.nrec;
  if (hi <= 0) return TsTimeLookup::None;
  const int64_t interval = m_head.recInterval;
  // The first sound record from `from` on, below hi; hi when there is none,
  // -1 when a read failed.
  const auto soundFrom = [&](int32_t from) -> int32_t {
    for (int32_t at = from; at < hi; ++at) {
      const int status = ReadRecordBlock(at, block);
      if (status == 0) return at;
      if (status != kTsRecordDamaged) return -1;
      if (damaged) damaged->insert(at);
    }
    return hi;
  };
  int64_t guess = hint;
  // The probes placed by the interval before halving takes over: the hint,
  // then a step over the records that a gap before t took away.
  int guessed = 0;
  while (lo < hi) {
    const auto mid = static_cast<int32_t>(std::clamp<int64_t>(guess, lo, hi - 1));
    const int32_t at = soundFrom(mid);
    if (at < 0) return TsTimeLookup::ReadFailed;
    if (at == hi) {
      hi = mid;  // nothing sound from mid on
      guess = lo + (hi - lo) / 2;
      continue;
    }
    const int64_t time = TsRecordTime(m_startTime, block);
    if (time == t) {
      index = at;
      return TsTimeLookup::Found;
    }
    if (time < t) {
      lo = at + 1;
    } else {
      hi = mid;
    }
    // Whole records between the record read and t (negative: back), once;
    // then halves.
    guess = ++guessed < 2 && interval > 0 ? at + (t - time) / interval : lo + (hi - lo) / 2;
  }
  return TsTimeLookup::None;
}

int64_t CZr7TsFile::RecordsEndTime() {
  const int64_t interval = m_head.recInterval;
  for (int32_t at = m_head.nrec - 1; at >= 0; --at) {
    TsRecInfo block;
    const int status = ReadRecordBlock(at, block);
    if (status == 0) return TsRecordTime(m_startTime, block) + interval;
    if (status != kTsRecordDamaged) break;
  }
  return m_startTime + interval * m_head.nrec;
}

int CZr7TsFile::ReadRecord(int32_t index, float* rawOut) {
  if (index < 0 || index > m_head.nrec - 1 || index == m_curRec) return 0;
  m_lastError.clear();
  const auto fail = [this](int status) {
    m_curRec = -1;
    m_chData.clear();
    return status;
  };
  const int nch = m_head.nch;
  const std::size_t nsamp = static_cast<std::size_t>(m_head.nsamp);
  if (!HoldsRecord(index)) {
    // A count correction in the head can promise a record the file lacks:
    // fail as the short read would, before allocating its size.
    m_readFailed = true;
    return fail(CheckStatus(false));
  }
  try {
    ShapeChannels(m_chData, nch, m_head.nsamp, m_chMask);
    if (rawOut == nullptr) m_samples.resize(std::min<std::size_t>(kChunkFloats, nsamp * nch));
  } catch (const std::bad_alloc&) {
    m_lastError = "Error In Memory Allocation!";
    return fail(1);
  }

  TsRecInfo block;
  if (rawOut != nullptr) {
    if (const int status = ReadRawRecord(index, rawOut, block); status != 0) return fail(status);
    SplitSamples(rawOut, nsamp, nch, m_chMask, m_chData, 0);
  } else {
    // The samples in chunks of whole samples, then the block.
    const int64_t start = static_cast<int64_t>(kTsHeadSize) + int64_t{index} * TsRecordBytes(m_head);
    const std::size_t chunk = std::max<std::size_t>(1, m_samples.size() / static_cast<std::size_t>(nch));
    SampleCheck check = SampleCheck::Within;
    for (std::size_t s = 0; s < nsamp && !m_readFailed; s += chunk) {
      const std::size_t count = std::min(chunk, nsamp - s);
      const std::size_t floats = count * static_cast<std::size_t>(nch);
      if (ReadAt(m_samples.data(), floats * sizeof(float), start + static_cast<int64_t>(s * nch * sizeof(float)))) {
        check = Worse(check, CheckSamples(m_samples.data(), floats, m_limitBits));
        SplitSamples(m_samples.data(), count, nch, m_chMask, m_chData, s);
      }
    }
    TsRecInfoBytes bytes;
    if (!m_readFailed && ReadAt(bytes.data(), bytes.size(), start + TsRecordFloats(m_head) * 4)) {
      block = DecodeTsRecInfo(bytes);
    }
    if (m_readFailed) return fail(CheckStatus(false));
    if (block.tag != kTsRecInfoTag) {
      m_lastError = "Wrong File Format for " + m_path;
      return fail(kTsRecordDamaged);
    }
    if (check != SampleCheck::Within) {
      m_lastError = BadSampleText(index, check == SampleCheck::NotFinite);
      return fail(kTsRecordDamaged);
    }
  }
  m_curRec = index;
  m_recInfo = block;
  if (m_head.sampleRate == kRate75) RemoveChannelMeans(m_chData);
  return 0;
}

bool CZr7TsFile::ReadAt(void* buffer, std::size_t bytes, int64_t at) {
  iovec iov{buffer, bytes};
  // A short read fails as well: the file shrank since it was opened.
  if (m_fd < 0 || ReadFullyAt(m_fd, &iov, 1, at) != static_cast<int64_t>(bytes)) m_readFailed = true;
  return !m_readFailed;
}

int CZr7TsFile::CheckStatus(bool checkRecordTag) {
  m_lastError.clear();
  if (m_readFailed) {
    m_lastError = "File Read Fail for " + m_path;
    return 1;
  }
  if (m_head.tag != kTsHeadTag || (checkRecordTag && m_recInfo.tag != kTsRecInfoTag)) {
    m_lastError = "Wrong File Format for " + m_path;
    return 4;
  }
  return 0;
}

void CZr7TsFile::SetChannelMask(const std::vector<bool>& mask) {
  m_chMask = mask.size() == static_cast<std::size_t>(kTsMaxChannels)
                 ? mask
                 : std::vector<bool>(kTsMaxChannels, true);
}

int CZr7TsFile::SaveRecordToAscii(const std::string& path) const {
  const std::size_t nsamp = m_head.nsamp > 0 ? static_cast<std::size_t>(m_head.nsamp) : 0;
  if (m_chData.empty() || nsamp == 0) return 1;
  for (const std::vector<float>& channel : m_chData) {
    if (channel.size() < nsamp) return 1;
  }
  AtomicFile file;
  if (!file.Create(path)) return 1;
  std::string text = std::to_string(nsamp) + "\r\n";
  constexpr std::size_t kChunk = 1 << 20;
  for (std::size_t s = 0; s < nsamp; ++s) {
    for (std::size_t c = 0; c < m_chData.size(); ++c) {
      if (c > 0) text += ", ";
      text += DoubleToSciString(static_cast<double>(m_chData[c][s]), 12, 0);
    }
    text += "\r\n";
    if (text.size() >= kChunk) {
      if (!file.Write(text.data(), text.size())) return 1;
      text.clear();
    }
  }
  return file.Write(text.data(), text.size()) && file.Commit() ? 0 : 1;
}

bool DemuxTsRecord(const float* data, std::vector<std::vector<float>>& out, int nch, int nsamp,
                   int64_t count, const std::vector<bool>& mask) {
  if (nch <= 0 || nsamp <= 0 || count < int64_t{nch} * nsamp) return false;
  ShapeChannels(out, nch, nsamp, mask);
  SplitSamples(data, static_cast<std::size_t>(nsamp), nch, mask, out, 0);
  return true;
}

std::string SkippedRecordsText(const std::string& path, std::vector<int32_t> indices) {
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  if (indices.empty()) return "";
  constexpr std::size_t kListed = 10;
  const std::size_t listed = std::min(indices.size(), kListed);
  std::string numbers;
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) numbers += i + 1 == indices.size() ? " and " : ", ";
    numbers += std::to_string(int64_t{indices[i]} + 1);
  }
  if (indices.size() > listed) numbers += " and " + std::to_string(indices.size() - listed) + " more";
  return std::string(indices.size() == 1 ? "Damaged record " : "Damaged records ") + numbers + " of " + path +
         " skipped";
}
