/*
 * Checks prompts that work without a user: message boxes are written to a stream and answered at
 * once, and the settings dialogs report a cancel. The tests read the stream back to see what would
 * have been shown.
 */
#include "platform/headless_prompts.h"

#include <sstream>

#include <gtest/gtest.h>

namespace pellamar {
namespace {

TEST(HeadlessPromptsTest, BoxesAreWrittenAndAnsweredWithoutAUser) {
  struct Row {
    PromptIcon icon;
    PromptButtons buttons;
    PromptAnswer expected;
  };
  // The answer follows the buttons, not the icon. Both yes/no kinds give No, so a question nobody
  // sees is not taken as consent.
  const Row rows[] = {
      {PromptIcon::Information, PromptButtons::Ok, PromptAnswer::Ok},
      {PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok},
      {PromptIcon::Error, PromptButtons::Ok, PromptAnswer::Ok},
      {PromptIcon::Question, PromptButtons::YesNo, PromptAnswer::No},
      {PromptIcon::Warning, PromptButtons::YesNo, PromptAnswer::No},
      {PromptIcon::Question, PromptButtons::YesNoDefaultNo, PromptAnswer::No},
  };
  for (const Row& row : rows) {
    std::ostringstream out;
    HeadlessPrompts prompts("Pellamar", out);
    EXPECT_EQ(prompts.MessageBox("FW Error (0404)!\nsecond line", "Download", row.icon,
                                 row.buttons),
              row.expected);
    EXPECT_NE(out.str().find("Download"), std::string::npos) << out.str();
    // The line break inside the text must come through unchanged.
    EXPECT_NE(out.str().find("FW Error (0404)!\nsecond line"), std::string::npos) << out.str();
  }
}

TEST(HeadlessPromptsTest, EmptyCaptionShowsTheProgramName) {
  std::ostringstream out;
  HeadlessPrompts prompts("Scanner Firmware Download", out);
  prompts.MessageBox("%s text shown as is", "", PromptIcon::Information, PromptButtons::Ok);
  // A backward search from position 0 can match only at the very start, so the program name has to
  // open the output.
  EXPECT_EQ(out.str().rfind("Scanner Firmware Download", 0), 0u) << out.str();
  // The text must not be used as a format string, where %s would ask for an argument that was not
  // passed.
  EXPECT_NE(out.str().find("%s text shown as is"), std::string::npos);
}

TEST(HeadlessPromptsTest, ServiceDialogsCountAsCancelledAndLeaveTheForm) {
  std::ostringstream out;
  HeadlessPrompts prompts("Pellamar", out);
  ModelSettingsForm model;
  model.revision = "05";
  ProductSettingsForm product;
  product.serialNumber = "ZQ1";
  EXPECT_FALSE(prompts.EditModelSettings(model));
  EXPECT_FALSE(prompts.EditProductSettings(product));
  // A cancelled dialog must leave the values that were in the form before the call.
  EXPECT_EQ(model.revision, "05");
  EXPECT_EQ(product.serialNumber, "ZQ1");
  EXPECT_FALSE(out.str().empty());
}

}  // namespace
}  // namespace pellamar
