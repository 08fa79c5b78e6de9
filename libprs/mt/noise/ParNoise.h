// Parallel-noise test (CParNoise): two channels of one box record the same
// field at the same time; the part of each channel's spectrum that the other
// does not share is its self-noise. Per target frequency one accumulator of
// auto and cross powers per channel pair.
#pragma once

#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "libprs/mt/records/MtStnBase.h"

struct TsDatasetItem;

// Auto and cross powers of one channel pair at one frequency.
class CParNoiseAcc {
 public:
  // Adds two equally long vectors of window spectra (first and second
  // channel); vectors of different lengths add nothing.
  void Add(const std::vector<std::complex<double>>& first,
           const std::vector<std::complex<double>>& second);
  // Mean of the two channels' self-noise amplitudes
  // 0.5 (sqrt(P11 - |P12|) + sqrt(P22 - |P12|)) with the mean powers; each
  // root is 0 when its argument is not above 0, and the result 0 for an
  // empty accumulator. In the unit of the calibrated spectra.
  double GetNoise() const;

  int32_t m_count = 0;            // spectral values summed
  double m_sum1 = 0.0;            // sum of |X1|^2
  double m_sum2 = 0.0;            // sum of |X2|^2
  std::complex<double> m_cross;   // sum of X1 conj(X2)
  bool m_enabled = true;          // the point is shown (toggled on the noise page)
};

class CParNoise : public CMtStnBase {
 public:
  CParNoise() = default;
  // A copy starts from the default record and is then assigned.
  CParNoise(const CParNoise& other);
  // Copies every field except the chip ids and the coil calibration folder,
  // which keep this record's values.
  CParNoise& operator=(const CParNoise& other);
  CParNoise(CParNoise&& other) noexcept = default;
  CParNoise& operator=(CParNoise&& other) noexcept = default;
  ~CParNoise() override = default;

  static std::unique_ptr<CParNoise> CreateObject() { return std::make_unique<CParNoise>(); }

  // Stores the record, or loads it into a fresh record that replaces this one
  // when the whole record was read (layout in ParNoise.cpp); throws
  // CArchiveException on bad data or a schema word other than 1.
  void Serialize(CArchive& ar) override;
  // The storing half of Serialize, which leaves the record as it is: ar must
  // be a storing archive. Several threads may store one record at once.
  void Store(CArchive& ar) const;

  // ----- Processing (ParNoiseProcess.cpp) --------------------------------------
  // Evaluates one test from its TS file groups (the simultaneous files of one
  // box): the calibration folder becomes the record's, PrepareDataset, then
  // ComputeNoise with the Hz channel when every group's file has five
  // channels and an Hz coil. Returns "" on success, else the first error:
  // "Dataset is empty!", "Failed to Open File " + path, a calibration error
  // (a coil file), a read error of the file, "Processing failed: " + reason
  // for anything unforeseen, and "T01: no result: not one record of its
  // files gave a spectrum" (the test id, else its first file's name)
  // followed by ":" and the notes' lines when not one window was summed
  // (every record damaged or disabled); notes then stay empty. Damaged
  // records are skipped and, when notes is given, named there (one line
  // per file, SkippedRecordsText; "" when none), and so is a file that ends
  // inside a record (CZr7TsFile::CutRecordNote), and so are the coils
  // calibrated with the dummy coil file ("Parallel-noise test T01: dummy
  // coil calibration (Hx, Hy): its magnetic noise is not calibrated").
  // Never throws; touches
  // only this record, notes and its own TS file objects.
  [[nodiscard]] std::string Process(const std::vector<TsDatasetItem>& groups,
                      const std::string& calibrationFolder, double minFreq,
                      std::string* notes = nullptr);
  // Fills the record from the groups' descriptors: the channel pairs (Ex-Ey;
  // Hx-Hy with four or more channels; Hx-Hz with five, only when every group
  // has five channels and an Hz coil) and channel list, identity, gains,
  // position, dipoles and coils of the first group's file, the file names
  // (sorted, without repeats), the time span of all files (to where their
  // records end, CZr7FileHead::EndTime), one spectral plan
  // per sample rate (minFreq: lowest target of 75 Hz data) and an empty
  // accumulator per pair at every target frequency. "Dataset is empty!"
  // without groups; "Impossible latitude (nan) in " + path when a file's
  // position or dipole length is not finite (CZr7FileHead::ImpossibleNumber).
  [[nodiscard]] std::string PrepareDataset(const std::vector<TsDatasetItem>& groups, double minFreq);
  // Reads every enabled record of every group's file, calibrates its
  // channels (electric: box, input network and dipole length, in uV/m;
  // magnetic: box and coil, in the coil file's field unit; both per root
  // hertz) and adds the window spectra of each channel pair at every target
  // frequency into that pair's accumulator. The accumulators gather all
  // records of the test, so the noise estimate averages the whole recording.
  // Damaged records are skipped and named in notes when it is given; with
  // not one window summed, the no-result text of Process.
  [[nodiscard]] std::string ComputeNoise(const std::vector<TsDatasetItem>& groups, bool hasHz,
                           std::string* notes = nullptr);

  std::vector<std::pair<int32_t, int32_t>> m_pairs;  // channel pairs compared
  std::vector<int32_t> m_channels;                   // channels of the test (0 Ex .. 4 Hz)
  // Per frequency (ascending) one accumulator per pair, in pair order.
  std::map<double, std::vector<CParNoiseAcc>> m_freqMap;
};
