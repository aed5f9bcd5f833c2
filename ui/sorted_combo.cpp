#include "ui/sorted_combo.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace pellamar {

int AddItemSorted(QComboBox* combo, const QString& text) {
  int index = 0;
  while (index < combo->count() &&
         QString::compare(combo->itemText(index), text, Qt::CaseInsensitive) <= 0) {
    ++index;
  }
  // An empty list would make its first item current: keep the combo as the caller left it.
  const int current = combo->currentIndex();
  const QString editText = combo->isEditable() ? combo->currentText() : QString();
  QSignalBlocker blocker(combo);
  combo->insertItem(index, text);
  combo->setCurrentIndex(current < index ? current : current + 1);
  if (combo->isEditable()) combo->setEditText(editText);
  return index;
}

}  // namespace pellamar
