// A site into its EDI record and back, and the export of a site list.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "libprs/exchange/EdiRead.h"
#include "libprs/exchange/EdiSite.h"
#include "libprs/exchange/ImportFinish.h"
#include "platform/archive/Archive.h"
#include "support/TestSupport.h"
#include "tools/tsgen/EarthModel.h"

namespace {

// A site with a tensor per frequency (no cross powers).
CMtStn TensorSite(const std::string& name, bool withZyx) {
  CMtStn site;
  site.m_siteName = name;
  site.m_operator = "Op";
  site.m_startTime = 1600000000;
  site.m_lat = 10.25;
  site.m_lon = -20.5;
  site.m_boxSn = 9;
  site.m_hxCoil = "X1";
  site.m_hyCoil = "Y1";
  site.m_azimuth = 12.0;
  site.m_impRefType = ImpRefType{1};
  site.m_teTmMode = TeTmMode{2};
  site.m_staticShift = {2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
  for (int k = 0; k < 3; ++k) {
    CMtFreq f(CImpTensor(0, 0, 1.0 + k, -2.0, withZyx ? -3.0 : 0.0, withZyx ? 4.0 : 0.0, 0, 0), 100.0 / (1 << k),
              5.0);
    f.m_bRhoX = k != 1;
    f.m_bPhsY = k != 2;
    site.m_freqs.push_back(f);
  }
  return site;
}

// The site written to EDI text and read into a site again.
CMtStn RoundTrip(const CMtStn& site) {
  CEdiFile out;
  EXPECT_TRUE(ToEdiFile(site, out, "/x/y.EDI"));
  std::stringstream text;
  out.Write(text);
  CEdiFile in;
  EXPECT_EQ(in.Read(text, 50.0), "");
  CMtStn back;
  back.m_staticShift = {9.0, 9.0, 9.0, 9.0, 9.0, 9.0};
  back.m_teTmMode = TeTmMode{2};
  FromEdiFile(back, in);
  return back;
}

using cd = std::complex<double>;

// The stack of two windows H = (1, 0) and H = (0, 1) of the generator's
// model at f: E = Z H, Hz = Tx Hx + Ty Hy, the remote pair a copy of H;
// S(i, j) = sum of X_i conj(X_j), packed as the stacks hold it.
// With separateRemote the remote pair is a field of its own: Rx = 0.8 Hx +
// 0.3i Hy, Ry = -0.2 Hx + 0.9 Hy. noise adds four windows of noise of the
// local channels alone: in Hx and Hy (amplitudes noise and noise i) and in
// Ex and Ey (noise times |Zxy| and |Zyx|). The remote estimate stays the
// model's; the local H one falls below it and the local E one rises above.
CCrossPow ModelStack(const tsgen::MtModel& model, double f, bool separateRemote = false, double noise = 0.0) {
  const tsgen::MtResponse r = model.Response(f);
  std::array<std::array<cd, 7>, 6> windows{};
  for (int w = 0; w < 2; ++w) {
    const cd hx = w == 0 ? 1.0 : 0.0;
    const cd hy = w == 1 ? 1.0 : 0.0;
    const cd rx = separateRemote ? 0.8 * hx + cd(0.0, 0.3) * hy : hx;
    const cd ry = separateRemote ? -0.2 * hx + 0.9 * hy : hy;
    windows[w] = {r.zxx * hx + r.zxy * hy, r.zyx * hx + r.zyy * hy, hx, hy, r.tx * hx + r.ty * hy, rx, ry};
  }
  windows[4][4] = 0.01;  // the vertical coil's own noise: a channel recorded
  windows[2][2] = noise;
  windows[3][3] = cd(0.0, noise);
  windows[4][0] = noise * std::abs(r.zxy);
  windows[5][1] = cd(0.0, noise * std::abs(r.zyx));
  CCrossPow stack(7, 4.0);
  for (int i = 0; i < 7; ++i) {
    for (int j = i; j < 7; ++j) {
      cd s = 0.0;
      for (const auto& x : windows) s += x[i] * std::conj(x[j]);
      if (i == j) {
        stack.Matrix[i][i] = s.real();
      } else {
        stack.Matrix[j][i] = s.real();
        stack.Matrix[i][j] = s.imag();
      }
    }
  }
  return stack;
}

TEST(EdiSite, WritesSpectraFromWhichZComesBackByTheWritersConvention) {
  tsgen::MtModel model;
  model.rho = {30.0, 300.0, 10.0};
  model.thickness = {400.0, 2000.0};
  model.rhoYx = {200.0, 5.0};
  model.thicknessYx = {800.0};
  CMtStn site;
  site.m_siteName = "G";
  site.m_hzCoil = "Z";
  site.m_rmtLat = 1.0;
  site.m_rmtLon = 2.0;
  site.m_rmtHxCoil = "R";
  const double freqs[] = {1000.0, 31.25, 0.5};
  for (double f : freqs) site.m_freqs.emplace_back(true, true, true, true, ModelStack(model, f), f, 0.0, 1.0);
  CEdiFile edi;
  ASSERT_TRUE(ToEdiFile(site, edi, "/x/G.EDI"));
  std::ostringstream out;
  edi.Write(out);

  // Z by hand from the written numbers: S(p, q) = v(p, q) + i v(q, p) below
  // the diagonal (p > q), and [Zxx Zxy; Zyx Zyy] = S(E, H) S(H, H)^-1.
  std::istringstream text(out.str());
  std::size_t k = 0;
  for (std::string line; std::getline(text, line);) {
    if (line.rfind(">SPECTRA", 0) != 0) continue;
    ASSERT_NE(line.find("// 49"), std::string::npos);
    double v[7][7];
    for (auto& row : v) {
      for (double& value : row) ASSERT_TRUE(text >> value);
    }
    const auto S = [&](int p, int q) {
      if (p == q) return cd(v[p][p], 0.0);
      return p > q ? cd(v[p][q], v[q][p]) : std::conj(cd(v[q][p], v[p][q]));
    };
    const cd det = S(2, 2) * S(3, 3) - S(2, 3) * S(3, 2);
    const auto row = [&](int e) {
      const cd a = S(e, 2);
      const cd b = S(e, 3);
      return std::pair{(a * S(3, 3) - b * S(3, 2)) / det, (b * S(2, 2) - a * S(2, 3)) / det};
    };
    ASSERT_LT(k, std::size(freqs));
    const tsgen::MtResponse want = model.Response(freqs[k]);
    const auto [zxx, zxy] = row(0);
    const auto [zyx, zyy] = row(1);
    SCOPED_TRACE(freqs[k]);
    EXPECT_LT(std::abs(zxy - want.zxy), 1e-6 * std::abs(want.zxy));
    EXPECT_LT(std::abs(zyx - want.zyx), 1e-6 * std::abs(want.zyx));
    EXPECT_LT(std::abs(zxx) + std::abs(zyy), 1e-6 * std::abs(want.zxy));
    ++k;
  }
  EXPECT_EQ(k, std::size(freqs));
  // Our own reader takes the same numbers to the same tensor.
  CEdiFile back;
  std::istringstream again(out.str());
  ASSERT_EQ(back.Read(again, 50.0), "");
  ASSERT_EQ(back.m_spectra.size(), std::size(freqs));
  for (std::size_t i = 0; i < std::size(freqs); ++i) {
    const CImpTensor z = back.m_spectra[i].CalcImpedance(false, ImpRefType{0});
    const tsgen::MtResponse want = model.Response(freqs[i]);
    EXPECT_LT(std::abs(z.Zxy - want.zxy), 1e-6 * std::abs(want.zxy));
    EXPECT_LT(std::abs(z.Zyx - want.zyx), 1e-6 * std::abs(want.zyx));
  }
}

// The program's own spectra export of remote-reference sites, read back as
// it is and as other writers lay out such files: the remote pair named by
// the IDs of the local pair of its type, a magnetic remote pair defined
// without sensor ids. The local H holds noise of its own that the remote
// and local E channels hold noise of their own that the remote pair does
// not, so the remote estimate is the model's, the local H one lies 36 %
// below it and the local E one 25 % above: a reader that took any other
// pair as the reference would show it. Each file reads back to the impedances exported, with the
// remote kind of its reference channels' type: a Remote E+H site, whose
// reference channels are its remote E, comes back as Remote E.
TEST(EdiSite, RemoteReferenceExportsReadBackToTheirImpedancesWhateverTheirIds) {
  tsgen::MtModel model;
  model.rho = {100.0, 10.0};
  model.thickness = {1000.0};
  model.rhoYx = {300.0};
  const double freqs[] = {100.0, 1.0};
  // A remote-reference site: a remote coil (Remote H), remote dipoles
  // (Remote E) or both (Remote E+H).
  const auto site = [&](const char* coil, double dipole) {
    CMtStn s;
    s.m_siteName = "R";
    s.m_hzCoil = "Z";
    s.m_rmtLat = 1.0;
    s.m_rmtLon = 2.0;
    s.m_rmtHxCoil = coil;
    s.m_rmtHyCoil = coil;
    s.m_rmtExDipole = s.m_rmtEyDipole = dipole;
    s.m_impRefType = ImpRefType::Remote;
    for (double f : freqs) s.m_freqs.emplace_back(true, true, true, true, ModelStack(model, f, true, 0.5), f, 0.0, 1.0);
    return s;
  };
  const std::string repeatH =
      "The reference channels HX 3 and HY 4 of the SPECTRA blocks repeat the IDs of local channels: they are read "
      "from their own rows and columns as the remote-reference pair.";
  const std::string repeatE =
      "The reference channels EX 1 and EY 2 of the SPECTRA blocks repeat the IDs of local channels: they are read "
      "from their own rows and columns as the remote-reference pair.";
  struct Case {
    const char* name;
    CMtStn site;
    std::vector<std::pair<std::string, std::string>> edits;  // text replaced in the export
    RefChoice kind;
    std::vector<std::string> warnings;
    double rmtLat = 1.0;  // the remote position read back
    double rmtLon = 2.0;
  };
  // A degree of latitude, metres: the sensor positions of a definition are
  // metres north (X) and east (Y) of the measurement reference.
  const double degree = 6371000.0 * std::acos(-1.0) / 180.0;
  const Case cases[] = {
      {"Remote H as exported", site("RX", 0.0), {}, RefChoice::RemoteH, {}},
      {"Remote H named by the local H IDs", site("RX", 0.0),
       {{">HMEAS ID=6 CHTYPE=HX", ">HMEAS ID=3 CHTYPE=HX"}, {">HMEAS ID=7 CHTYPE=HY", ">HMEAS ID=4 CHTYPE=HY"}},
       RefChoice::RemoteH, {repeatH}},
      {"Remote H defined without sensor ids", site("RX", 0.0),
       {{">HMEAS ID=6 CHTYPE=HX  AZM=  0.0 RX", ">HMEAS ID=6 CHTYPE=HX X=8.5 Y=45008.5 AZM=0 ACQCHAN=CH6"},
        {">HMEAS ID=7 CHTYPE=HY  AZM=  90.0 RX", ">HMEAS ID=7 CHTYPE=HY X=-8.5 Y=45008.5 AZM=90 ACQCHAN=CH7"}},
       RefChoice::RemoteH, {}},
      // Without the remote position in the head: the remote sensor's place
      // (the site, the measurement reference here, is at 0, 0).
      {"Remote H defined without sensor ids or remote position", site("RX", 0.0),
       {{">HMEAS ID=6 CHTYPE=HX  AZM=  0.0 RX", ">HMEAS ID=6 CHTYPE=HX X=8.5 Y=45008.5 AZM=0 ACQCHAN=CH6"},
        {">HMEAS ID=7 CHTYPE=HY  AZM=  90.0 RX", ">HMEAS ID=7 CHTYPE=HY X=-8.5 Y=45008.5 AZM=90 ACQCHAN=CH7"},
        {"REFLAT=1:00:0.00", ""},
        {"REFLONG=2:00:0.00", ""}},
       RefChoice::RemoteH, {}, 8.5 / degree, 45008.5 / degree},
      // The same with the remote sensors defined before the local ones: the
      // higher IDs are the remote pair.
      {"Remote H defined first, without sensor ids or remote position", site("RX", 0.0),
       {{">HMEAS ID=6 CHTYPE=HX  AZM=  0.0 RX", ""},
        {">HMEAS ID=7 CHTYPE=HY  AZM=  90.0 RX", ""},
        {">EMEAS ID=1 CHTYPE=EX", ">HMEAS ID=6 CHTYPE=HX X=8.5 Y=45008.5 AZM=0 ACQCHAN=CH6\r\n"
                                  ">HMEAS ID=7 CHTYPE=HY X=-8.5 Y=45008.5 AZM=90 ACQCHAN=CH7\r\n>EMEAS ID=1 CHTYPE=EX"},
        {"REFLAT=1:00:0.00", ""},
        {"REFLONG=2:00:0.00", ""}},
       RefChoice::RemoteH, {}, 8.5 / degree, 45008.5 / degree},
      {"Remote E as exported", site("", 80.0), {}, RefChoice::RemoteE, {}},
      {"Remote E named by the local E IDs", site("", 80.0),
       {{">EMEAS ID=6 CHTYPE=EX", ">EMEAS ID=1 CHTYPE=EX"}, {">EMEAS ID=7 CHTYPE=EY", ">EMEAS ID=2 CHTYPE=EY"}},
       RefChoice::RemoteE, {repeatE}},
      {"Remote E+H as exported", site("RX", 80.0), {}, RefChoice::RemoteE, {}},
  };
  zr7test::TempDir dir;
  const std::string path = (dir / "R.EDI").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEdiFile edi;
    ASSERT_TRUE(ToEdiFile(c.site, edi, path));
    std::ostringstream out;
    edi.Write(out);
    std::string text = out.str();
    for (const auto& [from, to] : c.edits) {
      const std::size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    ASSERT_TRUE(zr7test::WriteFileBytes(path, text));
    CMtStn back;
    std::vector<std::string> warnings;
    ASSERT_EQ(ImportEdiFile(path, 50.0, back, warnings), "");
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(back.m_impRefType, ImpRefType::Remote);
    EXPECT_EQ(back.GetRmtRefCode(), c.kind);
    EXPECT_EQ(back.GetRefTypeName(back.m_impRefType), c.kind == RefChoice::RemoteH ? "RmtH" : "RmtE");
    EXPECT_NEAR(back.m_rmtLat, c.rmtLat, 1e-9);
    EXPECT_NEAR(back.m_rmtLon, c.rmtLon, 1e-9);
    ASSERT_EQ(back.m_freqs.size(), std::size(freqs));
    for (std::size_t i = 0; i < std::size(freqs); ++i) {
      SCOPED_TRACE(freqs[i]);
      const CMtFreq& written = c.site.m_freqs[i];
      const CMtFreq& read = back.m_freqs[i];
      const tsgen::MtResponse want = model.Response(freqs[i]);
      const double rhoXy = 0.2 * std::norm(want.zxy) / freqs[i];
      const double rhoYx = 0.2 * std::norm(want.zyx) / freqs[i];
      // The exported impedances are the model's, and the local H estimate
      // is not.
      EXPECT_NEAR(written.CalcRhoXy(nullptr, ImpRefType::Remote, 1.0), rhoXy, 1e-9 * rhoXy);
      EXPECT_LT(written.CalcRhoXy(nullptr, ImpRefType::LocalH, 1.0), 0.7 * rhoXy);
      EXPECT_GT(written.CalcRhoXy(nullptr, ImpRefType::LocalE, 1.0), 1.2 * rhoXy);
      EXPECT_NEAR(read.CalcRhoXy(nullptr, back.m_impRefType, 1.0), rhoXy, 1e-5 * rhoXy);
      EXPECT_NEAR(read.CalcRhoYx(nullptr, back.m_impRefType, 1.0), rhoYx, 1e-5 * rhoYx);
      EXPECT_NEAR(read.CalcPhaseXy(nullptr, back.m_impRefType), written.CalcPhaseXy(nullptr, ImpRefType::Remote),
                  1e-4);
      EXPECT_NEAR(read.CalcPhaseYx(nullptr, back.m_impRefType, true),
                  written.CalcPhaseYx(nullptr, ImpRefType::Remote, true), 1e-4);
    }
  }
  // A local reference chosen for the site holds over the remote pair it
  // carries.
  CMtStn local = site("RX", 0.0);
  local.m_impRefType = ImpRefType::LocalH;
  const std::string localPath = (dir / "L.EDI").string();
  CEdiFile edi;
  ASSERT_TRUE(ToEdiFile(local, edi, localPath));
  ASSERT_EQ(edi.Write(localPath), "");
  CMtStn back;
  std::vector<std::string> warnings;
  ASSERT_EQ(ImportEdiFile(localPath, 50.0, back, warnings), "");
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(back.m_impRefType, ImpRefType::LocalH);
  EXPECT_EQ(back.GetRmtRefCode(), RefChoice::RemoteH);
  ASSERT_EQ(back.m_freqs.size(), std::size(freqs));
  const double rho = local.m_freqs[0].CalcRhoXy(nullptr, ImpRefType::LocalH, 1.0);
  EXPECT_NEAR(back.m_freqs[0].CalcRhoXy(nullptr, back.m_impRefType, 1.0), rho, 1e-5 * rho);
}

TEST(EdiSite, ImpedanceRecordsHoldNoStack) {
  const CMtStn back = RoundTrip(TensorSite("A", true));
  ASSERT_EQ(back.m_freqs.size(), 3u);
  for (const CMtFreq& f : back.m_freqs) {
    EXPECT_FALSE(f.HasStack());
    EXPECT_EQ(f.m_crossPow.Size(), 0);
    EXPECT_TRUE(f.m_bTipper);
    EXPECT_EQ(f.m_bandwidth, 0.0);
  }
  double rho = 0.0;
  EXPECT_TRUE(back.m_freqs[0].GetRhoXy(rho, nullptr, ImpRefType{1}, 1.0));
  EXPECT_NEAR(rho, 0.2 * 5.0 / 100.0, 1e-12);  // |1 - 2i|^2 = 5 at 100 Hz
}

TEST(EdiSite, ChoosesTheChannelCountFromRemoteAndHz) {
  struct Case {
    double rmtLat, rmtLon;
    const char* rmtHx;
    double rmtEx;
    const char* hz;
    int32_t maxMeas;
    bool hzLine;
  };
  const Case cases[] = {
      {0.0, 5.0, "R1", 0.0, "Z1", 5, true},
      {0.0, 5.0, "R1", 0.0, "", 4, false},
      {-3.0, 5.0, "R1", 0.0, "", 6, false},  // remote without Hz: no HZ invented
      {-3.0, 5.0, "", 80.0, "Z1", 7, true},  // remote electric channels
      // A remote position without remote channels writes no invented channels.
      {-3.0, 5.0, "", 0.0, "Z1", 5, true},
      {-3.0, 5.0, "", 0.0, "", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rmtHx) + "/" + std::to_string(c.rmtEx) + "/" + c.hz);
    CMtStn site = TensorSite("A", true);
    site.m_rmtLat = c.rmtLat;
    site.m_rmtLon = c.rmtLon;
    site.m_rmtHxCoil = c.rmtHx;
    site.m_rmtExDipole = c.rmtEx;
    site.m_rmtEyDipole = c.rmtEx;
    site.m_hzCoil = c.hz;
    CEdiFile edi;
    ASSERT_TRUE(ToEdiFile(site, edi, "/x/A.EDI"));
    EXPECT_EQ(edi.m_maxMeas, c.maxMeas);
    std::ostringstream text;
    edi.Write(text);
    EXPECT_EQ(text.str().find(std::string("CHTYPE=HZ             ") + c.hz + "\r\n") != std::string::npos, c.hzLine);
    EXPECT_EQ(text.str().find("ID=6") != std::string::npos, c.maxMeas >= 6);
    EXPECT_EQ(text.str().find("REFLAT=") != std::string::npos, c.rmtLat != 0.0 && c.rmtLon != 0.0);
  }
}

TEST(EdiSite, FillsTheRecordOnlyFromASiteWithResults) {
  CEdiFile edi;
  edi.m_freqs = {1.0};
  edi.m_spectra.resize(1);
  CMtStn empty;
  empty.m_siteName = "E";
  EXPECT_FALSE(ToEdiFile(empty, edi, "/x/E.EDI"));
  EXPECT_TRUE(edi.m_freqs.empty());
  EXPECT_TRUE(edi.m_spectra.empty());
  EXPECT_EQ(edi.m_dataId, "");

  ASSERT_TRUE(ToEdiFile(TensorSite("", true), edi, "/some/folder/Site3.EDI"));
  EXPECT_EQ(edi.m_dataId, "Site3");
  EXPECT_EQ(edi.m_progVers, "Zr7Pro Ver1");
  EXPECT_EQ(edi.m_acqBy, "Op");
  EXPECT_EQ(edi.m_refCode, 1);
  EXPECT_EQ(edi.m_rhoFlags[0], (std::vector<bool>{true, false, true}));
  EXPECT_EQ(edi.m_phsFlags[1], (std::vector<bool>{true, true, false}));
  EXPECT_EQ(edi.m_impedances.size(), 3u);
  EXPECT_TRUE(edi.m_spectra.empty());
}

// The form follows the records: the spectra form only where every record
// with a value holds a stack; a site of both kinds is written in the
// impedance form, its record of a stack as the tensor the stack gives.
TEST(EdiSite, TheFormFollowsEveryRecordWithAValue) {
  CMtStn site = TensorSite("S", true);
  std::swap(site.m_freqs[0], site.m_freqs[1]);
  site.m_freqs[1].m_crossPow = CCrossPow(7, 4.0);
  for (int c = 0; c < 5; ++c) site.m_freqs[1].m_crossPow.Matrix[c][c] = 8.0;
  site.m_freqs[1].m_crossPow.SetElement(ChannelSlot::Ex, ChannelSlot::Hy, {2.0, 1.0});
  site.m_freqs[1].m_crossPow.SetElement(ChannelSlot::Ey, ChannelSlot::Hx, {-1.0, 3.0});
  site.m_freqs[1].m_tensor = CImpTensor();
  site.m_freqs[1].m_bandwidth = 0.5;
  CEdiFile edi;
  ASSERT_TRUE(ToEdiFile(site, edi, "/x/S.EDI"));
  EXPECT_TRUE(edi.m_spectra.empty());
  ASSERT_EQ(edi.m_impedances.size(), 3u);
  const CImpTensor estimate = site.m_freqs[1].m_crossPow.CalcImpedance(true, site.m_impRefType);
  EXPECT_EQ(edi.m_impedances[1].Zxy, estimate.Zxy);
  EXPECT_EQ(edi.m_impedances[1].VarZyx, estimate.VarZyx);

  // Every record comes back, the stack's as its points were.
  const CMtStn back = RoundTrip(site);
  ASSERT_EQ(back.m_freqs.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const CMtFreq& f = back.m_freqs[k];
    EXPECT_EQ(f.m_freq, site.m_freqs[k].m_freq);
    EXPECT_EQ(f.m_bRhoX, site.m_freqs[k].m_bRhoX);
    EXPECT_EQ(f.m_bPhsY, site.m_freqs[k].m_bPhsY);
    for (const bool xy : {true, false}) {
      double e0 = 0.0, e1 = 0.0;
      const double r0 = xy ? site.m_freqs[k].CalcRhoXy(&e0, site.m_impRefType, 1.0)
                           : site.m_freqs[k].CalcRhoYx(&e0, site.m_impRefType, 1.0);
      const double r1 = xy ? f.CalcRhoXy(&e1, back.m_impRefType, 1.0) : f.CalcRhoYx(&e1, back.m_impRefType, 1.0);
      EXPECT_NEAR(r1, r0, 1e-6 * r0);  // the six digits written
      EXPECT_NEAR(e1, e0, 1e-6 * e0);
    }
  }

  // Only records of stacks: the spectra form, each with its stack.
  for (CMtFreq& f : site.m_freqs) f.m_crossPow = site.m_freqs[1].m_crossPow;
  ASSERT_TRUE(ToEdiFile(site, edi, "/x/S.EDI"));
  EXPECT_TRUE(edi.m_impedances.empty());
  ASSERT_EQ(edi.m_spectra.size(), 3u);
  EXPECT_EQ(edi.m_bandwidths[1], 0.5);
}

// The values of a block of the text ("TXR.EXP"), as the reader takes them.
std::vector<double> WrittenBlock(const std::string& text, const std::string& key) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::vector<double> values;
  EXPECT_TRUE(ReadEdiBlockValues(lines, key, values)) << key;
  return values;
}

