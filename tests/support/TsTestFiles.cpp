// TS files for the tests.
#include "support/TsTestFiles.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tstest {

// The head's fields are fixed, so only channels, samples and rate vary between tests; channels is
// narrowed to a byte, so a value above 255 wraps instead of being refused.
tsgen::Head TinyHead(int channels, int samples, int rate) {
  tsgen::Head head;
  head.serial = 7;
  head.year = 2024;
  head.month = 5;
  head.day = 1;
  head.hour = 10;
  head.minute = 0;
  head.channels = static_cast<uint8_t>(channels);
  head.sampleRate = rate;
  head.samplesPerRecord = samples;
  head.recordInterval = 1;
  head.eGain = 10;
  head.hGain = 2;
  return head;
}

void WritePattern(const std::filesystem::path& path, const tsgen::FileSpec& spec) {
  tsgen::PatternContent content;
  // An empty error means the file was written; ASSERT_EQ returns only from this function, so a
  // caller that must stop on failure checks HasFatalFailure().
  const std::string error = tsgen::WriteTsFile(path, spec, content);
  ASSERT_EQ(error, "") << path;
}

std::string HeadBytes(const tsgen::Head& head) {
  const auto bytes = tsgen::EncodeHead(head);
  return std::string(bytes.begin(), bytes.end());
}

std::string HandMadeHead() {
  // Pairs of hex digits; '#' starts a comment.
  std::ifstream in(zr7test::DataDir() / "common" / "ts_head.hex");
  std::string bytes;
  std::string line;
  while (std::getline(in, line)) {
    // Everything from '#' on is dropped and each remaining whitespace-separated token is read as
    // hex, so "4f" becomes byte 79; a file that cannot be opened gives an empty string.
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string pair;
    while (fields >> pair) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  }
  return bytes;
}

}  // namespace tstest
