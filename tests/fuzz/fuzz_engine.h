// A DownloadEngine for fuzz targets: in-memory profile, virtual clock, no window, and prompts
// whose answers and form entries come from the fuzz input.
#pragma once

#include <memory>

#include "engine/download_engine.h"
#include "fuzz_support.h"
#include "platform/memory_profile.h"
#include "platform/virtual_clock.h"

namespace pellamar::fuzz {

// Message boxes: questions answered Yes or No by the input, the others OK. The service dialogs
// confirm at most kMaxEdits times per object (then they count as cancelled), each time either
// keeping the form or changing entries to texts of the input, so that every check loop ends.
class FuzzPrompts final : public Prompts {
 public:
  static constexpr int kMaxEdits = 4;

  explicit FuzzPrompts(FuzzInput& input) : input_(input) {}

  PromptAnswer MessageBox(const std::string& text, const std::string& caption, PromptIcon icon,
                          PromptButtons buttons) override;
  bool EditModelSettings(ModelSettingsForm& form) override;
  bool EditProductSettings(ProductSettingsForm& form) override;

  int boxes() const { return boxes_; }
  const std::string& lastBoxText() const { return lastBoxText_; }
  // The vendor list the product identity dialog was last shown with.
  const std::vector<std::string>& lastVendorList() const { return lastVendorList_; }

 private:
  FuzzInput& input_;
  int edits_ = 0;
  int boxes_ = 0;
  std::string lastBoxText_;
  std::vector<std::string> lastVendorList_;
};

// Build the engine after filling the profile (the engine reads it when built).
struct FuzzEngine {
  explicit FuzzEngine(FuzzInput& input) : prompts(input) {}

  DownloadEngine& Build(ScanLibrary* library, bool factoryToolFound = false);

  MemoryProfile profile;
  VirtualClock clock;
  FuzzPrompts prompts;
  std::unique_ptr<DownloadEngine> engine;
};

}  // namespace pellamar::fuzz
