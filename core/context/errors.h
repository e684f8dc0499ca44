// The run's error-handler slot, the general numbered error form and the
// handler of a record save. Handlers route by the engine's error number:
// 1705 (file access denied), 1884 (duplicate key), 5 (record out of range);
// every other number gets the general numbered form.
#pragma once

#include <QString>
#include <functional>
#include <source_location>

#include "platform/forms/dialogs.h"
#include "platform/xbase/status.h"

namespace gardalis::core {

class AppContext;

inline constexpr int kErrorAccessDenied = static_cast<int>(xbase::Code::kAccessDenied);
inline constexpr int kErrorDuplicateKey = static_cast<int>(xbase::Code::kDuplicateKey);
inline constexpr int kErrorRecordOutOfRange = static_cast<int>(xbase::Code::kRecordOutOfRange);

// What a handler is told of an error.
struct ErrorFacts {
    int number = 0;
    QString text;       // as the engine words it
    QString statement;  // what failed
    QString program;    // who ran it
    int line = 0;

    static ErrorFacts of(const xbase::Status& status, const QString& statement = {},
                         const QString& program = {},
                         std::source_location where = std::source_location::current());
};

using ErrorHandler = std::function<void(const ErrorFacts&)>;

// One handler at a time for the whole run. With the slot empty an error
// is shown in the general numbered form.
class ErrorSlot {
public:
    explicit ErrorSlot(forms::Dialogs& dialogs) : m_dialogs(dialogs) {}
    void install(ErrorHandler handler) { m_handler = std::move(handler); }
    void clear() { m_handler = nullptr; }
    bool empty() const { return !m_handler; }
    void raise(const ErrorFacts& facts);

private:
    forms::Dialogs& m_dialogs;
    ErrorHandler m_handler;
};

inline const QString kErrorTitle = QStringLiteral("Erreur Gardalis");

// The error's text, a line break, "Erreur N° " and the number right-aligned
// in ten characters.
QString numberedErrorText(const ErrorFacts& facts);
// The general numbered form: that text, stop icon, "Erreur Gardalis".
void showNumberedError(forms::Dialogs& dialogs, const ErrorFacts& facts);
void showNumberedError(forms::Dialogs& dialogs, const xbase::Status& status);

// The handler of a record save; `revertCurrentRow` discards the unsaved
// changes of the current row of the selected table. It applies to that save
// alone: the caller installs it for the commit and empties the slot after.
void gesterr(AppContext& ctx, const ErrorFacts& facts,
             const std::function<void()>& revertCurrentRow);

}  // namespace gardalis::core
