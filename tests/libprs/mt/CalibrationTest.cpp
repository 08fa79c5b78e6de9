// Instrument and coil calibration: box responses, coil files, the coil
// response between and beyond its points, and the calibration of a plan.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "libprs/common/Zr7FileHead.h"
#include "libprs/mt/processing/BoxResponse.h"
#include "libprs/mt/processing/CoilCalibration.h"
#include "libprs/mt/records/MtStn.h"
#include "support/FifoTrap.h"
#include "support/TestSupport.h"

namespace {

using cplx = std::complex<double>;
constexpr double kPi = std::numbers::pi;

TEST(Calibration, GainFactorsAndDigitalFilters) {
  EXPECT_EQ(GainFactor(1), 1.0);
  EXPECT_NEAR(GainFactor(2), 2.0165184, 1e-7);
  EXPECT_NEAR(GainFactor(20), 20.2616372, 1e-7);
  EXPECT_EQ(GainFactor(3), 0.0);

  // The FIR taps sum to their DC gains; above 2650 Hz the first FIR carries
  // its factor 2.3; outside 0 .. 6000 Hz it is 1.
  EXPECT_NEAR(GetFirFilterResp(0.0).real(), 1.000000001116, 1e-12);
  EXPECT_NEAR(GetFirFilterResp(0.0).imag(), 0.0, 1e-15);
  EXPECT_NEAR(GetFirFilterResp2(0.0).real(), 0.99355968073736, 1e-12);
  // Symmetric taps: a linear phase with the delay of the middle tap.
  for (double f : {100.0, 1000.0, 2000.0}) {
    const double fir1 = -2.0 * kPi * f * 50.0 / 12000.0;
    const double fir2 = -2.0 * kPi * f * 38.5 / 192000.0;
    EXPECT_NEAR(std::remainder(std::arg(GetFirFilterResp(f)) - fir1, 2.0 * kPi), 0.0, 1e-9) << f;
    EXPECT_NEAR(std::remainder(std::arg(GetFirFilterResp2(f)) - fir2, 2.0 * kPi), 0.0, 1e-9) << f;
  }
  EXPECT_NE(GetFirFilterResp(6000.0), cplx(1.0));
  EXPECT_EQ(GetFirFilterResp(6000.1), cplx(1.0));
  EXPECT_EQ(GetFirFilterResp(-1.0), cplx(1.0));
  EXPECT_EQ(GetIirFilterResp(0.0), cplx(0.0));
  EXPECT_NEAR(std::abs(GetIirFilterResp(20000.0)), 1.0, 0.02);  // passes the band
}

// The analog channel: nearly flat and in phase in mid band, the coupling
// high-pass 3 dB down at 1 / (2 pi 3400 ohm 4.4 uF) with +45 degrees.
TEST(Calibration, BoxChannelResponseShape) {
  const double corner = 1.0 / (2.0 * kPi * 3400.0 * 4.4e-06);
  for (bool electric : {false, true}) {
    const cplx mid = BoxChannelResponse(10, electric, 1000.0);
    EXPECT_NEAR(std::abs(mid) / GainFactor(10), 1.0, 0.01) << electric;
    EXPECT_NEAR(std::arg(mid), 0.0, 0.05) << electric;
    const cplx low = BoxChannelResponse(10, electric, corner);
    EXPECT_NEAR(std::abs(low) / std::abs(mid), 1.0 / std::sqrt(2.0), 0.005) << electric;
    EXPECT_NEAR(std::arg(low / mid), kPi / 4.0, 0.01) << electric;
  }
  EXPECT_EQ(BoxChannelResponse(1, false, 0.0), cplx(0.0));
  // The input network passes low frequencies unchanged and loses more with a
  // higher contact resistance at high ones.
  EXPECT_NEAR(std::abs(CalcInputNetResp(10.0, 3000.0)), 1.0, 1e-3);
  EXPECT_LT(std::abs(CalcInputNetResp(50000.0, 10000.0)),
            std::abs(CalcInputNetResp(50000.0, 1000.0)));
}

TEST(Calibration, StrToDouble) {
  struct Case {
    const char* text;
    double min, max;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"10", 1, 10, true, 10},      {"0.5", 1, 10, false, 0},    {"0.5", 0, 0, true, 0.5},
      {"-2e3", 0, 0, true, -2000},  {"+1.5", 0, 0, true, 1.5},   {" 1", 0, 0, true, 1},
      {"1a", 0, 0, false, 0},       {"", 0, 0, false, 0},        {"+-1", 0, 0, false, 0},
      {"nan", 0, 0, false, 0},      {"inf", 0, 0, false, 0},     {"1 ", 0, 0, true, 1},
      // As the program reads every number (ParseNumber).
      {"1D1", 0, 0, true, 10},      {"1e-400", 0, 0, true, 0},   {"1e400", 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    double v = -99.0;
    EXPECT_EQ(StrToDouble(c.text, v, c.min, c.max), c.ok) << "\"" << c.text << "\"";
    EXPECT_EQ(v, c.ok ? c.value : -99.0) << c.text;
  }
}

// Coil files as the box's users keep them, and the ways they go wrong.
TEST(Calibration, ReadRspFile) {
  zr7test::TempDir dir;
  const std::string folder = dir.path().string();
  const std::string units = "Hz    V/nT  Deg\n";
  const std::string data = "0.0100 1.000 90.00\n1.0000 2.000 45.00\n100.00 4.000 0.0000\n";
  std::string longLine = "1000.0 8.000-10.00";
  longLine.resize(600, ' ');
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    size_t points;
  };
  const Case cases[] = {
      {"units", "Freq  Amp   Phz\n" + units + data, true, 3},
      {"capitals, no units", "FREQ AMP PHZ\n" + data, true, 3},
      {"commas", "Freq,Amp,Phz\r\n" + units + "0.0100 1.000 90.00\r\n1.0000 2.000 45.00\r\n",
       true, 2},
      {"leading lines", "coil 123\n\nFreq Amp Phz\n" + data, true, 3},
      {"fourth word", "Freq Amp Phz Coh\n" + data, false, 0},
      {"no header", data, false, 0},
      {"header only", "Freq Amp Phz\n" + units, false, 0},
      {"phase 360", "Freq Amp Phz\n1.0000 2.000 360.0\n", true, 1},
      {"phase 360.5", "Freq Amp Phz\n1.0000 2.000 360.5\n", false, 0},
      {"zero amplitude", "Freq Amp Phz\n1.0000 0.000 1.0000\n", false, 0},
      {"short line", "Freq Amp Phz\n" + data + "1.0000 2.000\n", false, 0},
      {"not a number", "Freq Amp Phz\n" + data + "1.0x00 2.000 1.0000\n", false, 0},
      {"long line ends the file", "Freq Amp Phz\n" + data + longLine + "\nbroken\n", true, 4},
      {"descending", "Freq Amp Phz\n100.00 4.000 0.0000\n1.0000 2.000 45.00\n", true, 2},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(zr7test::WriteFileBytes(dir / "C1.rsp", c.text));
    std::vector<CRspPoint> table(1);
    const std::string error = ReadRspFile(folder, "C1", table, {});
    if (!c.ok) {
      EXPECT_EQ(error, folder + "/C1.rsp is bad coil calibration file!") << c.name;
      EXPECT_TRUE(table.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(error, "") << c.name;
    ASSERT_EQ(table.size(), c.points) << c.name;
    for (size_t i = 1; i < table.size(); ++i) EXPECT_GT(table[i - 1].m_freq, table[i].m_freq);
  }

  // The table holds complex responses: 2 V/nT at 45 degrees at 1 Hz.
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "C1.rsp", "Freq Amp Phz\n" + units + data));
  std::vector<CRspPoint> table;
  ASSERT_EQ(ReadRspFile(folder + "/", "C1", table, {}), "");
  EXPECT_EQ(table[1].m_freq, 1.0);
  EXPECT_NEAR(std::abs(table[1].m_resp - std::polar(2.0, kPi / 4.0)), 0.0, 1e-12);
}

