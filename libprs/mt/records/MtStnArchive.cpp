// Archive layout of a site record in the project file. Written by calling
// Serialize directly: no class tag precedes the record; its first field is
// its own schema word. Little-endian, packed:
//
//   i32 schema (1); i32 box serial; 3 x i32 chip ids; i32 E gain, H gain;
//   strings site name, comment, operator; i64 start, end time;
//   f64 plane x, plane y, latitude, longitude, elevation, azimuth,
//       Ex dipole, Ey dipole;
//   i32 line frequency; i32 N (frequency records); i32 M (largest dimension of
//   the records' stacked matrices, 0 when N is 0);
//   i32 impedance reference type, rotate type, tipper reference type;
//   strings Hx, Hy, Hz coil ids;
//   f64 remote latitude, longitude, elevation, Ex azimuth, Ex dipole,
//       Ey dipole; strings remote Hx, Hy coil ids;
//   f64 profile offset; bool enabled; i32 F (file names); i32 remote serial;
//   f64 XY and YX static-shift factors; i32 TE/TM mode;
//   i32 G (file groups: those of the site when it keeps segments, else 0);
//   G groups: string local path; i32 S (segment sets); i64 start;
//       i32 sample rate; i32 records; f64 Ex, Ey dipole; S sets: i32 K
//       (segments), i32 D (first segment's dimension, 0 when K is 0), f64
//       frequency (0.0 when K is 0), K x (f64 weight, D x D f64 row by row);
//   3 x i32 reserved (0); u32 the slots calibrated with the dummy coil
//       file (m_dummyCoils; 0 in files of earlier versions, which read
//       this word as reserved and pass over it); 3 x i32 the most samples
//       per record of the stored groups' local files at 75, 6000 and
//       192000 Hz (0: not known, as in a record without groups or one
//       written before they were kept); F strings: the file names;
//   N records: f64 frequency, bandwidth, rotation angle, stacked weight;
//       M x M f64 stacked matrix; bool RhoX, RhoY, PhsX, PhsY, tipper;
//       12 f64 tensor (Zxx, Zxy, Zyx, Zyy real and imaginary, 4 variances);
//       reserved: 4 bytes, 3 f64, 4 i32 (0).
//
// Not stored: the coil calibration folder, the spectral plans, the last four
// static-shift values, the frequency records' segment lists and the remote
// descriptors of the file groups.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "libprs/common/NumberHelpers.h"

#include "libprs/mt/detail/RecordArchive.h"
#include "libprs/mt/records/MtStn.h"
#include "platform/archive/Archive.h"

