// The box link's peer tests' fixture: a fake box on 127.0.0.1 serving a
// temporary folder, links made to it, an observer that records the protocol,
// and helpers that read what the box and the download folder hold.
#pragma once

#include "libprs/box/BoxLink.h"
#include "libprs/box/FirmwarePackage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "FakeBox.h"
#include "support/TestSupport.h"

namespace boxpeer {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using zr7test::MTime;
using zr7test::TsName;

inline int64_t NowMinute() { return time(nullptr) / 60 * 60; }

class Recorder : public IBoxLinkObserver {
 public:
  void OnProtocolLine(FtpLogKind kind, std::string_view line) override {
    std::lock_guard lk(m);
    log.append(line);
    log.push_back('\n');
    if (kind == FtpLogKind::Command) ++commands;
  }
  void OnRunFinished() override {
    if (runFinished) runFinished();
  }
  // Called as a download run's end is told (on the link's thread).
  std::function<void()> runFinished;
  // Commands sent since the last Clear.
  int Commands() {
    std::lock_guard lk(m);
    return commands;
  }
  std::string Log() {
    std::lock_guard lk(m);
    return log;
  }
  void Clear() {
    std::lock_guard lk(m);
    log.clear();
    commands = 0;
  }
  std::size_t Count(const std::string& what) {
    const std::string l = Log();
    std::size_t n = 0;
    for (auto p = l.find(what); p != std::string::npos; p = l.find(what, p + 1)) ++n;
    return n;
  }

