// Calibration of a record's spectral plan for one file group.
#include "libprs/mt/records/MtStnBase.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <complex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "libprs/common/Zr7FileHead.h"
#include "libprs/mt/processing/BoxResponse.h"
#include "libprs/mt/processing/CoilCalibration.h"
#include "libprs/mt/records/MtStn.h"

namespace {

using cplx = std::complex<double>;
using enum ChannelSlot::Index;

// Contact resistance of the electrodes assumed by the input network.
constexpr double kSourceResistance = 3000.0;

// What the calibration of one file group divides by: the files whose boxes
// recorded the slots, the reference choice, the coils and their responses.
struct GroupSensors {
  const CZr7FileHead* local = nullptr;
  const CZr7FileHead* hBox = nullptr;    // the box of the slots Hx and Hy
  const CZr7FileHead* remote = nullptr;  // the remote-reference file, if any
  RefChoice refCode = RefChoice::LocalH;
  bool hasHz = false;                    // the slot Hz is calibrated
  bool useInputNet = true;               // E through the electrode input network
  std::string hxCoil, hyCoil, hzCoil;    // coils of the slots Hx, Hy and Hz
  std::vector<CRspPoint> hx, hy, hz, rx, ry;  // coil responses (read by ReadSensors)
  uint32_t dummy = 0;                    // slots calibrated with the dummy coil file
  std::set<std::string> dummyWhy;        // why, one line each
};

// The sensors of a group of the record: in RmtEH the remote box's magnetic
// channels stand in for the local ones.
GroupSensors SensorsOf(const CMtStnBase& record, const CZr7FileHead& local, const CZr7FileHead* remote,
                       RefChoice refCode, bool useInputNet) {
  const bool remoteH = refCode == RefChoice::RemoteEH;
  GroupSensors g;
  g.local = &local;
  g.hBox = remoteH ? remote : &local;
  g.remote = remote;
  g.refCode = refCode;
  g.hasHz = record.HasHz(refCode);
  g.useInputNet = useInputNet;
  g.hxCoil = remoteH ? remote->m_hxCoil : record.m_hxCoil;
  g.hyCoil = remoteH ? remote->m_hyCoil : record.m_hyCoil;
  g.hzCoil = record.m_hzCoil;
  return g;
}

// The slots a plan's factors are sized for: Ex to Hy, Hz with an Hz coil or
// for a short-circuit test, and the remote pair with a remote reference.
int32_t CalibratedSlots(RefChoice refCode, bool hzCoil) {
  if (IsRmtRefCode(refCode)) return ChannelSlot::kCount;
  if (refCode == RefChoice::ShortTest || hzCoil) return ChannelSlot::kLocal;
  return 4;
}

// Checks the dipoles the electric slots are divided by (the local ones and,
// with a remote E reference, the remote ones) and reads the coil responses
// of the slots Hx, Hy, Hz (when it has a coil) and, with a remote H
// reference, of the remote pair; "" or the first error.
std::string ReadSensors(const std::string& folder, GroupSensors& g) {
  const auto dipoles = [](const CZr7FileHead& file) -> std::string {
    if (file.m_exDipole > 0.0 && file.m_eyDipole > 0.0) return "";
    return "Dipole length is not above 0 in " + file.m_path;
  };
  if (std::string e = dipoles(*g.local); !e.empty()) return e;
  if (g.refCode == RefChoice::RemoteE || g.refCode == RefChoice::RemoteEH) {
    if (std::string e = dipoles(*g.remote); !e.empty()) return e;
  }
  // A coil of the slot: its id, the group's file of that box (whose head
  // gave the id, unless the site took it from its first file) and the id
  // that file's head gives, its table.
  const auto read = [&](int slot, const std::string& id, const CZr7FileHead& file, const std::string& fileId,
                        std::vector<CRspPoint>& table) -> std::string {
    bool dummy = false;
    if (std::string e = ReadRspFile(folder, id, table, GetSupportFolders(), &dummy); !e.empty()) return e;
    if (!dummy) return "";
    g.dummy |= 1u << slot;
    const std::string channel = DummyCoilChannels(1u << slot);
    const std::string why =
        !id.empty()    ? "No coil file " + id + ".rsp in " + (folder.empty() ? "no calibration folder" : folder)
        : fileId.empty() ? "No " + channel + " coil id in the head of " + file.m_path
                         : "No " + channel + " coil id";
    g.dummyWhy.insert(why + ": the dummy coil response (" + kDummyRspName + ") calibrates " + channel);
    return "";
  };
  // The box whose head names the coils of the slots Hx and Hy.
  const CZr7FileHead& hFile = *g.hBox;
  if (std::string e = read(Hx, g.hxCoil, hFile, hFile.m_hxCoil, g.hx); !e.empty()) return e;
  if (std::string e = read(Hy, g.hyCoil, hFile, hFile.m_hyCoil, g.hy); !e.empty()) return e;
  if (!g.hzCoil.empty()) {
    if (std::string e = read(Hz, g.hzCoil, *g.local, g.local->m_hzCoil, g.hz); !e.empty()) return e;
  }
  if (g.refCode == RefChoice::RemoteH) {
    const CZr7FileHead& r = *g.remote;
    if (std::string e = read(Rx, r.m_hxCoil, r, r.m_hxCoil, g.rx); !e.empty()) return e;
    if (std::string e = read(Ry, r.m_hyCoil, r, r.m_hyCoil, g.ry); !e.empty()) return e;
  }
  return "";
}

// The gain codes of the boxes whose channels the group's slots take: a code
// the program has no factor for refuses the file that gives it. A box's H
// gain counts only when its file holds magnetic channels.
std::string CheckGainCodes(const GroupSensors& g) {
  const auto check = [](const CZr7FileHead& file, bool electric) -> std::string {
    const int32_t code = electric ? file.m_eGain : file.m_hGain;
    if (IsBoxGainCode(code)) return "";
    return std::string("Unknown ") + (electric ? "E" : "H") + " gain code (" + std::to_string(code) + ") in " +
           file.m_path;
  };
  if (std::string e = check(*g.local, true); !e.empty()) return e;
  if (g.hBox->m_nch > 2) {
    if (std::string e = check(*g.hBox, false); !e.empty()) return e;
  }
  if (g.hasHz && g.local->m_nch > 4) {
    if (std::string e = check(*g.local, false); !e.empty()) return e;
  }
  if (g.refCode == RefChoice::RemoteE || g.refCode == RefChoice::RemoteEH) return check(*g.remote, true);
  if (g.refCode == RefChoice::RemoteH) return check(*g.remote, false);
  return "";
}

// Divides a target's factor of one slot. A response of exactly 0 (a coil
// table without points) leaves the slot as it is.
void Divide(std::vector<cplx>& c, size_t slot, cplx by) {
  if (slot < c.size() && by != cplx(0.0)) c[slot] /= by;
}

// Divides the factors of the target at f by the analog channels of the
// boxes that recorded each slot.
void DivideByBoxes(std::vector<cplx>& c, double f, const GroupSensors& g) {
  const CZr7FileHead& local = *g.local;
  const cplx eBox = g.useInputNet ? BoxChannelResponse(local.m_eGain, true, f) *
                                        CalcInputNetResp(f, kSourceResistance)
                                  : BoxChannelResponse(local.m_eGain, false, f);
  Divide(c, Ex, eBox);
  Divide(c, Ey, eBox);
  const cplx hBox = BoxChannelResponse(g.hBox->m_hGain, false, f);
  Divide(c, Hx, hBox);
  Divide(c, Hy, hBox);
  if (g.hasHz) Divide(c, Hz, BoxChannelResponse(local.m_hGain, false, f));
  if (g.refCode == RefChoice::RemoteE || g.refCode == RefChoice::RemoteEH) {
    const cplx r = BoxChannelResponse(g.remote->m_eGain, true, f);
    Divide(c, Rx, r);
    Divide(c, Ry, r);
  } else if (g.refCode == RefChoice::RemoteH) {
    const cplx r = BoxChannelResponse(g.remote->m_hGain, false, f);
    Divide(c, Rx, r);
    Divide(c, Ry, r);
  }
}

// Divides the factors of the target at f by the sensors: the dipole lengths
// (metres x 1e-6, the remote ones through the input network) and the coils.
void DivideBySensors(std::vector<cplx>& c, double f, const GroupSensors& g) {
  const CZr7FileHead& local = *g.local;
  if (local.m_exDipole > 0.0 && local.m_eyDipole > 0.0) {
    Divide(c, Ex, local.m_exDipole * 1e-06);
    Divide(c, Ey, local.m_eyDipole * 1e-06);
  }
  Divide(c, Hx, InterpRsp(g.hx, f));
  Divide(c, Hy, InterpRsp(g.hy, f));
  if (g.hasHz) Divide(c, Hz, InterpRsp(g.hz, f));
  if (g.refCode == RefChoice::RemoteE || g.refCode == RefChoice::RemoteEH) {
    const CZr7FileHead& remote = *g.remote;
    if (remote.m_exDipole > 0.0 && remote.m_eyDipole > 0.0) {
      const cplx net = CalcInputNetResp(f, kSourceResistance);
      Divide(c, Rx, net * (remote.m_exDipole * 1e-06));
      Divide(c, Ry, net * (remote.m_eyDipole * 1e-06));
    }
  } else if (g.refCode == RefChoice::RemoteH) {
    Divide(c, Rx, InterpRsp(g.rx, f));
    Divide(c, Ry, InterpRsp(g.ry, f));
  }
}

// The magnetic slots by their names in the notes.
constexpr std::array<std::pair<int, const char*>, 5> kDummyCoilNames = {
    {{Hx, "Hx"}, {Hy, "Hy"}, {Hz, "Hz"}, {Rx, "remote Hx"}, {Ry, "remote Hy"}}};
constexpr const char* kDummyNoteStart = "dummy coil calibration (";
constexpr const char* kDummyNoteRest =
    "): its magnetic fields are not calibrated, nor are its resistivities and tipper";

}  // namespace

