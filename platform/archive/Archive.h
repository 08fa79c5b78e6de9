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
//
// A loading archive holds its bytes whole (from a string or a stream read to
// its end) or reads them from a stream buffer of known size as they are
// needed, in blocks, so that a large file is never held twice.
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
    badCount,    // a count of items that the bytes left cannot hold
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
  // Loading archive over the next size bytes of source, read as they are
  // needed; source must outlive the archive. Source bytes that end early
  // make the reads that need them throw endOfFile.
  CArchive(std::streambuf& source, uint64_t size);
  // Storing archive that writes nothing: it counts the bytes a store would
  // write (BytesStored).
  struct CountOnly {};
  explicit CArchive(CountOnly);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsStoring() const { return m_storing; }
  bool IsLoading() const { return !m_storing; }

  // Storing: bytes written (or counted) so far.
  uint64_t BytesStored() const { return m_stored; }
  // Loading: bytes not yet read.
  uint64_t BytesLeft() const { return (m_in.size() - m_pos) + m_unread; }
  // Loading: throws badFormat for a negative count ("the file holds an
  // impossible <what>"), and badCount when count items of at least bytesEach
  // bytes do not fit into the bytes left ("the file holds an impossible
  // <what> (<count>): its <n> bytes left cannot hold that many").
  void CheckCount(int64_t count, uint64_t bytesEach, const char* what) const;
  // Loading: copies the n bytes that lie `ahead` bytes past the read
  // position into out without reading them (a look at what follows, to
  // check a count of items of differing sizes before anything is made for
  // them); false when fewer than ahead + n bytes are left.
  [[nodiscard]] bool Peek(uint64_t ahead, void* out, size_t n);
  // Loading: CheckCount for count strings that follow, which differ in size:
  // their length prefixes are looked at (Peek) and count strings must fit
  // into the bytes left, else badCount ("the file holds an impossible
  // <what> (<count>): it holds <n>").
  void CheckStringCount(int64_t count, const char* what);

  void WriteU8(uint8_t v) { Put(&v, sizeof v); }
  void WriteU16(uint16_t v) { Put(&v, sizeof v); }
  void WriteU32(uint32_t v) { Put(&v, sizeof v); }
  void WriteI32(int32_t v) { Put(&v, sizeof v); }
  void WriteI64(int64_t v) { Put(&v, sizeof v); }
  void WriteU64(uint64_t v) { Put(&v, sizeof v); }
  void WriteF64(double v) { Put(&v, sizeof v); }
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
  // Counted here, so that a counting archive costs an addition per value.
  void Put(const void* bytes, size_t n) {
    m_stored += n;
    if (m_out) Write(bytes, n);
  }
  void Write(const void* bytes, size_t n);
  const char* Take(size_t n);
  // Makes n unread bytes available in m_in from m_pos on.
  void Fill(uint64_t n);
  // The bytes of the string that begins `ahead` bytes past the read
  // position, prefix included; 0 when it does not fit into the bytes left.
  uint64_t StringBytesAt(uint64_t ahead);
  void WriteLength(uint64_t length);
  uint64_t ReadLength(bool& utf16);

  bool m_storing = false;
  std::ostream* m_out = nullptr;  // storing; none: counting only
  uint64_t m_stored = 0;
  std::string m_in;  // loading: the bytes at hand, read up to m_pos
  size_t m_pos = 0;
  std::streambuf* m_source = nullptr;  // loading by blocks: the rest
  uint64_t m_unread = 0;               // bytes of m_source not yet in m_in
};
