// Message boxes and the modal service dialogs, callable from any thread.
#pragma once

#include <string>

#include "platform/service_forms.h"

namespace pellamar {

enum class PromptIcon { Information, Warning, Error, Question };
// YesNoDefaultNo: a question whose default button (Enter) is No.
enum class PromptButtons { Ok, YesNo, YesNoDefaultNo };
enum class PromptAnswer { Ok, Yes, No, Cancel };

// Every call blocks the caller until the user has answered; the box or dialog itself runs on the
// user-interface thread. Texts are UTF-8 and shown as plain text.
class Prompts {
 public:
  virtual ~Prompts() = default;
  // An empty caption means the program's name.
  virtual PromptAnswer MessageBox(const std::string& text, const std::string& caption,
                                  PromptIcon icon, PromptButtons buttons) = 0;
  // True when the user confirmed with OK; the form then holds the entries.
  virtual bool EditModelSettings(ModelSettingsForm& form) = 0;
  virtual bool EditProductSettings(ProductSettingsForm& form) = 0;
};

}  // namespace pellamar
