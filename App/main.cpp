// The program's entry point.
//
// ZR7PRO_SCREENSHOT=file.png: once the window is up, its picture is written
// to that file and the program ends; message boxes are answered with their
// default button and their texts go to the error stream (the smoke test).
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

#include <clocale>
#include <cstdlib>

#include "App/ui/MainFrame.h"
#include "App/ui/Zr7ProApp.h"
#include "libprs/common/FileHelpers.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zr7Pro"));
  // QApplication takes the user's locale; numbers in files and texts keep
  // the "C" conventions.
  std::setlocale(LC_NUMERIC, "C");

  const char* shot = std::getenv("ZR7PRO_SCREENSHOT");
  QTimer answer;
  if (shot && *shot) {
    QObject::connect(&answer, &QTimer::timeout, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        std::fprintf(stderr, "message: %s\n", box->text().toUtf8().constData());
        box->done(box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::Ok);
      }
    });
    answer.start(50);
  }

  CZr7ProApp theApp(AppFolders{SettingsFolder(), GetModuleFolder()});
  if (!theApp.InitInstance(QApplication::arguments())) return 1;

  if (shot && *shot) {
    const QString path = QString::fromLocal8Bit(shot);
    QTimer::singleShot(300, &app, [&theApp, path] {
      const bool saved = theApp.Frame().grab().save(path, "PNG");
      QApplication::exit(saved ? 0 : 2);
    });
  }
  return QApplication::exec();
}
