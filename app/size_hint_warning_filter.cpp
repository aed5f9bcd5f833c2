/*
 * Puts a filter in front of Qt's message handler that swallows one exact warning text and passes
 * the rest on.
 */
#include "app/size_hint_warning_filter.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace pellamar {
namespace {

QtMessageHandler previousHandler = nullptr;

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg &&
      message == QLatin1String("This plugin does not support propagateSizeHints()")) {
    return;
  }
  if (previousHandler != nullptr) {
    previousHandler(type, context, message);
  } else {
    // With no earlier handler known, the message is formatted and printed here.
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

}  // namespace

void DropSizeHintWarnings() {
  const QtMessageHandler previous = qInstallMessageHandler(Filter);
  // On a repeated call Qt hands back Filter itself; storing it would make Filter call itself
  // without end.
  if (previous != Filter) previousHandler = previous;
}

}  // namespace pellamar