std::string DummyCoilChannels(uint32_t mask) {
  std::string names;
  for (const auto& [slot, name] : kDummyCoilNames) {
    if (mask & (1u << slot)) names += (names.empty() ? "" : ", ") + std::string(name);
  }
  return names;
}

std::string DummyCoilNote(uint32_t mask) {
  const std::string channels = DummyCoilChannels(mask);
  if (channels.empty()) return "";
  return kDummyNoteStart + channels + kDummyNoteRest;
}

uint32_t DummyCoilsOfNote(const std::string& note) {
  // The note as DummyCoilNote writes it, its first letter in either case
  // (an EDI file's INFO line begins a sentence) and a full stop or not.
  const std::string start(kDummyNoteStart), rest(kDummyNoteRest);
  if (note.size() < start.size() || std::tolower(static_cast<unsigned char>(note[0])) != start[0] ||
      note.compare(1, start.size() - 1, start, 1) != 0)
    return 0;
  const size_t end = note.find(rest, start.size());
  if (end == std::string::npos) return 0;
  const std::string tail = note.substr(end + rest.size());
  if (!tail.empty() && tail != ".") return 0;
  uint32_t mask = 0;
  const std::string channels = note.substr(start.size(), end - start.size());
  for (size_t at = 0; at <= channels.size();) {
    const size_t comma = std::min(channels.find(", ", at), channels.size());
    const std::string name = channels.substr(at, comma - at);
    const auto it = std::find_if(kDummyCoilNames.begin(), kDummyCoilNames.end(),
                                 [&](const auto& n) { return name == n.second; });
    if (it == kDummyCoilNames.end()) return 0;
    mask |= 1u << it->first;
    at = comma + 2;
  }
  return mask;
}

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
                                         const CZr7FileHead* remote, std::set<std::string>* dummyNotes) {
  const CZr7FileHead& local = group.local;
  if (planIndex < 0 || planIndex >= static_cast<int32_t>(m_plans.size()))
    return "No spectral plan for " + local.m_path;
  if (IsRmtRefCode(refCode) && remote == nullptr) refCode = RefChoice::LocalH;
  CSpecPlan& plan = m_plans[static_cast<size_t>(planIndex)];
  CalcSystemResp(plan, CalibratedSlots(refCode, !m_hzCoil.empty()));

  GroupSensors g = SensorsOf(*this, local, remote, refCode, useInputNet);
  if (std::string e = CheckGainCodes(g); !e.empty()) return e;
  // A short-circuit test is left in input-referred volts.
  const bool calibrated = refCode != RefChoice::ShortTest;
  if (calibrated) {
    if (std::string e = ReadSensors(m_calFolder, g); !e.empty()) return e;
    m_dummyCoils |= g.dummy;
    if (dummyNotes) dummyNotes->insert(g.dummyWhy.begin(), g.dummyWhy.end());
  }

  for (CSpecLevel& level : plan.m_levels) {
    for (CSpecFreq& e : level.m_freqs) {
      DivideByBoxes(e.m_calib, e.m_freq, g);
      if (calibrated) DivideBySensors(e.m_calib, e.m_freq, g);
    }
  }
  return "";
}
