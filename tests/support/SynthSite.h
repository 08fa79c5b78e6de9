// Synthetic MT recordings for the processing tests, written by the
// independent generator in tools/tsgen (MT physics, the box's and the coils'
// responses applied), and the comparison of a processed site with the
// model's analytic answers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "libprs/common/Zr7FileHead.h"
#include "libprs/mt/records/MtStn.h"
#include "tools/tsgen/MtSite.h"
#include "tools/tsgen/TsWriter.h"

namespace synth {

// One box's TS file: its head, how many records, record offsets left out of
// the file (in record intervals from the start) and records marked disabled
// (by position in the file). offsets, when given, are the records' offsets
// in seconds instead (records and missing are then not used), as a box
// whose clock went wrong writes them; values are samples put over the
// content's (record by position in the file).
struct Box {
  tsgen::Head head;
  int records = 10;
  std::vector<int> missing;
  std::vector<int> disabled;
  std::vector<uint32_t> offsets;
  std::vector<tsgen::SampleValue> values;
};

// A box recording at rate with samples per record and the test coils, the
// gains and dipoles of a field set-up, starting 2024-03-05 10:00 UTC.
Box FieldBox(int rate, int samples, int records, uint16_t serial);

// The file of a FieldBox (rate, samples, records, serial) started at
// 10:minute UTC and standing at latitude lat, every record stamped with the
// head's position, as a box with a GPS fix writes them.
tsgen::FileSpec StandingFile(int rate, int samples, int records, uint16_t serial, double lat, uint8_t minute);

// The instrument of a real recording: the box's channels and filters, the
// electrode input network and induction coils (0.3 V/nT, 0.5 Hz .. 30 kHz).
tsgen::InstrumentSpec FieldInstrument();

// Writes the box's file into folder (coil files into cal unless empty) and
// returns its descriptor; the test fails on error.
CZr7FileHead WriteBox(const std::filesystem::path& folder, const Box& box,
                      const tsgen::MtSiteSpec& spec, const std::filesystem::path& cal);

// A recording of 10 s at 6 kHz over a two-mode earth, processed as "MT
// Process..." does with its segments kept: curves for the site pages and the
// stacks of the stack page. Made once per test program.
const CMtStn& SiteWithSegments();

// Largest deviations of a site's XY and YX curves from the model over its
// frequency records: relative apparent resistivity and phase in degrees
// (the YX phase of -Zyx), for the site's impedance reference type. Records
// without cross powers count as failures (infinite deviation).
struct Deviation {
  double rho = 0.0, phase = 0.0;
  double worstRhoFreq = 0.0, worstPhaseFreq = 0.0;
};
Deviation CompareWithModel(const CMtStn& site, const tsgen::MtModel& model);

// The Zxy that a window estimate of noise-free data converges to: the
// model's Zxy averaged over the target's spectral window |W(f - f0)|^2 and
// its mirror image |W(-f - f0)|^2 (which sees conj Zxy), weighted by the
// recorded power spectrum, here the box's digital filters on a white source
// (1 Hz steps up to the Nyquist frequency).
std::complex<double> WindowAveragedZxy(const CSpecFreq& target, int rate,
                                       const tsgen::MtModel& model);

}  // namespace synth
