// Starts the real program on a project, headless, and keeps its screenshot
// (zr7pro-smoke.png in the build folder).
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/DocTestKit.h"

namespace {

TEST(Program, OpensAProjectAndShowsItsWindow) {
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 2), MakeSite("B", 45.6, 7.3, 2)});
  const std::filesystem::path project = f.dir / "Survey.Zr7";
  ASSERT_TRUE(f.doc.OnSaveDocument(project.string()));
  const std::filesystem::path shot = zr7test::BinaryDir() / "zr7pro-smoke.png";
  // Removing any screenshot from an earlier run keeps a stale file from passing the image load
  // below.
  std::filesystem::remove(shot);

  std::ostringstream command;
  // The offscreen platform needs no display, XDG_CONFIG_HOME keeps the settings inside the
  // temporary folder checked at the end, timeout ends a hung run with a nonzero status, and 2>&1
  // brings the error stream into the captured output.
  command << "env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" << (f.dir / "config").string()
          << "' ZR7PRO_SCREENSHOT='" << shot.string() << "' timeout 60 '" << ZR7PRO_EXE << "' '"
          << project.string() << "' 2>&1";
  FILE* pipe = popen(command.str().c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // pclose gives the wait status, so 0 means the program exited normally with code 0.
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("message: You are opening Zr7 Data!"), std::string::npos) << output;

  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(shot.string())));
  EXPECT_GE(image.width(), 800);
  EXPECT_GE(image.height(), 500);
  // The recent-file list of the settings folder names the project.
  std::ifstream ini(f.dir / "config" / "Zr7Pro" / "Zr7Pro.ini");
  std::stringstream settings;
  // A missing settings file reads as empty, so the name check below fails.
  settings << ini.rdbuf();
  EXPECT_NE(settings.str().find("Survey.Zr7"), std::string::npos);
}

}  // namespace
