// LIST lines of the dialects servers send, and lines that are no entries.
#include "platform/ftp/FtpClient.h"
#include "platform/ftp/FtpListParser.h"

#include <gtest/gtest.h>

namespace {

TEST(FtpListParser, TakesNameAndSizeFromUnixAndDosLines) {
  // Each row is one listing line and what the parser must make of it; rows with entry false are
  // only checked for yielding nothing, as the loop skips their other fields.
  struct Row {
    const char* line;
    bool entry;
    const char* name;
    int64_t size;
    bool folder;
  };
  // Unix rows cover owner with and without group, a year in place of the time, a size past 32
  // bits, blanks kept inside the name, a missing size giving -1, a directory, and a link whose
  // name stops before " -> ". DOS rows cover two- and four-digit years and a <DIR> entry with size
  // -1. The rest must give no entry: a "total" header, an empty line, a Unix line without a name,
  // a negative DOS size and text in neither format.
  const Row rows[] = {
      {"-rw-r--r--   1 zr7 zr7   1048576 Jan 02 12:05 0001202401021205.TS3\r", true,
       "0001202401021205.TS3", 1048576, false},
      {"-rw-rw-rw-   1 owner   group 5000000000 Dec 31  2023 big.TS3", true, "big.TS3",
       5000000000, false},
      {"-rw-r--r-- 1 ftp 77 Feb  3 09:00 nogroup.TS2", true, "nogroup.TS2", 77, false},
      {"-rw-r--r--   1 zr7 zr7   12 Jan 02 12:05 name with  blanks.TS3", true,
       "name with  blanks.TS3", 12, false},
      {"-rw-r--r--   1 zr7 zr7   Jan 02 12:05 nosize.TS3", true, "nosize.TS3", -1, false},
      {"drwxr-xr-x   2 zr7 zr7      4096 Jan 02 12:05 Data", true, "Data", 4096, true},
      {"lrwxrwxrwx   1 zr7 zr7         9 Jan 02 12:05 link -> target", true, "link", 9, false},
      {"01-02-24  12:05PM              1048576 0001202401021205.TS3", true,
       "0001202401021205.TS3", 1048576, false},
      {"01-02-2024  09:15AM       <DIR>          ZR", true, "ZR", -1, true},
      {"total 12", false, "", 0, false},
      {"", false, "", 0, false},
      {"-rw-r--r--   1 zr7 zr7  12 Jan 02 12:05", false, "", 0, false},
      {"01-02-24  12:05PM  -5 negative.TS3", false, "", 0, false},
      {"garbage line", false, "", 0, false},
      // A CR that belongs to the name stays in it: only the line end goes.
      {"-rw-r--r-- 1 a b 5 Jan 01 00:00 0001202401011200.TS3\r\r\n", true, "0001202401011200.TS3\r", 5, false},
      {"-rw-r--r-- 1 a b 5 Jan 01 00:00 0001202401011200.TS3\r0001202401011205.TS3\r\n", true,
       "0001202401011200.TS3\r0001202401011205.TS3", 5, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    const auto e = ParseFtpListLine(r.line);
    // ASSERT ends the test at the first row whose entry-ness is wrong, so *e is never read when it
    // is empty.
    ASSERT_EQ(e.has_value(), r.entry);
    if (!e) continue;
    EXPECT_EQ(e->name, r.name);
    EXPECT_EQ(e->size, r.size);
    EXPECT_EQ(e->isFolder, r.folder);
  }
}

TEST(FtpListParser, ListingKeepsOrderAndSkipsNonEntries) {
  // Lines split at CRLF; the "total" header and the blank line between give no entry, leaving two
  // entries in input order.
  const auto entries = ParseFtpListing(
      "total 8\r\n-rw-r--r-- 1 a b 1 Jan 01 00:00 b.TS3\r\n\r\n"
      "-rw-r--r-- 1 a b 2 Jan 01 00:00 a.TS3");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "b.TS3");
  EXPECT_EQ(entries[1].size, 2);

  // A name with a CR in it never splits into a second, phantom entry.
  const auto crs = ParseFtpListing(
      "-rw-r--r-- 1 a b 5 Jan 01 00:00 0001202401011200.TS3\r\r\n"
      "-rw-r--r-- 1 a b 6 Jan 01 00:00 x\r-rw-r--r-- 1 a b 7 Jan 01 00:00 0001202401011205.TS3\r\n");
  // The first line keeps its extra CR in the name, and the second line's lone CR is no line break,
  // so the text after it stays in the size-6 entry's name instead of making a third entry.
  ASSERT_EQ(crs.size(), 2u);
  EXPECT_EQ(crs[0].name, "0001202401011200.TS3\r");
  EXPECT_EQ(crs[1].size, 6);
}

// The argument of PASS is hidden whatever the verb's case, replaced by a fixed ten asterisks so
// its length doesn't show; PASV, which starts with the same letters, and every other command pass
// unchanged.
TEST(FtpProtocolLog, PassIsMasked) {
  EXPECT_EQ(MaskFtpCommand("PASS QT48062"), "PASS **********");
  EXPECT_EQ(MaskFtpCommand("pass x"), "PASS **********");
  EXPECT_EQ(MaskFtpCommand("PASV"), "PASV");
  EXPECT_EQ(MaskFtpCommand("USER ZR7"), "USER ZR7");
}

}  // namespace
