// Zelvane: the program a user starts. It takes no command-line options; its
// program folder is the folder that holds the executable, where it keeps the
// working setup file, the output file and the event log.
#include <QApplication>

#include "ui/mainwindow/program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zelvane"));
  QApplication::setQuitOnLastWindowClosed(false);
  zelvane::ui::Program program(QCoreApplication::applicationDirPath().toStdString());
  program.Start();
  // Closing the database window before its OK ends the program too.
  QObject::connect(program.databaseWindow(), &QObject::destroyed, &app, [&program] {
    if (!program.mainWindow().isVisible() && !program.ShutDown()) program.Shutdown();
  });
  return QApplication::exec();
}
