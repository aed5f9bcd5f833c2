// One run of the technicians' window on the simulator for the sequence property: a MainDialog
// with its own virtual clock, profile, scripted prompts and file chooser, and a call-logging
// library in front of the simulator; it starts jobs as the user does and records what each did.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "end_message_log.h"
#include "main_dialog_job.h"
#include "engine/worker.h"
#include "platform/auto_reset_event.h"
#include "platform/memory_profile.h"
#include "platform/update_history.h"
#include "platform/virtual_clock.h"
#include "scanner/scan_library_binding.h"
#include "support/faulty_scan_library.h"
#include "support/scripted_prompts.h"
#include "terminal/terminal_report.h"
#include "ui/file_chooser.h"
#include "ui/main_dialog.h"
#include "ui/ui_test_app.h"
#include "ui/window_menu.h"

namespace pellamar::test {

// Answers open-file dialogs with the files of the job being started.
class JobFileChooser final : public FileChooser {
 public:
  std::vector<std::string> ChooseFiles(QWidget*, const FileChoiceRequest&) override {
    return answer;
  }
  std::vector<std::string> answer;
};

// What one job did, as the user and the library saw it.
struct JobRecord {
  std::vector<std::string> calls;     // "op" or "op:selector", scanner ids left out
  std::vector<std::string> boxes;     // texts of the boxes shown during the job
  std::vector<std::string> shown;     // texts the message area showed during the job
  std::string messages;               // the message area after the job
  std::vector<std::string> selector;  // the scanner selector's items after the job
  int32_t state = 0;                  // dialogState after the job
  bool started = false;               // the job's worker ran
  // The workers' end messages during the job and the search it may have asked for.
  std::vector<std::pair<uint32_t, LParam>> ends;
  std::optional<JobOutcome> outcome;  // what the job reported, when it started
  bool cancelClicked = false;         // Cancel was clicked at the job's moment
  int errorBoxes = 0;                 // boxes with the error icon among `boxes`
  bool stickyBefore = false;          // the text shown before the job stayed, the job's append
};

class DialogProgram {
 public:
  // The program with this profile on the scanner library target.
  // programFolder: where the program file lies (a package there is the package beside the
  // program); empty: none.
  DialogProgram(const std::map<std::pair<std::string, std::string>, std::string>& profileValues,
                ScanLibrary& target, const std::string& programFolder = "")
      : lib_(target) {
    for (const auto& [key, value] : profileValues) profile.WriteString(key.first, key.second, value);
    prompts_.SetResponder([this](const PromptRecord& box) {
      if (!answers_.empty()) {
        const PromptAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
      }
      return box.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
    });
    MainDialogServices services{&profile, &prompts_, &clock, &lib_, [] { return false; }};
    services.history = &history;
    services.fileChooser = &chooser_;
    services.programFolder = programFolder;
    dialog = std::make_unique<MainDialog>(services);
    // Each text the message area shows: what was appended, or the whole text when replaced.
    auto* area = qobject_cast<QPlainTextEdit*>(dialog->Control(MainDialog::kMessageArea));
    QObject::connect(area, &QPlainTextEdit::textChanged, dialog.get(), [this, area] {
      const std::string text = area->toPlainText().toStdString();
      const std::string shown =
          text.rfind(areaText_, 0) == 0 ? text.substr(areaText_.size()) : text;
      areaText_ = text;
      if (!shown.empty()) shown_.push_back(shown);
    });
  }
  ~DialogProgram() {
    clock.ClearScheduled();
    dialog.reset();
    prompts_.ClearCallbacks();
  }
  DialogProgram(const DialogProgram&) = delete;
  DialogProgram& operator=(const DialogProgram&) = delete;

  // Shows the dialog with `package` typed (empty: none) and lets the first search end.
  bool Start(const std::string& package) {
    dialog->show();
    // The first show pointed the engine at the dialog's target; from now on through the log.
    ends_ = std::make_unique<EndMessageLog>(dialog->messageTarget());
    dialog->engine().notifyWindow = ends_.get();
    if (!package.empty()) TypePackage(package);
    return Settle();
  }

  // The dialog has settled: no worker, neither Searching nor Busy, a text shown.
  bool Settle(const std::function<void()>& meanwhile = {}) {
    MainDialog& d = *dialog;
    const auto settled = [&] {
      const int32_t state = d.engine().dialogState;
      return !IsWorkerRunning(d.engine()) && state != kStateSearching && state != kStateBusy &&
             !d.messageLog().empty();
    };
    do {
      if (!ProcessEventsUntil([&] {
            if (meanwhile) meanwhile();
            return settled();
          }, 60000)) {
        return false;
      }
      QCoreApplication::sendPostedEvents();
    } while (!settled());
    return true;
  }

  QPushButton* Button(const char* id) { return qobject_cast<QPushButton*>(dialog->Control(id)); }
  QComboBox* Combo(const char* id) { return qobject_cast<QComboBox*>(dialog->Control(id)); }
  void TypePackage(const std::string& text) {
    QComboBox* combo = Combo(MainDialog::kPackageCombo);
    combo->setEditText(QString::fromStdString(text));
    emit combo->lineEdit()->textEdited(combo->currentText());
  }
  void PickScanner(int index) {
    QComboBox* selector = Combo(MainDialog::kScannerSelector);
    selector->setCurrentIndex(index);
    emit selector->activated(index);
  }
  std::vector<std::string> SelectorItems() {
    std::vector<std::string> items;
    QComboBox* selector = Combo(MainDialog::kScannerSelector);
    for (int i = 0; i < selector->count(); ++i) items.push_back(selector->itemText(i).toStdString());
    return items;
  }
  // Search, as the user clicks it; waits for the search it starts (if any) to end. The click
  // posts the request: delivering it at once lets Settle see the search it started.
  bool Search() {
    Button(MainDialog::kSearchButton)->click();
    QCoreApplication::sendPostedEvents();
    return Settle();
  }

