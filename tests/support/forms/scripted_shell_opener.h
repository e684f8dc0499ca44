// The shell opener of the tests: it records the addresses it is given and
// opens nothing.
#pragma once

#include <QList>
#include <QUrl>

#include "platform/forms/shell_opener.h"

namespace gardalis::test {

class ScriptedShellOpener : public forms::ShellOpener {
public:
    bool open(const QUrl& url) override {
        opened << url;
        return succeeds;
    }
    QList<QUrl> opened;
    bool succeeds = true;  // what the desktop answers
};

}  // namespace gardalis::test
