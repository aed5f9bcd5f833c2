#include "ui/qt_prompts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <type_traits>

#include "platform/headless_prompts.h"
#include "ui/model_settings_dialog.h"
#include "ui/product_settings_dialog.h"

namespace pellamar {
namespace {

constexpr const char* kProgramName = "Pellamar";

// Texts come with CR LF line ends; a lone CR breaks the line too.
QString DisplayText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(u'\r', u'\n');
  return shown;
}

QMessageBox::Icon BoxIcon(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QtPrompts::QtPrompts() { uiThread_.moveToThread(QCoreApplication::instance()->thread()); }

// Runs task on the user-interface thread and returns its result once it has run.
template <class Task>
auto QtPrompts::OnUiThread(Task task) {
  std::invoke_result_t<Task> result{};
  uiThread_.Call([&] { result = task(); });
  return result;
}

PromptAnswer QtPrompts::MessageBox(const std::string& text, const std::string& caption,
                                   PromptIcon icon, PromptButtons buttons) {
  return OnUiThread([&] {
    QMessageBox box(BoxIcon(icon), QString::fromStdString(caption.empty() ? kProgramName : caption),
                    DisplayText(text));
    box.setTextFormat(Qt::PlainText);
    // A text laid out in columns with tabs (the device details report) is drawn as plain text
    // with tab stops every eight characters; a selectable label would set its stops far apart.
    // Ctrl+C still copies the whole box.
    if (text.find('\t') != std::string::npos) {
      if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setTextInteractionFlags(Qt::NoTextInteraction);
      }
    }
    if (buttons != PromptButtons::Ok) {
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(buttons == PromptButtons::YesNoDefaultNo ? QMessageBox::No
                                                                     : QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::No);
    } else {
      box.setStandardButtons(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Ok);
    }
    switch (box.exec()) {
      case QMessageBox::Ok: return PromptAnswer::Ok;
      case QMessageBox::Yes: return PromptAnswer::Yes;
      case QMessageBox::No: return PromptAnswer::No;
      default: return PromptAnswer::Cancel;
    }
  });
}

bool QtPrompts::EditModelSettings(ModelSettingsForm& form) {
  return OnUiThread([&] {
    ModelSettingsDialog dialog(form);
    if (dialog.exec() != QDialog::Accepted) return false;
    form = dialog.Form();
    return true;
  });
}

bool QtPrompts::EditProductSettings(ProductSettingsForm& form) {
  return OnUiThread([&] {
    ProductSettingsDialog dialog(form);
    if (dialog.exec() != QDialog::Accepted) return false;
    form = dialog.Form();
    return true;
  });
}

bool IsHeadlessPlatform() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

std::unique_ptr<Prompts> CreatePrompts() {
  if (IsHeadlessPlatform()) return std::make_unique<HeadlessPrompts>(kProgramName);
  return std::make_unique<QtPrompts>();
}

}  // namespace pellamar
