/*
 * Turns error facts into messages for the user and lets a replaceable handler decide what else
 * happens. ErrorSlot passes an error to its handler, or shows the numbered message when it has
 * none. The two startup handlers also empty the context's slot and leave the number in a shared
 * variable, while gesterr can undo the current row's change.
 */
#include "shell/error_handlers.h"

#include "shell/app_context.h"

namespace gardalis::shell {

namespace {

using forms::MessageIcon;

// Width of the number in the general numbered form.
constexpr int kNumberWidth = 10;

const QString kGesterr3AccessDenied = QStringLiteral(
    "Vos droits d'accès réseau sont limités pour cette application.\n\n"
    "Accès au logiciel en lecture seule");
const QString kGesterr2AccessDenied = QStringLiteral(
    "Un autre ordinateur utilise actuellement l'application, l'indexation ne peut donc pas "
    "s'effectuer. !");
const QString kDuplicateReference = QStringLiteral("Erreur, référence en double !");

// gesterr3 and gesterr2 differ only in their message for a refused access.
void startupTestHandler(AppContext& ctx, const ErrorFacts& facts, const QString& accessDenied) {
    if (facts.number == kErrorAccessDenied)
        ctx.dialogs().inform(MessageIcon::kInformation, QStringLiteral("Gardalis"), accessDenied);
    else
        showNumberedError(ctx.dialogs(), facts);
    // With the slot emptied, a later error no longer comes to this handler. The number is stored
    // last, after the message has been shown.
    ctx.errors().clear();
    ctx.vars().erreur = facts.number;
}

}  // namespace

ErrorFacts ErrorFacts::of(const xbase::Status& status, const QString& statement,
                          const QString& program, std::source_location where) {
    // The cast is needed because line() is unsigned and a braced list refuses the narrowing to
    // int.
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
    handler(facts);
}

QString numberedErrorText(const ErrorFacts& facts) {
    // The number is right-aligned with spaces over ten places: 12 comes out as eight spaces and
    // "12". It is formatted apart from facts.text, so that a "%1" inside that text is left as it
    // is.
    return facts.text + QStringLiteral("\nErreur N° ") +
           QStringLiteral("%1").arg(facts.number, kNumberWidth);
}

void showNumberedError(forms::Dialogs& dialogs, const ErrorFacts& facts) {
    dialogs.inform(MessageIcon::kStop, kErrorTitle, numberedErrorText(facts));
}

void showNumberedError(forms::Dialogs& dialogs, const xbase::Status& status) {
    showNumberedError(dialogs, ErrorFacts::of(status));
}

void gesterr3(AppContext& ctx, const ErrorFacts& facts) {
    startupTestHandler(ctx, facts, kGesterr3AccessDenied);
}

void gesterr2(AppContext& ctx, const ErrorFacts& facts) {
    startupTestHandler(ctx, facts, kGesterr2AccessDenied);
}

void gesterr(AppContext& ctx, const ErrorFacts& facts,
             const std::function<void()>& revertCurrentRow) {
    if (facts.number == kErrorDuplicateKey)
        ctx.dialogs().inform(MessageIcon::kStop, kErrorTitle, kDuplicateReference);
    else
        ctx.dialogs().inform(
            MessageIcon::kStop, kErrorTitle,
            QStringLiteral("Erreur N° %1 : %2").arg(QString::number(facts.number), facts.text));
    // The undo comes after the message, for either kind of error. An empty function is accepted
    // and means that there is nothing to undo.
    if (revertCurrentRow) revertCurrentRow();
}

}  // namespace gardalis::shell
