// The integer codes of MT processing and results, named. Each is an
// enumeration whose underlying integer is the value stored in project files,
// EDI exports and dialogs, so the files stay as they are; a value read from a
// file that names no enumerator is kept as it is.
//
// Three code spaces are easily confused, all once called "ref":
//   RefChoice   what processing uses as the reference channels (the choice of
//               the processing dialog, also the calibration's channel layout);
//   ImpRefType  which reference pair an estimate is computed with (a site's
//               impedance and tipper reference types);
//   the remote-reference kind of a site (CMtStn::GetRmtRefCode), which is a
//               RefChoice among None, RemoteH, RemoteE and RemoteEH.
#pragma once

#include <cstdint>
#include <type_traits>

// The reference of processing (ProcessTs, ReadTsSpectra, ApplyCalibration).
enum class RefChoice : int32_t {
  None = -1,          // no remote reference (GetRmtRefCode only)
  LocalH = 0,
  LocalE = 1,
  SingleStation = 2,
  RemoteH = 3,        // remote Hx, Hy in slots 5 and 6
  RemoteE = 4,        // remote Ex, Ey in slots 5 and 6
  RemoteEH = 5,       // remote Ex, Ey in slots 5 and 6, the remote H in 2 and 3
  ShortTest = 6,      // short-circuit noise test: input-referred volts
  ParallelTest = 7,   // parallel-noise test
};

// The reference pair of an estimate (CCrossPow): a site's m_impRefType and
// m_tipRefType. Any value other than those named is taken as Remote.
enum class ImpRefType : int32_t {
  Remote = 0,         // Rx, Ry
  LocalH = 1,         // Hx, Hy: ordinary least squares
  LocalE = 2,         // Ex, Ey
  SingleStation = 3,  // the mean of the estimates from H and from E ("Scalar")
  XyOnly = 8,         // a site of XY results only (imported soundings)
};

// How a site's results are turned (CMtStn::RotateImp, CCrossPow::RotateByType).
enum class RotateType : int32_t {
  OrigAxis = 0,   // to the measurement azimuth
  MaxZxy = 1,     // to the Swift strike making Zxy the larger
  MaxZyx = 2,     // to the Swift strike making Zyx the larger
  FixStrike = 3,  // to a fixed strike
  Quarter = 4,    // by a further 90 degrees
};

// The channel slots of processing: the rows and columns of every cross-power
// stack (CCrossPow), the calibration factors of a plan entry and the channel
// spectra of a record. The local box's channels take Ex to Hz; the remote
// pair Rx, Ry holds the remote box's Hx, Hy (RemoteH) or its Ex, Ey
// (RemoteE, RemoteEH), and with RemoteEH the remote box's Hx, Hy take the
// slots Hx and Hy (Hz then holds zeros). The slots index arrays and
// matrices, so they convert to int; `using enum ChannelSlot::Index;` brings
// the names into a function that uses many of them.
struct ChannelSlot {
  enum Index : int { Ex = 0, Ey = 1, Hx = 2, Hy = 3, Hz = 4, Rx = 5, Ry = 6 };
  static constexpr int kLocal = 5;  // the local box's slots, Ex to Hz
  static constexpr int kCount = 7;  // every slot
};

// Which of a site's impedances is transverse electric.
enum class TeTmMode : int32_t {
  Undefined = 0,
  XyIsTm = 1,
  XyIsTe = 2,
};

// The stored integer of a code.
template <typename E>
  requires std::is_enum_v<E>
constexpr std::underlying_type_t<E> ToInt(E e) {
  return static_cast<std::underlying_type_t<E>>(e);
}
