// The window of "Delete or Move Unused Remote Reference Files".
#include "App/ui/DelRmtFileWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "App/ui/SlotGuard.h"

DelRmtFileWindow::DelRmtFileWindow(CDelRmtFileDlg& logic, UiServices& ui, QWidget* parent)
    : QDialog(parent),
      m_logic(logic),
      m_ui(ui),
      m_list(new QListWidget(this)),
      m_move(new QPushButton(QStringLiteral("Move Unused Files..."), this)),
      m_delete(new QPushButton(QStringLiteral("Delete Unused Files"), this)) {
  setWindowTitle(QStringLiteral("Delete or Move Unused Remote Reference Files"));
  m_list->setMinimumSize(520, 240);
  m_delete->setDefault(true);
  // Fills the list, and sets the delete and move buttons from it, before the layout is built.
  FillList();
  auto* exit = new QPushButton(QStringLiteral("Exit"), this);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {m_delete, m_move, exit}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Unused Remote Reference Files"), this));
  layout->addWidget(m_list);
  layout->addLayout(buttons);

  connect(m_delete, &QPushButton::clicked, this, &DelRmtFileWindow::accept);
  connect(m_move, &QPushButton::clicked, this, [this] {
    RunGuarded(m_ui, [&] {
      m_logic.OnMoveFiles();
      // Reloaded after a move so that the moved files leave the list and, once none is left, the
      // buttons grey out.
      FillList();
    });
  });
  connect(exit, &QPushButton::clicked, this, &DelRmtFileWindow::reject);
}

void DelRmtFileWindow::FillList() {
  // Cleared first so that a refill does not list a file twice.
  m_list->clear();
  for (const std::string& path : m_logic.Paths()) m_list->addItem(QString::fromStdString(path));
  const bool files = !m_logic.Paths().empty();
  m_delete->setEnabled(files);
  m_move->setEnabled(files);
  // Enter then ends the dialog, as "Exit" does.
  m_delete->setDefault(files);
}

void DelRmtFileWindow::accept() {
  // With nothing left to delete, Enter and the delete path end the dialog as Exit does.
  if (m_logic.Paths().empty()) {
    reject();
    return;
  }
  RunGuarded(m_ui, [&] {
    // The dialog closes with OK only when the logic's OnOK returns true.
    if (m_logic.OnOK()) QDialog::accept();
  });
}
