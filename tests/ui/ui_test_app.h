// The QApplication of a ui test program and small helpers around the event loop.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

namespace pellamar::test {

// Created once on the main thread before the first test; kept until the process ends. Runs on
// the offscreen platform unless QT_QPA_PLATFORM names another.
class QtTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QApplication::instance() != nullptr) return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "pellamar-ui-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
};

inline ::testing::Environment* const kQtTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtTestEnvironment);

// Runs the event loop until done() holds or timeoutMs of real time have passed; done()'s result.
inline bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Saves a picture of the widget as name.png in the working directory, for a look by eye.
inline void SaveGrab(QWidget& widget, const QString& name) {
  widget.adjustSize();
  EXPECT_TRUE(widget.grab().save(name + QStringLiteral(".png"))) << name.toStdString();
}

// The object name of the widget or of its nearest named parent, leaving out the names Qt gives
// the parts of its own widgets ("qt_..."); empty when none.
inline std::string ControlName(const QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    const QString name = widget->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) return name.toStdString();
  }
  return {};
}

}  // namespace pellamar::test
