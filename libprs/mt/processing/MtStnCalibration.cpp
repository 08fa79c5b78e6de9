// Calibration of a record's spectral plan for one file group.
#include "libprs/mt/records/MtStnBase.h"

#include <complex>
#include <vector>

#include "libprs/common/Zr7FileHead.h"
#include "libprs/mt/processing/BoxResponse.h"
#include "libprs/mt/processing/CoilCalibration.h"
#include "libprs/mt/records/MtStn.h"

using cplx = std::complex<double>;

namespace {

// Contact resistance of the electrodes assumed by the input network.
constexpr double kSourceResistance = 3000.0;

}  // namespace

bool CMtStnBase::HasHz(RefChoice refCode) const {
  return refCode == RefChoice::ShortTest || !m_hzCoil.empty();
}

std::string CMtStnBase::ApplyCalibration(int32_t planIndex, const TsDatasetItem& group,
                                         RefChoice refCode, bool useInputNet) {
  return ApplyCalibration(planIndex, group, refCode, useInputNet,
                          group.remotes.empty() ? nullptr : &group.remotes.front());
}

std::string CMtStnBase::ApplyCalibration(int32_t planIndex, const TsDatasetItem& group,
                                         RefChoice refCode, bool useInputNet,
                                         const CZr7FileHead* remote) {
  const CZr7FileHead& local = group.local;
  if (planIndex < 0 || planIndex >= static_cast<int32_t>(m_plans.size()))
    return "No spectral plan for " + local.m_path;
  if (IsRmtRefCode(refCode) && remote == nullptr) refCode = RefChoice::LocalH;
  CSpecPlan& plan = m_plans[static_cast<size_t>(planIndex)];
  int32_t channels = m_hzCoil.empty() ? 4 : ChannelSlot::kLocal;
  if (IsRmtRefCode(refCode)) channels = ChannelSlot::kCount;
  if (refCode == RefChoice::ShortTest) channels = ChannelSlot::kLocal;
  CalcSystemResp(plan, channels);

  const bool hasHz = HasHz(refCode);
  const bool calibrated = refCode != RefChoice::ShortTest;
  // In RmtEH the remote box's magnetic channels stand in for the local ones.
  const CZr7FileHead& hBox = refCode == RefChoice::RemoteEH ? *remote : local;
  const std::string& hxCoil = refCode == RefChoice::RemoteEH ? remote->m_hxCoil : m_hxCoil;
  const std::string& hyCoil = refCode == RefChoice::RemoteEH ? remote->m_hyCoil : m_hyCoil;
  std::vector<CRspPoint> hx, hy, hz, rx, ry;
  if (calibrated) {
    if (refCode != RefChoice::ParallelTest && !(local.m_exDipole > 0.0 && local.m_eyDipole > 0.0))
      return "Dipole length is not above 0 in " + local.m_path;
    for (auto [id, table] : {std::pair{&hxCoil, &hx}, std::pair{&hyCoil, &hy}}) {
      if (std::string e = ReadRspFile(m_calFolder, *id, *table); !e.empty()) return e;
    }
    if (!m_hzCoil.empty()) {
      if (std::string e = ReadRspFile(m_calFolder, m_hzCoil, hz); !e.empty()) return e;
    }
    if (refCode == RefChoice::RemoteH) {
      if (std::string e = ReadRspFile(m_calFolder, remote->m_hxCoil, rx); !e.empty()) return e;
      if (std::string e = ReadRspFile(m_calFolder, remote->m_hyCoil, ry); !e.empty()) return e;
    }
  }

  using enum ChannelSlot::Index;
  for (CSpecLevel& level : plan.m_levels) {
    for (CSpecFreq& e : level.m_freqs) {
      const double f = e.m_freq;
      std::vector<cplx>& c = e.m_calib;
      // A response of exactly 0 (a coil table without points, a gain code the
      // box does not offer) leaves its slot as it is.
      auto divide = [&c](size_t slot, cplx by) {
        if (slot < c.size() && by != cplx(0.0)) c[slot] /= by;
      };
      const cplx eBox = useInputNet ? BoxChannelResponse(local.m_eGain, true, f) *
                                          CalcInputNetResp(f, kSourceResistance)
                                    : BoxChannelResponse(local.m_eGain, false, f);
      divide(Ex, eBox);
      divide(Ey, eBox);
      const cplx hBoxResp = BoxChannelResponse(hBox.m_hGain, false, f);
      divide(Hx, hBoxResp);
      divide(Hy, hBoxResp);
      if (hasHz) divide(Hz, BoxChannelResponse(local.m_hGain, false, f));
      if (refCode == RefChoice::RemoteE || refCode == RefChoice::RemoteEH) {
        const cplx r = BoxChannelResponse(remote->m_eGain, true, f);
        divide(Rx, r);
        divide(Ry, r);
      } else if (refCode == RefChoice::RemoteH) {
        const cplx r = BoxChannelResponse(remote->m_hGain, false, f);
        divide(Rx, r);
        divide(Ry, r);
      }
      if (!calibrated) continue;
      if (local.m_exDipole > 0.0 && local.m_eyDipole > 0.0) {
        divide(Ex, local.m_exDipole * 1e-06);
        divide(Ey, local.m_eyDipole * 1e-06);
      }
      divide(Hx, InterpRsp(hx, f));
      divide(Hy, InterpRsp(hy, f));
      if (hasHz) divide(Hz, InterpRsp(hz, f));
      if (refCode == RefChoice::RemoteE || refCode == RefChoice::RemoteEH) {
        if (remote->m_exDipole > 0.0 && remote->m_eyDipole > 0.0) {
          const cplx net = CalcInputNetResp(f, kSourceResistance);
          divide(Rx, net * (remote->m_exDipole * 1e-06));
          divide(Ry, net * (remote->m_eyDipole * 1e-06));
        }
      } else if (refCode == RefChoice::RemoteH) {
        divide(Rx, InterpRsp(rx, f));
        divide(Ry, InterpRsp(ry, f));
      }
    }
  }
  return "";
}
