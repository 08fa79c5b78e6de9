// The zr7-tsgen command line, run in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "TsBytes.h"
#include "support/TestSupport.h"
#include "tools/tsgen/Cli.h"

namespace {

using tsgentest::TsBytes;

// Exit code and both streams of one run, kept apart so a test can check what went to each.
struct CliRun {
  int code;
  std::string out, err;
};

CliRun TsGen(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = tsgen::RunTsGen(args, out, err);
  return {code, out.str(), err.str()};
}

// Each size is 256 head bytes plus, per record, channels x samples x 4 bytes and 32 more: 256 + 3
// x (5 x 8 x 4 + 32) = 832 for the first case; 4500 samples at 75 Hz give 72320, the 9-byte
// partial record follows one whole one (377), and --cut 3 takes three bytes off three records
// (589).
TEST(TsGenCli, WritesTheFileItsOptionsDescribe) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* file;
    int64_t size;
  } cases[] = {
      {"tiny 192 kHz",
       {"--rate", "192000", "--samples", "8", "--records", "3", "--serial", "42", "--start",
        "2024-05-06 07:08"},
       "0042202405060708.TS1", 256 + 3 * (5 * 8 * 4 + 32)},
      {"75 Hz minute records of two channels",
       {"--rate", "75", "--channels", "2", "--records", "2", "--start", "203801190314"},
       "0001203801190314.TS3", 256 + 2 * (2 * 4500 * 4 + 32)},
      {"prefix, digit, partial record",
       {"--samples", "4", "--records", "1", "--name-prefix", "7", "--ext-digit", "5",
        "--partial", "9"},
       "0007202401010000.TS5", 256 + (5 * 4 * 4 + 32) + 9},
      {"offsets set the record count, cut short",
       {"--samples", "4", "--offsets", "0,5,9", "--cut", "3"},
       "0001202401010000.TS2", 256 + 3 * (5 * 4 * 4 + 32) - 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zr7test::TempDir dir;
    std::vector<std::string> args = c.args;
    // Each case writes into its own fresh folder; the printed path must be exactly that file and a
    // newline.
    args.insert(args.end(), {"--out-dir", dir.path().string()});
    const CliRun run = TsGen(args);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, (dir / c.file).string() + "\n");
    EXPECT_EQ(TsBytes(dir / c.file).size(), c.size);
  }
}

