// scripts/run's demo survey: made once by a generator, and made again when
// another generator made it (its folder says which), keeping the files the
// user put there. The script's own functions run with a stand-in generator
// that writes its own name into every file it makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// A generator that writes one file per call, named by the box and the rate,
// holding `name`, and the coil files of the box's coils.
void WriteGenerator(const fs::path& path, const std::string& name) {
  WriteText(path, "#!/bin/bash\n"
                  "while [[ $# -gt 0 ]]; do\n"
                  "  case $1 in\n"
                  "    --out-dir) out=$2;; --serial) serial=$2;; --rate) rate=$2;;\n"
                  "    --cal-dir) cal=$2;; --coils) coils=$2;;\n"
                  "  esac\n"
                  "  shift\n"
                  "done\n"
                  "mkdir -p \"$cal\"\n"
                  "for c in ${coils//,/ }; do echo " + name + " >\"$cal/$c.rsp\"; done\n"
                  "echo " + name + " >\"$out/$serial-$rate.TS\"\n");
  fs::permissions(path, fs::perms::owner_all);
}

// The script itself.
fs::path RunScript() { return fs::path(ZR7_TEST_DATA_DIR) / ".." / ".." / "scripts" / "run"; }

// Runs the script's demo functions on demo with generator gen, under umask
// 022; the value of demo_new afterwards ("" when the run failed).
std::string PrepareDemo(const zr7test::TempDir& dir, const fs::path& demo, const fs::path& gen,
                        const fs::path& script = RunScript()) {
  const fs::path out = dir / "demo_new";
  WriteText(dir / "prepare.sh",
            "set -euo pipefail\n"
            "umask 022\n"
            "eval \"$(sed -n '/^make_demo()/,/^}/p;/^demo_maker()/,/^}/p;/^in_linked_folder()/,/^}/p;"
            "/^demo_new=0/p;/^prepare_demo()/,/^}/p;/^make_demo_locked()/,/^}/p' "
            "'" + script.string() + "')\"\n"
            "prepare_demo '" + demo.string() + "' '" + gen.string() + "' >/dev/null\n"
            "echo $demo_new >'" + out.string() + "'\n");
  fs::remove(out);
  if (std::system(("bash '" + (dir / "prepare.sh").string() + "'").c_str()) != 0) return "";
  std::string value = ReadText(out);
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

TEST(DemoScript, ADemoMadeByAnotherGeneratorIsMadeAgain) {
  zr7test::TempDir dir;
  const fs::path demo = dir / "share" / "demo";
  const fs::path gen = dir / "gen";
  WriteGenerator(gen, "first");

  // Made once: each site's recordings, the coil files and the maker.
  ASSERT_EQ(PrepareDemo(dir, demo, gen), "1");
  const fs::path a01 = demo / "101-6000.TS";
  EXPECT_EQ(ReadText(a01), "first\n");
  EXPECT_EQ(ReadText(demo / "200-75.TS"), "first\n");
  EXPECT_EQ(ReadText(demo / "Cal" / "2301.rsp"), "first\n");
  const std::string made = ReadText(demo / ".made-by");
  EXPECT_NE(made.find("\n./101-6000.TS\n"), std::string::npos) << made;

  // The same generator: nothing is made again (a file it made and the user
  // changed stays as it is).
  WriteText(a01, "changed\n");
  ASSERT_EQ(PrepareDemo(dir, demo, gen), "0");
  EXPECT_EQ(ReadText(a01), "changed\n");

  // Another generator: its files take the place of the earlier ones; the
  // user's own files, and the settings of a demo that was there, stay.
  WriteGenerator(gen, "second");
  WriteText(demo / "project.zr7", "the user's");
  ASSERT_EQ(PrepareDemo(dir, demo, gen), "0");
  EXPECT_EQ(ReadText(a01), "second\n");
  EXPECT_EQ(ReadText(demo / "Cal" / "2301.rsp"), "second\n");
  EXPECT_EQ(ReadText(demo / "project.zr7"), "the user's");
  EXPECT_NE(ReadText(demo / ".made-by"), made);
  EXPECT_EQ(ReadText(demo / ".made-by").substr(made.find('\n')), made.substr(made.find('\n')));

  // A demo of a version that kept no maker is made again too; no folder
  // of the making is left beside it.
  fs::remove(demo / ".made-by");
  WriteText(a01, "earlier\n");
  ASSERT_EQ(PrepareDemo(dir, demo, gen), "0");
  EXPECT_EQ(ReadText(a01), "second\n");
  int beside = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(demo.parent_path())) beside += e.path() != demo;
  EXPECT_EQ(beside, 0);
}

