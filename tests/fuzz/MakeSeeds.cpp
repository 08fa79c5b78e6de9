// Writes the binary seed files of the fuzz corpora with the program's own
// writers (run by hand: fuzz_make_seeds <tests/fuzz/corpus>). Text seeds are
// kept as written by hand.
#include "support/DocTestKit.h"
#include "support/TsTestFiles.h"

#include "libprs/box/FirmwarePackage.h"
#include "libprs/box/Zr7AcqPrm.h"
#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/records/MtStn.h"
#include "platform/archive/Archive.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders first, so a fresh corpus root works; the temporary stream is
// closed at the end of the statement.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A storing archive over a string stream, so the result is the record's bytes exactly as Serialize
// writes them.
template <typename Record>
std::string Stored(Record& record) {
  std::ostringstream out;
  CArchive ar(out);
  record.Serialize(ar);
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the corpus root, is accepted; any other count returns 2 and writes
  // nothing.
  if (argc != 2) return 2;
  const fs::path corpus = argv[1];

  tsgen::Head two = tstest::TinyHead(2, 4, 6000);
  tstest::WritePattern(corpus / "fuzz_ts_file" / "two_channels.TS3", two, 2);
  tstest::WritePattern(corpus / "fuzz_ts_file" / "five_channels_75Hz.TS5", tstest::TinyHead(5, 3, 75), 3);
  // Only the header bytes of the two-channel file, with no records after them.
  Write(corpus / "fuzz_ts_file" / "head_only.TS3", tstest::HeadBytes(two));
  {
    // Records damaged by their samples: an infinity in record 0, a NaN in
    // record 1.
    const fs::path path = corpus / "fuzz_ts_file" / "nan_and_inf_samples.TS3";
    tstest::WritePattern(path, two, 2);
    // Opening with in and out together keeps the pattern just written; the two writes overwrite
    // four bytes each instead of truncating the file.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const float inf = -std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    f.seekp(256);
    f.write(reinterpret_cast<const char*>(&inf), sizeof inf);
    f.seekp(256 + 64 + 4);
    f.write(reinterpret_cast<const char*>(&nan), sizeof nan);
  }

  CMtStn site = MakeSite("S1", 45.5, 120.25, 3);
  // The leading byte 0, 1 or 2 is what FuzzRecordArchive takes modulo 3 to choose CMtStn,
  // CParNoise or the primitive reader; the rest is the stored record.
  Write(corpus / "fuzz_record_archive" / "site", '\0' + Stored(site));
  CParNoise par = MakeParTest("P1");
  Write(corpus / "fuzz_record_archive" / "parallel_noise", '\1' + Stored(par));
  // The explicit length 12 keeps the embedded NUL bytes, which a plain C string would cut off at
  // the first one.
  Write(corpus / "fuzz_record_archive" / "primitives", std::string("\2\0\3abc\1\2\0\0\0\2", 12));

  {
    // Each scope has its own fixture, so the empty project starts without the sites and test set
    // here.
    DocFixture f;
    f.doc.Work().SetSites({MakeSite("S1", 45.5, 120.25, 3), MakeSite("S2", 45.6, 120.3, 2)});
    f.doc.Work().SetParTests({MakeParTest("P1")});
    Write(corpus / "fuzz_project" / "two_sites.zpj", SavedBytes(f.doc, f.dir / "p.zpj"));
  }
  {
    DocFixture f;
    Write(corpus / "fuzz_project" / "empty.zpj", SavedBytes(f.doc, f.dir / "p.zpj"));
  }

  CZr7AcqPrm prm;
  prm.SetSiteName("S1");
  prm.SetHxCoil("Q1");
  const auto bytes = [](const CZr7AcqPrm& p) { return std::string(p.Bytes().begin(), p.Bytes().end()); };
  Write(corpus / "fuzz_prm" / "new.prm", bytes(prm));
  Write(corpus / "fuzz_prm" / "failed_read.prm", bytes(CZr7AcqPrm::FailedReadDefaults()));

  // A fixed seed makes the packed firmware seed identical on every run.
  std::mt19937 gen(7);
  const std::vector<uint8_t> image = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::vector<uint8_t> package = PackFirmware(image, gen);
  Write(corpus / "fuzz_firmware" / "small.bin", std::string(package.begin(), package.end()));
  return 0;
}
