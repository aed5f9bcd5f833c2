// Writes of buffers: the two-byte commands, the package description, part and data files, and
// the service records.
#include <algorithm>
#include <cstring>

#include "sim/command_log.h"
#include "sim/cp1252.h"
#include "sim/crc32.h"
#include "sim/sim_codes.h"
#include "sim/virtual_scanner.h"

namespace qelsim {

namespace {

// Routes each buffer write by its id to a handler, which changes session_ or state_ or refuses.
// Descriptions, parts and data files arrive as a series of writes; descriptions and data files
// carry no end mark, so a later command, name request or status read closes them. A closed
// description decides which parts are requested, each accepted part is staged, and command 0x82
// hands the staged parts to the installation. Errors found on closing go to session_.error,
// because the write that carried the bytes has already been answered with kOk.
constexpr size_t kMaxDescription = 1 << 20;
constexpr size_t kKeptReceived = 32;
constexpr char kModelTag[] = "#QEL_PRODUCTID#";

// Applied to both sides of the vendor comparison, so padding in the list or in the written field
// makes no difference.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace

int32_t VirtualScanner::WriteBuffer(const uint8_t* data, int32_t mode, int32_t bufferId, int32_t offset,
                                    int32_t length) {
  if (mode != 1 || offset != 0) return Refuse(kAscInvalidField);
  // The lower bound lets the handlers read data[0] without a check of their own.
  if (length < 1 || length > 65535) return Refuse(kAscInvalidParameter);
  switch (bufferId) {
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x86:
    case 0x87:
      return Command(bufferId, data, length);
    case 0x84:
      return DescriptionChunk(data, length);
    case 0x85:
      return PartChunk(data, length);
    case 0x88:
      return DataFileWrite(data, length);
    case 0x8A:
      return DateRecord(data, length);
    case 0x90:
      return ModelWrite(data, length);
    case 0xF4:
      return MacWrite(data, length);
    case 0x91:
      return VendorWrite(data, length);
    case 0x29:
      return SerialWrite(data, length);
    case 0x3F:
      return EraseWrite(data, length);
    default:
      return Refuse(kAscInvalidField, kErrInvalidBufferId);
  }
}

int32_t VirtualScanner::Command(int32_t bufferId, const uint8_t* data, int32_t length) {
  const uint8_t second = bufferId == 0x81 ? 1 : 0;
  // The length is tested first because data[1] exists only in a two-byte write. Command 0x81 takes
  // the bytes 0, 1; the others take 0, 0.
  if (length != 2 || data[0] != 0 || data[1] != second) return Refuse(kAscInvalidParameter, kErrInvalidParameter);
  // Comes before the switch so that 0x81 sees the judged description and 0x82 finds the last part
  // already staged.
  FinishTransfers();
  switch (bufferId) {
    case 0x80:  // start of an update session; download mode is kept
      session_.error = 0;
      return kOk;
    case 0x81:  // into download mode for the described package
      // A package is stored even when it does not fit this scanner, so its presence alone is not
      // enough: the error left by the judgement has to be checked too.
      if (!session_.package || session_.error == kErrNotSupported || session_.error == kErrTooOld) {
        return Refuse(kAscSequenceError, session_.package ? session_.error : kErrInvalidParameter);
      }
      // Set before the mode switch, which may be a restart; the session survives that restart, and
      // StartInstallation later reads the flag to decide whether the package's build is taken
      // over.
      session_.packageMode = true;
      EnterDownloadMode();
      return kOk;
    case 0x86:  // into download mode for single part files
      session_.packageMode = false;
      EnterDownloadMode();
      return kOk;
    case 0x87:  // start of a part file transfer
      // State 1 is download mode. It is 0 outside it and 3 while an installation runs, so both are
      // refused here.
      if (session_.downloadState != 1) return Refuse(kAscSequenceError, kErrNotInDownloadMode);
      session_.error = 0;
      receiver_.Reset();
      return kOk;
    case 0x82:
      if (session_.downloadState != 1) return Refuse(kAscSequenceError, kErrNotInDownloadMode);
      session_.error = 0;
      StartInstallation();
      return kOk;
    case 0x83:
      // Drops the session; when an installation is running, the firmware is left incomplete.
      Restart(false);
      return kOk;
  }
  return Refuse(kAscInvalidField);
}

// Collects the text only. Nothing is parsed until JudgeDescription runs, so kOk for a chunk says
// nothing about the content.
int32_t VirtualScanner::DescriptionChunk(const uint8_t* data, int32_t length) {
  if (!describing_) {
    describing_ = true;
    description_.clear();
    descriptionTooLong_ = false;
    session_.error = 0;
  }
  // Exactly 1048576 bytes still fit: after sixteen chunks of 65535 (1048560 bytes) a chunk of 16
  // is taken and one of 17 refused. The flag stays set even if smaller chunks follow, so a text
  // with a gap in it is never parsed.
  if (description_.size() + static_cast<size_t>(length) > kMaxDescription) {
    descriptionTooLong_ = true;
    return Refuse(kAscInvalidParameter, kErrInvalidParameter);
  }
  description_.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return kOk;
}

int32_t VirtualScanner::PartChunk(const uint8_t* data, int32_t length) {
  if (session_.downloadState != 1) return Refuse(kAscSequenceError, kErrNotInDownloadMode);
  // An idle receiver means that this chunk opens a new part, so the error and the chunk count of
  // the previous one are dropped.
  if (!receiver_.Active()) {
    session_.error = 0;
    chunks_ = 0;
  }
  // A chunk after a refusal continues the part, so the next status read may end it again.
  chunkRefused_ = false;
  // Bytes have arrived for the requested name, so a status read must no longer record it as
  // missing.
  session_.awaitingPart = false;
  receiver_.Feed(data, static_cast<size_t>(length));
  ++chunks_;
  // The part is over once the size its header declares has arrived.
  if (receiver_.Complete()) FinishPart();
  return kOk;
}

// The first write of a transfer is the file's name, all following ones are content. Of the content
// only the size and a running checksum are kept, so the file's length costs no memory.
int32_t VirtualScanner::DataFileWrite(const uint8_t* data, int32_t length) {
  if (dataNameNext_) {
    FinishTransfers();
    data_ = DataFileRecord{};
    data_.name = Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length)));
    dataNameNext_ = false;
    dataActive_ = true;
    session_.error = 0;
    return kOk;
  }
  data_.size += static_cast<uint64_t>(length);
  // Continues from the previous value, so the result does not depend on how the content was cut
  // into chunks.
  data_.crc32 = Crc32Update(data_.crc32, data, static_cast<size_t>(length));
  return kOk;
}

