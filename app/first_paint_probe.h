// For the start-up benchmark: the moment a window has been painted for the first time.
#pragma once

#include <functional>

class QWidget;

namespace pellamar {

// The environment variable that makes Pellamar report its first paint and end right after it;
// read only by the start-up benchmark (bench/), never set in ordinary runs.
inline constexpr const char* kFirstPaintVariable = "PELLAMAR_BENCH_FIRST_PAINT";

// Once `window` has been painted for the first time (its paint event and those of its children
// handled), writes "first_paint_ns <n>" to standard output, n being the monotonic clock in
// nanoseconds (CLOCK_MONOTONIC, comparable between processes), and then calls `then`.
void ReportFirstPaint(QWidget& window, std::function<void()> then);

}  // namespace pellamar
