#include "shell/quitter.h"

#include "shell/app_context.h"

namespace gardalis::shell {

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