int32_t VirtualScanner::DateRecord(const uint8_t* data, int32_t length) {
  if (length != 22) return Refuse(kAscInvalidParameter, kErrInvalidParameter);
  // The 22 bytes are 13 for the date and 9 for the time. The raw form is kept beside the two
  // texts.
  session_.dateHex = Hex(data, 22);
  session_.dateText = FieldText(data, 13);
  session_.timeText = FieldText(data + 13, 9);
  // The status record stops asking for the date (its byte 19).
  session_.wantsDate = false;
  return kOk;
}

int32_t VirtualScanner::ModelWrite(const uint8_t* data, int32_t length) {
  // 49 bytes are the 15-character tag, 16 for the product id and 18 more that are not read.
  if (length != 49 || std::memcmp(data, kModelTag, 15) != 0) return Refuse(kAscInvalidParameter, kErrInvalidParameter);
  const std::string productId = FieldText(data + 15, 16);
  if (productId.size() < 2) return Refuse(kAscInvalidParameter, kErrInvalidParameter);
  ApplyModel(productId);
  return kOk;
}

int32_t VirtualScanner::MacWrite(const uint8_t* data, int32_t length) {
  if (length != 26) return Refuse(kAscInvalidParameter, kErrInvalidParameter);
  // Converted so that one character is one byte, as in the 20 bytes that follow the 6 address
  // bytes.
  const std::string code = Utf8ToCp1252(settings_.accessCode);
  // The size test has to precede the comparison, which reads 20 bytes of the code. A configured
  // code of another length therefore refuses every write.
  if (!config_.macWritable || code.size() != 20 || std::memcmp(data + 6, code.data(), 20) != 0) {
    return Refuse(kAscAccessDenied);
  }
  std::copy(data, data + 6, state_.mac.begin());
  return kOk;
}

