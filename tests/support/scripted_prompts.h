// Prompts for tests: records every box and answers from a script.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "platform/prompts.h"

namespace pellamar {

struct PromptRecord {
  std::string text;
  std::string caption;
  PromptIcon icon = PromptIcon::Information;
  PromptButtons buttons = PromptButtons::Ok;
  PromptAnswer answer = PromptAnswer::Ok;  // what the box answered
};

// Thread-safe; workers ask, the test scripts and inspects. Nothing blocks.
//
// A message box takes the next queued answer; with the queue empty, the responder when one is
// set, else OK for an OK box and No for a question. The service dialogs run their callback,
// which may edit the form and returns true for OK; without one they count as cancelled.
// Callbacks run outside the lock, on the asking thread.
class ScriptedPrompts final : public Prompts {
 public:
  using Responder = std::function<PromptAnswer(const PromptRecord&)>;

  PromptAnswer MessageBox(const std::string& text, const std::string& caption, PromptIcon icon,
                          PromptButtons buttons) override;
  bool EditModelSettings(ModelSettingsForm& form) override;
  bool EditProductSettings(ProductSettingsForm& form) override;

  // Answers for the next boxes, in order.
  void QueueAnswer(PromptAnswer answer);
  void QueueAnswers(std::initializer_list<PromptAnswer> answers);
  // Answers the boxes the queue does not; it sees the box's record (answer not yet set).
  void SetResponder(Responder responder);
  void OnModelSettings(std::function<bool(ModelSettingsForm&)> edit);
  void OnProductSettings(std::function<bool(ProductSettingsForm&)> edit);

  std::vector<PromptRecord> Boxes();
  std::vector<std::string> BoxTexts();
  size_t BoxCount();
  int ModelSettingsShown();
  int ProductSettingsShown();
  // Drops the callbacks (e.g. before the objects they use go away); answers become the defaults.
  void ClearCallbacks();

 private:
  std::mutex mutex_;
  std::deque<PromptAnswer> answers_;                              // guarded by mutex_
  Responder responder_;                                           // guarded by mutex_
  std::function<bool(ModelSettingsForm&)> editModel_;             // guarded by mutex_
  std::function<bool(ProductSettingsForm&)> editProduct_;         // guarded by mutex_
  std::vector<PromptRecord> boxes_;                               // guarded by mutex_
  int modelShown_ = 0;                                            // guarded by mutex_
  int productShown_ = 0;                                          // guarded by mutex_
};

}  // namespace pellamar
