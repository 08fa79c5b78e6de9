// Common part of an MT site and of a noise test (CMtStnBase): identity of the
// recording box, gains, time span, position, dipoles, coils, the TS files
// that went in, the coil calibration folder and one spectral plan per sample
// rate. Records are plain values: copies are deep, nothing is shared.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "libprs/mt/processing/SpecPlan.h"
#include "libprs/mt/records/MtCodes.h"

class CArchive;
class CZr7FileHead;
struct TsDatasetItem;

class CMtStnBase {
 public:
  CMtStnBase() = default;
  CMtStnBase(const CMtStnBase&) = default;
  CMtStnBase& operator=(const CMtStnBase&) = default;
  CMtStnBase(CMtStnBase&&) noexcept = default;
  CMtStnBase& operator=(CMtStnBase&&) noexcept = default;
  virtual ~CMtStnBase() = default;

  // The base record is never archived by itself: nothing happens.
  virtual void Serialize(CArchive& ar);

  // Replaces the plans by fresh ones, one per sample rate (not empty), the
  // highest rate first, each set up with has75 (the lowest rate is 75) and
  // minFreq (CSpecPlan::SetupForRate).
  void SetupPlans(const std::set<int32_t>& rates, double minFreq);

  // Index of the first plan whose rate rounds (rate + 0.5, truncated) to the
  // given rate; -1 when none.
  int FindSpecPlan(int32_t rate) const;

  // Title of a short-circuit noise test: "Short Circuit Noise Test - Box SN :"
  // serial "; E Gain: " gain "; H Gain: " gain "; " and the local start time
  // with seconds (the offset in force at that time), then "; Test ID: " and
  // the site name when it is not empty.
  std::string GetShortNoiseTitle() const;

  // True when refCode is 6 (a short-circuit test, which records Hz) or the
  // record has an Hz coil.
  bool HasHz(RefChoice refCode) const;

  // Writes the calibration vectors of plan planIndex for a file group: the
  // system response (CalcSystemResp) divided, per channel slot (0 Ex, 1 Ey,
  // 2 Hx, 3 Hy, 4 Hz, 5 and 6 the remote-reference pair), by the box's analog
  // channel, for E by the input network (useInputNet) and the dipole length in
  // metres x 1e-6, for H by the coil response of the calibration folder's
  // coil file. Calibrated E is then in mV/km (uV/m) and H in the coil file's
  // field unit (nT for V/nT), both per root hertz, for samples in volts.
  //
  // refCode: 3 RmtH, 4 RmtE, 5 RmtEH (remote channels in slots 5 and 6; in
  // RmtEH the remote box's Hx and Hy take slots 2 and 3), 6 short-circuit
  // test (no dipole, no coil: input-referred volts), 7 parallel-noise test,
  // anything else a local reference. A remote code without a remote file is
  // taken as local. Gains and dipole lengths are those of the group's local
  // file (and of the remote file for the remote slots), so files of one site
  // recorded with different settings are each calibrated with their own;
  // coils are the record's (the remote file's for the remote slots and for
  // the H of RmtEH). The overload without a remote file uses the group's
  // first remote file.
  //
  // A coil without a coil file in the calibration folder, or without a
  // coil id in its file's head, is calibrated with the dummy coil file
  // (ReadRspFile): its slot is added to m_dummyCoils, and dummyNotes (when
  // given) gets a line that says why ("No coil file C101.rsp in FOLDER: the
  // dummy coil response calibrates Hx", "No Hy coil id in the head of PATH:
  // ...").
  //
  // Returns "" on success; otherwise an error text of ReadRspFile, or
  // "Dipole length is not above 0 in PATH" for a site (not a noise test)
  // whose Ex or Ey dipole length is 0 or negative, or "No spectral plan for
  // PATH". The record is not changed apart from the plan and m_dummyCoils.
  [[nodiscard]] std::string ApplyCalibration(int32_t planIndex, const TsDatasetItem& group, RefChoice refCode,
                               bool useInputNet);
  [[nodiscard]] std::string ApplyCalibration(int32_t planIndex, const TsDatasetItem& group, RefChoice refCode,
                               bool useInputNet, const CZr7FileHead* remote,
                               std::set<std::string>* dummyNotes = nullptr);

  int32_t m_schema = 1;        // record version; archived only at 1
  std::string m_comment;       // from the first TS file head
  std::string m_siteName;      // the site's name; a noise test's test id
  std::string m_operator;      // operator's name (the EDI acquirer)
  int64_t m_startTime = 0;     // UTC seconds since 1970: earliest file start
  int64_t m_endTime = 0;       // latest file end
  int32_t m_chipId1 = 0;       // the box's three chip identity numbers
  int32_t m_chipId2 = 0;
  int32_t m_chipId3 = 0;
  int32_t m_boxSn = 0;         // serial number of the recording box
  int32_t m_eGain = 0;         // gain of the electric channels
  int32_t m_hGain = 0;         // gain of the magnetic channels
  int32_t m_lineFreq = 60;     // power-line frequency, Hz
  double m_lat = 0.0;          // degrees
  double m_lon = 0.0;          // degrees
  double m_elev = 0.0;         // metres
  double m_exDipole = 50.0;    // metres
  double m_eyDipole = 50.0;    // metres
  std::string m_hxCoil;        // serial ids of the induction coils; Hz empty
  std::string m_hyCoil;        // for a record without a vertical coil
  std::string m_hzCoil;
  std::vector<std::string> m_fileNames;  // full paths of the TS files that went in
  std::string m_calFolder;     // folder searched for coil calibration files
  std::vector<CSpecPlan> m_plans;  // one per sample rate of the record's files
  // The channel slots (bit 1 << ChannelSlot::Index) whose coil response was
  // the dummy coil file's, not the coil's own: their magnetic values, and
  // every result formed from them, are not calibrated. 0 for a record
  // calibrated with its coils' own files.
  uint32_t m_dummyCoils = 0;
};

// The slots of a dummy-coil mask (CMtStnBase::m_dummyCoils) that name a
// magnetic channel: Hx, Hy, Hz and the remote pair Rx, Ry.
inline constexpr uint32_t kDummyCoilSlots = 0x7Cu;
// The magnetic channels of a dummy-coil mask, named: "Hx, Hy", "Hz, remote
// Hx, remote Hy"; "" for none.
std::string DummyCoilChannels(uint32_t mask);
// What a record calibrated with the dummy coil file says of itself:
// "dummy coil calibration (Hx, Hy): its magnetic fields are not calibrated,
// nor are its resistivities and tipper"; "" for a mask without a magnetic
// channel.
std::string DummyCoilNote(uint32_t mask);
// The mask a note of DummyCoilNote names (its first letter in either case,
// a full stop after it or not); 0 for any other text.
uint32_t DummyCoilsOfNote(const std::string& note);