TEST(Calibration, CoilFileLookupAndDummy) {
  zr7test::TempDir dir;
  const std::filesystem::path cal = dir / "cal", support = dir / "support";
  std::filesystem::create_directories(cal);
  std::filesystem::create_directories(support);
  const std::string flat = "Freq Amp Phz\n0.0010 1.000 0.0000\n1.0e+5 1.000 0.0000\n";
  ASSERT_TRUE(zr7test::WriteFileBytes(cal / "coil7.RSP", "Freq Amp Phz\n1.0000 3.000 0.0000\n"));
  std::vector<CRspPoint> table;
  // The id matches the file name without regard to letter case.
  EXPECT_EQ(ReadRspFile(cal.string(), "COIL7", table, {}), "");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].m_resp, cplx(3.0));
  // A missing file, and a name that is no file name, fall back to the dummy.
  for (const char* id : {"nosuch", "../coil7", ""}) {
    EXPECT_EQ(ReadRspFile(cal.string(), id, table, {support.string()}),
              cal.string() + "/" + id + ".rsp does not exist!")
        << id;
  }
  ASSERT_TRUE(zr7test::WriteFileBytes(support / kDummyRspName, flat));
  EXPECT_EQ(ReadRspFile(cal.string(), "nosuch", table, {support.string()}), "");
  EXPECT_EQ(table.size(), 2u);
  // A coil file that is there but is a pipe is neither missing nor replaced
  // by the dummy: it is refused with its name and why, at once.
  {
    zr7test::FifoTrap pipe(cal / "2301.rsp");
    ASSERT_TRUE(pipe.ok());
    EXPECT_EQ(ReadRspFile(cal.string(), "2301", table, {support.string()}),
              "Fail to open File " + (cal / "2301.rsp").string() + ": it is not a regular file.");
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(pipe.Done()) << "the reader waited on the pipe";
  }
  // The support folders: the settings folder first, then the program's.
  zr7test::ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().string());
  std::filesystem::rename(support, dir / "Zr7Pro");
  EXPECT_EQ(GetSupportFolders().front(), (dir / "Zr7Pro").string());
  EXPECT_EQ(ReadRspFile(cal.string(), "nosuch", table), "");
  EXPECT_EQ(table.size(), 2u);
}

