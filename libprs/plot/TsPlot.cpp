// Time-series display: state, gains, windows and the texts of a record.
// The drawing is in TsPlotDraw.cpp.
#include "libprs/plot/TsPlot.h"

#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/plot/TsSpectra.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

// Used by Reset when it is not given exactly five names.
const std::vector<std::string> kDefaultNames{"Ex", "Ey", "Hx", "Hy", "Hz"};

// The largest magnitude of a channel's finite samples; 0 for none.
double Peak(const std::vector<float>& samples) {
  // A magnitude counts only when it is at most the largest float, which excludes the infinities;
  // not-a-number fails any comparison and is dropped too.
  constexpr float kLargest = std::numeric_limits<float>::max();
  const std::size_t n = samples.size();
  std::size_t k = 0;
  float peak = 0.0f;
#if defined(__SSE2__)
  // Four at a time; not a number and the infinities fail the comparison.
  const __m128 largest = _mm_set1_ps(kLargest);
  // The mask holds only the sign bit, and andnot clears that bit, giving each lane's absolute
  // value.
  const __m128 sign = _mm_set1_ps(-0.0f);
  __m128 peaks = _mm_setzero_ps();
  for (; k + 4 <= n; k += 4) {
    const __m128 magnitude = _mm_andnot_ps(sign, _mm_loadu_ps(samples.data() + k));
    // The compare mask is zero for not-a-number and the infinities, so such lanes add 0 and cannot
    // raise the peak.
    peaks = _mm_max_ps(peaks, _mm_and_ps(_mm_cmple_ps(magnitude, largest), magnitude));
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, peaks);
  // The four lane maxima are folded into one.
  peak = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
#endif
  // This loop takes the leftover samples, for example the last 2 of 10 after two vector steps, or
  // every sample where SSE2 is absent.
  for (; k < n; ++k) {
    const float magnitude = std::fabs(samples[k]);
    if (magnitude <= kLargest) peak = std::max(peak, magnitude);
  }
  return peak;
}

// Factor that makes the peak fill nine tenths of half a column.
double AutoFactor(double ref, double peak) { return peak == 0.0 ? 1000000.0 : 0.9 * ref / peak; }

// An empty name gives '\0', which neither the 'E' nor the 'H' branch of ScaleRecord takes.
char ChannelType(const std::string& name) { return name.empty() ? '\0' : name[0]; }

}  // namespace

CTsPlot::CTsPlot() = default;

void CTsPlot::Reset(const std::vector<std::string>& names, double refAmp) {
  // The record of the file closed here is shown no more.
  m_tsFile.Close();
  CZr7TsFile& file = m_tsFile.m_file;
  // With the samples cleared HasRecord is false until a record is read, and m_curRec of -1 marks
  // no current record.
  file.m_chData.clear();
  file.m_curRec = -1;
  file.m_recInfo = TsRecInfo();

  std::vector<bool> mask(5, true);
  m_chanNames.clear();
  // With exactly five names, an empty entry clears its mask bit and adds no name; for example
  // {"Ex","Ey","Hx","Hy",""} keeps four names and drops Hz.
  if (names.size() == 5) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i].empty()) {
        mask[i] = false;
      } else {
        m_chanNames.push_back(names[i]);
      }
    }
  } else {
    m_chanNames = kDefaultNames;
  }
  file.SetChannelMask(mask);
  // resize keeps existing entries, so only newly added channels take refAmp and 1.0.
  m_refAmps.resize(m_chanNames.size(), refAmp);
  m_dispFactors.resize(m_chanNames.size(), 1.0);
  m_gainMode = TsGainMode::AutoPerType;
  m_fftLength = 0;
  m_eGainDb = 0.0;
  m_hGainDb = 0.0;
  m_viewKind = TsViewKind::Time;
  m_timeStart = m_timeEnd = 0.0;
  m_freqLow = m_freqHigh = 0.0;
  m_spectra.clear();
  // Clearing m_made means the next CalcSpectra transforms again.
  m_made = {};
}

