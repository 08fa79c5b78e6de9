// Conversion between a site and its EDI record.
#include "libprs/exchange/EdiSite.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/exchange/detail/TextFile.h"

namespace {

// Makes each spectra-form frequency a site record as it is read, in a list
// sized once from the count of block headers when the system grants the
// room (room that is never written to costs no memory).
class SiteSink final : public CEdiFile::SpectraSink {
 public:
  void Expect(std::size_t count) override {
    try {
      records.reserve(count);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
  }
  void Add(CEdiFile::SpectraEntry&& e) override {
    records.emplace_back(e.rhoX, e.rhoY, e.phsX, e.phsY, e.stack, e.freq, e.angle, e.bandwidth).m_bTipper = e.tipper;
  }
  void Reset() override { std::vector<CMtFreq>().swap(records); }

  std::vector<CMtFreq> records;
};

// Turns off the points of an imported site that no measurement can give,
// named once for the site in warnings, as the open of a project does: an
// apparent resistivity or phase that gives no finite number from the file's
// values (an impedance of 1e200, as a project that turned the point off
// exports it) is one of them, and costs only its own point. A tipper point
// that gives no finite number (the file holds no tipper of its own) is
// turned off with a warning of its own.
void CheckImportedPoints(CMtStn& site, std::vector<std::string>& warnings) {
  std::size_t tippers = 0;
  for (CMtFreq& record : site.m_freqs) {
    if (!NonFinitePoints(record, site.m_impRefType).tipper) continue;
    record.m_bTipper = false;
    ++tippers;
  }
  if (tippers > 0) {
    warnings.push_back("The tipper of " + std::to_string(tippers) + (tippers == 1 ? " frequency" : " frequencies") +
                       " gives no finite number from the file's spectra: its points are disabled.");
  }
  if (std::string off = DisableImpossiblePoints(site.m_freqs, site.m_impRefType); !off.empty()) {
    warnings.push_back(off + ".");
  }
}

// The tensor a record's points come from: its stack's estimate by the
// site's reference type, with the variances its error bars come from, or
// the stored tensor of a record without a stack.
CImpTensor RecordTensor(const CMtFreq& record, ImpRefType refType) {
  return record.HasStack() ? record.m_crossPow.CalcImpedance(true, refType) : record.m_tensor;
}

// The tipper of a record in the axes of its rotation angle, by the site's
// tipper reference type; no number where the record has none: no stack, a
// stack without Hz, or one whose reference relates to no H (a tipper of
// exactly 0, never measured).
TipperResult RecordTipper(const CMtFreq& record, ImpRefType tipRefType) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  const TipperResult none{{kNone, kNone}, {kNone, kNone}, kNone, kNone};
  if (!record.HasTipper()) return none;
  const TipperResult t = record.m_crossPow.CalcTipper(tipRefType);
  const auto finite = [](std::complex<double> z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); };
  if (!finite(t.Tx) || !finite(t.Ty) || (t.Tx == std::complex<double>() && t.Ty == std::complex<double>())) return none;
  return t;
}

}  // namespace

