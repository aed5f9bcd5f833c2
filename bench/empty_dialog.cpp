// The start-up benchmark's yardstick: a minimal Qt program showing an empty dialog, which reports
// its first paint as Pellamar does (app/first_paint_probe.h) and ends right after it.
#include <QApplication>
#include <QDialog>

#include "app/first_paint_probe.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QDialog dialog;
  pellamar::ReportFirstPaint(dialog, [&dialog] { dialog.done(0); });
  return dialog.exec();
}
