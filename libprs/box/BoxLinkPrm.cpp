// Transfers of the box's start-up parameter file "/ZR/Zr7StartUp.prm": read,
// save (the old file stays when the new one cannot be stored) and reset.
// The bytes travel through memory: no temporary file is left anywhere.
#include "libprs/box/BoxLink.h"
#include "libprs/box/FTPClient.h"
#include "libprs/box/detail/BoxFiles.h"
#include "libprs/box/detail/BoxLinkImpl.h"

using box_detail::kStartUpPath;

namespace {

// What a job stopped before its own transfer says: head, and what the
// connection's look at the box had come to, where it had begun.
std::string StoppedText(std::string head, const std::string& connection) {
  if (!connection.empty() && connection != "stopped") head += "; " + connection;
  return head;
}

}  // namespace

bool CBoxLink::Impl::ReachAndConnect(const Config& cfg, BoxResult& failure) {
  if (!m_probe(cfg.settings, [this] { return Cancelled(); })) {
    if (Cancelled()) {
      failure.detail = "stopped";
      return false;
    }
    failure.message = BoxNotReachableText(cfg.settings);
    failure.detail = "no answer from " + cfg.settings.host;
    return false;
  }
  const BoxResult conn = Connect(cfg);
  failure.detail = conn.detail;
  return conn.ok;
}

BoxResult CBoxLink::Impl::DoReadStartUpPrm() {
  const Config cfg = ConfigCopy();
  BoxResult r{false, "Failed to Read Parameter File in Zr7!", {}, {}};
  if (!ReachAndConnect(cfg, r)) {
    if (Cancelled()) r.detail = StoppedText("Stopped: reading left " + std::string(kStartUpPath) + " on the box as it was", r.detail);
    return r;
  }
  std::string bytes;
  const FtpResult got = Client().ReadSmallFile(kStartUpPath, bytes, CZr7AcqPrm::kSize);
  if (!got.Ok()) {
    r.detail = Cancelled() ? "Stopped: reading left " + std::string(kStartUpPath) + " on the box as it was" : got.text;
    return r;
  }
  CZr7AcqPrm prm;
  if (!prm.SetBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})) {
    r.message = "Failed to Read ZR7 Acquisition File!";
    r.detail = std::string(kStartUpPath) + " holds " + std::to_string(bytes.size()) +
               " bytes, not " + std::to_string(CZr7AcqPrm::kSize);
    return r;
  }
  return {true, "Parameter File Is Read From Zr7!", {}, prm};
}

BoxResult CBoxLink::Impl::DoSaveStartUpPrm(const CZr7AcqPrm& prm) {
  const Config cfg = ConfigCopy();
  BoxResult r{false, "Failed to Save Parameter File in Zr7!", {}, {}};
  if (!ReachAndConnect(cfg, r)) {
    if (Cancelled()) {
      r.detail = StoppedText("Stopped before anything was stored: the box's " + std::string(kStartUpPath) +
                                 " was not changed",
                             r.detail);
    }
    return r;
  }
  const auto* data = reinterpret_cast<const char*>(prm.data());
  if (!ReplaceBoxFile(kStartUpPath, {data, CZr7AcqPrm::kSize}, r.detail)) return r;
  return {true, "Parameter File Is Saved to Zr7!", r.detail, {}};
}

BoxResult CBoxLink::Impl::DoResetStartUpPrm() {
  const Config cfg = ConfigCopy();
  const BoxResult conn = Connect(cfg);
  if (!conn.ok) return {false, "Failed to Reset Parameters in Zr7!", conn.detail, {}};
  const FtpResult del = Client().Ftp().Delete(kStartUpPath);
  if (!del.Ok()) return {false, "Failed to Reset Parameters in Zr7!", del.text, {}};
  return {true, "Turn Off and Turn On Zr7 to Finish ZR7 Reset!", {}, {}};
}
