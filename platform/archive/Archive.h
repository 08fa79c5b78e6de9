// Binary archive of the project file (CArchive): a packed little-endian byte
// stream of fixed-size numbers and length-prefixed strings, as the Windows
// program's framework wrote it. One archive either stores (writes to a
// stream) or loads (reads a stream's content); records serialise themselves
// with Serialize(CArchive&) and ask IsStoring().
//
// Numbers: i32, u16, u32, i64, u64 two's complement little-endian; f64 IEEE
// 754 little-endian; bool one byte (written 0 or 1, read as true when not 0).
//
// Strings: a length prefix, then the characters without a terminator. The
// prefix is one byte below 255; else 0xFF and a u16 below 0xFFFE; else 0xFF,
// 0xFFFF and a u32 below 0xFFFFFFFF; else 0xFF, 0xFFFF, 0xFFFFFFFF and a u64.
// The UTF-16 form puts 0xFF and the u16 0xFFFE in front of such a prefix,
// which then counts UTF-16 units (little-endian) instead of bytes. The
// program's texts are UTF-8: ASCII text is written in the single-byte form,
// any other text in the UTF-16 form (which the Windows program also reads).
// Single-byte text read that is not valid UTF-8 is taken as Windows-1252.
// Texts end at their first NUL character, in both directions.
//
// Failures throw CArchiveException: reading past the end, a count that the
// remaining bytes cannot hold, bad data found by a record, a failed write.
// The document catches it at its open and save operations.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

class CArchiveException : public std::runtime_error {
 public:
  enum Cause {
    endOfFile,   // the data ends inside a record
    badFormat,   // a value that no writer produces (count, size, schema)
    writeFault,  // the stream refused the bytes
  };
  CArchiveException(Cause cause, const std::string& what);
  Cause m_cause;
};

class CArchive {
 public:
  // Storing archive: writes to out, which must outlive the archive.
  explicit CArchive(std::ostream& out);
  // Loading archive over the rest of in's content (read at construction).
  // Throws CArchiveException (endOfFile) when the stream cannot be read.
  explicit CArchive(std::istream& in);
  // Loading archive over bytes (taken over, not copied).
  explicit CArchive(std::string bytes);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsStoring() const { return m_out != nullptr; }
  bool IsLoading() const { return m_out == nullptr; }

  // Loading: bytes not yet read.
  uint64_t BytesLeft() const { return m_in.size() - m_pos; }
  // Loading: throws badFormat (naming `what`) for a negative count, and
  // endOfFile when count items of at least bytesEach bytes do not fit into
  // the bytes left (the data ends before what it announces).
  void CheckCount(int64_t count, uint64_t bytesEach, const char* what) const;

  void WriteU8(uint8_t v);
  void WriteU16(uint16_t v);
  void WriteU32(uint32_t v);
  void WriteI32(int32_t v);
  void WriteI64(int64_t v);
  void WriteU64(uint64_t v);
  void WriteF64(double v);
  void WriteBool(bool v) { WriteU8(v ? 1 : 0); }
  void WriteString(std::string_view text);

  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  int32_t ReadI32();
  int64_t ReadI64();
  uint64_t ReadU64();
  double ReadF64();
  bool ReadBool() { return ReadU8() != 0; }
  std::string ReadString();

  // Stores or loads one value by the archive's direction.
  void Io(int32_t& v) { IsStoring() ? WriteI32(v) : void(v = ReadI32()); }
  void Io(int64_t& v) { IsStoring() ? WriteI64(v) : void(v = ReadI64()); }
  void Io(double& v) { IsStoring() ? WriteF64(v) : void(v = ReadF64()); }
  void Io(bool& v) { IsStoring() ? WriteBool(v) : void(v = ReadBool()); }
  void Io(uint8_t& v) { IsStoring() ? WriteU8(v) : void(v = ReadU8()); }
  void Io(std::string& v) { IsStoring() ? WriteString(v) : void(v = ReadString()); }
  // A code (an enumeration over a 32-bit integer) as its integer.
  template <typename E>
    requires(std::is_enum_v<E> && std::is_same_v<std::underlying_type_t<E>, int32_t>)
  void Io(E& v) {
    int32_t i = static_cast<int32_t>(v);
    Io(i);
    v = static_cast<E>(i);
  }

 private:
  void Put(const void* bytes, size_t n);
  const char* Take(size_t n);
  void WriteLength(uint64_t length);
  uint64_t ReadLength(bool& utf16);

  std::ostream* m_out = nullptr;
  std::string m_in;
  size_t m_pos = 0;
};
