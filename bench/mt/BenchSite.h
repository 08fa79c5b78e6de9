// The benchmarks' site: a local site (box 21) and its remote site (box 33)
// recorded at the same hour over a layered earth (100, 10, 300 ohm-m), with
// the box response, coils of 0.3 V/nT from 0.5 Hz and 5 % noise, written by
// the test-data generator into a temporary folder that is removed with the
// object. At 75 Hz a record is one minute long, else one second.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "libprs/common/Zr7FileHead.h"
#include "libprs/mt/records/MtStn.h"
#include "tools/tsgen/MtSite.h"

namespace benchsite {

struct Options {
  int rate = 6000;
  int seconds = 3600;          // the length of the recording
  float dipole = 50.0f;        // Ex and Ey, metres
  const char* prefix = "site";  // of the temporary folder's name
};

class BenchSite {
 public:
  explicit BenchSite(const Options& options) : m_options(options) {
    std::string folder = "/tmp/zr7bench-" + std::string(options.prefix) + "-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    m_folder = folder;
    tsgen::MtSiteSpec spec;
    spec.model.rho = {100.0, 10.0, 300.0};
    spec.model.thickness = {300.0, 1000.0};
    spec.instrument.boxResponse = true;
    spec.instrument.coil.sensitivity = 0.3;
    spec.instrument.coil.lowCorner = 0.5;
    spec.noise.ratio = {0.05, 0.05, 0.05, 0.05, 0.05};
    m_item.local = Write(spec, 21, "C101");
    spec.noise.seed = 3;
    m_item.remotes.push_back(Write(spec, 33, "R201"));
  }
  ~BenchSite() {
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
  }
  BenchSite(const BenchSite&) = delete;
  BenchSite& operator=(const BenchSite&) = delete;

  const TsDatasetItem& item() const { return m_item; }
  std::string calFolder() const { return (m_folder / "cal").string(); }
  const std::filesystem::path& folder() const { return m_folder; }

 private:
  CZr7FileHead Write(const tsgen::MtSiteSpec& spec, uint16_t serial, const std::string& coil) {
    tsgen::Head head;
    head.serial = serial;
    head.hour = 10;
    head.channels = 5;
    head.sampleRate = m_options.rate;
    head.recordInterval = m_options.rate == 75 ? 60 : 1;
    head.samplesPerRecord = m_options.rate * head.recordInterval;
    head.eGain = 10;
    head.hGain = 2;
    head.exDipole = head.eyDipole = m_options.dipole;
    head.hxCoil = coil + "x";
    head.hyCoil = coil + "y";
    head.hzCoil = coil + "z";
    std::string error;
    const std::filesystem::path path =
        tsgen::WriteMtSite(m_folder, tsgen::MakeFileSpec(head, m_options.seconds / head.recordInterval), spec,
                           m_folder / "cal", error);
    CZr7FileHead desc;
    if (!error.empty() || !desc.ReadFromTsFile(path.string(), 10.0)) {
      std::fprintf(stderr, "cannot write the benchmark site: %s\n", error.c_str());
      std::exit(1);
    }
    return desc;
  }

  Options m_options;
  std::filesystem::path m_folder;
  TsDatasetItem m_item;
};

}  // namespace benchsite