// A site of stacks and impedances (a processed site combined with an
// imported one) is written in the impedance form, and that form carries the
// tipper of each record of a stack with Hz in the file's usual blocks: the
// model's Tx and Ty, whose stack's Hz holds noise of power 0.09 (and the
// coil's own 0.0001) over a weight of 4 and unit H (a variance of 0.0901 / 4), and the file's EMPTY
// value where a record has no tipper (a record of an impedance, a stack
// without Hz). A tipper point turned off by hand is written all the same.
// A site without a tipper writes no tipper block.
TEST(EdiSite, TheImpedanceFormCarriesTheTipperOfTheStacks) {
  tsgen::MtModel model;
  model.tx = {0.2, -0.1};
  model.ty = {-0.05, 0.3};
  CMtStn site = TensorSite("C", true);  // 100, 50 and 25 Hz: impedances
  site.m_hzCoil = "Z1";
  site.m_tipRefType = ImpRefType::LocalH;
  for (CMtFreq& f : site.m_freqs) f.m_tensor.VarZxx = f.m_tensor.VarZxy = f.m_tensor.VarZyx = f.m_tensor.VarZyy = 0.01;
  for (const double f : {400.0, 200.0, 12.5, 6.25}) {
    CCrossPow stack = ModelStack(model, f);
    // Windows of noise in Hz alone, and in Ex and Ey alone.
    stack.Matrix[ChannelSlot::Hz][ChannelSlot::Hz] += 0.09;
    stack.Matrix[ChannelSlot::Ex][ChannelSlot::Ex] += 0.01;
    stack.Matrix[ChannelSlot::Ey][ChannelSlot::Ey] += 0.01;
    site.m_freqs.emplace_back(true, true, true, true, stack, f, 0.0, 1.0);
  }
  SortFreqsDescending(site.m_freqs);  // 400, 200, 100, 50, 25, 12.5, 6.25 Hz
  site.m_freqs[1].m_bTipper = false;  // turned off by hand
  // 6.25 Hz: a stack of a site recorded without Hz.
  for (int c = 0; c < 7; ++c) site.m_freqs[6].m_crossPow.SetElement(ChannelSlot::Hz, c, 0.0);
  ASSERT_TRUE(site.m_freqs[5].HasTipper());
  ASSERT_FALSE(site.m_freqs[6].HasTipper());

  CEdiFile edi;
  ASSERT_TRUE(ToEdiFile(site, edi, "/x/C.EDI"));
  std::ostringstream out;
  edi.Write(out);
  const std::string text = out.str();
  constexpr double kEmpty = 1.0e32;
  const bool tipper[] = {true, true, false, false, false, true, false};
  const auto expected = [&](double value) {
    std::vector<double> values;
    for (const bool has : tipper) values.push_back(has ? value : kEmpty);
    return values;
  };
  const auto near = [](const std::vector<double>& written, const std::vector<double>& want) {
    ASSERT_EQ(written.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(written[i], want[i], 1e-6 * std::max(1.0, std::fabs(want[i]))) << i;  // seven digits written
    }
  };
  near(WrittenBlock(text, "TXR.EXP"), expected(0.2));
  near(WrittenBlock(text, "TXI.EXP"), expected(-0.1));
  near(WrittenBlock(text, "TYR.EXP"), expected(-0.05));
  near(WrittenBlock(text, "TYI.EXP"), expected(0.3));
  near(WrittenBlock(text, "TXVAR.EXP"), expected((0.09 + 0.0001) / 4.0));
  near(WrittenBlock(text, "TYVAR.EXP"), expected((0.09 + 0.0001) / 4.0));
  // The tipper lies in the axes of the rotation angles, which TROT gives.
  EXPECT_EQ(WrittenBlock(text, "TROT"), WrittenBlock(text, "ZROT"));
  EXPECT_NE(text.find(">TXR.EXP ROT=TROT //7"), std::string::npos);

  // The file reads back whole: every record's impedance as written.
  std::istringstream in(text);
  CEdiFile read;
  ASSERT_EQ(read.Read(in, 50.0), "");
  EXPECT_EQ(read.m_warnings, std::vector<std::string>());
  ASSERT_EQ(read.m_freqs.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    const CImpTensor z = site.m_freqs[i].HasStack() ? site.m_freqs[i].m_crossPow.CalcImpedance(true, site.m_impRefType)
                                                    : site.m_freqs[i].m_tensor;
    EXPECT_NEAR(std::abs(read.m_impedances[i].Zxy - z.Zxy), 0.0, 1e-6 * std::abs(z.Zxy)) << i;
  }

  // No tipper anywhere: no tipper block.
  for (CMtFreq& f : site.m_freqs) {
    for (int c = 0; c < 7; ++c) f.m_crossPow.SetElement(ChannelSlot::Hz, c, 0.0);
  }
  ASSERT_TRUE(ToEdiFile(site, edi, "/x/C.EDI"));
  std::ostringstream none;
  edi.Write(none);
  EXPECT_EQ(none.str().find(">T"), std::string::npos);
}

