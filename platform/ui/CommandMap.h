// Command routing in the manner of the Windows framework the program was
// built on, in plain C++ so that documents and views stay testable without
// widgets. A command id (menu item, toolbar button, toolbar box, status pane)
// is routed through an ordered list of targets (view, document, frame,
// application):
//  - executing runs the handler of the first target that has one;
//  - its state comes from the first target with an update handler for it;
//    with no update handler anywhere, or one that does not call Enable, the
//    command is enabled exactly when some target handles it (so a command
//    without handler is disabled).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What an update handler sets for its command (MFC's CCmdUI).
class CmdUI {
 public:
  explicit CmdUI(int id) : m_id(id) {}
  int Id() const { return m_id; }
  void Enable(bool on = true) { m_enabled = on; }
  void SetCheck(int check = 1) { m_checked = check != 0; }
  void SetText(std::string text) { m_text = std::move(text); }

  const std::optional<bool>& Enabled() const { return m_enabled; }
  bool Checked() const { return m_checked; }
  const std::optional<std::string>& Text() const { return m_text; }

 private:
  int m_id;
  std::optional<bool> m_enabled;
  bool m_checked = false;
  std::optional<std::string> m_text;
};

// The state of a command as the user interface shows it.
struct CmdState {
  bool handled = false;  // some target has a handler or an update handler
  bool enabled = false;
  bool checked = false;
  std::optional<std::string> text;  // set by an update handler (status panes)
};

// One participant of the routing: a table of handlers and update handlers.
class CommandTarget {
 public:
  using Handler = std::function<void()>;
  using UpdateHandler = std::function<void(CmdUI&)>;

  virtual ~CommandTarget() = default;

  void OnCommand(int id, Handler handler) { m_handlers[id] = std::move(handler); }
  // One handler for the ids first to last (recent-file entries); it gets the id.
  void OnCommandRange(int first, int last, std::function<void(int)> handler);
  void OnUpdate(int id, UpdateHandler handler) { m_updates[id] = std::move(handler); }
  void OnUpdateRange(int first, int last, std::function<void(CmdUI&)> handler);

  bool HasHandler(int id) const { return m_handlers.count(id) != 0; }
  bool HasUpdate(int id) const { return m_updates.count(id) != 0; }
  // Runs the handler; false when this target has none.
  bool Execute(int id);
  // Runs the update handler; false when this target has none.
  bool Update(CmdUI& ui);

 private:
  std::map<int, Handler> m_handlers;
  std::map<int, UpdateHandler> m_updates;
};

class CommandRouter {
 public:
  // Targets in routing order; the router does not own them.
  void SetTargets(std::vector<CommandTarget*> targets) { m_targets = std::move(targets); }
  // True when a handler ran. Exceptions of handlers pass through.
  bool Execute(int id);
  CmdState Query(int id);
  // True when some target has a handler (not only an update handler) for id.
  bool HasHandler(int id) const;

 private:
  std::vector<CommandTarget*> m_targets;
};
