// The operating system's opening of addresses: a mail address in the
// default mail program, a web address or a local page in the default
// browser. Only addresses made by the builders below are handed over: a
// well-formed mail address as a mailto: URL, an http or https address, or a
// local file; any other text is refused before it reaches the desktop, so
// a field's contents can never start a program or reach a file elsewhere.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace gardalis::forms {

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // Opens an address made by the builders below; false when the desktop
    // could not open it.
    virtual bool open(const QUrl& url) = 0;
};

// The desktop's own opener (QDesktopServices).
class DesktopShellOpener : public ShellOpener {
public:
    bool open(const QUrl& url) override;
};

// "prenom.nom@exemple.fr" as mailto:prenom.nom@exemple.fr; nothing when the
// text is not one plain mail address (spaces around are dropped).
std::optional<QUrl> mailAddressUrl(const QString& address);
// "www.exemple.fr", "http://..." or "https://..." as an http(s) URL with a
// host and no user name; nothing for any other text.
std::optional<QUrl> webAddressUrl(const QString& address);
// A local file's URL.
QUrl localPageUrl(const QString& path);

}  // namespace gardalis::forms
