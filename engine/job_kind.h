// The kinds of job the download worker runs on one scanner.
#pragma once

#include <cstdint>

namespace pellamar {

// Chosen by the user interface before it starts the download worker; the package job is the
// default between jobs. The service jobs' details (menu text, history name, what they run) are
// in one table, service/service_jobs.h.
enum class JobKind : uint8_t {
  kPackage,               // the package at packageFolder: the parts the scanner asks for
  kPartFiles,             // fwPartFiles
  kFlashImage,            // fwPartFiles with a flash image: installed one by one, identity restored
  kDataFiles,             // dataFiles
  kModelSettings,         // the service jobs
  kProductIdentity,
  kEraseParameterBlocks,
};

// A job that downloads firmware: package, part files or flash image.
constexpr bool IsFirmwareJob(JobKind kind) {
  return kind == JobKind::kPackage || kind == JobKind::kPartFiles || kind == JobKind::kFlashImage;
}

// A job that sends part files named by the user (part files or a flash image).
constexpr bool IsPartFilesJob(JobKind kind) {
  return kind == JobKind::kPartFiles || kind == JobKind::kFlashImage;
}

// A service job of the window menu (service/service_jobs.h).
constexpr bool IsServiceJob(JobKind kind) {
  return kind == JobKind::kModelSettings || kind == JobKind::kProductIdentity ||
         kind == JobKind::kEraseParameterBlocks;
}

}  // namespace pellamar