// The dummy file the program ships is a valid flat unit response.
TEST(Calibration, ShippedDummyCoilFile) {
  const std::filesystem::path shipped = ZR7_DUMMY_RSP;
  ASSERT_EQ(shipped.filename(), kDummyRspName);
  std::vector<CRspPoint> table;
  ASSERT_EQ(ReadRspFile("", "C101", table, {shipped.parent_path().string()}), "");
  ASSERT_EQ(table.size(), 11u);
  EXPECT_EQ(table.front().m_freq, 1e6);
  EXPECT_EQ(table.back().m_freq, 1e-4);
  for (double f : {1e-5, 0.37, 2646.0, 5e6})
    EXPECT_NEAR(std::abs(InterpRsp(table, f) - 1.0), 0.0, 1e-12);
}

// Amplitude linear in log-log, phase linear in log frequency the short way
// round, extrapolated along the end pairs.
TEST(Calibration, InterpRsp) {
  const std::vector<CRspPoint> table = {{1000.0, std::polar(100.0, 170.0 * kPi / 180.0)},
                                        {10.0, std::polar(1.0, -170.0 * kPi / 180.0)}};
  struct Case {
    double f, amp, phaseDeg;
  };
  const Case cases[] = {{100.0, 10.0, 180.0},  // geometric mean; across the +-180 cut
                        {10.0, 1.0, -170.0},   {1000.0, 100.0, 170.0},
                        {10000.0, 1000.0, 160.0}, {1.0, 0.1, -160.0}};
  for (const Case& c : cases) {
    const cplx r = InterpRsp(table, c.f);
    EXPECT_NEAR(std::abs(r), c.amp, 1e-9 * c.amp) << c.f;
    EXPECT_NEAR(std::abs(std::remainder(std::arg(r) * 180.0 / kPi - c.phaseDeg, 360.0)), 0.0,
                1e-9)
        << c.f;
  }
  EXPECT_EQ(InterpRsp({}, 5.0), cplx(0.0));
  EXPECT_EQ(InterpRsp({table[0]}, 5.0), table[0].m_resp);
  EXPECT_EQ(ExtrapRsp(0.0, 1.0, 2.0, 1.0, 1.0), cplx(0.0));
  EXPECT_NEAR(std::abs(ExtrapRsp(5.0, 3.0, 3.0, 4.0, 9.0)), 6.0, 1e-12);
}

