// Induction-coil calibration files (".rsp") and the coil response between and
// beyond their points.
//
// A coil file is text named after the coil id with the extension ".rsp"
// (found without regard to letter case) in the calibration folder:
//   Freq  Amp   Phz          header: exactly these three words, any case,
//   Hz    V/nT  Deg          optional units line (any non-numeric line here)
//   0.0100 1.000 90.00       data: three fields of 6 characters each:
//   ...                      frequency (Hz, > 0), amplitude (> 0, coil
//                            output per unit field), phase (degrees, -360..360)
// Lines may end in LF or CR LF. A missing coil file falls back to the dummy
// "Qx500Dummy.rsp" kept beside the program (settings folder first, then the
// program's folder); its absence too is an error.
//
// Stateless; any thread may call these functions.
#pragma once

#include <complex>
#include <string>
#include <vector>

// One point of a coil table: frequency in Hz and complex response
// amplitude x e^{j phase}.
struct CRspPoint {
  double m_freq = 0.0;
  std::complex<double> m_resp;
};

// The fallback coil file kept beside the program.
inline constexpr const char* kDummyRspName = "Qx500Dummy.rsp";

// Folders searched for the files kept beside the program, in order: the
// settings folder ($XDG_CONFIG_HOME/Zr7Pro, else ~/.config/Zr7Pro) and the
// program's folder (GetModuleFolder). Folders that cannot be named are left
// out.
std::vector<std::string> GetSupportFolders();

// The whole text as a number, by the rules of ParseNumber (NumberHelpers.h):
// white space around it aside, a leading '+' allowed, not NaN or infinite.
// When min and max are not both 0, also min <= value <= max. False leaves
// value unchanged.
[[nodiscard]] bool StrToDouble(const std::string& text, double& value, double min, double max);

// Reads the coil file of coilId in folder into table (descending frequency).
// When the folder holds no such file (or the folder is empty, or the id is
// empty or cannot name a file), the dummy file of the support folders (or
// of dummyFolders, when given) is read instead, and usedDummy (when given)
// is set. Returns "" on success, else:
//   PATH + " does not exist!"            no coil file and no dummy file
//   "Fail to open File " + PATH          the file cannot be read; for a
//                                        coil file that is there but is no
//                                        regular file (a pipe, a device; the
//                                        dummy is not read then) followed by
//                                        ": it is not a regular file." (or
//                                        another reason, ReadRefusal)
//   PATH + " is bad coil calibration file!"  no header line, no data line,
//                                        or a data line that is not three
//                                        numbers in range
// PATH is folder + "/" + coilId + ".rsp" (or the file read). The table is
// empty after a failure. A line longer than 511 characters is cut there and
// ends the reading. Points out of order are sorted.
[[nodiscard]] std::string ReadRspFile(const std::string& folder, const std::string& coilId,
                        std::vector<CRspPoint>& table);
[[nodiscard]] std::string ReadRspFile(const std::string& folder, const std::string& coilId,
                        std::vector<CRspPoint>& table,
                        const std::vector<std::string>& dummyFolders, bool* usedDummy = nullptr);

// How processing takes the coil file of coilId in folder (ReadRspFile), the
// file read whole as processing reads it: kRead, it is there and sound;
// kMissing, there is none (or the id is empty): processing takes the dummy
// in its place; kRefused, it is there but processing refuses it, and why
// is ReadRspFile's text ("Fail to open File ...", "... is bad coil
// calibration file!").
enum class RspFileState { kRead, kMissing, kRefused };
RspFileState CheckRspFile(const std::string& folder, const std::string& coilId, std::string& why);
// "" when processing can read the dummy coil file of dummyFolders (the
// support folders by default), else why not: "No dummy coil file
// Qx500Dummy.rsp is beside the program" or ReadRspFile's text.
std::string CheckDummyRspFile(const std::vector<std::string>& dummyFolders = GetSupportFolders());

// The coil response at f from a table in descending frequency: interpolated
// between the neighbours that bracket f, extrapolated along the end pair
// outside the table (ExtrapRsp); the one point of a one-point table; 0 for an
// empty table.
std::complex<double> InterpRsp(const std::vector<CRspPoint>& table, double f);

// Response at f on the line through (f1, r1) and (f2, r2): amplitude linear in
// log f / log amplitude, phase linear in log f, going the shorter way round
// from the phase of r1 to that of r2 (result in (-pi, pi]). Equal f1 and f2
// give the geometric mean amplitude and the mean phase. 0 when f, f1 or f2 is
// not above 0; amplitude 0 when r1 or r2 is 0.
std::complex<double> ExtrapRsp(double f, double f1, double f2, std::complex<double> r1,
                               std::complex<double> r2);
