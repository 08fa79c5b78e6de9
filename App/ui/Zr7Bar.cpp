// The plot toolbar.
#include "App/ui/Zr7Bar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFontMetrics>
#include <QPalette>
#include <QSignalBlocker>

#include "App/core/CommandIds.h"
#include "App/ui/Icons.h"
#include "App/core/Zr7ProDoc.h"
#include "platform/dc/DcTypes.h"
#include "platform/qt/QtCommandBinder.h"
#include "platform/qt/QtDc.h"

// The constructor adds six command buttons and four boxes, with separators between them. It then
// connects each box's activated signal to its handler. m_font is built before any box because
// AddBox both sets this font on each box and sizes the box by it.
CZr7Bar::CZr7Bar(CZr7ProDoc& doc, QtCommandBinder& binder, std::function<void()> afterChoice, QWidget* parent)
    : QToolBar(QStringLiteral("Plot"), parent),
      m_doc(doc),
      m_binder(binder),
      m_afterChoice(std::move(afterChoice)),
      m_font(MapDcFont(DcPointFont("MS Sans Serif", 80))) {
  setObjectName(QStringLiteral("PlotToolBar"));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Each button says on hover what it does; the resource's last button
  // (32853) has no command and is not shown.
  AddButton(Cmd::MouseEdit, {}, QStringLiteral("Mouse Edit: Clicks Enable or Disable Points and Sites"));
  addSeparator();
  // Only this button has a prompt; the others pass an empty one, so their status tip falls back to
  // the tool tip.
  AddButton(Cmd::PrevStation, QStringLiteral("Previous Station"),
            QStringLiteral("Previous Site, Test, Record, Page or File Group"));
  addSeparator();
  AddButton(Cmd::NextStation, {}, QStringLiteral("Next Site, Test, Record, Page or File Group"));
  addSeparator();
  AddButton(Cmd::PlayTs, {}, QStringLiteral("Play or Stop the Time Series"));
  addSeparator();
  AddButton(Cmd::ToggleEnable, {}, QStringLiteral("Enable or Disable the Shown Site, Record or File Group"));
  addSeparator();
  AddButton(Cmd::SwitchDisplay, {},
            QStringLiteral("Switch Display: Curves or Site Map, Time or Spectrum; End Stack Editing"));
  addSeparator();
  m_plotType = AddBox(Cmd::PlotTypeBox, 36,
                      {"Impedance Curves", "Impedance Polars", "Tipper Curves", "Tipper Polars",
                       "Apparent Resistivity", "Impedance Phase", "Bostick Transform",
                       "Imp. Strike And Skew & Beta", "EMAP Section", "Site Location Map", "Time Series",
                       "Parllel Noise", "Short Circuit Noise"},
                      "Select Plot Type", "Plot Type");
  // A page that is none of the items shows its name as the box's text
  // (QComboBox's placeholder, shown while no item is selected), in the
  // colour of an item's text rather than the grey of a hint.
  QPalette palette = m_plotType->palette();
  // The colour is copied in all three groups, so a page name stays in text colour when the window
  // is inactive or the box is disabled.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::PlaceholderText, palette.color(group, QPalette::ButtonText));
  }
  m_plotType->setPalette(palette);
  addSeparator();
  m_rotation = AddBox(Cmd::RotationBox, 20, {"Original Axis", "Max Zxy", "Max Zyx", "Fixed Strike", "Swap"},
                      "Impedance Rotation", "Rotation");
  addSeparator();
  m_refType = AddBox(Cmd::RefTypeBox, 20, {"Remote", "Local H", "Local E", "Scalar"},
                     "Select Impedance Reference Type", "Reference");
  addSeparator();
  m_layout = AddBox(Cmd::LayoutBox, 15,
                    {"1X1", "1X2", "2X2", "2X3", "3X3", "3X4", "4X4", "4X5", "5X5", "5X6", "6X6"}, "Plot Layout",
                    "Layout");
  // activated fires only when the user picks an item, including one already selected, so choosing
  // the same item again runs the handler again.
  connect(m_plotType, &QComboBox::activated, this, &CZr7Bar::OnSelChangePlotType);
  connect(m_rotation, &QComboBox::activated, this, &CZr7Bar::OnSelEndOkRotation);
  connect(m_refType, &QComboBox::activated, this, &CZr7Bar::OnSelEndOkRefType);
  connect(m_layout, &QComboBox::activated, this, &CZr7Bar::OnSelChangeLayout);
}