// The errors and channel counts of the calibration of a site's plan.
TEST(Calibration, ApplyCalibrationCases) {
  zr7test::TempDir dir;
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "H1.rsp", "Freq Amp Phz\n1.0000 2.000 0.0000\n"));
  struct Case {
    const char* name;
    int refCode;
    bool withRemote;
    double exDipole;
    std::string hxCoil;
    size_t channels;
    std::string error;
    int32_t eGain = 1;        // of the local box
    int32_t remoteHGain = 2;  // of the remote box
    double remoteDipole = 10.0;  // both of the remote box
  };
  const std::string missing = (dir / "H9.rsp").string() + " does not exist!";
  const Case cases[] = {
      {"local", 1, false, 50.0, "H1", 4, ""},
      {"remote H", 3, true, 50.0, "H1", 7, ""},
      {"remote code without remote file", 4, false, 50.0, "H1", 4, ""},
      {"missing coil", 1, false, 50.0, "H9", 4, missing},
      {"no dipole", 2, false, 0.0, "H1", 4, "Dipole length is not above 0 in /x/a.TS2"},
      {"short-circuit test", 6, false, 0.0, "H9", 5, ""},
      // A parallel-noise test divides its E channels by the dipoles too.
      {"parallel-noise test", 7, false, 50.0, "H1", 4, ""},
      {"parallel-noise test without a dipole", 7, false, 0.0, "H1", 4, "Dipole length is not above 0 in /x/a.TS2"},
      {"remote E", 4, true, 50.0, "H1", 7, ""},
      {"remote E without a remote dipole", 4, true, 50.0, "H1", 7, "Dipole length is not above 0 in /x/r.TS2", 1, 2,
       0.0},
      {"remote E and H with a negative remote dipole", 5, true, 50.0, "H1", 7,
       "Dipole length is not above 0 in /x/r.TS2", 1, 2, -10.0},
      {"remote H has no use for the remote dipoles", 3, true, 50.0, "H1", 7, "", 1, 2, 0.0},
      // A gain code without a factor would leave its channels unscaled.
      {"unknown E gain code", 1, false, 50.0, "H1", 4, "Unknown E gain code (7) in /x/a.TS2", 7},
      {"unknown E gain code of a short-circuit test", 6, false, 0.0, "H1", 5,
       "Unknown E gain code (0) in /x/a.TS2", 0},
      {"unknown H gain code of the remote reference", 3, true, 50.0, "H1", 7, "Unknown H gain code (3) in /x/r.TS2",
       1, 3},
      {"the remote's H gain is not used with a local reference", 1, true, 50.0, "H1", 4, "", 1, 3},
  };
  for (const Case& c : cases) {
    CMtStn site;
    site.m_calFolder = dir.path().string();
    site.m_hxCoil = c.hxCoil;
    site.m_hyCoil = "H1";
    site.m_plans.resize(1);
    ASSERT_TRUE(site.m_plans[0].SetupForRate(6000, false, 0.0));
    TsDatasetItem group;
    group.local.m_path = "/x/a.TS2";
    group.local.m_nch = 5;
    group.local.m_eGain = c.eGain;
    group.local.m_hGain = 1;
    group.local.m_exDipole = c.exDipole;
    group.local.m_eyDipole = 50.0;
    if (c.withRemote) {
      CZr7FileHead r;
      r.m_path = "/x/r.TS2";
      r.m_nch = 5;
      r.m_hxCoil = r.m_hyCoil = "H1";
      r.m_eGain = 1;
      r.m_hGain = c.remoteHGain;
      r.m_exDipole = r.m_eyDipole = c.remoteDipole;
      group.remotes.push_back(r);
    }
    EXPECT_EQ(site.ApplyCalibration(0, group, RefChoice{c.refCode}, true), c.error) << c.name;
    EXPECT_EQ(site.m_plans[0].m_levels[0].m_freqs[0].m_calib.size(), c.channels) << c.name;
  }
  CMtStn site;
  EXPECT_EQ(site.ApplyCalibration(0, TsDatasetItem{}, RefChoice::LocalE, true), "No spectral plan for ");
}