bool CTsPlot::OpenTsFile(const std::string& path) {
  if (!m_tsFile.Open(path)) return false;
  const TsHead& head = m_tsFile.m_file.m_head;
  m_timeStart = 0.0;
  // For example, 4500 samples at 75 Hz give a window from 0 to 60 s.
  m_timeEnd = RecordSeconds(head.nsamp, head.sampleRate);
  m_freqLow = 0.0;
  m_freqHigh = head.sampleRate / 2.0;
  return true;
}

void CTsPlot::ScaleRecord() {
  const std::vector<std::vector<float>>& data = m_tsFile.m_file.m_chData;
  // Only channels that have both samples and a display factor are scaled.
  const std::size_t n = std::min(data.size(), m_dispFactors.size());
  // A channel without a reference amplitude uses 1.0.
  const auto ref = [this](std::size_t c) { return c < m_refAmps.size() ? m_refAmps[c] : 1.0; };
  switch (m_gainMode) {
    case TsGainMode::Fixed:
      for (std::size_t c = 0; c < n; ++c) {
        const char type = ChannelType(ChannelName(c));
        // The decibel gain is turned into an amplitude factor: 20 dB gives 10, and 0 dB gives 1;
        // channels that are neither E nor H keep their factor.
        if (type == 'E') m_dispFactors[c] = std::pow(10.0, m_eGainDb / 20.0);
        if (type == 'H') m_dispFactors[c] = std::pow(10.0, m_hGainDb / 20.0);
      }
      break;
    case TsGainMode::AutoPerChannel:
      for (std::size_t c = 0; c < n; ++c) m_dispFactors[c] = AutoFactor(ref(c), Peak(data[c]));
      break;
    // The peak is shared by type but the reference stays per channel: Ex peak 2 and Ey peak 5 with
    // references of 1 give both 0.9 x 1 / 5 = 0.18.
    case TsGainMode::AutoPerType: {
      double ePeak = 0.0;
      double hPeak = 0.0;
      for (std::size_t c = 0; c < n; ++c) {
        const char type = ChannelType(ChannelName(c));
        if (type == 'E') ePeak = std::max(ePeak, Peak(data[c]));
        if (type == 'H') hPeak = std::max(hPeak, Peak(data[c]));
      }
      for (std::size_t c = 0; c < n; ++c) {
        const char type = ChannelType(ChannelName(c));
        if (type == 'E') m_dispFactors[c] = AutoFactor(ref(c), ePeak);
        if (type == 'H') m_dispFactors[c] = AutoFactor(ref(c), hPeak);
      }
      break;
    }
    default:
      break;
  }
}

void CTsPlot::CalcSpectra(float floorDb) {
  const std::vector<std::vector<float>>& data = m_tsFile.m_file.m_chData;
  // A repaint of the same record (its samples bit for bit, the same floor
  // and transform length asked for) takes the spectra made last time.
  const auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
    // An empty channel skips memcmp; two empty channels count as equal.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
  };
  if (m_made.valid && m_made.floorDb == floorDb && m_made.lengthAsked == m_fftLength &&
      m_made.samples.size() == data.size() && m_spectra.size() == data.size() &&
      std::equal(data.begin(), data.end(), m_made.samples.begin(), same)) {
    // The cached length replaces m_fftLength, so a repaint ends with the same length the last
    // transform left behind.
    m_fftLength = m_made.lengthMade;
    return;
  }
  // The cache is marked invalid while it is rebuilt and is marked valid again only after every
  // field is stored.
  m_made.valid = false;
  m_made.lengthAsked = m_fftLength;
  m_spectra.resize(data.size());  // each spectrum is refilled in its own buffer
  for (std::size_t c = 0; c < data.size(); ++c) CalcChannelSpectrumDb(data[c], m_spectra[c], m_fftLength, floorDb);
  // A full copy of the samples, used for the bit-for-bit check on the next call.
  m_made.samples = data;
  m_made.floorDb = floorDb;
  m_made.lengthMade = m_fftLength;
  m_made.valid = true;
}

