/*
 * Filters key presses on a dialog's controls and replaces a plain Enter by a Tab sent to the same
 * control.
 */
#include "ui/enter_moves_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace pellamar {

EnterMovesFocus::EnterMovesFocus(QWidget* dialog, QAbstractButton* okButton)
    : QObject(dialog), dialog_(dialog), okButton_(okButton) {}

void EnterMovesFocus::Install(QWidget* dialog, QAbstractButton* okButton) {
  auto* filter = new EnterMovesFocus(dialog, okButton);
  for (QWidget* control : dialog->findChildren<QWidget*>()) control->installEventFilter(filter);
}

bool EnterMovesFocus::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // The keypad's Enter carries KeypadModifier, so that one is ignored; Shift+Enter and the like
  // pass through unchanged.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  if (QApplication::activePopupWidget() != nullptr) return false;
  QWidget* focus = dialog_->focusWidget();
  if (focus == nullptr || focus == okButton_) return false;
  // The focused control handles a Tab as it always does: it moves the focus along the tab order.
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  // Delivered at once, so a local event is enough. It passes this filter again and gets through,
  // its key being Tab.
  QCoreApplication::sendEvent(watched, &tab);
  // Swallows the Enter, which would otherwise reach the dialog and press its default button.
  return true;
}

}  // namespace pellamar
