// Combo boxes whose list keeps its items sorted.
#pragma once

#include <QString>

class QComboBox;

namespace pellamar {

// Inserts text at its place in the alphabetical order (letter case ignored), after equal items;
// returns its index. Does not change the current item or the edit text.
int AddItemSorted(QComboBox* combo, const QString& text);

}  // namespace pellamar
