// Binary archive: little-endian numbers, the length-prefixed strings in their
// single-byte and UTF-16 forms, text encodings and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

#include "platform/archive/Archive.h"
#include "platform/archive/TextCodec.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

template <typename Fn>
std::string Stored(Fn write) {
  std::ostringstream out;
  CArchive ar(out);
  write(ar);
  return out.str();
}

TEST(Archive, NumbersAreLittleEndianAndPacked) {
  const std::string bytes = Stored([](CArchive& ar) {
    ar.WriteI32(-2);
    ar.WriteI64(0x0102030405060708);
    ar.WriteF64(1.5);
    ar.WriteBool(true);
    ar.WriteU16(0xABCD);
  });
  EXPECT_EQ(bytes, Bytes({0xFE, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0xF8,
                          0x3F, 1, 0xCD, 0xAB}));
  std::istringstream in(bytes + Bytes({7}));
  CArchive ar(in);
  EXPECT_TRUE(ar.IsLoading());
  EXPECT_EQ(ar.ReadI32(), -2);
  EXPECT_EQ(ar.ReadI64(), 0x0102030405060708);
  EXPECT_EQ(ar.ReadF64(), 1.5);
  EXPECT_TRUE(ar.ReadBool());
  EXPECT_EQ(ar.ReadU16(), 0xABCD);
  EXPECT_TRUE(ar.ReadBool());  // any byte other than 0 is true
  EXPECT_EQ(ar.BytesLeft(), 0u);
}

TEST(Archive, StringLengthPrefixes) {
  struct Case {
    size_t length;
    std::string prefix;
  };
  const Case cases[] = {
      {0, Bytes({0})},
      {254, Bytes({0xFE})},
      {255, Bytes({0xFF, 0xFF, 0x00})},
      {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
      {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {0x10000, Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00})},
  };
  for (const Case& c : cases) {
    const std::string text(c.length, 'a');
    const std::string bytes = Stored([&](CArchive& ar) { ar.WriteString(text); });
    EXPECT_EQ(bytes, c.prefix + text) << c.length;
    std::istringstream in(bytes);
    CArchive ar(in);
    EXPECT_EQ(ar.ReadString(), text) << c.length;
  }
}

TEST(Archive, TextEncodings) {
  struct Case {
    const char* name;
    std::string stored;    // bytes in the archive
    std::string text;      // the program's UTF-8 text
    bool writesBack;       // writing the text gives the stored bytes
  };
  const Case cases[] = {
      {"ascii", Bytes({3, 'a', 'b', 'c'}), "abc", true},
      {"utf-16", Bytes({0xFF, 0xFE, 0xFF, 2, 'Z', 0, 0xFC, 0}), "Z\xC3\xBC", true},
      {"utf-16 surrogate pair", Bytes({0xFF, 0xFE, 0xFF, 2, 0x3D, 0xD8, 0x00, 0xDE}),
       "\xF0\x9F\x98\x80", true},
      {"utf-16 long prefix", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 1, 0, 'x', 0}), "x", false},
      {"unpaired surrogate", Bytes({0xFF, 0xFE, 0xFF, 1, 0x00, 0xD8}), "\xEF\xBF\xBD", false},
      {"windows-1252", Bytes({3, 'Z', 0xFC, 0x80}), "Z\xC3\xBC\xE2\x82\xAC", false},
      {"narrow utf-8 kept", Bytes({3, 'Z', 0xC3, 0xBC}), "Z\xC3\xBC", false},
      {"ends at nul", Bytes({5, 'a', 'b', 0, 'c', 'd'}), "ab", false},
      {"utf-16 ends at nul", Bytes({0xFF, 0xFE, 0xFF, 2, 'a', 0, 0, 0}), "a", false},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.stored + "!");
    CArchive ar(in);
    EXPECT_EQ(ar.ReadString(), c.text) << c.name;
    EXPECT_EQ(ar.ReadU8(), '!') << c.name;  // every stored byte was consumed
    if (c.writesBack) {
      EXPECT_EQ(Stored([&](CArchive& w) { w.WriteString(c.text); }), c.stored) << c.name;
    }
  }
  EXPECT_EQ(Stored([](CArchive& ar) { ar.WriteString(std::string("ab\0cd", 5)); }),
            Bytes({2, 'a', 'b'}));
  // Text that is not UTF-8 is taken as Windows-1252 when it is written too.
  EXPECT_EQ(Stored([](CArchive& ar) { ar.WriteString("\x80"); }),
            Bytes({0xFF, 0xFE, 0xFF, 1, 0xAC, 0x20}));
}

// A source that hands out at most a few bytes per call, as a file read in
// pieces does.
class TrickleBuf : public std::stringbuf {
 public:
  using std::stringbuf::stringbuf;

 protected:
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    return std::stringbuf::xsgetn(s, std::min<std::streamsize>(n, 3));
  }
};