int32_t VirtualScanner::VendorWrite(const uint8_t* data, int32_t length) {
  // The entry size is the one VendorList announces in its first byte.
  if (config_.vendors.empty() || length != config_.vendorEntrySize) {
    return Refuse(kAscInvalidParameter, kErrInvalidParameter);
  }
  const std::string chosen = TrimRight(FieldText(data, static_cast<size_t>(length)));
  for (const std::string& vendor : config_.vendors) {
    if (TrimRight(vendor) == chosen) {
      // Stores the trimmed name, not the padded list entry.
      state_.vendor = chosen;
      return kOk;
    }
  }
  return Refuse(kAscInvalidParameter, kErrInvalidParameter);
}

int32_t VirtualScanner::SerialWrite(const uint8_t* data, int32_t length) {
  // Tested before the arming, so a write of the wrong length does not use it up.
  if (length != 12) return Refuse(kAscInvalidParameter, kErrInvalidParameter);
  // The write is accepted only right after the diagnostic that prepares it.
  if (!session_.serialArmed) return Refuse(kAscSequenceError);
  // One diagnostic allows one write; the next needs a new one.
  session_.serialArmed = false;
  // A scanner with a shorter field keeps only the start of the number: it reads back different.
  state_.serialNumber = FieldText(data, static_cast<size_t>(config_.serialWriteKeeps));
  return kOk;
}

// Only records which area was erased: 1 for the parameter blocks, 2 for the profiles.
int32_t VirtualScanner::EraseWrite(const uint8_t* data, int32_t length) {
  if (length != 1 || (data[0] != 1 && data[0] != 2)) return Refuse(kAscInvalidParameter, kErrInvalidParameter);
  if (data[0] == 1) {
    state_.parameterBlocksErased = true;
  } else {
    state_.profilesErased = true;
  }
  return kOk;
}

int32_t VirtualScanner::SendDiagnostic(const uint8_t* parameters, int32_t length) {
  if (length != 4) return Refuse(kAscInvalidParameter);
  static const uint8_t kPrepareSerial[4] = {0x00, 0x01, 0x00, 0x00};
  // Any other four-byte diagnostic withdraws an earlier preparation.
  session_.serialArmed = std::memcmp(parameters, kPrepareSerial, 4) == 0;
  return kOk;
}

void VirtualScanner::FinishTransfers() {
  // The description goes first: judging it resets session_.error, which would hide a refusal that
  // FinishPart has just set.
  if (describing_) JudgeDescription();
  if (receiver_.Active()) FinishPart();
  if (dataActive_) FinishDataFile();
  chunkRefused_ = false;
  // A requested name for which nothing was sent is not counted as missing here, so
  // NextRequestedName offers it again.
  session_.awaitingPart = false;
}

// Unlike FinishTransfers, this can leave a part open after a refused chunk, and it treats a
// requested part with no data as missing.
void VirtualScanner::FinishTransfersAtStatusRead() {
  if (describing_) JudgeDescription();
  if (dataActive_) FinishDataFile();
  // The host asks why a chunk was refused: that read only reports, and the part goes on with the
  // next chunk. A further status read with no chunk in between ends the part as it stands.
  if (chunkRefused_) {
    chunkRefused_ = false;
    return;
  }
  if (receiver_.Active()) {
    FinishPart();  // short of its declared size, or its header line unreadable
  } else if (session_.awaitingPart) {
    FinishMissingPart();
  }
}

void VirtualScanner::FinishMissingPart() {
  session_.awaitingPart = false;
  session_.error = kErrInvalidPart;
  // NextRequestedName skips missing names; without this entry it would offer the same one forever.
  // The request can be empty when a description judged in the same status read has cleared it.
  if (!session_.currentRequest.empty()) session_.missing.insert(session_.currentRequest);
  receivedLog_.push_back((session_.currentRequest.empty() ? std::string("part file") : session_.currentRequest) +
                         " refused: nothing received");
  if (receivedLog_.size() > kKeptReceived) receivedLog_.erase(receivedLog_.begin());
  session_.currentRequest.clear();
}