TEST(EdiSite, ComesBackFromTheImpedanceForm) {
  for (const bool withZyx : {true, false}) {
    SCOPED_TRACE(withZyx);
    const CMtStn site = TensorSite("Hill", withZyx);
    const CMtStn back = RoundTrip(site);
    EXPECT_EQ(back.m_siteName, "Hill");
    EXPECT_EQ(back.m_operator, "Op");
    EXPECT_EQ(back.m_startTime, site.m_startTime);
    EXPECT_EQ(back.m_lat, 10.25);
    EXPECT_EQ(back.m_lon, -20.5);
    EXPECT_EQ(back.m_boxSn, 9);
    EXPECT_EQ(back.m_hxCoil, "X1");
    EXPECT_EQ(back.m_azimuth, 12.0);
    // XY data only: reference type 8; otherwise the file's (LOCH).
    EXPECT_EQ(ToInt(back.m_impRefType), withZyx ? 1 : 8);
    EXPECT_EQ(ToInt(back.m_teTmMode), 0);
    EXPECT_EQ(back.m_staticShift, (std::array<double, 6>{1.0, 1.0, 9.0, 9.0, 9.0, 9.0}));
    ASSERT_EQ(back.m_freqs.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      const CMtFreq& f = back.m_freqs[k];
      EXPECT_EQ(f.m_freq, site.m_freqs[k].m_freq);
      EXPECT_EQ(f.m_angle, 5.0);
      EXPECT_EQ(f.m_tensor.Zxy, site.m_freqs[k].m_tensor.Zxy);
      EXPECT_EQ(f.m_tensor.Zyx, site.m_freqs[k].m_tensor.Zyx);
      EXPECT_EQ(f.m_crossPow.Weight, 0.0);
      // The program's own flag blocks carry the points turned off; the YX
      // points of a file with XY data only have no data.
      EXPECT_EQ(f.m_bRhoX, site.m_freqs[k].m_bRhoX);
      EXPECT_TRUE(f.m_bPhsX && f.m_bTipper);
      EXPECT_EQ(f.m_bRhoY, withZyx);
      EXPECT_EQ(f.m_bPhsY, withZyx && site.m_freqs[k].m_bPhsY);
    }
  }
}

