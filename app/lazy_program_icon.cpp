/*
 * Wraps an icon in an engine that puts off making it: drawing and size requests go through Icon(),
 * which fills a shared holder on the first call and reuses it afterwards.
 */
#include "app/lazy_program_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <memory>

#include "ui/artwork.h"

namespace pellamar {
namespace {

class LazyIconEngine final : public QIconEngine {
 public:
  LazyIconEngine() : icon_(std::make_shared<QIcon>()) {}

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
  // The copy shares the holder, not a finished icon: whichever clone is asked first fills it for
  // the others.
  QIconEngine* clone() const override { return new LazyIconEngine(*this); }
  QString key() const override { return QStringLiteral("PellamarLazyProgramIcon"); }

 private:
  const QIcon& Icon() {
    if (icon_->isNull()) *icon_ = ProgramIcon();
    return *icon_;
  }

  // Shared by the clones, so the icon is painted once.
  std::shared_ptr<QIcon> icon_;
};

}  // namespace

// QIcon takes ownership of the engine.
QIcon LazyProgramIcon() { return QIcon(new LazyIconEngine); }

}  // namespace pellamar
