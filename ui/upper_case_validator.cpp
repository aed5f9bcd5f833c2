#include "ui/upper_case_validator.h"

namespace pellamar {

UpperCaseValidator::UpperCaseValidator(QObject* parent) : QValidator(parent) {}

QValidator::State UpperCaseValidator::validate(QString& input, int&) const {
  input = input.toUpper();
  return Acceptable;
}

void UpperCaseValidator::fixup(QString& input) const { input = input.toUpper(); }

}  // namespace pellamar