TEST(EdiSite, AMissingImpedanceIsADisabledPointNeverANumber) {
  zr7test::TempDir dir;
  const std::string path = (dir / "gaps.edi").string();
  // Zxy = 1 + 2i and Zyx = -3 - i at 100, 10 and 1 Hz; the writer marks
  // Zyx at 10 Hz and its variance at 1 Hz as missing.
  ASSERT_TRUE(zr7test::WriteFileBytes(
      path, ">HEAD\r\n  EMPTY=1.0E+32\r\n>FREQ //3\r\n100 10 1\r\n>ZXYR //3\r\n1 1 1\r\n>ZXYI //3\r\n2 2 2\r\n"
            ">ZXY.VAR //3\r\n0.1 0.1 0.1\r\n>ZYXR //3\r\n-3 1.0E+32 -3\r\n>ZYXI //3\r\n-1 1.0E+32 -1\r\n"
            ">ZYX.VAR //3\r\n0.1 1.0E+32 1.0E+32\r\n>END\r\n"));
  CMtStn site;
  std::vector<std::string> warnings;
  ASSERT_EQ(ImportEdiFile(path, 50.0, site, warnings), "");
  ASSERT_EQ(site.m_freqs.size(), 3u);
  EXPECT_EQ(ToInt(site.m_impRefType), 2);  // YX data remain: not XY only
  double rho = 0.0;
  double error = -1.0;
  for (std::size_t k = 0; k < 3; ++k) {
    const CMtFreq& f = site.m_freqs[k];
    SCOPED_TRACE(f.m_freq);
    EXPECT_TRUE(f.m_bRhoX && f.m_bPhsX);
    ASSERT_TRUE(f.GetRhoXy(rho, nullptr, site.m_impRefType, 1.0));
    EXPECT_NEAR(rho, 0.2 * 5.0 / f.m_freq, 1e-12);
    EXPECT_EQ(f.m_bRhoY && f.m_bPhsY, k != 1);
    EXPECT_EQ(f.GetRhoYx(rho, &error, site.m_impRefType, 1.0), k != 1);
    if (k != 1) {
      EXPECT_NEAR(rho, 0.2 * 10.0 / f.m_freq, 1e-12);
      // sqrt(2 |Z|^2 var) 0.2 / f, or no error bar (no number, never 0)
      // where the variance is missing.
      if (k == 0) {
        EXPECT_NEAR(error, 0.2 / f.m_freq * std::sqrt(2.0 * 10.0 * 0.1), 1e-12);
      } else {
        EXPECT_TRUE(std::isnan(error)) << error;
      }
    }
  }
  // The range of the plots sees no value of the mark's size.
  double freqMin = 1.0, freqMax = 10.0, rhoMin = 1.0, rhoMax = 10.0;
  CalcAutoPlotRange({site}, freqMin, freqMax, rhoMin, rhoMax);
  EXPECT_EQ(rhoMin, 0.01);
  EXPECT_EQ(rhoMax, 10.0);
}

