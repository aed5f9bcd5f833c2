#include "ui/upper_case_validator.h"

namespace pellamar {

UpperCaseValidator::UpperCaseValidator(QObject* parent) : QValidator(parent) {}

QValidator::State UpperCaseValidator::validate(QString& input, int& position) const {
  // A letter may grow in upper case (a sharp s becomes SS): the cursor stays behind what was typed.
  position = static_cast<int>(input.left(position).toUpper().size());
  input = input.toUpper();
  return Acceptable;
}

void UpperCaseValidator::fixup(QString& input) const { input = input.toUpper(); }

}  // namespace pellamar
