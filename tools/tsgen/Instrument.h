// The Zr7 box's signal chain as the generator applies it, and the induction
// coil with its calibration file (".rsp").
//
// Responses are complex gains in the e^{+i w t} convention (a field component
// of complex amplitude X becomes X * response volts). Box channel: the front
// end (an RC network; the electric channels have their own), the gain stage and
// the coupling high-pass; the electric channels also see the electrode input
// network. The box's digital filters enter by magnitude only (their delay is
// the same on every channel).
#pragma once

#include <complex>
#include <filesystem>
#include <string>
#include <vector>

namespace tsgen {

using cplx = std::complex<double>;

// Gain of a gain code (1, 2, 5, 10, 20: non-inverting stages 1 + 6000/Rg);
// 0 for any other code.
double GainFactor(int gainCode);

// Analog channel of the box: front end (electric: ElectricFrontEnd(f, 13.492 nF);
// else the magnetic-type network) x gain x coupling high-pass (tau = 3400 x 4.4 us).
cplx BoxChannelResponse(int gainCode, bool electric, double f);
cplx ElectricFrontEnd(double f, double capacitance);
// Electrode input network for a source (contact) resistance in ohms.
cplx InputNetwork(double f, double sourceResistance);

// The box's digital filters: the 192 kHz band's four-section IIR high-pass at
// 96 kHz, and the 6 kHz band's two FIR stages (101 taps at 12 kHz, 78 taps at 192 kHz).
cplx IirFilter(double f);
cplx FirFilter(double f);
cplx FirFilter2(double f);
// |FIR| x |FIR2| at 6000 Hz, |IIR| at 192000 Hz, 1 at other rates.
double DigitalFilterGain(int sampleRate, double f);

// The largest voltage a box's converter gives, after the gain stage: no
// more than its supply, and the box runs from a battery that its record
// blocks count in tenths of a volt in one byte (25.5 V at most). Every
// sample a box writes is within this range either way.
inline constexpr double kConverterRange = 25.5;

// A voltage as a box's converter records it: beyond kConverterRange either
// way it saturates at the range.
float BoxSample(double volts);

// How a box records a voltage at the input of one of its channels: the
// analog channel of the gain code (an electric channel through the electric
// front end and the electrode input network at the source resistance, or
// through the magnetic-type front end; a magnetic channel through the
// magnetic-type front end) and the digital filters of the sample rate.
struct ChannelPath {
  int gainCode = 1;
  bool electricFrontEnd = false;  // electric front end and input network
  double sourceResistance = 0;    // ohms at the input (electric front end only)
  int sampleRate = 0;
  cplx Response(double f) const;
};

// Induction coil: sensitivity (V/nT) x first-order high-pass at lowCorner x
// first-order low-pass at highCorner (a corner of 0 leaves that filter out).
struct CoilModel {
  double sensitivity = 1.0;
  double lowCorner = 0;
  double highCorner = 0;
  cplx Response(double f) const;
};

// One line of a coil file: frequency (Hz), amplitude (V/nT), phase (degrees).
struct CoilPoint {
  double frequency, amplitude, phaseDeg;
};

// The coil at `perDecade` frequencies per decade from fmin to fmax, each value
// rounded to what its six-character field holds, so that the table is exactly
// what a reader of the written file gets.
std::vector<CoilPoint> TabulateCoil(const CoilModel& coil, double fmin = 1e-3,
                                    double fmax = 1e5, int perDecade = 10);

// The response between table points: amplitude linear in log f / log amplitude,
// phase linear in log f (taking the shorter way round between neighbours);
// outside the table both go on along the end pair. 0 for an empty table.
cplx InterpolateCoil(const std::vector<CoilPoint>& table, double f);

// A number in a field of exactly six characters without blanks, with as many
// significant digits as fit (e.g. "0.0100", "-179.9", "12345.", "1.2e-5");
// "" when none fits.
std::string Field6(double value);

// Text of a coil file: the header "Freq  Amp   Phz", a units line, then one
// line per point of three six-character fields.
std::string CoilFileText(const std::vector<CoilPoint>& table);

// Writes folder/<coilId>.rsp. Returns an error text, "" on success.
std::string WriteCoilFile(const std::filesystem::path& folder, const std::string& coilId,
                          const std::vector<CoilPoint>& table);

}  // namespace tsgen