TEST(EdiSite, ExportsEveryEnabledSiteWithResults) {
  zr7test::TempDir dir;
  std::vector<CMtStn> sites = {TensorSite("North", true), TensorSite("Off", true), TensorSite("", true),
                               TensorSite("North", true), CMtStn(), TensorSite("a/..", true)};
  sites[1].m_enabled = false;
  sites[4].m_siteName = "Empty";
  EXPECT_TRUE(ExportEdiFiles(sites, dir.path().string()).empty());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"North(1).EDI", "North.EDI", "Site3.EDI", "a_...EDI"}));
  CEdiFile edi;
  ASSERT_EQ(edi.Read((dir / "Site3.EDI").string(), 50.0), "");
  EXPECT_EQ(edi.m_dataId, "Site3");

  // A site whose records hold no value (neither a tensor nor a stack) gives
  // no file, and is named.
  CMtStn hollow = TensorSite("Hollow", true);
  for (CMtFreq& f : hollow.m_freqs) f = CMtFreq(f.m_freq);
  zr7test::TempDir other;
  EXPECT_EQ(ExportEdiFiles({hollow}, other.path().string()),
            std::vector<std::string>{"Hollow: no frequency holds a result; no EDI file is written"});
  EXPECT_TRUE(std::filesystem::is_empty(other.path()));
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// Every point of a record as the program shows it: value and error bar of
// the XY and YX apparent resistivities and phases.
std::array<double, 8> PointValues(const CMtFreq& r, ImpRefType ref) {
  std::array<double, 8> v{};
  v[0] = r.CalcRhoXy(&v[1], ref, 1.0);
  v[2] = r.CalcRhoYx(&v[3], ref, 1.0);
  v[4] = r.CalcPhaseXy(&v[5], ref);
  v[6] = r.CalcPhaseYx(&v[7], ref, true);
  return v;
}

