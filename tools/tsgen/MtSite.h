// MT records of one site: electric and magnetic fields of an earth model
// driven by two independent horizontal magnetic sources, with optional
// channel noise and the box's and sensors' responses, as TS samples.
//
// Per record of n samples at rate fs, in the frequency domain (bins of the
// e^{+i w t} convention, see Spectrum.h):
//   Hx = Sx, Hy = Sy (the sources, nT), Hz = Tx Sx + Ty Sy,
//   Ex = Zxx Sx + Zxy Sy, Ey = Zyx Sx + Zyy Sy (mV/km),
// then noise is added per channel and each channel is turned into volts:
//   E: x dipole length x 1e-6 (and x -1 when reversed),
//   H: x the coil's response as its calibration file tabulates it,
//   and, with the box response, x BoxChannelResponse (E: electric front end x
//   input network, or the magnetic-type front end) x the digital filters' gain.
// The sources of a record are drawn from the source seed and the record's
// start time alone, so sites recorded at the same time with the same source
// seed (a local and a remote site) see the same magnetic field.
#pragma once

#include <array>
#include <complex>
#include <filesystem>
#include <memory>
#include <vector>

#include "tools/tsgen/EarthModel.h"
#include "tools/tsgen/Instrument.h"
#include "tools/tsgen/TsWriter.h"

namespace tsgen {

class RealSynth;

// The two horizontal magnetic sources: independent stationary noise with the
// amplitude spectral density asd1Hz * f^(-alpha/2) nT per root hertz. The
// default, 0.25 pT per root hertz at every frequency, lies between the
// natural field of the audio band and that of a few hertz, and keeps a
// box's samples well inside its converter's range (kConverterRange) at
// every rate, gain and dipole a survey uses: over a 1000 ohm-m earth at the
// highest gains (20) with 80 m dipoles the strongest channel reaches about
// 8 V at 192 kHz.
struct SourceSpec {
  uint64_t seed = 1;
  double asd1Hz = 2.5e-4;
  double alpha = 0.0;
};

// Uncorrelated noise per channel (Ex, Ey, Hx, Hy, Hz) as a ratio of noise to
// signal amplitude at every frequency: for Ex and Ey relative to the electric
// signal of that channel, for the magnetic channels relative to one source.
struct NoiseSpec {
  std::array<double, 5> ratio{};
  uint64_t seed = 2;
};

struct InstrumentSpec {
  CoilModel coil;                // every coil of the site; see TabulateCoil
  bool boxResponse = false;      // apply the box's analog channels and digital filters
  bool electricInput = true;     // E through the electric front end and input network
  double sourceResistance = 3000;  // electrode contact resistance, ohms
  bool reverseEx = false, reverseEy = false;  // dipoles wired the wrong way round
};

struct MtSiteSpec {
  MtModel model;
  SourceSpec sources;
  NoiseSpec noise;
  InstrumentSpec instrument;
};

// Record content of an MT site for files of 2 (Ex, Ey), 4 (Ex, Ey, Hx, Hy) or
// 5 (Ex, Ey, Hx, Hy, Hz) channels. Gains, dipole lengths and the sample rate
// come from the head. A sample beyond the converter's range is written as
// the range, as a box's saturated converter gives it (BoxSample).
class MtContent : public RecordContent {
 public:
  explicit MtContent(MtSiteSpec spec);
  ~MtContent() override;
  std::unique_ptr<RecordContent> Fresh() const override;
  std::string Prepare(const Head& head) override;
  void Fill(int64_t index, int64_t time, const RecordBlock& block, float* samples) override;

 private:
  MtSiteSpec m_spec;
  int m_channels = 0;
  std::unique_ptr<RealSynth> m_synth;
  // Per channel and bin: coefficients of the two unit sources and of the
  // channel's own unit noise, all in volts.
  std::vector<std::vector<std::complex<double>>> m_fromX, m_fromY, m_noise;
  std::vector<std::complex<double>> m_unitX, m_unitY;
};

// Writes the site's TS file into `folder` under the box's name (four digits of
// the serial, the start, the rate's extension digit) and, unless `calFolder`
// is empty, its coil files. Returns the file's path; on failure an empty path
// with the reason in `error`.
std::filesystem::path WriteMtSite(const std::filesystem::path& folder, const FileSpec& file,
                                  const MtSiteSpec& site, const std::filesystem::path& calFolder,
                                  std::string& error);

// Writes folder/<id>.rsp for every non-empty coil id of the head, creating the
// folder when needed. Returns an error text, "" on success.
std::string WriteCalibrationFolder(const std::filesystem::path& folder, const Head& head,
                                   const CoilModel& coil);

}  // namespace tsgen
