// The box's 256-byte acquisition parameter record (CZr7AcqPrm): the layout of
// `*.prm` files and of the box's start-up file "/ZR/Zr7StartUp.prm".
//
// The record keeps the raw bytes, so bytes the program does not interpret
// survive a read-modify-write unchanged. Layout (little-endian, packed):
//
//   off size field                     off size field
//     0  2  tag 0x504D ("MP")           29  1  schedule start hour (0-23)
//     2  4  declination (f32, deg)      30  1  schedule start minute (0-59)
//     6  1  line frequency (50/60 Hz)   31  2  file minutes
//     7  4  TS1 record length (u32)     33  2  acquisition minutes
//    11  1  E gain (1/10/20)            67 16  Hx coil ID
//    12  1  H gain (1/2/5)              83 16  Hz coil ID (the order is Hx, Hz, Hy)
//    13  4  Ex dipole length (f32, m)   99 16  Hy coil ID
//    17  4  Ey dipole length (f32, m)  115 16  site name
//    21  4  Ex azimuth (f32, deg)      131 16  operator
//    27  1  acquisition mode            147 32  comment
//           (0 manual, 1 by schedule)  179  1  third-mode flag
//                                      180  1  recorded channels (5/4/2)
//
// Text fields hold at most size - 1 characters followed by zero bytes; a
// field is read up to its first zero byte or its end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CZr7AcqPrm {
 public:
  static constexpr std::size_t kSize = 256;

  // The record as a new one is made: tag "MP", line frequency 60, record
  // length 32768, gains 10 and 2, dipoles 50 m, schedule 255:255, file
  // minutes 5, everything else 0.
  CZr7AcqPrm();

  // The values used when the box's start-up file could not be read: line
  // frequency 50, record length 16384, gains 10 and 2, dipoles 50 m,
  // schedule 0:00, file minutes 5, acquisition minutes 600, 5 channels.
  static CZr7AcqPrm FailedReadDefaults();

  // Takes exactly kSize bytes; false (record unchanged) for any other count.
  [[nodiscard]] bool SetBytes(std::span<const uint8_t> bytes);
  const std::array<uint8_t, kSize>& Bytes() const { return m_bytes; }
  uint8_t* data() { return m_bytes.data(); }
  const uint8_t* data() const { return m_bytes.data(); }

  uint16_t Tag() const { return GetU16(0); }
  float Declination() const { return GetF32(2); }
  uint8_t LineFreq() const { return m_bytes[6]; }
  uint32_t Ts1RecLen() const { return GetU32(7); }
  uint8_t EGain() const { return m_bytes[11]; }
  uint8_t HGain() const { return m_bytes[12]; }
  float ExDipole() const { return GetF32(13); }
  float EyDipole() const { return GetF32(17); }
  float ExAzimuth() const { return GetF32(21); }
  uint8_t AcqMode() const { return m_bytes[27]; }
  uint8_t SchedHour() const { return m_bytes[29]; }
  uint8_t SchedMinute() const { return m_bytes[30]; }
  uint16_t FileMinutes() const { return GetU16(31); }
  uint16_t AcqMinutes() const { return GetU16(33); }
  std::string HxCoil() const { return GetText(67, 16); }
  std::string HzCoil() const { return GetText(83, 16); }
  std::string HyCoil() const { return GetText(99, 16); }
  std::string SiteName() const { return GetText(115, 16); }
  std::string Operator() const { return GetText(131, 16); }
  std::string Comment() const { return GetText(147, 32); }
  uint8_t ThirdMode() const { return m_bytes[179]; }
  uint8_t Channels() const { return m_bytes[180]; }

  void SetTag(uint16_t v) { PutU16(0, v); }
  void SetDeclination(float v) { PutF32(2, v); }
  void SetLineFreq(uint8_t v) { m_bytes[6] = v; }
  void SetTs1RecLen(uint32_t v) { PutU32(7, v); }
  void SetEGain(uint8_t v) { m_bytes[11] = v; }
  void SetHGain(uint8_t v) { m_bytes[12] = v; }
  void SetExDipole(float v) { PutF32(13, v); }
  void SetEyDipole(float v) { PutF32(17, v); }
  void SetExAzimuth(float v) { PutF32(21, v); }
  void SetAcqMode(uint8_t v) { m_bytes[27] = v; }
  void SetSchedHour(uint8_t v) { m_bytes[29] = v; }
  void SetSchedMinute(uint8_t v) { m_bytes[30] = v; }
  void SetFileMinutes(uint16_t v) { PutU16(31, v); }
  void SetAcqMinutes(uint16_t v) { PutU16(33, v); }
  // Text setters store at most size - 1 characters (15 or 31).
  void SetHxCoil(std::string_view v) { PutText(67, 16, v); }
  void SetHzCoil(std::string_view v) { PutText(83, 16, v); }
  void SetHyCoil(std::string_view v) { PutText(99, 16, v); }
  void SetSiteName(std::string_view v) { PutText(115, 16, v); }
  void SetOperator(std::string_view v) { PutText(131, 16, v); }
  void SetComment(std::string_view v) { PutText(147, 32, v); }
  void SetThirdMode(uint8_t v) { m_bytes[179] = v; }
  void SetChannels(uint8_t v) { m_bytes[180] = v; }

  friend bool operator==(const CZr7AcqPrm&, const CZr7AcqPrm&) = default;

 private:
  uint16_t GetU16(std::size_t off) const;
  uint32_t GetU32(std::size_t off) const;
  float GetF32(std::size_t off) const;
  std::string GetText(std::size_t off, std::size_t size) const;
  void PutU16(std::size_t off, uint16_t v);
  void PutU32(std::size_t off, uint32_t v);
  void PutF32(std::size_t off, float v);
  void PutText(std::size_t off, std::size_t size, std::string_view v);

  std::array<uint8_t, kSize> m_bytes{};
};