bool ToEdiFile(const CMtStn& site, CEdiFile& edi, const std::string& path) {
  edi.m_freqs.clear();
  edi.m_rotAngles.clear();
  edi.m_bandwidths.clear();
  edi.m_spectra.clear();
  edi.m_rhoFlags = {};
  edi.m_phsFlags = {};
  if (site.m_freqs.empty()) return false;

  edi.m_dataId = site.m_siteName.empty() ? GetFileNameNoExt(path) : site.m_siteName;
  edi.m_acqTime = site.m_startTime;
  edi.m_acqBy = site.m_operator;
  edi.m_progVers = "Zr7Pro Ver" + std::to_string(site.m_schema);
  edi.m_lat = site.m_lat;
  edi.m_lon = site.m_lon;
  edi.m_elev = site.m_elev;
  edi.m_refLat = site.m_rmtLat;
  edi.m_refLon = site.m_rmtLon;
  edi.m_refElev = site.m_rmtElev;
  edi.m_boxSn = site.m_boxSn;
  edi.m_hxId = site.m_hxCoil;
  edi.m_hyId = site.m_hyCoil;
  edi.m_hzId = site.m_hzCoil;
  edi.m_exDipole = site.m_exDipole;
  edi.m_eyDipole = site.m_eyDipole;
  edi.m_rmtExDipole = site.m_rmtExDipole;
  edi.m_rmtEyDipole = site.m_rmtEyDipole;
  edi.m_rmtHxId = site.m_rmtHxCoil;
  edi.m_rmtHyId = site.m_rmtHyCoil;
  edi.m_azimuth = site.m_azimuth;
  edi.m_refCode = ToInt(site.m_impRefType);
  // The remote pair is written only for a site that has remote channels.
  const bool remoteChannels =
      !site.m_rmtHxCoil.empty() || site.m_rmtExDipole != 0.0 || site.m_rmtEyDipole != 0.0;
  const bool remote = site.m_rmtLat != 0.0 && site.m_rmtLon != 0.0 && remoteChannels;
  // HZ only for a site that has one: in spectra form a stack without Hz
  // holds no tipper to write (not one of 0); a site of impedances only
  // (another program's), which writes no tipper, by its vertical coil.
  const bool stacks = std::any_of(site.m_freqs.begin(), site.m_freqs.end(), [](const CMtFreq& f) { return f.HasStack(); });
  const bool hz = stacks ? std::any_of(site.m_freqs.begin(), site.m_freqs.end(), [](const CMtFreq& f) { return f.HasTipper(); })
                         : !site.m_hzCoil.empty();
  edi.m_maxMeas = (hz ? 5 : 4) + (remote ? 2 : 0);
  // What the data are not: results of a dummy coil response.
  edi.m_info.clear();
  if (std::string note = DummyCoilNote(site.m_dummyCoils); !note.empty()) {
    note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
    edi.m_info.push_back(note + ".");
  }

  // Every record that holds a value is written: in spectra form when each
  // of them holds a stack, else in impedance form, a record of a stack with
  // the tensor its stack gives (a combined site of the program's own
  // records and another program's impedances loses none of either). A
  // record that holds neither (a target no record of the files reached,
  // kept by a project of an earlier version) has no value to write and
  // does not choose the form.
  std::vector<const CMtFreq*> written;
  for (const CMtFreq& f : site.m_freqs)
    if (f.HasStack() || !f.m_tensor.IsEmpty()) written.push_back(&f);
  if (written.empty()) return false;
  const bool spectra = std::all_of(written.begin(), written.end(), [](const CMtFreq* f) { return f->HasStack(); });
  edi.m_impedances.clear();
  edi.m_tippers.clear();
  edi.m_tipperFlags.clear();
  for (const CMtFreq* f : written) {
    edi.m_freqs.push_back(f->m_freq);
    edi.m_rotAngles.push_back(f->m_angle);
    edi.m_rhoFlags[0].push_back(f->m_bRhoX);
    edi.m_rhoFlags[1].push_back(f->m_bRhoY);
    edi.m_phsFlags[0].push_back(f->m_bPhsX);
    edi.m_phsFlags[1].push_back(f->m_bPhsY);
    if (spectra) {
      edi.m_bandwidths.push_back(f->m_bandwidth);
      edi.m_spectra.push_back(f->m_crossPow);
      edi.m_tipperFlags.push_back(f->m_bTipper);
    } else {
      edi.m_impedances.push_back(RecordTensor(*f, site.m_impRefType));
      edi.m_tippers.push_back(RecordTipper(*f, site.m_tipRefType));
    }
  }
  return true;
}

void FillEdiFreqs(const CMtStn& site, std::vector<double>& freqs, std::vector<double>& angles,
                  CEdiFile::FlagLists& rhoFlags, CEdiFile::FlagLists& phsFlags) {
  freqs.clear();
  angles.clear();
  rhoFlags = {};
  phsFlags = {};
  for (const CMtFreq& f : site.m_freqs) {
    freqs.push_back(f.m_freq);
    angles.push_back(f.m_angle);
    rhoFlags[0].push_back(f.m_bRhoX);
    rhoFlags[1].push_back(f.m_bRhoY);
    phsFlags[0].push_back(f.m_bPhsX);
    phsFlags[1].push_back(f.m_bPhsY);
  }
}

void FillEdiSpectra(const CMtStn& site, std::vector<double>& bandwidths, std::vector<CCrossPow>& spectra) {
  bandwidths.clear();
  spectra.clear();
  for (const CMtFreq& f : site.m_freqs) {
    bandwidths.push_back(f.m_bandwidth);
    spectra.push_back(f.m_crossPow);
  }
}