// The folders of a making, ".demo.XXXXXX", beside the demo.
int MakingFolders(const fs::path& demo) {
  int found = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(demo.parent_path()))
    found += e.path().filename().string().rfind(".demo.", 0) == 0;
  return found;
}

// The digest of the maker holds the demo's options as well as the
// generator: the same generator with other options makes the demo again. A
// folder of the demo that the user made a link to another folder (the coil
// files of "Cal" kept elsewhere) is left as it is by the making: the files
// there are the user's, neither removed nor replaced.
TEST(DemoScript, OtherOptionsMakeTheDemoAgainAndALinkedFolderIsLeftAsItIs) {
  zr7test::TempDir dir;
  const fs::path demo = dir / "share" / "demo";
  const fs::path gen = dir / "gen";
  WriteGenerator(gen, "first");
  ASSERT_EQ(PrepareDemo(dir, demo, gen), "1");
  const std::string made = ReadText(demo / ".made-by");
  WriteText(demo / "101-6000.TS", "changed\n");
  const fs::path mine = dir / "mycal";
  fs::create_directories(mine);
  WriteText(mine / "2301.rsp", "mine\n");
  fs::remove_all(demo / "Cal");
  fs::create_directory_symlink(mine, demo / "Cal");

  std::string script = ReadText(RunScript());
  const size_t at = script.find("--source-seed 7 ");
  ASSERT_NE(at, std::string::npos);
  script.replace(at, 16, "--source-seed 8 ");
  WriteText(dir / "run", script);
  ASSERT_EQ(PrepareDemo(dir, demo, gen, dir / "run"), "0");
  EXPECT_EQ(ReadText(demo / "101-6000.TS"), "first\n");
  EXPECT_NE(ReadText(demo / ".made-by"), made);
  EXPECT_TRUE(fs::is_symlink(demo / "Cal"));
  EXPECT_EQ(ReadText(mine / "2301.rsp"), "mine\n");
  int files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(mine)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  EXPECT_EQ(MakingFolders(demo), 0);
}

// A making interrupted (the generator's shell told to end) leaves no folder
// of the making beside the demo; one killed outright leaves one, which the
// next run removes. A new demo's folder has the permissions the user's
// umask gives, not the temporary folder's 0700.
TEST(DemoScript, AnInterruptedMakingLeavesNoFolderAndTheDemoKeepsTheUmask) {
  zr7test::TempDir dir;
  const fs::path demo = dir / "share" / "demo";
  const fs::path gen = dir / "gen";
  for (const char* signal : {"TERM", "KILL"}) {
    SCOPED_TRACE(signal);
    // The third file made, the shell that runs the generator is signalled.
    WriteText(gen, std::string("#!/bin/bash\n"
                               "count=$(dirname \"$0\")/count\n"
                               "n=$(( $(cat \"$count\" 2>/dev/null || echo 0) + 1 ))\n"
                               "echo $n >\"$count\"\n"
                               "if [[ $n == 3 ]]; then kill -") +
                       signal + " $PPID; fi\n");
    fs::permissions(gen, fs::perms::owner_all);
    fs::remove(dir / "count");
    EXPECT_EQ(PrepareDemo(dir, demo, gen), "");
    EXPECT_FALSE(fs::exists(demo));
    EXPECT_EQ(MakingFolders(demo), std::string(signal) == "TERM" ? 0 : 1);
  }
  WriteGenerator(gen, "first");
  ASSERT_EQ(PrepareDemo(dir, demo, gen), "1");
  EXPECT_EQ(MakingFolders(demo), 0);
  EXPECT_EQ(ReadText(demo / "101-6000.TS"), "first\n");
  EXPECT_EQ(fs::status(demo).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                fs::perms::others_exec);
}

}  // namespace
