// Binary archive: little-endian numbers and the framework's strings.
#include "platform/archive/Archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <utility>

#include "platform/archive/TextCodec.h"

static_assert(std::endian::native == std::endian::little,
              "the archive copies numbers in the machine's byte order");

CArchiveException::CArchiveException(Cause cause, const std::string& what)
    : std::runtime_error(what), m_cause(cause) {}

namespace {

// Bytes read from a source at a time.
constexpr uint64_t kBlock = uint64_t{1} << 20;

}  // namespace

CArchive::CArchive(std::ostream& out) : m_storing(true), m_out(&out) {}

CArchive::CArchive(CountOnly) : m_storing(true) {}

CArchive::CArchive(std::istream& in) {
  m_in.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw CArchiveException(CArchiveException::endOfFile, "the file cannot be read");
}

CArchive::CArchive(std::string bytes) : m_in(std::move(bytes)) {}

CArchive::CArchive(std::streambuf& source, uint64_t size) : m_source(&source), m_unread(size) {}

void CArchive::CheckCount(int64_t count, uint64_t bytesEach, const char* what) const {
  if (count < 0) {
    throw CArchiveException(CArchiveException::badFormat, std::string("the file holds an impossible ") + what);
  }
  const uint64_t each = std::max<uint64_t>(bytesEach, 1);
  if (static_cast<uint64_t>(count) > BytesLeft() / each) {
    throw CArchiveException(CArchiveException::badCount, std::string("the file holds an impossible ") + what + " (" +
                                                             std::to_string(count) + "): its " +
                                                             std::to_string(BytesLeft()) +
                                                             " bytes left cannot hold that many");
  }
}

void CArchive::Write(const void* bytes, size_t n) {
  m_out->write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
  if (!*m_out) throw CArchiveException(CArchiveException::writeFault, "the file cannot be written");
}

void CArchive::Fill(uint64_t n) {
  const uint64_t have = m_in.size() - m_pos;
  if (have >= n) return;
  // Only a source remains to be read from; BytesLeft covered n.
  m_in.erase(0, m_pos);
  m_pos = 0;
  const uint64_t want = std::min(std::max(n - have, kBlock), m_unread);
  const size_t old = m_in.size();
  m_in.resize(old + static_cast<size_t>(want));
  uint64_t got = 0;
  while (got < want) {
    const std::streamsize read =
        m_source->sgetn(m_in.data() + old + got, static_cast<std::streamsize>(want - got));
    if (read <= 0) {
      // The source ended before the size it was given (a file cut while it
      // is read, or a read that failed): what it gave is all there is.
      m_in.resize(old + static_cast<size_t>(got));
      m_unread = 0;
      if (got < n - have) throw CArchiveException(CArchiveException::endOfFile, "the file ends too early");
      return;
    }
    got += static_cast<uint64_t>(read);
  }
  m_unread -= want;
}

const char* CArchive::Take(size_t n) {
  if (n > BytesLeft()) throw CArchiveException(CArchiveException::endOfFile, "the file ends too early");
  Fill(n);
  const char* p = m_in.data() + m_pos;
  m_pos += n;
  return p;
}

bool CArchive::Peek(uint64_t ahead, void* out, size_t n) {
  if (ahead > BytesLeft() || n > BytesLeft() - ahead) return false;
  Fill(ahead + n);
  std::memcpy(out, m_in.data() + m_pos + ahead, n);
  return true;
}

namespace {

template <typename T>
T Load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace


uint8_t CArchive::ReadU8() { return Load<uint8_t>(Take(1)); }
uint16_t CArchive::ReadU16() { return Load<uint16_t>(Take(2)); }
uint32_t CArchive::ReadU32() { return Load<uint32_t>(Take(4)); }
int32_t CArchive::ReadI32() { return Load<int32_t>(Take(4)); }
int64_t CArchive::ReadI64() { return Load<int64_t>(Take(8)); }
uint64_t CArchive::ReadU64() { return Load<uint64_t>(Take(8)); }
double CArchive::ReadF64() { return Load<double>(Take(8)); }

uint64_t CArchive::StringBytesAt(uint64_t ahead) {
  // The length prefix at `at`, which moves past it; nothing when it does
  // not fit.
  const auto length = [this](uint64_t& at) -> std::optional<uint64_t> {
    uint8_t b = 0;
    uint16_t w = 0;
    uint32_t d = 0;
    uint64_t q = 0;
    if (!Peek(at, &b, 1)) return std::nullopt;
    at += 1;
    if (b < 0xFF) return b;
    if (!Peek(at, &w, 2)) return std::nullopt;
    at += 2;
    if (w < 0xFFFF) return w;  // 0xFFFE: the UTF-16 marker, told apart below
    if (!Peek(at, &d, 4)) return std::nullopt;
    at += 4;
    if (d < 0xFFFFFFFF) return d;
    if (!Peek(at, &q, 8)) return std::nullopt;
    at += 8;
    return q;
  };
  uint64_t at = ahead;
  std::optional<uint64_t> n = length(at);
  uint64_t unit = 1;
  if (n == 0xFFFE && at == ahead + 3) {
    unit = 2;
    n = length(at);
    if (n == 0xFFFE && at == ahead + 6) return 0;
  }
  if (!n || *n > (BytesLeft() - at) / unit) return 0;
  return at - ahead + *n * unit;
}

void CArchive::CheckStringCount(int64_t count, const char* what) {
  CheckCount(count, 1, what);
  uint64_t ahead = 0;
  for (int64_t i = 0; i < count; ++i) {
    const uint64_t bytes = StringBytesAt(ahead);
    if (bytes == 0) {
      throw CArchiveException(CArchiveException::badCount, std::string("the file holds an impossible ") + what +
                                                               " (" + std::to_string(count) + "): it holds " +
                                                               std::to_string(i));
    }
    ahead += bytes;
  }
}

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
    const char* p = Take(static_cast<size_t>(length * 2));
    std::u16string wide(static_cast<size_t>(length), u'\0');
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<char16_t>(Load<uint16_t>(p + 2 * i));
    text = Utf8FromUtf16(wide);
  } else {
    const char* p = Take(static_cast<size_t>(length));
    text = Utf8FromNarrow(std::string_view(p, static_cast<size_t>(length)));
  }
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}
