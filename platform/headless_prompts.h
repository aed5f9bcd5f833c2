// Prompts for a run that nobody watches (offscreen or minimal display platform).
#pragma once

#include <iosfwd>
#include <mutex>
#include <string>

#include "platform/prompts.h"

namespace pellamar {

// Thread-safe. Every message box is written to the stream as one entry; information, warning
// and error boxes count as answered OK, questions as answered No, and the service dialogs as
// cancelled (the form is left as it was). The stream must outlive the object.
class HeadlessPrompts final : public Prompts {
 public:
  // programName stands in for an empty caption.
  explicit HeadlessPrompts(std::string programName = "Pellamar");
  HeadlessPrompts(std::string programName, std::ostream& out);

  PromptAnswer MessageBox(const std::string& text, const std::string& caption, PromptIcon icon,
                          PromptButtons buttons) override;
  bool EditModelSettings(ModelSettingsForm& form) override;
  bool EditProductSettings(ProductSettingsForm& form) override;

 private:
  void Write(const std::string& entry);

  std::string programName_;
  std::ostream& out_;
  std::mutex mutex_;  // keeps the entries of concurrent callers whole
};

}  // namespace pellamar
