/*
 * Ends the run in a fixed order: the ending mark comes before the wait of the reminder, so a call
 * made meanwhile returns at once.
 */
#include "shell/quitter.h"

#include "core/context/app_context.h"

namespace gardalis::shell {

using core::AppContext;

void quitter(AppContext& ctx) {
    if (ctx.ending()) return;
    ctx.markEnding();
    ctx.dialogs().wait(kBackupReminder, ctx.clock().waitDuration(kBackupReminderDuration),
                       forms::WaitStyle::kUntilDone);
    ctx.markEnded();
    ctx.forms().shutDown();
    ctx.runEndAction();
}

}  // namespace gardalis::shell
