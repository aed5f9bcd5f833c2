/*
 * Holds the fixed table of service jobs, each row tying a job kind to its texts and its run
 * function. ServiceJobs hands out the whole table and FindServiceJob picks one row from it.
 */
#include "service/service_jobs.h"

#include <array>

#include "service/erase_parameter_blocks.h"
#include "service/model_settings.h"
#include "service/product_identity.h"

namespace pellamar {

namespace {

constexpr const char* kSettingsChangedText =
    "Product settings have been changed. Scanner must reboot.";

// Rows are filled by position, so they must follow the field order of ServiceJob; another row also
// needs a larger array size.
constexpr std::array<ServiceJob, 3> kServiceJobs = {{
    {JobKind::kModelSettings, "modelSettings", "&Change Model Settings",
     ServiceJobOffer::kProductIdEnabled, "Model Settings Change selected.", "model settings",
     &ChangeModelSettings, true, kSettingsChangedText},
    {JobKind::kProductIdentity, "moreModelSettings", "Change More Model Settings",
     ServiceJobOffer::kProductIdEnabled, "More model Settings Change selected.",
     "product identity", &ChangeProductIdentity, true, kSettingsChangedText},
    {JobKind::kEraseParameterBlocks, "erase", "Erase Parameter Blocks",
     ServiceJobOffer::kAnyServiceEnabled, "Erese Parameter Blocks selected.",
     "erase parameter blocks", &EraseParameterBlocks, true,
     "Parameter blocks and profiles have been erased. Scanner must reboot."},
}};

}  // namespace

std::span<const ServiceJob> ServiceJobs() { return kServiceJobs; }

// The returned pointer leads into the static table and stays valid.
const ServiceJob* FindServiceJob(JobKind kind) {
  for (const ServiceJob& job : kServiceJobs) {
    if (job.kind == kind) return &job;
  }
  return nullptr;
}

}  // namespace pellamar
