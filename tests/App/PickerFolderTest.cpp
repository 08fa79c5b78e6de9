// Where the file pickers start: beside the file in use (the project, the
// time series shown), else in the data folder, the local download folder
// the demo and the box's downloads fill; without one, where the toolkit
// chooses.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "App/core/CommandIds.h"
#include "ViewTestKit.h"
#include "support/DocTestKit.h"

namespace {

namespace fs = std::filesystem;

// Each picker of the window as a user opens it, cancelled; the start it
// was given (the initial path of a file picker, the folder of a folder
// picker).
struct Picker {
  const char* name;
  std::function<void(ViewFixture&)> open;
  bool folderPicker = false;
};

std::vector<Picker> Pickers() {
  const auto command = [](int id) { return [id](ViewFixture& f) { EXPECT_TRUE(f.doc.Execute(id)); }; };
  return {
      {"Open...", command(Cmd::FileOpen)},
      {"Save As...", command(Cmd::FileSaveAs)},
      {"Open Time Series File...", [](ViewFixture& f) { f.view.OnOpenTsFile(); }},
      {"Import EDI Files...", command(Cmd::ImportEdi)},
      {"Import V8 CSAMT USF File...", command(Cmd::ImportUsf)},
      {"Import Zr6(@) File...", command(Cmd::ImportZr6)},
      {"Export EMAP To XYZ File(Right Click)...",
       [](ViewFixture& f) {
         f.doc.m_nDisplayMode = DisplayMode::EmapSection;
         f.doc.OnExportEmapXyz();
       }},
      {"Export EDI Files... ", command(Cmd::ExportEdi), true},
      {"Export KZM Files...", command(Cmd::ExportKmz), true},
  };
}

std::string StartOf(const ViewFixture& f, bool folderPicker) {
  if (folderPicker) return f.ui.folderRequests.empty() ? "(none)" : f.ui.folderRequests.back().startFolder;
  return f.ui.fileRequests.empty() ? "(none)" : f.ui.fileRequests.back().initialPath;
}

TEST(PickerFolder, PickersStartInTheDataFolder) {
  for (const Picker& p : Pickers()) {
    SCOPED_TRACE(p.name);
    ViewFixture f;
    const fs::path data = f.dir.path() / "survey";
    fs::create_directories(data);
    f.doc.WriteDataFolder(data.string());
    f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 2), MakeSite("B", 45.51, 7.25, 2)});
    f.doc.SetModifiedFlag(false);
    p.open(f);
    // A new project is offered under its title in the data folder.
    const std::string name = std::string(p.name) == "Save As..." ? "Untitled.Zr7" : "";
    EXPECT_EQ(StartOf(f, p.folderPicker), name.empty() ? data.string() : (data / name).string());
  }
}

TEST(PickerFolder, WithoutADataFolderTheToolkitChooses) {
  for (const Picker& p : Pickers()) {
    SCOPED_TRACE(p.name);
    ViewFixture f;
    f.doc.WriteDataFolder((f.dir.path() / "gone").string());  // no such folder
    f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 2), MakeSite("B", 45.51, 7.25, 2)});
    f.doc.SetModifiedFlag(false);
    p.open(f);
    EXPECT_EQ(StartOf(f, p.folderPicker), std::string(p.name) == "Save As..." ? "Untitled.Zr7" : "");
  }
}

TEST(PickerFolder, TheProjectsPickersStartAtTheProject) {
  ViewFixture f;
  const fs::path data = f.dir.path() / "survey";
  fs::create_directories(data);
  f.doc.WriteDataFolder(data.string());
  f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 2)});
  const fs::path project = f.dir.path() / "office" / "line1.Zr7";
  fs::create_directories(project.parent_path());
  ASSERT_TRUE(f.doc.OnSaveDocument(project.string()));
  for (const int id : {Cmd::FileOpen, Cmd::FileSaveAs}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(f.doc.Execute(id));
    ASSERT_FALSE(f.ui.fileRequests.empty());
    EXPECT_EQ(f.ui.fileRequests.back().initialPath, project.string());
  }
}

}  // namespace
