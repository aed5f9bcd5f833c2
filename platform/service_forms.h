// What the two service dialogs show and give back: the model settings and the product identity.
// The service jobs fill a form from the scanner and read the user's entries from it.
#pragma once

#include <string>
#include <vector>

namespace pellamar {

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

}  // namespace pellamar
