// Synthetic MT recordings for the processing tests.
#include "support/SynthSite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "support/TestSupport.h"
#include "tools/tsgen/Instrument.h"
#include "tools/tsgen/TsWriter.h"

namespace synth {

// Every field but rate, samples, records and serial is fixed, so all boxes made here share one
// set-up.
Box FieldBox(int rate, int samples, int records, uint16_t serial) {
  Box box;
  tsgen::Head& h = box.head;
  h.serial = serial;
  h.year = 2024;
  h.month = 3;
  h.day = 5;
  h.hour = 10;
  h.channels = 5;
  h.sampleRate = rate;
  h.samplesPerRecord = samples;
  // The record interval is in seconds: 60 at 75 Hz, 2 at 192000 Hz, 1 otherwise.
  h.recordInterval = rate == 75 ? 60 : rate == 192000 ? 2 : 1;
  h.eGain = 10;
  h.hGain = 2;
  h.exDipole = 80.0f;
  h.eyDipole = 60.0f;
  h.latitude = 45.5f;
  h.longitude = 7.25f;
  h.elevation = 300.0f;
  h.hxCoil = "C101";
  h.hyCoil = "C102";
  h.hzCoil = "C103";
  // Serial 21 gives site "S21".
  h.site = "S" + std::to_string(serial);
  box.records = records;
  return box;
}

tsgen::FileSpec StandingFile(int rate, int samples, int records, uint16_t serial, double lat, uint8_t minute) {
  tsgen::Head head = FieldBox(rate, samples, records, serial).head;
  head.minute = minute;
  head.latitude = static_cast<float>(lat);
  tsgen::FileSpec file = tsgen::MakeFileSpec(head, records);
  // Every record block is stamped with the head's position, so each carries latitude lat.
  for (tsgen::RecordBlock& block : file.records) {
    block.latitude = file.head.latitude;
    block.longitude = file.head.longitude;
  }
  return file;
}

tsgen::InstrumentSpec FieldInstrument() {
  tsgen::InstrumentSpec ins;
  ins.coil.sensitivity = 0.3;
  ins.coil.lowCorner = 0.5;
  ins.coil.highCorner = 30000.0;
  ins.boxResponse = true;
  ins.electricInput = true;
  ins.sourceResistance = 3000.0;
  return ins;
}

CZr7FileHead WriteBox(const std::filesystem::path& folder, const Box& box,
                      const tsgen::MtSiteSpec& spec, const std::filesystem::path& cal) {
  tsgen::FileSpec file;
  file.head = box.head;
  // This loop runs only when no offsets are given. Record i sits at i x interval: with 10 records,
  // interval 1 and missing {3}, the offsets are 0-2 and 4-9, nine blocks.
  for (int i = 0; box.offsets.empty() && i < box.records; ++i) {
    if (std::find(box.missing.begin(), box.missing.end(), i) != box.missing.end()) continue;
    tsgen::RecordBlock block;
    block.offset = static_cast<uint32_t>(i * box.head.recordInterval);
    file.records.push_back(block);
  }
  for (uint32_t offset : box.offsets) {
    tsgen::RecordBlock block;
    block.offset = offset;
    file.records.push_back(block);
  }
  file.values = box.values;
  // disabled indexes the written blocks after the missing ones are left out; at() throws on an
  // index past the end.
  for (int d : box.disabled) file.records.at(static_cast<size_t>(d)).enabled = 0;
  // The head's count follows the blocks actually written.
  file.head.recordCount = static_cast<int32_t>(file.records.size());
  std::filesystem::create_directories(folder);
  std::string error;
  const std::filesystem::path path = tsgen::WriteMtSite(folder, file, spec, cal, error);
  EXPECT_EQ(error, "");
  CZr7FileHead desc;
  EXPECT_TRUE(desc.ReadFromTsFile(path.string(), 10.0)) << path;
  return desc;
}

Deviation CompareWithModel(const CMtStn& site, const tsgen::MtModel& model) {
  Deviation d;
  const double inf = std::numeric_limits<double>::infinity();
  auto note = [](double value, double f, double& worst, double& at) {
    // Written as !(value <= worst), so a NaN deviation also becomes the worst; on ties, the
    // earlier frequency stays.
    if (!(value <= worst)) {
      worst = value;
      at = f;
    }
  };
  for (const CMtFreq& r : site.m_freqs) {
    const double f = r.m_freq;
    const tsgen::RhoPhase want = tsgen::ModelRhoPhase(model, f);
    if (!r.HasStack()) {
      // A record without a stack counts as an infinite resistivity deviation; its phase is not
      // checked.
      note(inf, f, d.rho, d.worstRhoFreq);
      continue;
    }
    const ImpRefType type = site.m_impRefType;
    // The deviation is relative: 105 against a model value of 100 gives 0.05.
    note(std::abs(r.CalcRhoXy(nullptr, type, 1.0) / want.rhoXy - 1.0), f, d.rho, d.worstRhoFreq);
    note(std::abs(r.CalcRhoYx(nullptr, type, 1.0) / want.rhoYx - 1.0), f, d.rho, d.worstRhoFreq);
    note(std::abs(r.CalcPhaseXy(nullptr, type) - want.phaseXy), f, d.phase, d.worstPhaseFreq);
    note(std::abs(r.CalcPhaseYx(nullptr, type, true) - want.phaseYx), f, d.phase,
         d.worstPhaseFreq);
  }
  return d;
}

std::complex<double> WindowAveragedZxy(const CSpecFreq& target, int rate,
                                       const tsgen::MtModel& model) {
  using cplx = std::complex<double>;
  cplx sum = 0.0;
  double weight = 0.0;
  // Frequencies run in 1 Hz steps to just below Nyquist: rate 6000 gives k = 1 .. 2999.
  for (int k = 1; k < rate / 2; ++k) {
    const double f = k;
    const double g = tsgen::DigitalFilterGain(rate, f);
    cplx up = 0.0, mirror = 0.0;
    for (size_t n = 0; n < target.m_kernel.size(); ++n) {
      // up and mirror are the kernel's response at f and at its mirror -f.
      const double arg = 2.0 * std::numbers::pi * f * static_cast<double>(n) / rate;
      up += target.m_kernel[n] * std::polar(1.0, arg);
      mirror += target.m_kernel[n] * std::polar(1.0, -arg);
    }
    const cplx z = model.Response(f).zxy;
    // Each side is weighted by its window power times the filter power g²; the mirror side
    // contributes conj z.
    sum += g * g * (std::norm(up) * z + std::norm(mirror) * std::conj(z));
    weight += g * g * (std::norm(up) + std::norm(mirror));
  }
  return sum / weight;
}

const CMtStn& SiteWithSegments() {
  // Built once, on the first call; the temporary folder is removed after processing, while the
  // site keeps its results.
  static const CMtStn site = [] {
    zr7test::TempDir dir;
    tsgen::MtSiteSpec spec;
    spec.model.rho = {100.0, 10.0, 300.0};
    spec.model.thickness = {300.0, 1000.0};
    spec.model.rhoYx = {1000.0};
    spec.instrument = FieldInstrument();
    TsDatasetItem item;
    item.local = WriteBox(dir.path() / "data", FieldBox(6000, 6000, 10, 21), spec, dir.path() / "cal");
    CMtStn s;
    // A fixed seed makes the random choices the same in every run.
    std::mt19937 rng(5);
    // ProcessTs returns an empty string on success.
    EXPECT_EQ(s.ProcessTs({item}, (dir.path() / "cal").string(), RefChoice{1},
                          {.hasHz = true, .keepSegments = true, .rng = &rng}),
              "");
    return s;
  }();
  return site;
}

}  // namespace synth