// Noise in the recorded numbers is what a box records: by default well
// within its converter's range (an earlier default density of 1 V wrote
// samples above 238 V, beyond any box, in 17 of 60 records of this seed), and a
// density asked beyond the range saturates at it, as the converter does.
TEST(TsGenCli, NoiseStaysWithinWhatABoxRecords) {
  constexpr float kRange = 25.5f;  // the box converter's range, volts
  for (const char* asd : {"", "10"}) {
    SCOPED_TRACE(asd);
    zr7test::TempDir dir;
    const std::string path = (dir / "n.TS2").string();
    // The fixed seed makes the noise, and so the largest value checked below, the same on every
    // run; 10 records of the default 6000 samples are read.
    std::vector<std::string> args = {"--output", path, "--content", "noise", "--seed", "6174", "--records", "10"};
    // An empty asd keeps the default density; "10" asks for far more than the range holds.
    if (*asd) args.insert(args.end(), {"--asd", asd});
    const CliRun run = TsGen(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const TsBytes ts(path);
    ASSERT_EQ(ts.samples(), 6000);
    float largest = 0.0f;
    double squares = 0.0;
    for (int64_t r = 0; r < 10; ++r)
      for (int64_t s = 0; s < ts.samples(); ++s)
        for (int c = 0; c < ts.channels(); ++c) {
          const float v = ts.Sample(r, s, c);
          largest = std::max(largest, std::abs(v));
          squares += double{v} * v;
        }
    EXPECT_LE(largest, kRange);
    if (*asd) {
      EXPECT_EQ(largest, kRange);  // saturated
    } else {
      // The default's white noise as asked: 0.01 V per root hertz over 3 kHz.
      const double rms = std::sqrt(squares / (10.0 * ts.samples() * ts.channels()));
      // Expected rms is 0.01 x sqrt(3000), about 0.548 V, allowed 2% either way over all 10 x 6000
      // x channels values.
      EXPECT_NEAR(rms, 0.01 * std::sqrt(3000.0), 0.02 * 0.01 * std::sqrt(3000.0));
      // A quarter of the range, 6.375 V, bounds the default's peak.
      EXPECT_LT(largest, kRange / 4);
    }
  }
}

TEST(TsGenCli, HeadAndBlockOptionsReachTheirFields) {
  zr7test::TempDir dir;
  const auto path = (dir / "x.TS2").string();
  // One run sets many options at once; each check below reads one of them back at a fixed byte
  // offset, so moving a field in the format changes these numbers.
  const CliRun run = TsGen({"--output", path, "--samples", "2", "--records", "4", "--channels", "4",
                         "--serial", "513", "--egain", "20", "--hgain", "5", "--dipoles",
                         "60,-40.5", "--position", "12.5,-2,100", "--coils", "CA,CB,",
                         "--site", "S1", "--operator", "Me", "--comment", "hello",
                         "--interval", "3", "--gap", "2:10", "--disable", "1,3",
                         "--correction", "10", "--stored-count", "0", "--temperature", "-5",
                         "--content", "sine", "--sine", "1:1", "--sample", "2:1:3:1e12", "--sample",
                         "3:0:0:-3e38"});
  ASSERT_EQ(run.code, 0) << run.err;
  const TsBytes ts(path);
  EXPECT_EQ(ts.U16(2), 513);
  EXPECT_EQ(ts.U8(38), 4);
  EXPECT_EQ(ts.U32(47), 0u);
  EXPECT_EQ(ts.U8(52), 3);
  EXPECT_EQ(ts.U8(70), 20);
  EXPECT_EQ(ts.U8(71), 5);
  EXPECT_EQ(ts.F32(72), 60.0f);
  EXPECT_EQ(ts.F32(76), -40.5f);
  EXPECT_EQ(ts.F32(58), 12.5f);
  EXPECT_EQ(ts.bytes().substr(116, 3), std::string("CA\0", 3));
  EXPECT_EQ(ts.bytes().substr(148, 1), std::string(1, '\0'));
  EXPECT_EQ(ts.bytes().substr(164, 3), std::string("S1\0", 3));
  EXPECT_EQ(ts.bytes().substr(196, 6), std::string("hello\0", 6));
  EXPECT_EQ(ts.U16(228), 10);
  // With --interval 3 and --gap 2:10 the offsets run 0, 3, then 3 + 3 + 10 = 16 and 19; --disable
  // 1,3 clears the byte at block + 6 of records 1 and 3 only.
  const uint32_t offsets[] = {0, 3, 16, 19};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(ts.U32(ts.BlockAt(r) + 2), offsets[r]);
    EXPECT_EQ(ts.U8(ts.BlockAt(r) + 6), r % 2 == 0 ? 1 : 0);
    EXPECT_EQ(ts.F32(ts.BlockAt(r) + 11), 12.5f);
    // 0xFB is -5, the --temperature value, as a two's-complement byte.
    EXPECT_EQ(ts.U8(ts.BlockAt(r) + 8), 0xFB);
  }
  // The samples put over the sine: record 2, sample 1, channel 3 and record
  // 3, sample 0, channel 0; record 2's other channels keep the sine.
  const auto sampleAt = [](int r, int s, int c) { return 256 + r * (4 * 2 * 4 + 32) + (s * 4 + c) * 4; };
  EXPECT_EQ(ts.F32(sampleAt(2, 1, 3)), 1e12f);
  EXPECT_EQ(ts.F32(sampleAt(3, 0, 0)), -3e38f);
  // Channel 2 is compared with channel 0 of the same sample, both left to the sine, showing the
  // override touched channel 3 alone.
  EXPECT_EQ(ts.F32(sampleAt(2, 1, 2)), ts.F32(sampleAt(2, 1, 0)));
}

