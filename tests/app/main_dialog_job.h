// A job of the technicians' window as the sequence property chooses it: how it is started, the
// files its file dialog answers, the answers its questions and service dialogs get, and the
// virtual moment Cancel is clicked. The same choice replays in a fresh program.
#pragma once

#include <string>
#include <vector>

#include "engine/job_kind.h"
#include "platform/prompts.h"
#include "platform/service_forms.h"
#include "service/service_jobs.h"

namespace pellamar::test {

enum class JobKind { kDownload, kParts, kRecentPart, kDataFiles, kService, kDeviceDetails };

// What a service dialog gets: OK with an edit, OK as shown, Cancel.
enum class FormAnswer { kEdited, kUnchanged, kCancel };

struct JobChoice {
  JobKind kind = JobKind::kDownload;
  pellamar::JobKind service = pellamar::JobKind::kModelSettings;  // kService: which one
  std::vector<std::string> files;                         // the file dialog's answer
  std::vector<PromptAnswer> answers;                      // the questions' answers, in order
  FormAnswer form = FormAnswer::kUnchanged;
  int cancelAtMs = -1;                                    // virtual ms after the start; -1 none
};

// The model settings edit: revision 6.
inline constexpr const char* kEditedRevision = "6 (06H)";
// The product identity edit: a serial number.
inline constexpr const char* kEditedSerial = "ZQ1234567890";

inline bool EditModel(const JobChoice& job, ModelSettingsForm& form) {
  if (job.form == FormAnswer::kEdited) form.revision = kEditedRevision;
  return job.form != FormAnswer::kCancel;
}

inline bool EditProduct(const JobChoice& job, ProductSettingsForm& form) {
  if (job.form == FormAnswer::kEdited) form.serialNumber = kEditedSerial;
  return job.form != FormAnswer::kCancel;
}

inline std::string BaseName(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

// One readable line, as a failure report shows the step.
inline std::string DescribeJob(const JobChoice& job) {
  std::string text;
  switch (job.kind) {
    case JobKind::kDownload: text = "Download"; break;
    case JobKind::kParts: text = "menu Download FW Parts"; break;
    case JobKind::kRecentPart: text = "menu recent part 1"; break;
    case JobKind::kDataFiles: text = "menu Download Data Files"; break;
    case JobKind::kDeviceDetails: text = "menu Device Details"; break;
    case JobKind::kService:
      text = std::string("menu ") + FindServiceJob(job.service)->commandName;
      text += job.form == FormAnswer::kEdited     ? " (dialog: OK with edits)"
              : job.form == FormAnswer::kUnchanged ? " (dialog: OK unchanged)"
                                                   : " (dialog: Cancel)";
      break;
  }
  if (!job.files.empty()) {
    text += " choosing";
    for (const std::string& file : job.files) text += " " + BaseName(file);
  }
  if (!job.answers.empty()) {
    text += ", answering";
    for (PromptAnswer answer : job.answers) text += answer == PromptAnswer::Yes ? " Yes" : " No";
  }
  if (job.cancelAtMs >= 0) text += ", Cancel at +" + std::to_string(job.cancelAtMs) + " ms";
  return text;
}

}  // namespace pellamar::test
