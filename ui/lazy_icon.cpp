/*
 * Defers painting an icon: the engine forwards each drawing or size request to a real icon, which
 * Icon() obtains from the stored function when first asked.
 */
#include "ui/lazy_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <memory>
#include <utility>

namespace pellamar {
namespace {

class LazyIconEngine final : public QIconEngine {
 public:
  explicit LazyIconEngine(std::function<QIcon()> paint)
      : state_(std::make_shared<State>(State{std::move(paint), QIcon()})) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  // The copy takes over the shared_ptr, not the State, so a clone made before the first painting
  // still profits from it.
  QIconEngine* clone() const override { return new LazyIconEngine(*this); }
  QString key() const override { return QStringLiteral("PellamarLazyIcon"); }

 private:
  struct State {
    std::function<QIcon()> paint;
    QIcon icon;
  };

  const QIcon& Icon() {
    // A null result is not remembered as done: the function is called again at the next use. An
    // empty function leaves the icon null.
    if (state_->icon.isNull() && state_->paint) state_->icon = state_->paint();
    return state_->icon;
  }

  // Shared by the clones, so the icon is painted once.
  std::shared_ptr<State> state_;
};

}  // namespace

// QIcon takes ownership of the engine.
QIcon LazyIcon(std::function<QIcon()> paint) { return QIcon(new LazyIconEngine(std::move(paint))); }

}  // namespace pellamar
