// The plot toolbar (CZr7Bar): its buttons, and four drop-down boxes that act
// on the document: plot type (129), rotation (130), reference type (131)
// and multi-site layout (132). Only a user's choice runs a box's handler;
// the document's synchronisation (SyncSelections) runs none.
#pragma once

#include <QComboBox>
#include <QToolBar>

#include <functional>

#include "App/core/DocListener.h"

class CZr7ProDoc;
class QtCommandBinder;

class CZr7Bar : public QToolBar {
 public:
  // afterChoice runs after each box handler (focus back to the view).
  CZr7Bar(CZr7ProDoc& doc, QtCommandBinder& binder, std::function<void()> afterChoice, QWidget* parent);

  void SyncSelections(const BarSelection& selection);

  QComboBox* PlotTypeBox() const { return m_plotType; }
  QComboBox* RotationBox() const { return m_rotation; }
  QComboBox* RefTypeBox() const { return m_refType; }
  QComboBox* LayoutBox() const { return m_layout; }

  void OnSelChangePlotType(int index);
  void OnSelEndOkRotation(int index);
  void OnSelEndOkRefType(int index);
  void OnSelChangeLayout(int index);

 private:
  QComboBox* AddBox(int id, int widthChars, const QStringList& items, const QString& prompt, const QString& tip);
  // A button of a command with its prompt (the action's text; may be
  // empty) and the tool tip that says what it does.
  void AddButton(int id, const QString& prompt, const QString& tip);

  CZr7ProDoc& m_doc;
  QtCommandBinder& m_binder;
  std::function<void()> m_afterChoice;
  QFont m_font;
  QComboBox* m_plotType = nullptr;
  QComboBox* m_rotation = nullptr;
  QComboBox* m_refType = nullptr;
  QComboBox* m_layout = nullptr;
};
