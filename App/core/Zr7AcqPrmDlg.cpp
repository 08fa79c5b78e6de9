// The acquisition parameter dialog's logic.
#include "App/core/Zr7AcqPrmDlg.h"

#include <span>

#include "App/core/DocBox.h"
#include "App/core/Zr7ProDoc.h"
#include "libprs/box/BoxLink.h"
#include "libprs/common/TsWriters.h"

namespace {

constexpr const char* kPrmFilter = "Prm File (*.prm)|*.prm|All Files (*.*)|*.*||";

static_assert(CZr7AcqPrm::kSize == kPrmBlockSize);

std::span<uint8_t, kPrmBlockSize> Block(CZr7AcqPrm& prm) {
  return std::span<uint8_t, kPrmBlockSize>(prm.data(), kPrmBlockSize);
}

// A box job's own text; failures with the error icon and the link's cause
// (what the box holds, where its earlier file lies).
void ShowBoxResult(UiServices& ui, const BoxResult& r, const char* failure, MsgIcon successIcon) {
  if (r.cancelled) {
    // Stopped: what the box's file holds now, at once.
    ui.Message(std::string(failure) + "\n\n" + (r.detail == "stopped" ? std::string("Stopped.") : r.detail),
               MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  if (r.ok) {
    ui.Message(r.message, MsgButtons::Ok, successIcon);
  } else {
    const std::string message = r.message.empty() ? std::string(failure) : r.message;
    ui.Message(message + "\n\n" + (r.detail.empty() ? std::string("The box gave no cause.") : r.detail),
               MsgButtons::Ok, MsgIcon::Error);
  }
}

}  // namespace

CZr7AcqPrmDlg::CZr7AcqPrmDlg(CZr7ProDoc& doc) : m_doc(doc) {
  std::string failure;
  m_bBoxRead = m_doc.ReadBoxStartUpPrm(m_prm, failure);
  if (!m_bBoxRead) {
    m_prm = CZr7AcqPrm::FailedReadDefaults();
    // The values shown are no box's: the user is told so, and why, before
    // the dialog opens (also when the read was stopped on purpose).
    m_doc.Ui().Message(failure + "\n\nThe dialog shows the program's default parameters, not those of Zr7, and "
                                 "its Zr7 buttons stay off.",
                       MsgButtons::Ok, MsgIcon::Warning);
  }
  PrmToControls();
  PrmToCombos(false);
}

void CZr7AcqPrmDlg::OnInitDialog() {
  m_view->EnableBoxButtons(m_bBoxRead);
  PrmToCombos(false);
}

void CZr7AcqPrmDlg::PrmToControls() {
  m_declination = m_prm.Declination();
  m_exAzimuth = m_prm.ExAzimuth();
  m_exLength = m_prm.ExDipole();
  m_eyLength = m_prm.EyDipole();
  m_acqMinutes = m_prm.AcqMinutes();
  m_fileMinutes = m_prm.FileMinutes();
  m_schedHour = static_cast<int8_t>(m_prm.SchedHour());
  m_schedMinute = static_cast<int8_t>(m_prm.SchedMinute());
  m_hxCoil = m_prm.HxCoil();
  m_hzCoil = m_prm.HzCoil();
  m_hyCoil = m_prm.HyCoil();
  m_siteName = m_prm.SiteName();
  m_operator = m_prm.Operator();
  m_comment = m_prm.Comment();
}

void CZr7AcqPrmDlg::PrmToCombos(bool redraw) {
  AcqPrmCombos& c = m_combos;
  const uint8_t eGain = m_prm.EGain();
  c.eGain = eGain == 1 ? 0 : (eGain == 20 ? 2 : 1);
  const uint8_t hGain = m_prm.HGain();
  c.hGain = hGain == 1 ? 0 : (hGain == 5 ? 2 : 1);
  const uint32_t recLength = m_prm.Ts1RecLen();
  c.recLength = recLength >= 32000 ? 0 : (recLength >= 16000 ? 1 : 2);
  c.lineFreq = m_prm.LineFreq() == 50 ? 0 : 1;
  const uint8_t channels = m_prm.Channels();
  c.channels = channels == 2 ? 2 : (channels == 4 ? 1 : 0);
  c.mode = m_prm.ThirdMode() != 0 ? 2 : (m_prm.AcqMode() == 0 ? 0 : 1);
  if (!m_view) return;
  m_view->EnableSchedule(c.mode == 1);
  if (redraw) (void)m_view->UpdateData(false);  // loading refuses no field
}

void CZr7AcqPrmDlg::ControlsToPrm() {
  const AcqPrmCombos& c = m_combos;
  m_prm.SetEGain(c.eGain == 0 ? 1 : (c.eGain == 2 ? 20 : 10));
  m_prm.SetHGain(c.hGain == 0 ? 1 : (c.hGain == 2 ? 5 : 2));
  m_prm.SetLineFreq(c.lineFreq == 0 ? 50 : 60);
  static constexpr uint8_t kChannels[] = {5, 4, 2};
  if (c.channels >= 0 && c.channels <= 2) m_prm.SetChannels(kChannels[c.channels]);
  if (c.mode == 2) {
    m_prm.SetAcqMode(0);
    m_prm.SetThirdMode(1);
  } else if (c.mode >= 0) {
    m_prm.SetAcqMode(static_cast<uint8_t>(c.mode));
  }
  // No mode picked (a third-mode record shown untouched): the mode byte stays
  // as read instead of becoming 255, which the box would not know.
  m_prm.SetTs1RecLen(c.recLength == 0 ? 32768 : (c.recLength == 1 ? 16384 : 8192));
  m_prm.SetDeclination(static_cast<float>(m_declination));
  m_prm.SetExAzimuth(static_cast<float>(m_exAzimuth));
  m_prm.SetExDipole(static_cast<float>(m_exLength));
  m_prm.SetEyDipole(static_cast<float>(m_eyLength));
  m_prm.SetAcqMinutes(static_cast<uint16_t>(m_acqMinutes));
  m_prm.SetFileMinutes(static_cast<uint16_t>(m_fileMinutes));
  m_prm.SetSchedHour(static_cast<uint8_t>(m_schedHour));
  m_prm.SetSchedMinute(static_cast<uint8_t>(m_schedMinute));
  m_prm.SetHxCoil(m_hxCoil);
  m_prm.SetHzCoil(m_hzCoil);
  m_prm.SetHyCoil(m_hyCoil);
  m_prm.SetSiteName(m_siteName);
  m_prm.SetOperator(m_operator);
  m_prm.SetComment(m_comment);
}

void CZr7AcqPrmDlg::OnSelChangeMode(int index) {
  m_combos.mode = index;
  m_view->EnableSchedule(index == 1);
}

void CZr7AcqPrmDlg::ShowRecord(const CZr7AcqPrm& prm) {
  m_prm = prm;
  PrmToControls();
  PrmToCombos(true);
}

void CZr7AcqPrmDlg::OnReadPrmFile() {
  FileDialogRequest request;
  request.title = "Read ZR7 Acquiasition Parameter File";
  request.filter = kPrmFilter;
  request.defaultExt = "prm";
  const std::vector<std::string> files = m_doc.Ui().PickOpenFiles(request);
  if (files.empty()) return;
  // Read into a copy: a short file must not leave its bytes in the record.
  CZr7AcqPrm read = m_prm;
  if (ReadPrmFile(Block(read), files.front()) != 0) {
    m_doc.Ui().Message("Failed to Read ZR7 Acquisition File!", MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  ShowRecord(read);
}

void CZr7AcqPrmDlg::OnSavePrmFile() {
  if (!m_view->UpdateData(true)) return;
  FileDialogRequest request;
  request.title = "Save ZR7 Parameter File";
  request.filter = kPrmFilter;
  request.defaultExt = "prm";
  const std::optional<std::string> file = m_doc.Ui().PickSaveFile(request);
  if (!file) return;
  ControlsToPrm();
  if (WritePrmFile(*file, Block(m_prm)) != 0) {
    m_doc.Ui().Message("Failed to Write ZR7 Acquisition File!", MsgButtons::Ok, MsgIcon::Error);
  }
}

void CZr7AcqPrmDlg::OnSavePrmToBox() {
  if (!m_view->UpdateData(true)) return;
  if (!m_doc.PingBox(false)) return;
  ControlsToPrm();
  // The link keeps the box's file until the new one is whole under its
  // name, so a failed save never leaves the box without parameters.
  const BoxResult r = WaitForBox(m_doc, "Saving the parameters to Zr7...", m_doc.m_boxLink->SaveStartUpPrm(m_prm),
                                 kWaitStopping);
  ShowBoxResult(m_doc.Ui(), r, "Failed to Save Parameter File in Zr7!", MsgIcon::Default);
  StopAndLogOut(m_doc);
}

void CZr7AcqPrmDlg::OnReadPrmFromBox() {
  if (!m_doc.PingBox(false)) return;
  const BoxResult r = WaitForBox(m_doc, kWaitStartUp, m_doc.m_boxLink->ReadStartUpPrm(), kWaitStopping);
  if (r.ok && r.prm) ShowRecord(*r.prm);
  StopAndLogOut(m_doc);
  // Success shows its text only when the record was read.
  ShowBoxResult(m_doc.Ui(), r, "Failed to Read Parameter File in Zr7!", MsgIcon::Default);
}

void CZr7AcqPrmDlg::OnResetBoxPrm() {
  // Yes removes the box's start-up file: Enter keeps it.
  if (m_doc.Ui().Message(" Do You Want Reset Parameter in Zr7?", MsgButtons::YesNo, MsgIcon::Question, {},
                         MsgResult::No) != MsgResult::Yes) {
    return;
  }
  const BoxResult r = WaitForBox(m_doc, "Resetting the parameters of Zr7...", m_doc.m_boxLink->ResetStartUpPrm());
  // The box starts from its own defaults only after a restart: the success
  // text is a warning.
  ShowBoxResult(m_doc.Ui(), r, "Failed to Reset Parameters in Zr7!", MsgIcon::Error);
}