void CZr7Bar::AddButton(int id, const QString& prompt, const QString& tip) {
  // The action is bound to the command id. AddButton then adds icon, tip and status tip, and puts
  // the action on the bar.
  QAction* action = m_binder.AddAction(id, prompt, false, this);
  action->setIcon(ToolbarIcon(id));
  action->setToolTip(tip);
  // An empty prompt leaves the tool tip as the status tip.
  action->setStatusTip(prompt.isEmpty() ? tip : prompt);
  addAction(action);
}

QComboBox* CZr7Bar::AddBox(int id, int widthChars, const QStringList& items, const QString& prompt,
                           const QString& tip) {
  // The toolbar is the box's parent and owns it.
  auto* box = new QComboBox(this);
  box->setFont(m_font);
  box->addItems(items);
  // No item starts selected, so the plot-type box shows only its placeholder until SyncSelections
  // sets an index.
  box->setCurrentIndex(-1);
  box->setMaxVisibleItems(11);
  box->setFocusPolicy(Qt::ClickFocus);
  box->setMinimumContentsLength(1);
  // The width is fixed at widthChars average characters, e.g. 36 characters at 6 px each gives a
  // 216-px plot-type box.
  box->setFixedWidth(QFontMetrics(m_font).averageCharWidth() * widthChars);
  // Every box's drop-down list is at least as wide as the longest plot-type name plus 24 px, so a
  // list can be wider than its box.
  box->view()->setMinimumWidth(QFontMetrics(m_font).horizontalAdvance(QStringLiteral("Imp. Strike And Skew & Beta")) + 24);
  box->setStatusTip(prompt);
  if (!tip.isEmpty()) box->setToolTip(tip);
  // The name is the command id, e.g. an id of 129 gives "box129".
  box->setObjectName(QStringLiteral("box%1").arg(id));
  addWidget(box);
  m_binder.AddWidget(id, box);
  return box;
}

void CZr7Bar::SyncSelections(const BarSelection& selection) {
  // An empty optional leaves the box as it is. An index below 0 or at or past count() selects
  // nothing, e.g. 11 on the 11-item layout box gives -1.
  const auto set = [](QComboBox* box, const std::optional<int>& index) {
    if (!index) return;
    // With signals blocked, no listener sees the change as a choice.
    const QSignalBlocker block(box);
    box->setCurrentIndex(*index >= 0 && *index < box->count() ? *index : -1);
  };
  if (selection.plotTypeName) {
    // Before the index: emptying the name of a box that selects no item
    // makes it select its first.
    const QSignalBlocker block(m_plotType);
    m_plotType->setPlaceholderText(QString::fromStdString(*selection.plotTypeName));
  }
  set(m_plotType, selection.plotType);
  set(m_rotation, selection.rotation);
  set(m_refType, selection.reference);
  set(m_layout, selection.layout);
}

void CZr7Bar::OnSelChangePlotType(int index) {
  // The picked row is 0-based, e.g. "Time Series" is 10. The document's handler runs inside the
  // binder's Guard, and afterChoice runs once Guard returns.
  m_binder.Guard([this, index] { m_doc.OnSelChangePlotType(index); });
  if (m_afterChoice) m_afterChoice();
}

void CZr7Bar::OnSelEndOkRotation(int index) {
  // "Swap" arrives as 4.
  m_binder.Guard([this, index] { m_doc.OnSelEndOkRotation(index); });
  if (m_afterChoice) m_afterChoice();
}

void CZr7Bar::OnSelEndOkRefType(int index) {
  // "Scalar" arrives as 3.
  m_binder.Guard([this, index] { m_doc.OnSelEndOkRefType(index); });
  if (m_afterChoice) m_afterChoice();
}

void CZr7Bar::OnSelChangeLayout(int index) {
  // "2X3" arrives as 3, "6X6" as 10.
  m_binder.Guard([this, index] { m_doc.OnSelChangeLayout(index); });
  if (m_afterChoice) m_afterChoice();
}