TEST(TsGenCli, AppendsRecordsAndWritesCoilFiles) {
  zr7test::TempDir dir;
  const auto path = (dir / "m.TS2").string();
  // Both runs get the same content and coil options, so the appended records are made like the
  // first ones.
  const std::vector<std::string> mt = {"--content", "mt", "--rho", "100,10", "--thick", "500",
                                       "--coils", "K1,K2,K3", "--coil", "0.2,1"};
  std::vector<std::string> first = mt;
  first.insert(first.end(), {"--output", path, "--samples", "64", "--rate", "64", "--records",
                             "2", "--cal-dir", (dir / "cal").string()});
  ASSERT_EQ(TsGen(first).code, 0);
  for (const char* id : {"K1", "K2", "K3"})
    EXPECT_TRUE(std::filesystem::exists(dir / "cal" / (std::string(id) + ".rsp"))) << id;
  std::vector<std::string> grow = mt;
  // The append run gives no --samples or --rate, yet the size below uses 64 samples per record, so
  // those come from the existing file.
  grow.insert(grow.end(), {"--append", path, "--records", "3"});
  const CliRun run = TsGen(grow);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, path + "\n");
  const TsBytes ts(path);
  // 2 + 3 records of 5 x 64 x 4 + 32 = 1312 bytes make 256 + 5 x 1312 = 6816; offset 4 of the
  // fifth record continues 0, 1, 2, 3 of the first run.
  EXPECT_EQ(ts.size(), 256 + 5 * (5 * 64 * 4 + 32));
  EXPECT_EQ(ts.U32(ts.BlockAt(4) + 2), 4u);
}

// Code 2 goes with input that is malformed or out of range on its own, 1 with a channel count the
// content cannot use and with a record or file that is not there; stdout stays empty in every
// case.
TEST(TsGenCli, RefusesBadArgumentsWithAMessage) {
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{"--bogus"}, 2, "unknown option \"--bogus\""},
      {{"--rate"}, 2, "--rate needs a value"},
      {{"--rate", "6k"}, 2, "--rate: \"6k\" is not an integer"},
      {{"--channels", "0"}, 2, "--channels: 0 is outside 1 to 255"},
      {{"--egain", "3"}, 2, "gain codes are 1, 2, 5, 10 and 20"},
      {{"--start", "2023-02-29 10:00"}, 2, "is no valid UTC time"},
      {{"--disable", "10"}, 2, "record 10 does not exist"},
      {{"--records", "2", "--offsets", "0,1,2"}, 2, "different record counts"},
      {{"--content", "mt", "--channels", "3"}, 1, "need 2, 4 or 5 channels"},
      {{"--content", "mt", "--rho", "100,-1"}, 2, "resistivities must be above 0"},
      {{"--content", "sine"}, 2, "needs at least one --sine"},
      {{"--sample", "1:2"}, 2, "--sample takes R:S:C:V"},
      {{"--sample", "0:0:0:1e39"}, 2, "beyond what a 32-bit float holds"},
      {{"--records", "2", "--sample", "2:0:0:1", "--output", "/nonexistent/x.TS2"}, 1,
       "sample 0 of channel 0 of record 2 is not in the file"},
      {{"--append", "/nonexistent/x.TS2", "--records", "1"}, 1, "cannot open"},
      {{"--output", "/nonexistent/x.TS2"}, 1, "cannot create"},
  };
  for (const auto& c : cases) {
    const CliRun run = TsGen(c.args);
    EXPECT_EQ(run.code, c.code) << c.message;
    // Only part of the message is matched, so the wording around it may change.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // --help is no error: code 0 and the usage text on stdout.
  const CliRun help = TsGen({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out, tsgen::TsGenUsage());
}

}  // namespace
