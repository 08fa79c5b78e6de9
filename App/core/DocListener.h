// What the document tells the window about itself: redraw, put the toolbar
// boxes in step, its title changed, a file joins the recent-file list.
#pragma once

#include <optional>
#include <string>

// Selections of the four toolbar boxes; an empty value leaves a box as it is,
// -1 selects no item.
struct BarSelection {
  std::optional<int> plotType;
  // With the plot type: the name the box shows while it selects no item
  // (the shown page's own, "" none).
  std::optional<std::string> plotTypeName;
  std::optional<int> rotation;
  std::optional<int> reference;
  std::optional<int> layout;
};

class DocListener {
 public:
  virtual ~DocListener() = default;
  // Every view redraws (the framework's UpdateAllViews).
  virtual void OnDocRefresh() {}
  // The boxes show these selections; no box handler runs.
  virtual void OnBarSync(const BarSelection&) {}
  // The path, title or modified state changed.
  virtual void OnDocTitleChanged() {}
  // A project was opened or saved under this path.
  virtual void OnRecentFile(const std::string&) {}
};
