// Message boxes and the modal service dialogs, callable from any thread.
#pragma once

#include <string>
#include <vector>

namespace pellamar {

enum class PromptIcon { Information, Warning, Error, Question };
// YesNoDefaultNo: a question whose default button (Enter) is No.
enum class PromptButtons { Ok, YesNo, YesNoDefaultNo };
enum class PromptAnswer { Ok, Yes, No, Cancel };

// Data exchanged with the model settings dialog ("Change Model Settings", dialog 130).
struct ModelSettingsForm {
  bool keyboardSwitchEnabled = false;
  bool macAddressEnabled = false;
  bool boardTypeEnabled = false;
  std::string boardType;
  std::string revision;
  std::string variant;
  std::string macAddress;
  std::string keyboardSwitch;
};

// Data exchanged with the product identity dialog (dialog 132).
struct ProductSettingsForm {
  bool hasVendorList = false;            // the scanner offers a vendor list
  std::vector<std::string> vendorList;   // entries as UTF-8 texts, in the scanner's order
  std::string vendorText;
  std::string serialNumber;
};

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
