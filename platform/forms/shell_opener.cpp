#include "platform/forms/shell_opener.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace gardalis::forms {

namespace {

// The parts of a mail address that every mail program reads the same way:
// no quoted names, comments or bracketed hosts, nothing that a mailto: URL
// would read as a header (? & =) or a second address (, ;).
const QRegularExpression kMailPattern(QStringLiteral(
    "^[A-Za-z0-9!#$%'*+/^_`{|}~-]+(\\.[A-Za-z0-9!#$%'*+/^_`{|}~-]+)*"
    "@[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$"));
constexpr int kMaxMailLength = 254;

bool hasSpaceOrControl(const QString& text) {
    for (QChar c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control) return true;
    return false;
}

}  // namespace

bool DesktopShellOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

std::optional<QUrl> mailAddressUrl(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty() || text.size() > kMaxMailLength || !kMailPattern.match(text).hasMatch())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(text);
    return url;
}

std::optional<QUrl> webAddressUrl(const QString& address) {
    QString text = address.trimmed();
    if (text.isEmpty() || hasSpaceOrControl(text)) return std::nullopt;
    if (!text.contains(QStringLiteral("://"))) {
        // A bare host ("www.exemple.fr/page") is a web address.
        if (text.contains(QLatin1Char(':')) || text.startsWith(QLatin1Char('/'))) return std::nullopt;
        text.prepend(QStringLiteral("http://"));
    }
    // Tolerant parsing percent-encodes what needs it (accents, brackets).
    QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

QUrl localPageUrl(const QString& path) {
    return QUrl::fromLocalFile(path);
}

}  // namespace gardalis::forms
