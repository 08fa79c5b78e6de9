// The about box: title, product line, build date and "Close".
#include "App/ui/AboutDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef ZR7PRO_VERSION
// Applies only when the build defines no version of its own; the macro is pasted into the title
// label's literal below.
#define ZR7PRO_VERSION "1.0"
#endif

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Zr7Pro"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Zr7Pro, Version " ZR7PRO_VERSION), this));
  layout->addWidget(new QLabel(QStringLiteral("The field companion of the Zr7 magnetotelluric recorder"), this));
  // __DATE__ is the date this file was compiled, so the label shows when this translation unit was
  // last built.
  layout->addWidget(new QLabel(QStringLiteral("Built " __DATE__), this));
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
  // Return presses Close; its AcceptRole makes the box emit accepted, which the next line turns
  // into accept().
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}
