// Message boxes and the service dialogs on Qt widgets, callable from any thread.
#pragma once

#include <memory>

#include "platform/prompts.h"
#include "ui/ui_task_queue.h"

namespace pellamar {

// Every call runs its box or dialog modally on the user-interface thread (the QApplication's
// thread) and blocks the caller until the user has answered; on that thread itself it is a
// direct call. From another thread the user-interface thread must be running its event loop and
// must not be waiting for the caller. The QApplication must outlive every call.
class QtPrompts final : public Prompts {
 public:
  // The QApplication must exist.
  QtPrompts();

  // An empty caption shows as "Pellamar". Yes/No boxes answer No when closed without a choice.
  PromptAnswer MessageBox(const std::string& text, const std::string& caption, PromptIcon icon,
                          PromptButtons buttons) override;
  // ModelSettingsDialog; the form takes the entries only when the user confirmed with OK.
  bool EditModelSettings(ModelSettingsForm& form) override;
  // ProductSettingsDialog; likewise.
  bool EditProductSettings(ProductSettingsForm& form) override;

 private:
  template <class Task>
  auto OnUiThread(Task task);

  UiTaskQueue uiThread_;  // lives on the QApplication's thread
};

// True on Qt's offscreen or minimal platform, where nobody sees or answers a window.
bool IsHeadlessPlatform();

// The prompts for this run: HeadlessPrompts on a headless platform, QtPrompts otherwise. Called
// once the QApplication exists.
std::unique_ptr<Prompts> CreatePrompts();

}  // namespace pellamar