void FromEdiFile(CMtStn& site, const CEdiFile& edi) {
  site.m_siteName = edi.m_dataId;
  // A site of the dummy coil calibration, as the export says it.
  site.m_dummyCoils = 0;
  for (const std::string& line : edi.m_info) site.m_dummyCoils |= DummyCoilsOfNote(line);
  site.m_startTime = edi.m_acqTime;
  site.m_operator = edi.m_acqBy;
  site.m_lat = edi.m_lat;
  site.m_lon = edi.m_lon;
  site.m_elev = edi.m_elev;
  site.m_rmtLat = edi.m_refLat;
  site.m_rmtLon = edi.m_refLon;
  site.m_rmtElev = edi.m_refElev;
  site.m_boxSn = edi.m_boxSn;
  site.m_hxCoil = edi.m_hxId;
  site.m_hyCoil = edi.m_hyId;
  site.m_hzCoil = edi.m_hzId;
  site.m_exDipole = edi.m_exDipole;
  site.m_eyDipole = edi.m_eyDipole;
  site.m_rmtExDipole = edi.m_rmtExDipole;
  site.m_rmtEyDipole = edi.m_rmtEyDipole;
  site.m_rmtHxCoil = edi.m_rmtHxId;
  site.m_rmtHyCoil = edi.m_rmtHyId;
  site.m_azimuth = edi.m_azimuth;
  site.m_impRefType = static_cast<ImpRefType>(edi.m_refCode);

  site.m_freqs.clear();
  const auto flag = [](const std::vector<bool>& list, std::size_t i) { return i >= list.size() || list[i]; };
  if (!edi.m_spectra.empty()) {
    const std::size_t n = std::min({edi.m_freqs.size(), edi.m_rotAngles.size(), edi.m_bandwidths.size(),
                                    edi.m_spectra.size(), edi.m_rhoFlags[0].size(), edi.m_rhoFlags[1].size(),
                                    edi.m_phsFlags[0].size(), edi.m_phsFlags[1].size()});
    site.m_freqs.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      site.m_freqs
          .emplace_back(edi.m_rhoFlags[0][i], edi.m_rhoFlags[1][i], edi.m_phsFlags[0][i], edi.m_phsFlags[1][i],
                        edi.m_spectra[i], edi.m_freqs[i], edi.m_rotAngles[i], edi.m_bandwidths[i])
          .m_bTipper = flag(edi.m_tipperFlags, i);
    }
  } else if (!edi.m_impedances.empty()) {
    const std::size_t n = std::min({edi.m_freqs.size(), edi.m_rotAngles.size(), edi.m_impedances.size()});
    site.m_freqs.reserve(n);
    // Records of a tensor alone hold an empty stack of weight 0 (no 7 x 7
    // matrix of zeros each): every reader of a stack takes channels beyond
    // its size as 0, and a weight of 0 sends it to the tensor.
    const CCrossPow none(0, 0.0);
    // The reader clears a point's flag where the file marks its value as
    // missing; a record without flags has every point.
    for (std::size_t i = 0; i < n; ++i) {
      CMtFreq& r = site.m_freqs.emplace_back(flag(edi.m_rhoFlags[0], i), flag(edi.m_rhoFlags[1], i),
                                             flag(edi.m_phsFlags[0], i), flag(edi.m_phsFlags[1], i), none,
                                             edi.m_freqs[i], edi.m_rotAngles[i], 0.0);
      r.m_tensor = edi.m_impedances[i];
    }
    // XY data only: no Zyx is given (each is 0, or missing).
    const bool xyOnly = std::all_of(edi.m_impedances.begin(), edi.m_impedances.end(), [](const CImpTensor& z) {
      return (z.Zyx.real() == 0.0 && z.Zyx.imag() == 0.0) || std::isnan(z.Zyx.real()) || std::isnan(z.Zyx.imag());
    });
    if (xyOnly) site.m_impRefType = ImpRefType::XyOnly;
  }
  site.m_teTmMode = TeTmMode::Undefined;
  site.m_staticShift[CMtStn::kSsXyFactor] = 1.0;
  site.m_staticShift[CMtStn::kSsYxFactor] = 1.0;
}

std::string ImportEdiFile(const std::string& path, double defaultDipole, CMtStn& site,
                          std::vector<std::string>& warnings) {
  CEdiFile edi;
  SiteSink sink;
  const std::string error = edi.Read(path, defaultDipole, sink);
  warnings = edi.m_warnings;
  if (!error.empty()) return error;
  FromEdiFile(site, edi);
  if (!sink.records.empty()) site.m_freqs = std::move(sink.records);
  CheckImportedPoints(site, warnings);
  return "";
}

std::vector<std::string> ExportEdiFiles(const std::vector<CMtStn>& sites, const std::string& folder) {
  std::vector<std::string> errors;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const CMtStn& site = sites[i];
    if (!site.m_enabled) continue;
    const std::string name =
        site.m_siteName.empty() ? "Site" + std::to_string(i + 1) : exchange_detail::SafeFileNamePart(site.m_siteName);
    const std::string path = (std::filesystem::path(folder) / (name + ".EDI")).string();
    CEdiFile edi;
    if (!ToEdiFile(site, edi, path)) {
      // A site whose records hold no value gives no file, and says so.
      if (!site.m_freqs.empty()) errors.push_back(name + ": no frequency holds a result; no EDI file is written");
      continue;
    }
    int code = 0;
    std::string error = edi.Write(path, &code);
    if (error.empty()) continue;
    if (exchange_detail::FailsWholeFolder(code)) {
      // Every later file would fail the same way: the folder's failure is
      // told once.
      const auto later = std::count_if(sites.begin() + static_cast<std::ptrdiff_t>(i) + 1, sites.end(),
                                       [](const CMtStn& s) { return s.m_enabled && !s.m_freqs.empty(); });
      errors.push_back(error + exchange_detail::ExportStopped(static_cast<std::size_t>(later)));
      break;
    }
    errors.push_back(std::move(error));
  }
  return errors;
}