// A project whose damaged point the open turned off exports that point's
// numbers as they are; its own import turns the point off again and names
// it, and every other point reads back as the project holds it.
TEST(EdiSite, TheExportOfAProjectWithADamagedPointReadsBack) {
  tsgen::MtModel model;
  model.rho = {100.0, 10.0};
  model.thickness = {1000.0};
  model.rhoYx = {300.0};
  constexpr std::size_t kDamaged = 17;  // at 1.8e3 Hz
  struct Case {
    const char* name;
    bool spectra;
    std::function<void(CMtFreq&)> damage;
    std::string warning;  // of the import; "" for none
  };
  // Both forms carry the point flags (the impedance form in its flag
  // blocks): the points come back off, and nothing is turned off again.
  const std::string named;
  const Case cases[] = {
      {"a Zxy of 1e200", false, [](CMtFreq& r) { r.m_tensor.Zxy = {1e200, -1.0}; }, named},
      {"a Zxy of 1e-200 with a variance of 1e300", false,
       [](CMtFreq& r) {
         r.m_tensor.Zxy = {1e-200, 0.0};
         r.m_tensor.VarZxy = 1e300;
       },
       named},
      {"an Ex-Hy cross power of 1e200", true, [](CMtFreq& r) { r.m_crossPow.Matrix[3][0] *= 1e200; }, ""},
  };
  zr7test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMtStn site;
    site.m_siteName = "D";
    site.m_lat = 1.0;
    site.m_lon = 2.0;
    site.m_hzCoil = "Z";
    site.m_impRefType = ImpRefType::LocalH;
    for (int k = 0; k < 60; ++k) {
      const double f = 1.8e3 * std::pow(2.0, (static_cast<double>(kDamaged) - k) / 4.0);
      if (c.spectra) {
        site.m_freqs.emplace_back(true, true, true, true, ModelStack(model, f, false, 0.3), f, 0.0, 0.1 * f);
      } else {
        const tsgen::MtResponse z = model.Response(f);
        CMtFreq& r = site.m_freqs.emplace_back(
            CImpTensor(z.zxx.real(), z.zxx.imag(), z.zxy.real(), z.zxy.imag(), z.zyx.real(), z.zyx.imag(),
                       z.zyy.real(), z.zyy.imag()),
            f, 0.0);
        r.m_tensor.VarZxy = 1e-3 * std::norm(z.zxy);
        r.m_tensor.VarZyx = 2e-3 * std::norm(z.zyx);
      }
    }
    // The same project without the damage, exported and read back: what
    // every other point of the file is.
    const auto exportAndImport = [&](const CMtStn& project, const fs::path& folder, CMtStn& back,
                                     std::vector<std::string>& warnings) {
      fs::create_directories(folder);
      ASSERT_EQ(ExportEdiFiles({project}, folder.string()), std::vector<std::string>());
      ASSERT_EQ(ImportEdiFile((folder / "D.EDI").string(), 50.0, back, warnings), "");
    };
    CMtStn sound;
    std::vector<std::string> warnings;
    exportAndImport(site, dir / c.name / "sound", sound, warnings);
    ASSERT_EQ(warnings, std::vector<std::string>());
    ASSERT_EQ(sound.m_freqs.size(), site.m_freqs.size());

    c.damage(site.m_freqs[kDamaged]);
    // The project stored and opened again: the open turns the point off.
    std::ostringstream bytes;
    {
      CArchive ar(bytes);
      site.Serialize(ar);
    }
    CMtStn opened;
    {
      std::istringstream in(bytes.str());
      CArchive ar(in);
      opened.Serialize(ar);
    }
    EXPECT_NE(CheckLoadedValues(opened), "");
    ASSERT_FALSE(opened.m_freqs[kDamaged].m_bRhoX);
    ASSERT_FALSE(opened.m_freqs[kDamaged].m_bPhsX);

    CMtStn back;
    exportAndImport(opened, dir / c.name / "damaged", back, warnings);
    EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>() : std::vector<std::string>{c.warning});
    ASSERT_EQ(back.m_freqs.size(), sound.m_freqs.size());
    for (std::size_t i = 0; i < back.m_freqs.size(); ++i) {
      SCOPED_TRACE(i);
      const CMtFreq& want = sound.m_freqs[i];
      const CMtFreq& got = back.m_freqs[i];
      EXPECT_EQ(got.m_freq, want.m_freq);
      EXPECT_NEAR(want.m_freq, site.m_freqs[i].m_freq, 1e-4 * want.m_freq);
      const bool damaged = i == kDamaged;
      EXPECT_EQ((std::array<bool, 4>{got.m_bRhoX, got.m_bRhoY, got.m_bPhsX, got.m_bPhsY}),
                (std::array<bool, 4>{!damaged, true, !damaged, true}));
      const std::array<double, 8> a = PointValues(want, sound.m_impRefType);
      const std::array<double, 8> b = PointValues(got, back.m_impRefType);
      const std::array<double, 8> project = PointValues(site.m_freqs[i], site.m_impRefType);
      for (std::size_t v = 0; v < a.size(); ++v) {
        // The values of the XY points (0, 1, 4, 5) of the damaged record are
        // the damage.
        const bool xy = v == 0 || v == 1 || v == 4 || v == 5;
        if (xy && damaged) continue;
        EXPECT_EQ(b[v], a[v]) << v;
        // To the digits the file holds, the project's own.
        EXPECT_NEAR(a[v], project[v], 1e-3 * std::fabs(project[v]) + 1e-6) << v;
      }
    }
  }
}

}  // namespace