void CTsPlot::ToggleRecord() { m_tsFile.ToggleRecord(); }

double CTsPlot::WindowLimit() const {
  const TsHead& head = m_tsFile.m_file.m_head;
  // A rate that is not above 0 gives a limit of 0.
  if (head.sampleRate <= 0) return 0.0;
  // For the time view the limit is the record length, for example 4500 / 75 = 60 s; for the
  // spectrum view it is the Nyquist frequency.
  if (m_viewKind == TsViewKind::Time) return static_cast<double>(head.nsamp) / head.sampleRate;
  return head.sampleRate / 2.0;
}

bool CTsPlot::ShiftWindow(bool later) {
  double& start = m_viewKind == TsViewKind::Time ? m_timeStart : m_freqLow;
  double& end = m_viewKind == TsViewKind::Time ? m_timeEnd : m_freqHigh;
  // A quarter of the width: a window of 0 to 20 moves to 5 to 25, or toward -5 to 15, which is
  // refused.
  const double step = (end - start) / 4.0 * (later ? 1.0 : -1.0);
  const double newStart = start + step;
  const double newEnd = end + step;
  // Both ends move together or not at all, so the width never changes here.
  if (newStart < 0.0 || newEnd > WindowLimit()) return false;
  start = newStart;
  end = newEnd;
  return true;
}

bool CTsPlot::ScaleWindow(double factor) {
  const int32_t rate = m_tsFile.m_file.m_head.sampleRate;
  if (rate <= 0) return false;
  const double start = m_viewKind == TsViewKind::Time ? m_timeStart : m_freqLow;
  double& end = m_viewKind == TsViewKind::Time ? m_timeEnd : m_freqHigh;
  // The start stays and only the end moves: 0 to 20 with factor 0.5 becomes 0 to 10.
  const double newEnd = start + (end - start) * factor;
  // At 75 Hz the time view must stay wider than 20 / 75, about 0.27 s; the spectrum view must stay
  // wider than 10 Hz.
  const double minWidth = m_viewKind == TsViewKind::Time ? 20.0 / rate : 10.0;
  // The negated test also refuses a width that is not a number.
  if (!(newEnd - start > minWidth) || newEnd > WindowLimit()) return false;
  end = newEnd;
  return true;
}

int64_t CTsPlot::GetRecordTimeText(std::string* text) const {
  const CZr7TsFile& file = m_tsFile.m_file;
  const int64_t t = TsRecordTime(file.m_startTime, file.m_recInfo);
  // The text is optional; the time is returned either way.
  if (text) *text = TimeToZoneString(t, false, false);
  return t;
}

std::string CTsPlot::GetBatteryText() const {
  const TsRecInfo& info = m_tsFile.m_file.m_recInfo;
  // The battery values are tenths of a volt, printed with one decimal: 125 reads 12.5 V.
  return "Bat1: " + DoubleToString(info.battery1 / 10.0, 1, false) + " V; Bat2: " +
         DoubleToString(info.battery2 / 10.0, 1, false) + " V";
}

std::string CTsPlot::GetTempText() const {
  return "Temp(C): " + std::to_string(int{m_tsFile.m_file.m_recInfo.temperature});
}

std::string CTsPlot::GetSatText() const {
  return "Sat: " + std::to_string(unsigned{m_tsFile.m_file.m_recInfo.satellites});
}

// An index beyond the names returns the empty static string, whose reference stays valid for any
// caller.
const std::string& CTsPlot::ChannelName(std::size_t c) const {
  static const std::string kNone;
  return c < m_chanNames.size() ? m_chanNames[c] : kNone;
}
