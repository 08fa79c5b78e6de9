// Binary archive: little-endian numbers and the framework's strings.
#include "platform/archive/Archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <utility>

#include "platform/archive/TextCodec.h"

static_assert(std::endian::native == std::endian::little,
              "the archive copies numbers in the machine's byte order");

CArchiveException::CArchiveException(Cause cause, const std::string& what)
    : std::runtime_error(what), m_cause(cause) {}

CArchive::CArchive(std::ostream& out) : m_out(&out) {}

CArchive::CArchive(std::istream& in) {
  m_in.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw CArchiveException(CArchiveException::endOfFile, "the file cannot be read");
}

CArchive::CArchive(std::string bytes) : m_in(std::move(bytes)) {}

void CArchive::CheckCount(int64_t count, uint64_t bytesEach, const char* what) const {
  if (count < 0) {
    throw CArchiveException(CArchiveException::badFormat, std::string("the file holds an impossible ") + what);
  }
  const uint64_t each = std::max<uint64_t>(bytesEach, 1);
  if (static_cast<uint64_t>(count) > BytesLeft() / each) {
    throw CArchiveException(CArchiveException::endOfFile,
                            std::string("the file ends before its ") + what + " (" + std::to_string(count) + ")");
  }
}

void CArchive::Put(const void* bytes, size_t n) {
  m_out->write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
  if (!*m_out) throw CArchiveException(CArchiveException::writeFault, "the file cannot be written");
}

const char* CArchive::Take(size_t n) {
  if (n > BytesLeft()) throw CArchiveException(CArchiveException::endOfFile, "the file ends too early");
  const char* p = m_in.data() + m_pos;
  m_pos += n;
  return p;
}

namespace {

template <typename T>
T Load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

void CArchive::WriteU8(uint8_t v) { Put(&v, sizeof v); }
void CArchive::WriteU16(uint16_t v) { Put(&v, sizeof v); }
void CArchive::WriteU32(uint32_t v) { Put(&v, sizeof v); }
void CArchive::WriteI32(int32_t v) { Put(&v, sizeof v); }
void CArchive::WriteI64(int64_t v) { Put(&v, sizeof v); }
void CArchive::WriteU64(uint64_t v) { Put(&v, sizeof v); }
void CArchive::WriteF64(double v) { Put(&v, sizeof v); }

uint8_t CArchive::ReadU8() { return Load<uint8_t>(Take(1)); }
uint16_t CArchive::ReadU16() { return Load<uint16_t>(Take(2)); }
uint32_t CArchive::ReadU32() { return Load<uint32_t>(Take(4)); }
int32_t CArchive::ReadI32() { return Load<int32_t>(Take(4)); }
int64_t CArchive::ReadI64() { return Load<int64_t>(Take(8)); }
uint64_t CArchive::ReadU64() { return Load<uint64_t>(Take(8)); }
double CArchive::ReadF64() { return Load<double>(Take(8)); }

void CArchive::WriteLength(uint64_t length) {
  if (length < 0xFF) return WriteU8(static_cast<uint8_t>(length));
  WriteU8(0xFF);
  if (length < 0xFFFE) return WriteU16(static_cast<uint16_t>(length));
  WriteU16(0xFFFF);
  if (length < 0xFFFFFFFF) return WriteU32(static_cast<uint32_t>(length));
  WriteU32(0xFFFFFFFF);
  WriteU64(length);
}

uint64_t CArchive::ReadLength(bool& utf16) {
  utf16 = false;
  uint8_t b = ReadU8();
  if (b < 0xFF) return b;
  uint16_t w = ReadU16();
  if (w == 0xFFFE) {
    utf16 = true;
    b = ReadU8();
    if (b < 0xFF) return b;
    w = ReadU16();
    if (w == 0xFFFE)
      throw CArchiveException(CArchiveException::badFormat, "the file holds a bad text length");
  }
  if (w < 0xFFFE) return w;
  const uint32_t d = ReadU32();
  if (d < 0xFFFFFFFF) return d;
  return ReadU64();
}

void CArchive::WriteString(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    WriteLength(text.size());
    Put(text.data(), text.size());
    return;
  }
  const std::u16string wide = Utf16FromNarrow(text);
  WriteU8(0xFF);
  WriteU16(0xFFFE);
  WriteLength(wide.size());
  for (char16_t u : wide) WriteU16(static_cast<uint16_t>(u));
}

std::string CArchive::ReadString() {
  bool utf16 = false;
  const uint64_t length = ReadLength(utf16);
  const uint64_t unit = utf16 ? 2 : 1;
  if (length > BytesLeft() / unit)
    throw CArchiveException(CArchiveException::endOfFile, "the file ends too early");
  std::string text;
  if (utf16) {
    std::u16string wide(static_cast<size_t>(length), u'\0');
    for (auto& u : wide) u = static_cast<char16_t>(ReadU16());
    text = Utf8FromUtf16(wide);
  } else {
    const char* p = Take(static_cast<size_t>(length));
    text = Utf8FromNarrow(std::string_view(p, static_cast<size_t>(length)));
  }
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}
