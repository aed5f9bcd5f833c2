// The fleet used when no config file is named: two USB scanners, one of them on older firmware,
// and a network scanner with a host name. The sample package of qel-sim is build 12500.
#include "sim/config.h"

namespace qelsim {

// Returns a pointer to a string literal, so the text lasts as long as the program's code stays
// loaded and the caller must not free it. It is written in the config format that ParseConfig
// reads. The three scanners differ on purpose-relevant points: desk-usb already holds build 12500,
// lab-usb has 12000 and office-net 12400, so the sample package matches the first and is newer
// than the other two. Names, serial numbers and MAC addresses are distinct, which keeps the
// scanners distinguishable.
const char* DefaultFleetText() {
  return R"json({
  "timeScale": 1.0,
  "accessCode": "QEL-MAC-ACCESS-CODE1",
  "scanners": [
    {
      "name": "desk-usb",
      "connection": 1,
      "inquiry": { "vendor": "ZELMAR", "product": "QS-4100" },
      "serialNumber": "ZQ4100000017",
      "network": { "ip": "", "hostName": "" },
      "mac": "00-1B-2C-00-00-11",
      "productId": "00-SUD-A05",
      "vendors": ["ZELMAR", "OEM NORTH", "OEM SOUTH"],
      "vendor": "ZELMAR",
      "firmware": { "build": 12500 },
      "parts": [
        { "name": "main.qel", "build": 12500, "text": "Main controller 12500" },
        { "name": "scan.qel", "build": 12500, "text": "Scan engine 12500" }
      ],
      "previousBuild": "12000-main-3.21",
      "bootSeconds": 12,
      "installSecondsPerPart": 5
    },
    {
      "name": "lab-usb",
      "connection": 1,
      "inquiry": { "vendor": "ZELMAR", "product": "QS-4100" },
      "serialNumber": "ZQ4100000042",
      "network": { "ip": "", "hostName": "" },
      "mac": "00-1B-2C-00-00-42",
      "productId": "00-SUD-A05",
      "vendors": ["ZELMAR", "OEM NORTH", "OEM SOUTH"],
      "vendor": "ZELMAR",
      "firmware": { "build": 12000, "buildId": "12000-main-3.21" },
      "parts": [
        { "name": "main.qel", "build": 12000, "text": "Main controller 12000" },
        { "name": "scan.qel", "build": 12000, "text": "Scan engine 12000" }
      ],
      "bootSeconds": 12,
      "installSecondsPerPart": 5
    },
    {
      "name": "office-net",
      "connection": 4,
      "inquiry": { "vendor": "ZELMAR", "product": "QS-6200 NET" },
      "serialNumber": "ZQ6200000103",
      "network": { "ip": "192.168.10.41", "hostName": "scan-office-2" },
      "mac": "00-1B-2C-00-01-03",
      "productId": "00-SUF-B02",
      "boardLetter": "F",
      "variant": 2,
      "vendors": ["ZELMAR", "OEM NORTH"],
      "vendor": "ZELMAR",
      "firmware": { "build": 12400, "buildId": "12400-main-3.22" },
      "parts": [
        { "name": "main.qel", "build": 12400, "text": "Main controller 12400" },
        { "name": "scan.qel", "build": 12400, "text": "Scan engine 12400" },
        { "name": "net.qel", "build": 12400, "text": "Network module 12400" }
      ],
      "bootSeconds": 25,
      "reinitialises": false,
      "installSecondsPerPart": 8
    }
  ]
}
)json";
}

}  // namespace qelsim