TEST(Archive, ReadsFromASourceAsItGoes) {
  // More than one block of the source, with a long string across blocks.
  const std::string text(3 << 20, 'x');
  const std::string bytes = Stored([&](CArchive& ar) {
    ar.WriteI32(7);
    ar.WriteString(text);
    ar.WriteString("Z\xC3\xBC");
    for (int i = 0; i < 1000; ++i) ar.WriteF64(i);
  });
  std::stringbuf source(bytes + "beyond");
  CArchive ar(source, bytes.size());
  EXPECT_EQ(ar.BytesLeft(), bytes.size());
  EXPECT_EQ(ar.ReadI32(), 7);
  int32_t ahead[2] = {0, 0};
  ASSERT_TRUE(ar.Peek(7, ahead, 4));  // the string's first characters, after its 7-byte prefix
  EXPECT_EQ(ahead[0], 0x78787878);
  EXPECT_FALSE(ar.Peek(ar.BytesLeft() - 3, ahead, 4));
  EXPECT_EQ(ar.ReadString(), text);
  EXPECT_EQ(ar.ReadString(), "Z\xC3\xBC");
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(ar.ReadF64(), i);
  EXPECT_EQ(ar.BytesLeft(), 0u);
  EXPECT_THROW(ar.ReadU8(), CArchiveException);  // the source's further bytes are not the archive's

  // A source that ends before its announced size (a file cut while it is
  // read) fails where the bytes are missing; one that hands out a few bytes
  // at a time is read whole.
  std::stringbuf cut(bytes.substr(0, 100));
  CArchive short1(cut, bytes.size());
  EXPECT_EQ(short1.ReadI32(), 7);
  try {
    short1.ReadString();
    ADD_FAILURE() << "read past the source's end";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
  TrickleBuf trickle(bytes);
  CArchive slow(trickle, bytes.size());
  EXPECT_EQ(slow.ReadI32(), 7);
  EXPECT_EQ(slow.ReadString(), text);

  // The counting archive stores nothing but the count.
  CArchive counter{CArchive::CountOnly{}};
  EXPECT_TRUE(counter.IsStoring());
  counter.WriteI32(7);
  counter.WriteString(text);
  EXPECT_EQ(counter.BytesStored(), 4 + 7 + text.size());
}

TEST(Archive, Utf8Validation) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {{"plain", true},          {"\xC3\xBC", true},      {"\xF0\x9F\x98\x80", true},
                        {"\xC0\xAF", false},      {"\xED\xA0\x80", false}, {"\xC3", false},
                        {"\xF4\x90\x80\x80", false}, {"\xFC", false}};
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
  EXPECT_EQ(Utf8FromCp1252("\x81\x9F\xA0"), "\xC2\x81\xC5\xB8\xC2\xA0");
}

TEST(Archive, FailuresThrowWithTheirCause) {
  struct Case {
    const char* name;
    std::string bytes;
    std::function<void(CArchive&)> read;
    CArchiveException::Cause cause;
  };
  const Case cases[] = {
      {"short number", Bytes({1, 2, 3}), [](CArchive& ar) { ar.ReadI32(); },
       CArchiveException::endOfFile},
      {"string past the end", Bytes({10, 'a', 'b'}), [](CArchive& ar) { ar.ReadString(); },
       CArchiveException::endOfFile},
      {"utf-16 past the end", Bytes({0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b'}),
       [](CArchive& ar) { ar.ReadString(); }, CArchiveException::endOfFile},
      {"huge length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x10}),
       [](CArchive& ar) { ar.ReadString(); }, CArchiveException::endOfFile},
      {"marker twice", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 1, 0}),
       [](CArchive& ar) { ar.ReadString(); }, CArchiveException::badFormat},
      {"negative count", Bytes({1, 2, 3, 4}), [](CArchive& ar) { ar.CheckCount(-1, 1, "count"); },
       CArchiveException::badFormat},
      {"count beyond the data", Bytes({1, 2, 3, 4}),
       [](CArchive& ar) { ar.CheckCount(2, 3, "count"); }, CArchiveException::badCount},
  };
  for (const Case& c : cases) {
    // Held whole, and read from a source by blocks.
    for (const bool streamed : {false, true}) {
      std::stringbuf source(c.bytes);
      std::optional<CArchive> ar;
      if (streamed) {
        ar.emplace(source, c.bytes.size());
      } else {
        ar.emplace(c.bytes);
      }
      try {
        c.read(*ar);
        ADD_FAILURE() << c.name << ": no exception";
      } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, c.cause) << c.name;
        EXPECT_STRNE(e.what(), "") << c.name;
      }
    }
  }
  std::istringstream in(Bytes({1, 2, 3, 4}));
  CArchive ar(in);
  EXPECT_NO_THROW(ar.CheckCount(4, 1, "count"));
  try {
    ar.CheckCount(3, 2, "number of things");
    ADD_FAILURE() << "three things of two bytes in four";
  } catch (const CArchiveException& e) {
    EXPECT_STREQ(e.what(), "the file holds an impossible number of things (3): its 4 bytes left cannot hold that many");
  }

  std::ostream broken(nullptr);
  CArchive out(broken);
  try {
    out.WriteI32(1);
    ADD_FAILURE() << "write to a broken stream";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::writeFault);
  }
}

}  // namespace
