// The settling of a half-done replacement of a box file as a plan, without a
// network: what the record says and what the box holds -> what is done; and
// the record's file.
#include "libprs/box/detail/BoxSettlePlan.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/FifoTrap.h"
#include "support/TestSupport.h"

namespace {

using namespace box_detail;
using enum Held;
using Stage = BoxReplacement::Stage;

BoxReplacement Record(Stage stage, bool hadFile) {
  BoxReplacement r;
  r.path = "/ZR/Gui.html";
  r.token = "0123abcd";
  r.stage = stage;
  if (hadFile) r.old = IdOfBytes(std::string("<html>old</html>"));
  r.fresh = IdOfBytes(std::string("<html>new</html>"));
  return r;
}

TEST(BoxSettlePlan, WhatTheBoxHoldsAndTheRecordSayDecideTheSteps) {
  struct Row {
    const char* name;
    Stage stage;
    bool hadFile;
    SettleSeen seen;
    SettleAim aim;
    SettleMove move = {};
    std::optional<SettleMove> undo = std::nullopt;
  };
  const SettleMove fromTemp{Source::Temp, false};
  const SettleMove fromKeep{Source::Keep, false};
  const SettleMove fromMemory{Source::Memory, false};
  const SettleMove clear{Source::None, true};
  const Row rows[] = {
      // The file under the name tells first.
      {"the new file in place", Stage::Swap, true, {New, Absent, Old}, SettleAim::Finish},
      {"the new file in place, the upload still there", Stage::Swap, true, {New, New, Absent}, SettleAim::Finish},
      {"the earlier file never left", Stage::Swap, true, {Old, New, Absent}, SettleAim::Undo},
      {"the earlier file, the upload cut", Stage::Upload, true, {Old, Other, Absent}, SettleAim::Undo},
      {"unreadable under the name", Stage::Swap, true, {Unknown, New, Old}, SettleAim::Wait},
      // Stepped aside (a box that renames).
      {"aside, the new one whole beside", Stage::Swap, true, {Absent, New, Old}, SettleAim::Finish, fromTemp, fromKeep},
      {"aside, the upload unreadable", Stage::Swap, true, {Absent, Unknown, Old}, SettleAim::Undo, fromKeep},
      {"aside, both unreadable", Stage::Swap, true, {Absent, Unknown, Unknown}, SettleAim::Wait},
      {"aside, the new bytes in memory only", Stage::Swap, true, {Absent, Other, Old, PartOfNew::No, true, true},
       SettleAim::Finish, fromMemory, fromKeep},
      {"gone, and neither file whole anywhere", Stage::Swap, true, {Absent, Other, Other}, SettleAim::Lost},
      // The box held no such file: a finish that fails frees the name again.
      {"no file before, the new one whole", Stage::Swap, false, {Absent, New, Absent}, SettleAim::Finish, fromTemp,
       clear},
      {"no file before, the upload cut", Stage::Swap, false, {Absent, Other, Absent}, SettleAim::Undo},
      {"no file before, never swapped", Stage::Upload, false, {Absent, New, Absent}, SettleAim::Undo},
      {"no file before, a store of ours cut", Stage::Swap, false, {Other, New, Absent, PartOfNew::Yes},
       SettleAim::Finish, fromTemp, clear},
      {"no file before, a store cut, the upload cut", Stage::Swap, false, {Other, Other, Absent, PartOfNew::Yes},
       SettleAim::Undo, clear},
      // Stored anew over itself (a box without rename), cut short.
      {"a store of ours cut", Stage::Swap, true, {Other, New, Old, PartOfNew::Yes}, SettleAim::Finish, fromTemp,
       fromKeep},
      {"a store of ours cut, only the earlier file whole", Stage::Swap, true, {Other, Other, Old, PartOfNew::Yes},
       SettleAim::Undo, fromKeep},
      {"a store of ours cut, nothing whole", Stage::Swap, true, {Other, Other, Absent, PartOfNew::Yes},
       SettleAim::Lost},
      {"cannot tell what was stored", Stage::Swap, true, {Other, Unknown, Old, PartOfNew::CannotTell},
       SettleAim::Wait},
      // The earlier bytes whole only in the link's memory (the copy beside
      // the name was cut too): they go back from there, never from the
      // name that does not hold them.
      {"a store of ours cut, both files whole in memory only", Stage::Swap, true,
       {Other, Other, Other, PartOfNew::Yes, true, true}, SettleAim::Finish, fromMemory, fromMemory},
      {"a store of ours cut, the earlier file whole in memory only", Stage::Swap, true,
       {Other, Other, Absent, PartOfNew::Yes, false, true}, SettleAim::Undo, fromMemory},
      // The box wrote the file since: it is never overwritten.
      {"changed before the swap", Stage::Upload, true, {Other, New, Absent}, SettleAim::Changed},
      {"changed during the swap", Stage::Swap, true, {Other, New, Old, PartOfNew::No}, SettleAim::Changed},
      {"removed by the box before the swap", Stage::Upload, true, {Absent, New, Absent}, SettleAim::Changed},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const SettlePlan plan = PlanSettle(Record(r.stage, r.hadFile), r.seen);
    EXPECT_EQ(plan.aim, r.aim);
    EXPECT_EQ(plan.move, r.move);
    EXPECT_EQ(plan.undo, r.undo);
    const bool settles = r.aim == SettleAim::Finish || r.aim == SettleAim::Undo || r.aim == SettleAim::Changed;
    // The replacement's own names go only once the name is settled; a wait
    // keeps the record for the next connection, and a loss touches nothing.
    EXPECT_EQ(plan.dropOwnNames, settles);
    EXPECT_EQ(plan.forget, r.aim != SettleAim::Wait);
    EXPECT_EQ(plan.why.empty(), settles && r.aim != SettleAim::Changed);
  }
}

TEST(BoxReplacementRecord, KeepsItsEntriesInAFileAndRefusesAMalformedOne) {
  zr7test::TempDir dir;
  const std::filesystem::path file = dir.path() / "cfg" / "BoxReplacements.txt";
  BoxReplacementRecord record(file);
  ASSERT_EQ(record.Load(), "");  // no file yet: empty
  EXPECT_TRUE(record.Entries().empty());
  BoxReplacement gui = Record(Stage::Swap, true);
  gui.box = "0001";
  BoxReplacement fw = Record(Stage::Upload, false);  // begun on a box that did not name itself
  fw.path = "/ZR7EXE.ZR7";
  fw.token = NewReplacementToken();
  EXPECT_EQ(fw.token.size(), 8u);
  ASSERT_EQ(record.Put(gui), "");
  ASSERT_EQ(record.Put(fw), "");
  EXPECT_EQ(gui.TempName(), "/ZR/Gui.html.0123abcd.part");
  EXPECT_EQ(gui.KeepName(), "/ZR/Gui.html.0123abcd.old");

  // A later run of the program reads what this one wrote.
  BoxReplacementRecord later(file);
  ASSERT_EQ(later.Load(), "");
  ASSERT_EQ(later.Entries().size(), 2u);
  EXPECT_EQ(*later.Find(gui.token), gui);
  EXPECT_EQ(*later.Find(fw.token), fw);
  // One file, replaced on two boxes: two entries.
  BoxReplacement other = gui;
  other.token = "89abcdef";
  other.box = "0002";
  ASSERT_EQ(later.Put(other), "");
  ASSERT_EQ(record.Load(), "");
  EXPECT_EQ(record.Entries().size(), 3u);
  EXPECT_EQ(*record.Find(gui.token), gui);
  ASSERT_EQ(later.Erase(other.token), "");
  ASSERT_EQ(later.Erase(gui.token), "");
  ASSERT_EQ(record.Load(), "");
  EXPECT_EQ(record.Entries().size(), 1u);
  EXPECT_EQ(IdOfBytes(std::string("abc")).digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  const std::string good = BoxReplacementRecord::Format({{gui.token, gui}});
  // A record of an earlier version names no box: read as begun on a box
  // that did not name itself.
  {
    std::string older = good;
    older.erase(older.find("box=0001\n"), 9);
    std::map<std::string, BoxReplacement> entries;
    ASSERT_EQ(BoxReplacementRecord::Parse(older, entries), "");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->second.box, "");
  }
  const std::string digest = gui.fresh.digest;
  const struct {
    const char* name;
    std::string text;
    const char* why;
  } bad[] = {
      {"a field missing", good.substr(0, good.find("new=")), "a replacement lacks a field"},
      {"an unknown field", good + "colour=red\n", "unknown field \"colour\""},
      {"a relative path", "path=ZR/Gui.html" + good.substr(good.find('\n')), "is not a valid field"},
      {"a short digest", good.substr(0, good.find(digest)) + "abc\n", "is not a valid field"},
      {"a negative size", good.substr(0, good.find("new=")) + "new=-1 " + digest + "\n", "is not a valid field"},
      {"a field twice", good + "token=0123abcd\n", "a field is named twice"},
      {"a box that is no serial", good.substr(0, good.find("box=")) + "box=12ab\n", "is not a valid field"},
      {"a token twice", good + "\n" + good, "the token 0123abcd is named twice"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << b.text;
    BoxReplacementRecord r(file);
    const std::string why = r.Load();
    EXPECT_NE(why.find(b.why), std::string::npos) << why;
    EXPECT_TRUE(r.Entries().empty());  // nothing on the box is proved by it
  }
  // Bytes that are no text are never quoted: the line is named.
  const std::string garbage = std::string("?0Uz\x9f\x01\xfe=") + std::string(300, 'q') + "\n";
  for (const std::string& text : {garbage, good.substr(0, good.find('\n') + 1) + garbage}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    BoxReplacementRecord r(file);
    const std::string why = r.Load();
    EXPECT_NE(why.find(file.string() + ": line "), std::string::npos) << why;
    EXPECT_EQ(why.find("?0Uz"), std::string::npos) << why;
    EXPECT_EQ(why.find("qqq"), std::string::npos) << why;
    EXPECT_LT(why.size(), file.string().size() + 40) << why;
  }

  // An unreadable record is set aside, kept under a free name beside it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << garbage;
  BoxReplacementRecord damaged(file);
  EXPECT_NE(damaged.Load(), "");
  std::string stuck;
  const std::filesystem::path aside = damaged.SetAside(stuck);
  EXPECT_EQ(stuck, "");
  EXPECT_EQ(aside, std::filesystem::path(file.string() + ".unreadable"));
  EXPECT_EQ(zr7test::ReadFileBytes(aside), garbage);
  EXPECT_FALSE(std::filesystem::exists(file));
  std::filesystem::create_directory(file);  // a folder in its place, set aside too, beside the first
  EXPECT_NE(damaged.Load(), "");
  EXPECT_EQ(damaged.SetAside(stuck), std::filesystem::path(file.string() + ".unreadable-2"));
  EXPECT_TRUE(std::filesystem::is_directory(file.string() + ".unreadable-2"));
  EXPECT_EQ(damaged.Load(), "");  // none: an empty record
  ASSERT_EQ(damaged.Put(gui), "");
  EXPECT_EQ(damaged.Load(), "");
  EXPECT_EQ(damaged.Entries().size(), 1u);

  // A pipe in its place is refused at once, never waited on.
  std::filesystem::remove(file);
  zr7test::FifoTrap pipe(file);
  ASSERT_TRUE(pipe.ok());
  BoxReplacementRecord piped(file);
  EXPECT_NE(piped.Load().find("Not a regular file"), std::string::npos);
  EXPECT_TRUE(pipe.Done());
}

// Two runs of the program share the record: neither drops the other's
// entries when it writes, and one at a time holds the claim of a box file,
// until it lets it go or its process ends.
TEST(BoxReplacementRecord, TwoRunsKeepEachOthersEntriesAndOneClaimsAFileAtATime) {
  zr7test::TempDir dir;
  const std::filesystem::path file = dir.path() / "cfg" / "BoxReplacements.txt";
  BoxReplacementRecord first(file);
  BoxReplacementRecord second(file);  // began before the first wrote: it has read nothing
  const BoxReplacement gui = Record(Stage::Swap, true);
  BoxReplacement fw = Record(Stage::Upload, false);
  fw.path = "/ZR7EXE.ZR7";
  fw.token = "89abcdef";
  ASSERT_EQ(first.Put(gui), "");
  ASSERT_EQ(second.Put(fw), "");
  const auto onDisk = [&] {
    std::map<std::string, BoxReplacement> entries;
    EXPECT_EQ(BoxReplacementRecord::Parse(zr7test::ReadFileBytes(file).value_or(""), entries), "");
    return entries;
  };
  EXPECT_EQ(onDisk(), (std::map<std::string, BoxReplacement>{{gui.token, gui}, {fw.token, fw}}));
  ASSERT_EQ(first.Erase(gui.token), "");
  EXPECT_EQ(onDisk(), (std::map<std::string, BoxReplacement>{{fw.token, fw}}));
  BoxReplacement done = fw;
  done.stage = Stage::Done;
  ASSERT_EQ(first.Put(done), "");
  ASSERT_EQ(second.Erase(gui.token), "");  // gone already: the first's change stays
  EXPECT_EQ(onDisk(), (std::map<std::string, BoxReplacement>{{fw.token, done}}));

  // Claims: one holder at a time; they nest; another file is free.
  EXPECT_TRUE(first.Claim(gui.path));
  EXPECT_TRUE(first.Claim(gui.path));
  EXPECT_FALSE(second.Claim(gui.path));
  EXPECT_TRUE(second.ClaimedElsewhere(gui.path));
  EXPECT_FALSE(first.ClaimedElsewhere(gui.path));
  EXPECT_TRUE(second.Claim(fw.path));
  first.Unclaim(gui.path);
  EXPECT_FALSE(second.Claim(gui.path));
  first.Unclaim(gui.path);
  EXPECT_TRUE(second.Claim(gui.path));
  second.Unclaim(gui.path);
  second.Unclaim(fw.path);

  // Another process: its entry joins the others, and its claim ends with it.
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  BoxReplacement other = gui;
  other.token = "00c0ffee";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    BoxReplacementRecord theirs(file);
    const bool ok = theirs.Put(other).empty() && theirs.Claim(other.path);
    const char said = ok ? 'y' : 'n';
    char go = 0;
    if (write(fromChild[1], &said, 1) != 1 || read(toChild[0], &go, 1) != 1) _exit(2);
    _exit(0);  // the claim ends here, unreleased
  }
  char said = 0;
  ASSERT_EQ(read(fromChild[0], &said, 1), 1);
  EXPECT_EQ(said, 'y');
  EXPECT_FALSE(first.Claim(gui.path));
  EXPECT_EQ(onDisk(), (std::map<std::string, BoxReplacement>{{fw.token, done}, {other.token, other}}));
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(first.Claim(gui.path));
  first.Unclaim(gui.path);
  for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
}

// Writers at the same time: each change is read, made and written under the
// record's lock, so that no writer drops another's entries.
TEST(BoxReplacementRecord, WritersAtOnceKeepEveryEntry) {
  zr7test::TempDir dir;
  const std::filesystem::path file = dir.path() / "cfg" / "BoxReplacements.txt";
  constexpr int kEach = 20;
  const auto writer = [&](char lead, std::string& why) {
    BoxReplacementRecord record(file);  // an open file description of its own, as another process has
    for (int i = 0; i < kEach && why.empty(); ++i) {
      BoxReplacement e = Record(Stage::Upload, true);
      e.token = std::string(1, lead) + std::to_string(1000000 + i);
      why = record.Put(e);
    }
  };
  std::string whyA;
  std::string whyB;
  std::thread a(writer, 'a', std::ref(whyA));
  std::thread b(writer, 'b', std::ref(whyB));
  a.join();
  b.join();
  EXPECT_EQ(whyA, "");
  EXPECT_EQ(whyB, "");
  BoxReplacementRecord all(file);
  ASSERT_EQ(all.Load(), "");
  EXPECT_EQ(all.Entries().size(), 2u * kEach);
}

// A lock file that cannot be opened (a folder or a link in its place) keeps
// no other run off: nothing is claimed or written, and why names it; once it
// is mended, the record works again.
TEST(BoxReplacementRecord, ALockThatCannotBeOpenedClaimsAndWritesNothing) {
  zr7test::TempDir dir;
  const std::filesystem::path file = dir.path() / "BoxReplacements.txt";
  const std::filesystem::path lock = dir.path() / "BoxReplacements.txt.lock";
  const BoxReplacement gui = Record(Stage::Upload, true);
  for (const char* kind : {"a folder", "a dangling link", "a link to a file"}) {
    SCOPED_TRACE(kind);
    std::filesystem::remove_all(lock);
    std::filesystem::remove(file);
    const std::string k = kind;
    if (k == "a folder") std::filesystem::create_directory(lock);
    else std::filesystem::create_symlink(k == "a dangling link" ? dir.path() / "nowhere" : file, lock);
    BoxReplacementRecord first(file);
    BoxReplacementRecord second(file);
    EXPECT_FALSE(first.Claim(gui.path));
    EXPECT_FALSE(second.Claim(gui.path));
    EXPECT_NE(first.LockError().find("the lock of the record of the replacements, " + lock.string() +
                                     ", cannot be opened ("),
              std::string::npos)
        << first.LockError();
    EXPECT_NE(first.Put(gui), "");
    EXPECT_FALSE(std::filesystem::exists(file));
    std::filesystem::remove_all(lock);
    EXPECT_TRUE(first.Claim(gui.path));
    EXPECT_EQ(first.LockError(), "");
    EXPECT_FALSE(second.Claim(gui.path));
    first.Unclaim(gui.path);
    EXPECT_EQ(first.Put(gui), "");
    EXPECT_EQ(second.Load(), "");
    EXPECT_EQ(second.Entries().size(), 1u);
  }
}

}  // namespace
