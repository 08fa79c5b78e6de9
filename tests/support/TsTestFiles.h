// TS files for the tests, written by the independent generator in tools/tsgen
// (it shares no code with the reader under test).
#pragma once

#include "tools/tsgen/Content.h"
#include "tools/tsgen/TsFormat.h"
#include "tools/tsgen/TsWriter.h"

#include <filesystem>
#include <string>

namespace tstest {

// A head of a tiny file: a "192 kHz" file of 8 samples per record is a few
// hundred bytes. Start 2024-05-01 10:00 UTC, box 7.
tsgen::Head TinyHead(int channels = 5, int samples = 8, int rate = 192000);

// Writes spec with the pattern content: sample s of channel c of record r is
// r * 1000 + s * 10 + c (tsgen::PatternContent::Value). Fails the test on error.
void WritePattern(const std::filesystem::path& path, const tsgen::FileSpec& spec);

// A pattern file of count records of head at offsets 0, interval, 2 x interval ...
inline void WritePattern(const std::filesystem::path& path, const tsgen::Head& head, int count) {
  WritePattern(path, tsgen::MakeFileSpec(head, count));
}

// The bytes of a head, for files the generator refuses to write.
std::string HeadBytes(const tsgen::Head& head);

// The 256 bytes of the hand-made head in tests/data/common/ts_head.hex (box
// 258, 4 channels of 600 samples at 75 Hz, count correction 16).
std::string HandMadeHead();

// The pattern value of record r, sample s, channel c.
inline float Pattern(int r, int s, int c) { return tsgen::PatternContent::Value(r, s, c); }

}  // namespace tstest