namespace {

// The export's text with its channels listed in the order of ids (a
// >=SPECTRASECT section before the first block, after a comment line when
// comment is set) and each 7 x 7 SPECTRA matrix permuted to match. The
// file holds, with S(i, j) = <X_i conj(X_j)>, the auto powers on the
// diagonal, Re S(i, j) below it and Im S(i, j) at the mirrored place.
std::string PermuteChannels(const std::string& text, const std::array<int, 7>& ids, bool comment) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::string list = "//7\n";
  for (int id : ids) list += " " + std::to_string(id);
  std::string out;
  bool sectionWritten = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(">SPECTRA", 0) != 0) {
      out += lines[i] + "\n";
      continue;
    }
    if (!sectionWritten) {
      out += ">=SPECTRASECT\n" + std::string(comment ? ">!****CHANNELS OF THE SPECTRA****!\n" : "") + list + "\n";
      sectionWritten = true;
    }
    out += lines[i] + "\n";
    std::array<std::array<double, 7>, 7> m{};
    for (int r = 0; r < 7; ++r) {
      std::istringstream row(lines[i + 1 + static_cast<std::size_t>(r)]);
      for (int c = 0; c < 7; ++c) row >> m[r][c];
    }
    i += 7;
    const auto s = [&](int a, int b) {
      if (a == b) return std::complex<double>(m[a][a], 0.0);
      return a > b ? std::complex<double>(m[a][b], m[b][a]) : std::conj(std::complex<double>(m[b][a], m[a][b]));
    };
    for (int r = 0; r < 7; ++r) {
      for (int c = 0; c < 7; ++c) {
        const std::complex<double> v = s(ids[r] - 1, ids[c] - 1);
        char number[40];
        std::snprintf(number, sizeof number, " %.17g", r == c || r > c ? v.real() : s(ids[c] - 1, ids[r] - 1).imag());
        out += number;
      }
      out += "\n";
    }
  }
  return out;
}