  // Starts the job as the user does (command, then the answers and dialog edits the job's
  // questions get) and lets it end; Cancel is clicked when the job's worker sleeps past its
  // cancel moment. False when the dialog did not settle.
  bool RunJob(const JobChoice& job, JobRecord& record) {
    answers_.assign(job.answers.begin(), job.answers.end());
    // A dialog shown again after its check refused the answer is cancelled: the user gives up.
    auto shown = std::make_shared<int>(0);
    prompts_.OnModelSettings([job, shown](ModelSettingsForm& form) {
      return ++*shown == 1 && EditModel(job, form);
    });
    prompts_.OnProductSettings([job, shown](ProductSettingsForm& form) {
      return ++*shown == 1 && EditProduct(job, form);
    });
    chooser_.answer = job.files;
    const size_t boxesBefore = prompts_.BoxCount();
    lib_.ClearLog();
    shown_.clear();
    ends_->Take();

    struct Block {
      std::atomic<bool> reached{false};
      AutoResetEvent release{false};
    };
    auto block = std::make_shared<Block>();
    if (job.cancelAtMs >= 0) {
      clock.ScheduleAt(clock.NowMilliseconds() + static_cast<uint64_t>(job.cancelAtMs), [block] {
        block->reached = true;
        block->release.Wait(20000);
      });
    }
    record.stickyBefore = dialog->keepMessage();
    Begin(job);
    record.started = IsWorkerRunning(dialog->engine());
    bool cancelled = false;
    const bool settled = Settle([&] {
      if (block->reached && !cancelled) {
        cancelled = true;
        QPushButton* button = Button(MainDialog::kDownloadButton);
        if (button->isEnabled() && button->text() == "Cancel") {
          button->click();
          record.cancelClicked = true;
        }
        block->release.Set();
      }
    });
    clock.ClearScheduled();
    block->release.Set();
    answers_.clear();
    if (!settled) return false;

    for (const ScanCall& call : lib_.Calls()) {
      record.calls.push_back(call.op + (call.selector >= 0 ? ":" + std::to_string(call.selector) : "") +
                             (call.injected ? " !" : ""));
    }
    const std::vector<PromptRecord> boxes = prompts_.Boxes();
    for (size_t i = boxesBefore; i < boxes.size(); ++i) {
      record.boxes.push_back(boxes[i].text);
      record.errorBoxes += boxes[i].icon == PromptIcon::Error ? 1 : 0;
    }
    record.messages = dialog->messageLog();
    record.shown = shown_;
    record.selector = SelectorItems();
    record.state = dialog->engine().dialogState;
    record.ends = ends_->Take();
    if (record.started) record.outcome = dialog->engine().jobOutcome;
    return true;
  }

  // The calls of the last job with their scanner ids, for naming the scanners it opened.
  std::vector<ScanCall> Calls() { return lib_.Calls(); }

  // The profile as a fresh program would read it now: the recent lists as the dialog holds them.
  std::map<std::pair<std::string, std::string>, std::string> ProfileNow() {
    MemoryProfile copy;
    for (const auto& [key, value] : profile.Values()) copy.WriteString(key.first, key.second, value);
    if (dialog->recentPackages) copy.WriteStrings(dialog->recentPackages->Values());
    if (dialog->recentParts) copy.WriteStrings(dialog->recentParts->Values());
    return copy.Values();
  }

  VirtualClock clock;
  MemoryProfile profile;
  // The update history, as a program started now would read it from its file.
  MemoryUpdateHistory history;
  std::unique_ptr<MainDialog> dialog;

 private:
  void Begin(const JobChoice& job) {
    switch (job.kind) {
      case JobKind::kDownload:
        Button(MainDialog::kDownloadButton)->click();
        break;
      case JobKind::kParts:
        Trigger(WindowCommand::kFwParts);
        break;
      case JobKind::kRecentPart:
        Trigger(WindowCommand::kRecentPart);
        break;
      case JobKind::kDataFiles:
        Trigger(WindowCommand::kDataFiles);
        break;
      case JobKind::kService:
        Trigger(WindowCommand::kServiceJob, static_cast<int>(job.service));
        break;
      case JobKind::kDeviceDetails:
        Trigger(WindowCommand::kDeviceDetails);
        break;
    }
  }

 public:
  // The window menu's command as the user picks it; false when the menu has none or it is grey.
  bool Trigger(WindowCommand command, int entry = 0) {
    QAction* action = dialog->windowMenu().Action(command, entry);
    if (action == nullptr || !action->isEnabled()) return false;
    action->trigger();
    return true;
  }

 private:

  ScriptedPrompts prompts_;
  JobFileChooser chooser_;
  std::deque<PromptAnswer> answers_;
  std::string areaText_;
  std::vector<std::string> shown_;
  FaultyScanLibrary lib_;
  std::unique_ptr<EndMessageLog> ends_;  // goes after the dialog (the destructor resets it first)
};

}  // namespace pellamar::test
