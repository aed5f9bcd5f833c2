/*
 * Answers prompts without a user: each call formats one entry, hands it to Write and returns a
 * fixed answer, so no caller waits for input.
 */
#include "platform/headless_prompts.h"

#include <iostream>
#include <utility>

namespace pellamar {

namespace {

const char* IconWord(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Information: return "information";
    case PromptIcon::Warning: return "warning";
    case PromptIcon::Error: return "error";
    case PromptIcon::Question: return "question";
  }
  // Reached only by a value outside the enumerators, since the switch covers all four.
  return "message";
}

}  // namespace

HeadlessPrompts::HeadlessPrompts(std::string programName)
    : HeadlessPrompts(std::move(programName), std::cerr) {}

HeadlessPrompts::HeadlessPrompts(std::string programName, std::ostream& out)
    : programName_(std::move(programName)), out_(out) {}

PromptAnswer HeadlessPrompts::MessageBox(const std::string& text, const std::string& caption,
                                         PromptIcon icon, PromptButtons buttons) {
  // YesNo and YesNoDefaultNo both count as questions. With no caption, the program name "Pellamar"
  // and a Warning icon, the entry starts "Pellamar (warning): ".
  const bool question = buttons != PromptButtons::Ok;
  std::string entry = (caption.empty() ? programName_ : caption) + " (" + IconWord(icon) +
                      "): " + text;
  if (question) entry += "\n  -> answered No (nobody can answer on this display)";
  Write(entry);
  return question ? PromptAnswer::No : PromptAnswer::Ok;
}

bool HeadlessPrompts::EditModelSettings(ModelSettingsForm&) {
  Write(programName_ + ": the model settings dialog needs a display; cancelled.");
  return false;
}

bool HeadlessPrompts::EditProductSettings(ProductSettingsForm&) {
  Write(programName_ + ": the product settings dialog needs a display; cancelled.");
  return false;
}

void HeadlessPrompts::Write(const std::string& entry) {
  // Held across the insertion and the flush by std::endl, so one entry is finished before the next
  // starts.
  std::lock_guard<std::mutex> lock(mutex_);
  out_ << entry << std::endl;
}

}  // namespace pellamar
