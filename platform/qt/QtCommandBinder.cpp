// Qt side of the command layer.
#include "platform/qt/QtCommandBinder.h"

#include <QCoreApplication>
#include <QEvent>

#include <exception>

QtCommandBinder::QtCommandBinder(CommandRouter& router, std::function<void(const std::string&)> errorSink,
                                 QObject* parent)
    : QObject(parent), m_router(router), m_errorSink(std::move(errorSink)) {
  m_idle.setSingleShot(true);
  m_idle.setInterval(0);
  connect(&m_idle, &QTimer::timeout, this, &QtCommandBinder::UpdateAll);
  QCoreApplication::instance()->installEventFilter(this);
}

QtCommandBinder::~QtCommandBinder() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

QAction* QtCommandBinder::AddAction(int id, const QString& text, bool menuItem, QObject* owner) {
  QAction* action = m_actions.count(id) ? m_actions[id].data() : nullptr;
  if (!action) {
    action = new QAction(text, owner);
    m_actions[id] = action;
    m_ids[action] = id;
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
  }
  if (menuItem) m_menuItems[action] = true;
  UpdateAction(id, action);
  return action;
}

QAction* QtCommandBinder::Action(int id) const {
  const auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second.data();
}

void QtCommandBinder::AddWidget(int id, QWidget* widget) { m_widgets.emplace_back(id, widget); }

void QtCommandBinder::AddPane(int id, QLabel* pane) { m_panes.emplace_back(id, pane); }

void QtCommandBinder::WatchMenu(QMenu* menu) {
  m_menus.push_back(menu);
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    try {
      for (QAction* action : menu->actions()) {
        const auto it = m_ids.find(action);
        if (it != m_ids.end()) UpdateAction(it->second, action);
      }
    } catch (...) {
      // An update handler failed: the menu shows the states it had.
    }
  });
}

void QtCommandBinder::Execute(int id) {
  Guard([this, id] { m_router.Execute(id); });
}

void QtCommandBinder::Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    if (m_errorSink) m_errorSink(e.what());
  } catch (...) {
    if (m_errorSink) m_errorSink("Unexpected error.");
  }
  ScheduleIdleUpdate();
}

void QtCommandBinder::UpdateAction(int id, QAction* action) {
  const CmdState state = m_router.Query(id);
  action->setEnabled(state.enabled);
  if (state.handled && (state.checked || action->isCheckable())) {
    action->setCheckable(true);
    action->setChecked(state.checked);
  }
}

void QtCommandBinder::UpdateAll() {
  try {
    for (const auto& [id, action] : m_actions) {
      if (action) UpdateAction(id, action);
    }
    for (const auto& [id, widget] : m_widgets) {
      if (widget) widget->setEnabled(m_router.Query(id).enabled);
    }
    for (const auto& [id, pane] : m_panes) {
      if (!pane) continue;
      const CmdState state = m_router.Query(id);
      if (state.text && pane->text() != QString::fromStdString(*state.text)) {
        pane->setText(QString::fromStdString(*state.text));
      }
    }
  } catch (...) {
    // An update handler failed: the controls keep the states they had.
  }
}

void QtCommandBinder::ScheduleIdleUpdate() {
  if (!m_idle.isActive()) m_idle.start();
}

bool QtCommandBinder::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
      ScheduleIdleUpdate();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
