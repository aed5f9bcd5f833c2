/*
 * Answers prompts in place of a user, from state the test supplies, with one mutex around all of
 * it. The setters store answers and callbacks; the asking calls use them and leave records and
 * counts behind. The getters return copies, so a test can inspect a snapshot while workers go on
 * asking.
 */
#include "support/scripted_prompts.h"

#include <utility>

namespace pellamar {

PromptAnswer ScriptedPrompts::MessageBox(const std::string& text, const std::string& caption,
                                         PromptIcon icon, PromptButtons buttons) {
  PromptRecord record{text, caption, icon, buttons, PromptAnswer::Ok};
  Responder responder;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!answers_.empty()) {
    record.answer = answers_.front();
    answers_.pop_front();
  } else if (responder_) {
    // The copy keeps the callable alive after the unlock. The mutex is not recursive, so a
    // responder could not call BoxCount() or SetResponder() if the lock were still held.
    responder = responder_;
    lock.unlock();
    record.answer = responder(record);
    lock.lock();
  } else {
    record.answer = buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
  }
  // Recorded only once the answer is known: a responder does not find its own box in Boxes(), and
  // boxes asked at the same time are listed in the order they were answered.
  boxes_.push_back(record);
  return record.answer;
}

bool ScriptedPrompts::EditModelSettings(ModelSettingsForm& form) {
  std::function<bool(ModelSettingsForm&)> edit;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the callback runs and also without one, so a cancelled dialog still counts as
    // shown.
    ++modelShown_;
    edit = editModel_;
  }
  return edit ? edit(form) : false;
}

bool ScriptedPrompts::EditProductSettings(ProductSettingsForm& form) {
  std::function<bool(ProductSettingsForm&)> edit;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++productShown_;
    edit = editProduct_;
  }
  return edit ? edit(form) : false;
}

void ScriptedPrompts::QueueAnswer(PromptAnswer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(answer);
}

void ScriptedPrompts::QueueAnswers(std::initializer_list<PromptAnswer> answers) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.insert(answers_.end(), answers);
}

void ScriptedPrompts::SetResponder(Responder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_ = std::move(responder);
}

void ScriptedPrompts::OnModelSettings(std::function<bool(ModelSettingsForm&)> edit) {
  std::lock_guard<std::mutex> lock(mutex_);
  editModel_ = std::move(edit);
}

void ScriptedPrompts::OnProductSettings(std::function<bool(ProductSettingsForm&)> edit) {
  std::lock_guard<std::mutex> lock(mutex_);
  editProduct_ = std::move(edit);
}

std::vector<PromptRecord> ScriptedPrompts::Boxes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}

std::vector<std::string> ScriptedPrompts::BoxTexts() {
  std::vector<std::string> texts;
  // Boxes() takes the lock itself, so holding it here would deadlock.
  for (const auto& box : Boxes()) texts.push_back(box.text);
  return texts;
}

size_t ScriptedPrompts::BoxCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_.size();
}

int ScriptedPrompts::ModelSettingsShown() {
  std::lock_guard<std::mutex> lock(mutex_);
  return modelShown_;
}

int ScriptedPrompts::ProductSettingsShown() {
  std::lock_guard<std::mutex> lock(mutex_);
  return productShown_;
}

// Queued answers, records and counts stay.
void ScriptedPrompts::ClearCallbacks() {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_ = nullptr;
  editModel_ = nullptr;
  editProduct_ = nullptr;
}

}  // namespace pellamar