// A remote pair listed before the local channels is still the remote pair:
// of two channels of a type the lower ID is the local one, wherever the
// list places it.
TEST(EdiSite, ARemotePairListedFirstIsStillTheRemotePair) {
  tsgen::MtModel model;
  model.rho = {100.0, 10.0};
  model.thickness = {1000.0};
  model.rhoYx = {300.0};
  const double freqs[] = {100.0, 1.0};
  const auto remoteSite = [&](const char* coil, double dipole) {
    CMtStn s;
    s.m_siteName = "R";
    s.m_hzCoil = "Z";
    s.m_rmtLat = 1.0;
    s.m_rmtLon = 2.0;
    s.m_rmtHxCoil = coil;
    s.m_rmtHyCoil = coil;
    s.m_rmtExDipole = s.m_rmtEyDipole = dipole;
    s.m_impRefType = ImpRefType::Remote;
    for (double f : freqs) s.m_freqs.emplace_back(true, true, true, true, ModelStack(model, f, true, 0.5), f, 0.0, 1.0);
    return s;
  };
  const std::pair<const char*, CMtStn> sites[] = {{"Remote H", remoteSite("RX", 0.0)},
                                                  {"Remote E", remoteSite("", 80.0)}};
  zr7test::TempDir dir;
  const auto import = [&](const std::string& text, CMtStn& back) {
    const std::string path = (dir / "R.EDI").string();
    ASSERT_TRUE(zr7test::WriteFileBytes(path, text));
    std::vector<std::string> warnings;
    ASSERT_EQ(ImportEdiFile(path, 50.0, back, warnings), "");
    EXPECT_EQ(warnings, std::vector<std::string>());
  };
  for (const auto& [name, site] : sites) {
    SCOPED_TRACE(name);
    CEdiFile edi;
    ASSERT_TRUE(ToEdiFile(site, edi, "R.EDI"));
    std::ostringstream out;
    edi.Write(out);
    CMtStn plain;
    import(out.str(), plain);
    ASSERT_EQ(plain.m_freqs.size(), std::size(freqs));
    for (const bool comment : {false, true}) {
      SCOPED_TRACE(comment ? "a comment line at the head of the section" : "no comment");
      CMtStn permuted;
      import(PermuteChannels(out.str(), {6, 7, 1, 2, 3, 4, 5}, comment), permuted);
      EXPECT_EQ(permuted.m_impRefType, plain.m_impRefType);
      EXPECT_EQ(permuted.GetRmtRefCode(), plain.GetRmtRefCode());
      EXPECT_EQ(permuted.m_rmtHxCoil, plain.m_rmtHxCoil);
      EXPECT_EQ(permuted.m_rmtExDipole, plain.m_rmtExDipole);
      ASSERT_EQ(permuted.m_freqs.size(), plain.m_freqs.size());
      for (std::size_t i = 0; i < plain.m_freqs.size(); ++i) {
        SCOPED_TRACE(freqs[i]);
        const std::array<double, 8> want = PointValues(plain.m_freqs[i], plain.m_impRefType);
        const std::array<double, 8> got = PointValues(permuted.m_freqs[i], permuted.m_impRefType);
        for (std::size_t v = 0; v < want.size(); ++v) EXPECT_NEAR(got[v], want[v], 1e-12 * std::fabs(want[v])) << v;
        // The model's own apparent resistivity: the remote estimate.
        const tsgen::MtResponse z = model.Response(freqs[i]);
        EXPECT_NEAR(got[2], 0.2 * std::norm(z.zyx) / freqs[i], 1e-5 * got[2]);
      }
    }
  }
}

}  // namespace