namespace {

using mt_detail::IoReserved;

// Smallest sizes of the repeated items, to check counts against the bytes
// left before anything is allocated.
constexpr uint64_t kGroupBytes = 1 + 4 + 8 + 4 + 4 + 8 + 8;
constexpr uint64_t kSetBytes = 4 + 4 + 8;
uint64_t RecordBytes(int32_t m) { return 4 * 8 + 8ull * m * m + 5 + 12 * 8 + 4 + 3 * 8 + 4 * 4; }

// Fields 2 to 21, in file order, in either direction; the four counts are
// passed in (storing) or read (loading).
void IoFields(CArchive& ar, CMtStn& s, int32_t& n, int32_t& m, int32_t& f, int32_t& g) {
  ar.Io(s.m_boxSn);
  ar.Io(s.m_chipId1);
  ar.Io(s.m_chipId2);
  ar.Io(s.m_chipId3);
  ar.Io(s.m_eGain);
  ar.Io(s.m_hGain);
  ar.Io(s.m_siteName);
  ar.Io(s.m_comment);
  ar.Io(s.m_operator);
  ar.Io(s.m_startTime);
  ar.Io(s.m_endTime);
  for (double* v : {&s.m_planeX, &s.m_planeY, &s.m_lat, &s.m_lon, &s.m_elev, &s.m_azimuth,
                    &s.m_exDipole, &s.m_eyDipole})
    ar.Io(*v);
  ar.Io(s.m_lineFreq);
  ar.Io(n);
  ar.Io(m);
  ar.Io(s.m_impRefType);
  ar.Io(s.m_rotateType);
  ar.Io(s.m_tipRefType);
  ar.Io(s.m_hxCoil);
  ar.Io(s.m_hyCoil);
  ar.Io(s.m_hzCoil);
  for (double* v : {&s.m_rmtLat, &s.m_rmtLon, &s.m_rmtElev, &s.m_rmtExAzimuth, &s.m_rmtExDipole,
                    &s.m_rmtEyDipole})
    ar.Io(*v);
  ar.Io(s.m_rmtHxCoil);
  ar.Io(s.m_rmtHyCoil);
  ar.Io(s.m_offset);
  ar.Io(s.m_enabled);
  ar.Io(f);
  ar.Io(s.m_rmtBoxSn);
  ar.Io(s.m_staticShift[CMtStn::kSsXyFactor]);
  ar.Io(s.m_staticShift[CMtStn::kSsYxFactor]);
  ar.Io(s.m_teTmMode);
  ar.Io(g);
}

// One frequency record after its stacked matrix's dimension m is known.
void IoFreq(CArchive& ar, CMtFreq& r, int32_t m) {
  ar.Io(r.m_freq);
  ar.Io(r.m_bandwidth);
  ar.Io(r.m_angle);
  ar.Io(r.m_crossPow.Weight);
  mt_detail::IoMatrix(ar, r.m_crossPow, m);
  for (bool* flag : {&r.m_bRhoX, &r.m_bRhoY, &r.m_bPhsX, &r.m_bPhsY, &r.m_bTipper}) ar.Io(*flag);
  CImpTensor& t = r.m_tensor;
  for (std::complex<double>* z : {&t.Zxx, &t.Zxy, &t.Zyx, &t.Zyy}) {
    auto& parts = reinterpret_cast<double(&)[2]>(*z);
    ar.Io(parts[0]);
    ar.Io(parts[1]);
  }
  for (double* v : {&t.VarZxx, &t.VarZxy, &t.VarZyx, &t.VarZyy}) ar.Io(*v);
  IoReserved<uint8_t>(ar, 4);
  IoReserved<double>(ar, 3);
  IoReserved<int32_t>(ar, 4);
}

void StoreGroup(CArchive& ar, const MtFileGroup& group) {
  const CZr7FileHead& head = group.local;
  ar.WriteString(head.m_path);
  ar.WriteI32(static_cast<int32_t>(group.segments.size()));
  ar.WriteI64(head.m_startTime);
  ar.WriteI32(head.m_sampleRate);
  ar.WriteI32(head.m_nrec);
  ar.WriteF64(head.m_exDipole);
  ar.WriteF64(head.m_eyDipole);
  for (const CFreqSegments& set : group.segments) {
    const auto k = static_cast<int32_t>(set.m_segments.size());
    const int32_t d = k > 0 ? set.m_segments.front().Size() : 0;
    ar.WriteI32(k);
    ar.WriteI32(d);
    ar.WriteF64(k > 0 ? set.m_freq : 0.0);
    for (const CCrossPow& seg : set.m_segments) {
      ar.WriteF64(seg.Weight);
      mt_detail::WriteMatrix(ar, seg, d);
    }
  }
}

// The rates whose files' samples per record a site record keeps, in the
// order of their slots after the four reserved ones.
constexpr int32_t kKeptRates[] = {75, 6000, 192000};

// Stores the most samples per record of the first g groups' local files at
// each kept rate (0 where none is known).
void StoreSamplesPerRecord(CArchive& ar, const CMtStn& s, int32_t g) {
  for (const int32_t rate : kKeptRates) {
    int32_t most = 0;
    for (int32_t i = 0; i < g; ++i) {
      const CZr7FileHead& file = s.m_fileGroups[static_cast<size_t>(i)].local;
      if (file.m_sampleRate == rate) most = std::max(most, file.m_nsamp);
    }
    ar.WriteI32(most);
  }
}

// Reads them and gives each group's local file of a rate the samples per
// record stored for it; a value not above 0 tells nothing.
void LoadSamplesPerRecord(CArchive& ar, CMtStn& s) {
  for (const int32_t rate : kKeptRates) {
    const int32_t samples = ar.ReadI32();
    if (samples <= 0) continue;
    for (MtFileGroup& group : s.m_fileGroups) {
      if (group.local.m_sampleRate == rate) group.local.m_nsamp = samples;
    }
  }
}

// Throws CArchiveException with `where` put before the failure's text.
[[noreturn]] void Rethrow(const CArchiveException& e, const std::string& where) {
  throw CArchiveException(e.m_cause, where + ": " + e.what());
}

// The bytes of the segment set that begins `ahead` bytes past the read
// position, from its head alone; throws when that head cannot begin a set.
uint64_t SetBytesAt(CArchive& ar, uint64_t ahead) {
  int32_t head[2] = {0, 0};  // K, D
  if (!ar.Peek(ahead, head, sizeof head)) {
    throw CArchiveException(CArchiveException::endOfFile, "the file ends too early");
  }
  const int32_t k = head[0];
  const int32_t d = mt_detail::CheckDimension(head[1]);
  if (k < 0) throw CArchiveException(CArchiveException::badFormat, "the file holds an impossible number of segments");
  const uint64_t segment = 8 + 8ull * static_cast<uint64_t>(d) * static_cast<uint64_t>(d);
  if (static_cast<uint64_t>(k) > (ar.BytesLeft() - ahead - kSetBytes) / segment) {
    throw CArchiveException(CArchiveException::badCount,
                            "the file holds an impossible number of segments (" + std::to_string(k) + ")");
  }
  return kSetBytes + static_cast<uint64_t>(k) * segment;
}

// The sets of a group differ in size, so their count is checked by walking
// their heads before anything is made for them. A count that runs past the
// file's end, or onto bytes that are no set, is named with the number of
// sets that are whole.
void CheckSetCount(CArchive& ar, int32_t sets) {
  ar.CheckCount(sets, kSetBytes, "number of segment sets");
  const auto impossible = [sets](int32_t whole, const std::string& why) {
    throw CArchiveException(CArchiveException::badCount, "the file holds an impossible number of segment sets (" +
                                                             std::to_string(sets) + "): " + why +
                                                             std::to_string(whole) + " are whole");
  };
  uint64_t ahead = 0;
  for (int32_t i = 0; i < sets; ++i) {
    if (ar.BytesLeft() - ahead < kSetBytes) impossible(i, "the file ends after ");
    try {
      ahead += SetBytesAt(ar, ahead);
    } catch (const CArchiveException& e) {
      impossible(i, std::string("what follows is no set (") + e.what() + "); ");
    }
  }
}

MtFileGroup LoadGroup(CArchive& ar) {
  MtFileGroup group;
  CZr7FileHead& head = group.local;
  head.m_path = ar.ReadString();
  const int32_t sets = ar.ReadI32();
  head.m_startTime = ar.ReadI64();
  head.m_sampleRate = ar.ReadI32();
  head.m_nrec = ar.ReadI32();
  head.m_exDipole = ar.ReadF64();
  head.m_eyDipole = ar.ReadF64();
  CheckSetCount(ar, sets);
  group.segments.reserve(static_cast<size_t>(sets));
  for (int32_t i = 0; i < sets; ++i) {
    CFreqSegments& set = group.segments.emplace_back();
    const int32_t k = ar.ReadI32();
    const int32_t d = mt_detail::CheckDimension(ar.ReadI32());
    set.m_freq = ar.ReadF64();
    ar.CheckCount(k, 8 + 8ull * d * d, "number of segments");
    for (int32_t j = 0; j < k; ++j) {
      CCrossPow seg(d, ar.ReadF64());
      mt_detail::IoMatrix(ar, seg, d);
      set.m_segments.push_back(std::move(seg));
    }
  }
  return group;
}

// Stores s; the archive's storing direction only reads it (the fields are
// passed by reference because the same lists serve loading).
void Store(CArchive& ar, CMtStn& s) {
  // Skipping the record would leave the file's site count wrong and every
  // later record misread: refuse to save instead.
  if (s.m_schema != 1)
    throw CArchiveException(CArchiveException::badFormat,
                            "a site record of an unknown version cannot be saved");
  int32_t n = static_cast<int32_t>(s.m_freqs.size());
  // The largest stack of the records: records of a tensor alone may hold an
  // empty one before records with cross powers.
  int32_t m = 0;
  for (const CMtFreq& r : s.m_freqs) m = std::max(m, r.m_crossPow.Size());
  int32_t f = static_cast<int32_t>(s.m_fileNames.size());
  int32_t g = s.m_keepSegments ? static_cast<int32_t>(s.m_fileGroups.size()) : 0;
  ar.WriteI32(s.m_schema);
  IoFields(ar, s, n, m, f, g);
  for (int32_t i = 0; i < g; ++i) StoreGroup(ar, s.m_fileGroups[i]);
  IoReserved<int32_t>(ar, 3);
  ar.WriteU32(s.m_dummyCoils & kDummyCoilSlots);
  StoreSamplesPerRecord(ar, s, g);
  for (const std::string& name : s.m_fileNames) ar.WriteString(name);
  for (CMtFreq& r : s.m_freqs) IoFreq(ar, r, m);
}

void Load(CArchive& ar, CMtStn& s) {
  s.m_schema = ar.ReadI32();
  if (s.m_schema != 1)
    throw CArchiveException(CArchiveException::badFormat, "a site record has an unknown version");
  int32_t n = 0, m = 0, f = 0, g = 0;
  IoFields(ar, s, n, m, f, g);
  mt_detail::CheckDimension(m);
  ar.CheckCount(g, kGroupBytes, "number of file groups");
  s.m_fileGroups.clear();
  for (int32_t i = 0; i < g; ++i) {
    try {
      s.m_fileGroups.push_back(LoadGroup(ar));
    } catch (const CArchiveException& e) {
      Rethrow(e, "file group " + std::to_string(i + 1) + " of " + std::to_string(g));
    }
  }
  if (!s.m_keepSegments) s.m_fileGroups.clear();
  IoReserved<int32_t>(ar, 3);
  // Only the magnetic slots can have had a coil.
  s.m_dummyCoils = ar.ReadU32() & kDummyCoilSlots;
  LoadSamplesPerRecord(ar, s);
  ar.CheckStringCount(f, "number of file names");
  s.m_fileNames.clear();
  for (int32_t i = 0; i < f; ++i) s.m_fileNames.push_back(ar.ReadString());
  ar.CheckCount(n, RecordBytes(m), "number of frequencies");
  s.m_freqs.assign(n, CMtFreq());
  for (CMtFreq& r : s.m_freqs) IoFreq(ar, r, m);
}

}  // namespace

