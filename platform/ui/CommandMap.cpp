// Command routing and enabling.
#include "platform/ui/CommandMap.h"

void CommandTarget::OnCommandRange(int first, int last, std::function<void(int)> handler) {
  for (int id = first; id <= last; ++id) {
    m_handlers[id] = [handler, id] { handler(id); };
  }
}

void CommandTarget::OnUpdateRange(int first, int last, std::function<void(CmdUI&)> handler) {
  for (int id = first; id <= last; ++id) m_updates[id] = handler;
}

bool CommandTarget::Execute(int id) {
  const auto it = m_handlers.find(id);
  if (it == m_handlers.end()) return false;
  // A copy: the handler may replace the table entry while it runs.
  const Handler handler = it->second;
  handler();
  return true;
}

bool CommandTarget::Update(CmdUI& ui) {
  const auto it = m_updates.find(ui.Id());
  if (it == m_updates.end()) return false;
  it->second(ui);
  return true;
}

bool CommandRouter::Execute(int id) {
  for (CommandTarget* target : m_targets) {
    if (target->Execute(id)) return true;
  }
  return false;
}

bool CommandRouter::HasHandler(int id) const {
  for (const CommandTarget* target : m_targets) {
    if (target->HasHandler(id)) return true;
  }
  return false;
}

CmdState CommandRouter::Query(int id) {
  CmdState state;
  for (CommandTarget* target : m_targets) {
    if (target->HasHandler(id)) {
      state.handled = true;
      state.enabled = true;
      break;
    }
  }
  for (CommandTarget* target : m_targets) {
    CmdUI ui(id);
    if (target->Update(ui)) {
      state.handled = true;
      if (ui.Enabled()) state.enabled = *ui.Enabled();
      state.checked = ui.Checked();
      state.text = ui.Text();
      break;
    }
  }
  return state;
}
