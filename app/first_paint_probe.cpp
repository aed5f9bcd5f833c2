/*
 * Reports when a window is first painted: an event filter on the window notices the paint event,
 * queues the report and lets the event through. The caller's follow-up runs after the line is out.
 */
#include "app/first_paint_probe.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <utility>

namespace pellamar {
namespace {

long long MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // For example, 12 s and 5 ns give 12000000005.
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

class FirstPaintFilter : public QObject {
 public:
  FirstPaintFilter(QWidget& window, std::function<void()> then)
      : QObject(&window), then_(std::move(then)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || seen_) return QObject::eventFilter(watched, event);
    // Set before queueing, so a repaint in between cannot queue a second report.
    seen_ = true;
    // Queued: runs once the whole paint pass, children included, is done.
    QMetaObject::invokeMethod(
        this,
        [this] {
          std::printf("first_paint_ns %lld\n", MonotonicNanoseconds());
          std::fflush(stdout);
          if (then_) then_();
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  std::function<void()> then_;
  bool seen_ = false;
};

}  // namespace

void ReportFirstPaint(QWidget& window, std::function<void()> then) {
  // The window is the filter's parent and deletes it.
  window.installEventFilter(new FirstPaintFilter(window, std::move(then)));
}

}  // namespace pellamar