void VirtualScanner::JudgeDescription() {
  describing_ = false;
  session_.lastDescription = description_.substr(0, 65536);
  // Returns before the package and request lists are touched, so those of an earlier description
  // stay in force.
  if (descriptionTooLong_) {
    session_.error = kErrInvalidParameter;
    description_.clear();
    return;
  }
  PackageDescription pkg = ParsePackageDescription(description_);
  description_.clear();
  session_.error = 0;
  if (!pkg.Supports(state_.boardLetter, VariantLetter())) {
    session_.error = kErrNotSupported;
  } else if (pkg.minBuild && state_.build < *pkg.minBuild) {
    session_.error = kErrTooOld;
  }
  // A damaged firmware outranks any build comparison. Otherwise 1 means the installed build is
  // lower than the package's, 2 that it is higher, and 0 that build, test flag and suffix all
  // match.
  if (state_.condition == "invalid") {
    session_.verdict = 4;
  } else if (state_.condition == "incomplete") {
    session_.verdict = 3;
  } else if (state_.build < pkg.build) {
    session_.verdict = 1;
  } else if (state_.build > pkg.build) {
    session_.verdict = 2;
  } else {
    // The same number with another test flag or suffix is replaced as older.
    session_.verdict = (state_.test == pkg.test && state_.suffix == pkg.suffix) ? 0 : 1;
  }
  session_.toRequest.clear();
  session_.received.clear();
  session_.missing.clear();
  session_.currentRequest.clear();
  for (const std::string& part : pkg.parts) {
    const auto it = std::find_if(state_.parts.begin(), state_.parts.end(),
                                 [&](const InstalledPart& p) { return p.name == part; });
    // With a package of build 120 and installed parts A at 120 and B at 119, only B is requested.
    // When the firmware is incomplete or invalid (verdict 3 or 4), both are.
    const bool current = it != state_.parts.end() && it->build == pkg.build && session_.verdict < 3;
    // A part listed twice is requested once.
    if (!current && std::find(session_.toRequest.begin(), session_.toRequest.end(), part) == session_.toRequest.end()) {
      session_.toRequest.push_back(part);
    }
  }
  session_.wantsDate = config_.wantsDateRecord;
  // Moved last, since the loop above still reads the package's parts and build.
  session_.package = std::move(pkg);
}

void VirtualScanner::FinishPart() {
  PartReceiver::Result r = receiver_.Finish();
  std::string note = r.header.name.empty() ? "?" : r.header.name;
  // The name is checked only while a request is open; otherwise any part name is taken.
  if (r.ok && !session_.currentRequest.empty() && r.header.name != session_.currentRequest) {
    r.ok = false;
    r.reason = "is not the requested " + session_.currentRequest;
  }
  if (r.ok) {
    StagedPart part{r.header, r.flashImage, {r.hardware[0], r.hardware[1]}};
    // A part sent again replaces its staged copy, so each name is installed once.
    session_.staged.erase(std::remove_if(session_.staged.begin(), session_.staged.end(),
                                 [&](const StagedPart& p) { return p.header.name == part.header.name; }),
                  session_.staged.end());
    session_.staged.push_back(part);
    session_.received.insert(r.header.name);
    // Cleared only on success. A refused part enters neither received nor missing, so its name is
    // offered again at the next request.
    session_.currentRequest.clear();
    note += " ok (" + std::to_string(r.received) + " bytes in " + std::to_string(chunks_) + " chunks" +
            (r.flashImage ? ", flash image SU" + std::string(r.hardware, 2) : "") + ")";
  } else {
    session_.error = kErrInvalidPart;
    note += " refused: " + r.reason;
  }
  receivedLog_.push_back(note);
  if (receivedLog_.size() > kKeptReceived) receivedLog_.erase(receivedLog_.begin());
}

void VirtualScanner::FinishDataFile() {
  dataActive_ = false;
  // The next write to this buffer is then read as a name, not as more content.
  dataNameNext_ = true;
  state_.dataFiles.push_back(data_);
  if (state_.dataFiles.size() > kKeptDataFiles) state_.dataFiles.erase(state_.dataFiles.begin());
}

}  // namespace qelsim
