/*
 * Answers the engine's prompts from the fuzz input and builds the engine under test. A prompt
 * first checks the texts the engine hands it, then draws its answer from the input, so the order
 * of prompts decides which bytes answer which question. Both edit dialogs share one count of
 * edits.
 */
#include "fuzz_engine.h"

namespace pellamar::fuzz {

PromptAnswer FuzzPrompts::MessageBox(const std::string& text, const std::string& /*caption*/,
                                     PromptIcon /*icon*/, PromptButtons buttons) {
  ++boxes_;
  lastBoxText_ = text;
  FUZZ_CHECK(!text.empty(), "a message box without text");
  FUZZ_CHECK(IsUtf8(text), "box text is not UTF-8: " + Quote(text));
  if (buttons != PromptButtons::Ok) return input_.Bool() ? PromptAnswer::Yes : PromptAnswer::No;
  return PromptAnswer::Ok;
}

bool FuzzPrompts::EditModelSettings(ModelSettingsForm& form) {
  for (const std::string* entry : {&form.boardType, &form.revision, &form.variant,
                                   &form.macAddress, &form.keyboardSwitch}) {
    FUZZ_CHECK(IsUtf8(*entry), "model form entry is not UTF-8: " + Quote(*entry));
  }
  // The count goes up even when the form is then cancelled. From the fifth call on, the short
  // circuit returns false without taking input.
  if (++edits_ > kMaxEdits || !input_.Bool()) return false;
  const uint8_t change = input_.Byte();
  // Each bit replaces one entry, so 0x05 changes board type and variant only. AsTyped keeps the
  // entries valid UTF-8, which the check above needs if the form is shown again.
  if (change & 0x01) form.boardType = AsTyped(input_.Text(8));
  if (change & 0x02) form.revision = AsTyped(input_.Text(8));
  if (change & 0x04) form.variant = AsTyped(input_.Text(4));
  if (change & 0x08) form.macAddress = AsTyped(input_.Text(24));
  if (change & 0x10) form.keyboardSwitch = AsTyped(input_.Text(4));
  return true;
}

bool FuzzPrompts::EditProductSettings(ProductSettingsForm& form) {
  for (const std::string& entry : form.vendorList) {
    FUZZ_CHECK(IsUtf8(entry), "vendor entry is not UTF-8: " + Quote(entry));
  }
  FUZZ_CHECK(IsUtf8(form.vendorText), "vendor text is not UTF-8: " + Quote(form.vendorText));
  FUZZ_CHECK(IsUtf8(form.serialNumber), "serial number is not UTF-8: " + Quote(form.serialNumber));
  lastVendorList_ = form.vendorList;
  if (++edits_ > kMaxEdits || !input_.Bool()) return false;
  const uint8_t change = input_.Byte();
  // A pick from the list wins over typed text: 0x03 picks. With an empty list 0x03 types instead,
  // as Below cannot take a count of zero.
  if ((change & 0x01) && !form.vendorList.empty()) {
    form.vendorText = form.vendorList[input_.Below(form.vendorList.size())];
  } else if (change & 0x02) {
    form.vendorText = AsTyped(input_.Text(40));
  }
  if (change & 0x04) form.serialNumber = AsTyped(input_.Text(20));
  return true;
}

// The engine gets pointers to this object's own members, so the object must stay in place while
// the engine lives. A second call replaces the engine and ends the reference returned before.
DownloadEngine& FuzzEngine::Build(ScanLibrary* library, bool factoryToolFound) {
  EngineEnvironment environment;
  environment.profile = &profile;
  environment.clock = &clock;
  environment.prompts = &prompts;
  environment.scanLibrary = library;
  environment.probeFactoryTool = [factoryToolFound] { return factoryToolFound; };
  engine = std::make_unique<DownloadEngine>(std::move(environment));
  return *engine;
}

}  // namespace pellamar::fuzz
