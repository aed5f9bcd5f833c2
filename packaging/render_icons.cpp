// Build tool: writes the program icon, as the program paints it, into a hicolor icon tree.
//   render_icons <folder> <name> <size>...
// gives <folder>/<size>x<size>/apps/<name>.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "ui/artwork.h"

namespace {

// Qt's notes about the offscreen platform's surroundings say nothing about the icons.
void OnlyFailures(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: render_icons <folder> <name> <size>...\n");
    return 2;
  }
  // No display is needed to paint into pixmaps.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(OnlyFailures);
  int qtArgc = 1;
  QGuiApplication application(qtArgc, argv);
  const QIcon icon = pellamar::PaintedProgramIcon();
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    const QPixmap pixmap = icon.pixmap(QSize(size, size), 1.0);
    const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    if (size <= 0 || pixmap.size() != QSize(size, size) || !QDir().mkpath(apps) ||
        !pixmap.save(apps + QStringLiteral("/%1.png").arg(name))) {
      std::fprintf(stderr, "render_icons: cannot write the %s icon of %d pixels\n", argv[2], size);
      return 1;
    }
  }
  return 0;
}
