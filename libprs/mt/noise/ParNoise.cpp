// Parallel-noise test record and its accumulators.
#include "libprs/mt/noise/ParNoise.h"

#include <cmath>
#include <string>

#include "libprs/mt/detail/RecordArchive.h"
#include "platform/archive/Archive.h"

CParNoise::CParNoise(const CParNoise& other) : CMtStnBase() { *this = other; }

CParNoise& CParNoise::operator=(const CParNoise& other) {
  if (this == &other) return *this;
  const int32_t chip1 = m_chipId1, chip2 = m_chipId2, chip3 = m_chipId3;
  std::string calFolder = std::move(m_calFolder);
  CMtStnBase::operator=(other);
  m_chipId1 = chip1;
  m_chipId2 = chip2;
  m_chipId3 = chip3;
  m_calFolder = std::move(calFolder);
  m_pairs = other.m_pairs;
  m_channels = other.m_channels;
  m_freqMap = other.m_freqMap;
  return *this;
}

void CParNoiseAcc::Add(const std::vector<std::complex<double>>& first,
                       const std::vector<std::complex<double>>& second) {
  if (first.size() != second.size()) return;
  for (size_t w = 0; w < first.size(); ++w) {
    m_sum1 += std::norm(first[w]);
    m_sum2 += std::norm(second[w]);
    m_cross += first[w] * std::conj(second[w]);
  }
  m_count += static_cast<int32_t>(first.size());
}

double CParNoiseAcc::GetNoise() const {
  if (m_count == 0) return 0.0;
  const double n = m_count;
  const double p12 = std::abs(m_cross / n);
  const double d1 = m_sum1 / n - p12;
  const double d2 = m_sum2 / n - p12;
  return 0.5 * ((d1 > 0.0 ? std::sqrt(d1) : 0.0) + (d2 > 0.0 ? std::sqrt(d2) : 0.0));
}

// Archive layout of a parallel-noise record (little-endian, packed, no class
// tag): i32 schema (1); i32 box serial, E gain, H gain; strings test id,
// comment, operator, Hx, Hy, Hz coil ids; i64 start, end time; f64 latitude,
// longitude, elevation, Ex dipole, Ey dipole; i32 line frequency; i32 N
// (frequencies); i32 P (accumulators of the lowest frequency, 0 when N is 0);
// i32 F (file names); 8 x i32 reserved (0); F strings; N x (f64 frequency,
// P x (i32 count, f64 sum 1, f64 sum 2, f64 cross real, f64 cross imaginary,
// bool enabled)) in ascending frequency. Not stored: the chip ids, the pairs,
// the channel list, the coil calibration folder and the spectral plans.
namespace {

constexpr uint64_t kAccBytes = 4 + 4 * 8 + 1;

void IoHeader(CArchive& ar, CParNoise& t, int32_t& n, int32_t& p, int32_t& f) {
  ar.Io(t.m_boxSn);
  ar.Io(t.m_eGain);
  ar.Io(t.m_hGain);
  for (std::string* s : {&t.m_siteName, &t.m_comment, &t.m_operator, &t.m_hxCoil, &t.m_hyCoil,
                         &t.m_hzCoil})
    ar.Io(*s);
  ar.Io(t.m_startTime);
  ar.Io(t.m_endTime);
  for (double* v : {&t.m_lat, &t.m_lon, &t.m_elev, &t.m_exDipole, &t.m_eyDipole}) ar.Io(*v);
  ar.Io(t.m_lineFreq);
  ar.Io(n);
  ar.Io(p);
  ar.Io(f);
  mt_detail::IoReserved<int32_t>(ar, 8);
}

void IoAcc(CArchive& ar, CParNoiseAcc& a) {
  ar.Io(a.m_count);
  ar.Io(a.m_sum1);
  ar.Io(a.m_sum2);
  auto& parts = reinterpret_cast<double(&)[2]>(a.m_cross);
  ar.Io(parts[0]);
  ar.Io(parts[1]);
  ar.Io(a.m_enabled);
}

// Stores t; the archive's storing direction only reads it.
void Store(CArchive& ar, CParNoise& t) {
  if (t.m_schema != 1)
    throw CArchiveException(CArchiveException::badFormat,
                            "a noise-test record of an unknown version cannot be saved");
  int32_t n = static_cast<int32_t>(t.m_freqMap.size());
  int32_t p = n > 0 ? static_cast<int32_t>(t.m_freqMap.begin()->second.size()) : 0;
  int32_t f = static_cast<int32_t>(t.m_fileNames.size());
  ar.WriteI32(t.m_schema);
  IoHeader(ar, t, n, p, f);
  for (const std::string& name : t.m_fileNames) ar.WriteString(name);
  for (auto& [freq, accs] : t.m_freqMap) {
    ar.WriteF64(freq);
    for (int32_t i = 0; i < p; ++i) {
      // Every frequency holds one accumulator per pair; a shorter vector is
      // padded with empty accumulators so the layout stays readable.
      CParNoiseAcc empty;
      IoAcc(ar, i < static_cast<int32_t>(accs.size()) ? accs[i] : empty);
    }
  }
}

void Load(CArchive& ar, CParNoise& t) {
  t.m_schema = ar.ReadI32();
  if (t.m_schema != 1)
    throw CArchiveException(CArchiveException::badFormat,
                            "a noise-test record has an unknown version");
  int32_t n = 0, p = 0, f = 0;
  IoHeader(ar, t, n, p, f);
  ar.CheckStringCount(f, "number of file names");
  t.m_fileNames.clear();
  for (int32_t i = 0; i < f; ++i) t.m_fileNames.push_back(ar.ReadString());
  ar.CheckCount(p, kAccBytes, "number of channel pairs");
  ar.CheckCount(n, 8 + kAccBytes * p, "number of frequencies");
  for (int32_t i = 0; i < n; ++i) {
    const double freq = ar.ReadF64();
    // The map is ordered by frequency: a value without order has no place.
    if (std::isnan(freq))
      throw CArchiveException(CArchiveException::badFormat,
                              "a noise-test record holds an impossible frequency");
    std::vector<CParNoiseAcc> accs(p);
    for (CParNoiseAcc& a : accs) IoAcc(ar, a);
    t.m_freqMap[freq] = std::move(accs);
  }
}

}  // namespace

void CParNoise::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ::Store(ar, *this);
    return;
  }
  CParNoise fresh;
  Load(ar, fresh);
  *this = std::move(fresh);
}

void CParNoise::Store(CArchive& ar) const { ::Store(ar, const_cast<CParNoise&>(*this)); }
