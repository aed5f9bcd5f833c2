// Upper-case input for edits and editable combo boxes.
#pragma once

#include <QValidator>

namespace pellamar {

// Turns every typed or pasted letter into upper case and keeps the cursor behind the typed text;
// accepts any text.
class UpperCaseValidator : public QValidator {
 public:
  explicit UpperCaseValidator(QObject* parent = nullptr);
  State validate(QString& input, int& position) const override;
  void fixup(QString& input) const override;
};

}  // namespace pellamar
