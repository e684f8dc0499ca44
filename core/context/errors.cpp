/*
 * Carries an engine error from its status to the user. The facts taken from a status go through
 * the slot to the installed handler, or to the numbered form when the slot is empty. A record save
 * has its own handler, which words the message and then reverts the row.
 */
#include "core/context/errors.h"

#include "core/context/app_context.h"

namespace gardalis::core {

namespace {

using forms::MessageIcon;

// Width of the number in the general numbered form.
constexpr int kNumberWidth = 10;

const QString kDuplicateReference = QStringLiteral("Erreur, référence en double !");

}  // namespace

// As a default argument, `where` is evaluated at the call, so the line is that of the code calling
// of().
ErrorFacts ErrorFacts::of(const xbase::Status& status, const QString& statement,
                          const QString& program, std::source_location where) {
    return {status.number(), QString::fromStdString(status.message()), statement, program,
            static_cast<int>(where.line())};
}

void ErrorSlot::raise(const ErrorFacts& facts) {
    if (!m_handler) {
        showNumberedError(m_dialogs, facts);
        return;
    }
    // The handler may empty the slot while it runs.
    ErrorHandler handler = m_handler;
    // Calling m_handler itself would let clear() destroy the function, with its captures, in
    // mid-call.
    handler(facts);
}

// 1884 comes out after six blanks, filling the ten characters.
QString numberedErrorText(const ErrorFacts& facts) {
    return facts.text + QStringLiteral("\nErreur N° ") +
           QStringLiteral("%1").arg(facts.number, kNumberWidth);
}

void showNumberedError(forms::Dialogs& dialogs, const ErrorFacts& facts) {
    dialogs.inform(MessageIcon::kStop, kErrorTitle, numberedErrorText(facts));
}

void showNumberedError(forms::Dialogs& dialogs, const xbase::Status& status) {
    showNumberedError(dialogs, ErrorFacts::of(status));
}

void gesterr(AppContext& ctx, const ErrorFacts& facts,
             const std::function<void()>& revertCurrentRow) {
    if (facts.number == kErrorDuplicateKey)
        ctx.dialogs().inform(MessageIcon::kStop, kErrorTitle, kDuplicateReference);
    else
        ctx.dialogs().inform(
            MessageIcon::kStop, kErrorTitle,
            QStringLiteral("Erreur N° %1 : %2").arg(QString::number(facts.number), facts.text));
    // Reached for a duplicate key and for other numbers alike; an empty function leaves the row
    // untouched.
    if (revertCurrentRow) revertCurrentRow();
}

}  // namespace gardalis::core