void CMtStn::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ::Store(ar, *this);
    return;
  }
  CMtStn fresh;
  fresh.m_keepSegments = m_keepSegments;
  Load(ar, fresh);
  *this = std::move(fresh);
}

void CMtStn::Store(CArchive& ar) const { ::Store(ar, const_cast<CMtStn&>(*this)); }

namespace {

// A number as the shortest text that reads back as it ("1e+300", "-0.8",
// "nan").
std::string NumberText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ec == std::errc() ? result.ptr : text);
}

// A code of a site read from a file, kept when it is in its set, else set
// to safe and named in parts: "its NAME (VALUE) is none there is: taken as
// SAFE (WHAT)".
template <typename Code>
void CheckCode(Code& code, std::initializer_list<int32_t> set, Code safe, const char* name, const char* what,
               std::vector<std::string>& parts) {
  const int32_t value = ToInt(code);
  if (std::find(set.begin(), set.end(), value) != set.end()) return;
  code = safe;
  parts.push_back(std::string("its ") + name + " (" + std::to_string(value) + ") is none there is: taken as " +
                  std::to_string(ToInt(safe)) + " (" + what + ")");
}

// Whether a site's stacks hold a remote pair (both remote auto powers above
// 0 in some record): what processing with a remote reference gives.
bool HoldsRemotePair(const CMtStn& site) {
  return std::any_of(site.m_freqs.begin(), site.m_freqs.end(), [](const CMtFreq& r) {
    const CCrossPow& cp = r.m_crossPow;
    return r.HasStack() && cp.Size() > ChannelSlot::Ry && cp.Matrix[ChannelSlot::Rx][ChannelSlot::Rx] > 0.0 &&
           cp.Matrix[ChannelSlot::Ry][ChannelSlot::Ry] > 0.0;
  });
}

}  // namespace