// Flat coils, each with its own file and sensitivity, and electric input
// through the magnetic-type front end with equal gains: the E and H slots
// differ only by the dipole lengths and each coil's own sensitivity, the
// remote pair by its input network (remote E) or its own coils (remote H).
TEST(Calibration, ChannelRatios) {
  zr7test::TempDir dir;
  struct Coil {
    const char* id;
    const char* amp;
    double sensitivity;
  };
  const Coil coils[] = {{"FX", "0.500", 0.5}, {"FY", "0.250", 0.25}, {"FZ", "0.125", 0.125},
                        {"RX", "2.000", 2.0}, {"RY", "4.000", 4.0}};
  for (const Coil& coil : coils)
    ASSERT_TRUE(zr7test::WriteFileBytes(dir / (std::string(coil.id) + ".rsp"),
                                        std::string("Freq Amp Phz\n0.0010 ") + coil.amp + " 0.0000\n1.0e+5 " +
                                            coil.amp + " 0.0000\n"));
  for (RefChoice ref : {RefChoice::RemoteE, RefChoice::RemoteH}) {
    CMtStn site;
    site.m_calFolder = dir.path().string();
    site.m_hxCoil = "FX";
    site.m_hyCoil = "FY";
    site.m_hzCoil = "FZ";
    site.m_plans.resize(1);
    ASSERT_TRUE(site.m_plans[0].SetupForRate(6000, false, 0.0));
    TsDatasetItem group;
    group.local.m_eGain = group.local.m_hGain = 5;
    group.local.m_exDipole = 100.0;
    group.local.m_eyDipole = 25.0;
    CZr7FileHead remote;
    remote.m_eGain = remote.m_hGain = 5;
    remote.m_exDipole = remote.m_eyDipole = 10.0;
    remote.m_hxCoil = "RX";
    remote.m_hyCoil = "RY";
    ASSERT_EQ(site.ApplyCalibration(0, group, ref, false, &remote), "");
    for (const CSpecLevel& level : site.m_plans[0].m_levels)
      for (const CSpecFreq& e : level.m_freqs) {
        const auto& c = e.m_calib;
        ASSERT_EQ(c.size(), 7u);
        EXPECT_NEAR(std::abs(c[0] / c[2] - cplx(0.5 / 100e-6)), 0.0, 1e-6 * 0.5 / 100e-6);
        EXPECT_NEAR(std::abs(c[1] / c[0] - cplx(4.0)), 0.0, 1e-9);
        EXPECT_NEAR(std::abs(c[3] / c[2] - cplx(2.0)), 0.0, 1e-12) << "Hy by its own coil";
        EXPECT_NEAR(std::abs(c[4] / c[2] - cplx(4.0)), 0.0, 1e-12) << "Hz by its own coil";
        if (ref == RefChoice::RemoteE) {
          const cplx remoteE = BoxChannelResponse(5, true, e.m_freq) *
                               CalcInputNetResp(e.m_freq, 3000.0) * 10e-6;
          const cplx systemResp = c[2] * BoxChannelResponse(5, false, e.m_freq) * 0.5;
          EXPECT_NEAR(std::abs(c[5] * remoteE / systemResp - cplx(1.0)), 0.0, 1e-9) << e.m_freq;
          EXPECT_NEAR(std::abs(c[6] / c[5] - cplx(1.0)), 0.0, 1e-12) << e.m_freq;
        } else {
          EXPECT_NEAR(std::abs(c[5] / c[2] - cplx(0.25)), 0.0, 1e-12) << "remote Hx by its own coil";
          EXPECT_NEAR(std::abs(c[6] / c[2] - cplx(0.125)), 0.0, 1e-12) << "remote Hy by its own coil";
        }
      }
  }
}

}  // namespace