 private:
  std::mutex m;
  std::string log;
  int commands = 0;
};

class BoxLinkPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_root.path() / "Data");
    fs::create_directories(m_root.path() / "ZR");
    m_box = std::make_unique<zr7test::FakeBox>(m_root.path());
    ASSERT_TRUE(m_box->ok()) << m_box->error();
  }

  // A reply time-out of 10 s: long enough that a busy machine never leaves
  // the link idle for half of it between two steps of a test (it is then
  // opened anew), short enough for a test that waits for a stall to end.
  std::unique_ptr<CBoxLink> MakeLink(bool passive = false, bool reachable = true, int replyTimeoutSec = 10,
                                     const std::function<void(BoxLinkSettings&)>& adjust = {},
                                     CBoxLink::ClientFactory makeClient = CreateCurlFtpClient) {
    BoxLinkSettings s;
    s.host = "127.0.0.1";
    s.port = m_box->port();
    s.passive = passive;
    s.replyTimeoutSec = replyTimeoutSec;
    // The logon counts as the connect: a busy machine may take its time.
    s.connectTimeoutSec = 60;
    s.recordFile = RecordFile().string();
    if (adjust) adjust(s);
    auto link = std::make_unique<CBoxLink>(s, std::move(makeClient),
                                           [reachable](const BoxLinkSettings&, const std::function<bool()>&) { return reachable; });
    link->SetLocalFolder((m_local.path() / "dl").string());
    link->SetTodayOnly(false);
    link->SetObserver(&m_rec);
    return link;
  }

  // A box file with known content that started at UTC time start.
  std::string AddFile(int64_t start, std::size_t size) {
    const std::string name = TsName(start);
    EXPECT_TRUE(zr7test::WriteFileBytes(m_root.path() / "Data" / name, Content(name, size)));
    return name;
  }
  static std::string Content(const std::string& name, std::size_t size) {
    return zr7test::GrowPattern(static_cast<int64_t>(std::hash<std::string>{}(name) % 251), static_cast<int64_t>(size));
  }
  fs::path Local(const std::string& name) const { return m_local.path() / "dl" / name; }
  std::optional<std::string> BoxBytes(const std::string& rel) const {
    return zr7test::ReadFileBytes(m_root.path() / rel);
  }

  // The link's record of its replacements, where a later link finds it.
  fs::path RecordFile() const { return m_local.path() / "cfg" / "BoxReplacements.txt"; }
  // The names beside a box file ("ZR/Gui.html"): NAME.<anything>.
  std::vector<std::string> Beside(const std::string& rel) const {
    std::vector<std::string> names;
    const fs::path p = m_root.path() / rel;
    for (const auto& e : fs::directory_iterator(p.parent_path())) {
      const std::string n = e.path().filename().string();
      if (n.rfind(p.filename().string() + ".", 0) == 0) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The bytes of a replacement's own name beside a box file: NAME.<token>ext.
  std::optional<std::string> Own(const std::string& rel, const std::string& ext) const {
    for (const std::string& n : Beside(rel)) {
      if (n.size() == fs::path(rel).filename().string().size() + 9 + ext.size() && n.ends_with(ext))
        return zr7test::ReadFileBytes((m_root.path() / rel).parent_path() / n);
    }
    return std::nullopt;
  }
  // Whether text holds pattern, where "{T}" stands for a replacement's token.
  static bool Holds(const std::string& text, const std::string& pattern) {
    std::string re;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (pattern.compare(i, 3, "{T}") == 0) {
        re += "[0-9a-f]{8}";
        i += 2;
      } else if (std::string("\\^$.|?*+()[]{}").find(pattern[i]) != std::string::npos) {
        re += std::string("\\") + pattern[i];
      } else {
        re += pattern[i];
      }
    }
    return std::regex_search(text, std::regex(re));
  }
  // Whether text is pattern, as Holds reads it.
  static bool Is(const std::string& text, const std::string& pattern) {
    return Holds(text, pattern) && text.size() == pattern.size() + 5 * Count(pattern, "{T}");
  }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  // A replacement of a box file: the file (relative to the box's root), its
  // earlier and new bytes, the message of success, and the job.
  struct Kind {
    const char* name;
    std::string rel;
    std::string old;
    std::string fresh;
    const char* okMessage;
    std::function<BoxResult(CBoxLink&)> run;
  };

  // A firmware package of image, written where an upgrade picks it.
  fs::path WritePackage(const std::string& image, unsigned seed) {
    std::mt19937 gen(seed);
    const std::vector<uint8_t> packed =
        PackFirmware({reinterpret_cast<const uint8_t*>(image.data()), image.size()}, gen);
    const fs::path package = m_local.path() / "fw.bin";
    EXPECT_TRUE(zr7test::WriteFileBytes(package, std::string(packed.begin(), packed.end())));
    return package;
  }

  // What a box file holds, in short: "none", "old", "new" or "N other bytes".
  static std::string What(const std::string& old, const std::string& fresh, const std::optional<std::string>& bytes) {
    if (!bytes) return "none";
    if (*bytes == old) return "old";
    if (*bytes == fresh) return "new";
    return std::to_string(bytes->size()) + " other bytes";
  }
  // A replacement of the box file rel (from old to fresh) that ended with
  // r: what it says the box holds is what the box holds, under the name or
  // whole beside it. Returns what the box holds under the name.
  std::string CheckReplacementSays(const std::string& rel, const std::string& old, const std::string& fresh,
                                   const std::string& okMessage, const BoxResult& r) {
    const std::string between = What(old, fresh, BoxBytes(rel));
    if (r.ok) {
      EXPECT_EQ(r.message, okMessage);
      EXPECT_EQ(between, "new") << r.detail;
      return between;
    }
    EXPECT_NE(r.message, okMessage);
    const std::string path = "/" + rel;
    if (Holds(r.detail, "the box's " + path + " was not changed")) {
      EXPECT_EQ(between, "old") << r.detail;
    }
    if (Holds(r.detail, "the box holds no " + path + " under its name")) {
      EXPECT_EQ(between, "none") << r.detail;
    }
    if (Holds(r.detail, "the new " + path + " is in place or whole as")) {
      EXPECT_TRUE(between == "new" || What(old, fresh, Own(rel, ".part")) == "new") << r.detail;
    }
    // Whatever the box lacks under the name is whole beside it.
    if (between != "old" && between != "new") {
      EXPECT_EQ(What(old, fresh, Own(rel, ".old")), "old") << r.detail;
    }
    return between;
  }

  std::map<std::string, DownloadState> States(const CBoxLink& link) {
    std::map<std::string, DownloadState> out;
    for (const auto& f : link.RemoteFiles()) out[f->m_name] = f->m_state;
    return out;
  }

  zr7test::TempDir m_root;
  zr7test::TempDir m_local;
  std::unique_ptr<zr7test::FakeBox> m_box;
  Recorder m_rec;
};

}  // namespace boxpeer
