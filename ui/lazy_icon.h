// An icon painted only when it is first needed.
#pragma once

#include <QIcon>
#include <functional>

namespace pellamar {

// An icon that shows what `paint` returns, calling it at the first use (a pixmap, a size query)
// and keeping the result for every copy of the icon. A window that is never shown with its icon
// (the offscreen platform, a benchmark's first paint) never pays for it. User-interface thread.
QIcon LazyIcon(std::function<QIcon()> paint);

}  // namespace pellamar