bool IsStaticShiftFactor(double factor) {
  // The ratio of the point rule's highest resistivity to its lowest, and
  // its inverse.
  static_assert(mt_point::kMaxRho / mt_point::kMinRho >= 1e20);
  return factor >= 1e-20 && factor <= 1e20;
}

std::string CheckLoadedCodes(CMtStn& site) {
  std::vector<std::string> parts;
  // Without a code the records' estimates follow what processing gives a
  // site of its stacks by default: a remote reference where they hold the
  // remote pair, else the local E (its choice for a site without remote
  // files); the tipper always to the local E; the axes as measured.
  const bool remote = HoldsRemotePair(site);
  CheckCode(site.m_impRefType, {0, 1, 2, 3, 8}, remote ? ImpRefType::Remote : ImpRefType::LocalE,
            "impedance reference type", remote ? "remote" : "local E", parts);
  CheckCode(site.m_tipRefType, {0, 1, 2, 3}, ImpRefType::LocalE, "tipper reference type", "local E", parts);
  CheckCode(site.m_rotateType, {0, 1, 2, 3, 4}, RotateType::OrigAxis, "rotate type", "the original axes", parts);
  CheckCode(site.m_teTmMode, {0, 1, 2}, TeTmMode::Undefined, "TE/TM mode", "undefined", parts);
  for (const auto& [slot, name] : {std::pair{CMtStn::kSsXyFactor, "XY"}, std::pair{CMtStn::kSsYxFactor, "YX"}}) {
    double& factor = site.m_staticShift[static_cast<size_t>(slot)];
    if (IsStaticShiftFactor(factor)) continue;
    parts.push_back(std::string("its ") + name + " static-shift factor (" + NumberText(factor) +
                    ") is none a correction gives: taken as 1 (no correction)");
    factor = 1.0;
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

std::string CheckLoadedValues(CMtStn& site) {
  // The codes first: the points are judged by the reference type.
  const std::string codes = CheckLoadedCodes(site);
  std::string azimuth;
  if (!std::isfinite(site.m_azimuth)) {
    site.m_azimuth = 0.0;
    for (MtFileGroup& group : site.m_fileGroups) group.segments.clear();
    azimuth = "its azimuth, not a number, taken as 0 and its segment stacks dropped";
  }
  int64_t angles = 0;
  for (CMtFreq& record : site.m_freqs) {
    // A turn by an angle that is no number would spoil the whole stack.
    if (!std::isfinite(record.m_angle)) {
      record.m_angle = 0.0;
      ++angles;
    }
  }
  // A stack heavier than the site's own records can give holds a damaged
  // weight: what it was is not known, so it is missing (its points then go
  // by the point rule).
  constexpr std::size_t kNamed = 5;  // frequencies named; the rest are counted
  std::size_t heavy = 0;
  std::string heavyAt;
  for (CMtFreq& record : site.m_freqs) {
    if (!record.HasStack()) continue;
    const double most = FilesStackWeightBound(site, record.m_freq);
    if (!(most > 0.0 && record.m_crossPow.Weight > most)) continue;
    record.m_crossPow.Weight = std::numeric_limits<double>::quiet_NaN();
    if (++heavy <= kNamed) heavyAt += (heavy == 1 ? "" : ", ") + DoubleToSciString(record.m_freq, 4, 0) + " Hz";
  }
  std::vector<std::string> parts;
  if (std::string text = DisableImpossiblePoints(site.m_freqs, site.m_impRefType); !text.empty()) {
    parts.push_back(std::move(text));
  }
  if (heavy > 0) {
    if (heavy > kNamed) heavyAt += " and " + std::to_string(heavy - kNamed) + " more";
    parts.push_back("the stack weight of " + std::to_string(heavy) + (heavy == 1 ? " frequency" : " frequencies") +
                    " above what the site's files can give, taken as missing (at " + heavyAt + ")");
  }
  if (angles > 0) {
    parts.push_back(std::to_string(angles) + (angles == 1 ? " frequency's" : " frequencies'") +
                    " axis angle, not a number, taken as 0");
  }
  if (!azimuth.empty()) parts.push_back(azimuth);
  if (!codes.empty()) parts.push_back(codes);
  std::string done;
  for (const std::string& part : parts) done += (done.empty() ? "" : "; ") + part;
  return done;
}
