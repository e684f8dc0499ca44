/*
 * Answers the dialog calls with modal Qt boxes and file dialogs, all parented to one window that
 * the owner may change. message() builds a box, captions its buttons and reduces the result to an
 * Answer. wait() either blocks on a local window or leaves one open in m_noWait. The file calls
 * pass on Qt's empty path when the user cancels.
 */
#include "platform/forms/qt_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "platform/forms/wait_window.h"

namespace gardalis::forms {

namespace {

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::kStop:
            return QMessageBox::Critical;
        case MessageIcon::kExclamation:
            return QMessageBox::Warning;
        case MessageIcon::kInformation:
            return QMessageBox::Information;
        case MessageIcon::kQuestion:
            return QMessageBox::Question;
        case MessageIcon::kNone:
            break;
    }
    return QMessageBox::NoIcon;
}

// French captions whether or not Qt's own translations are installed.
void addButtons(QMessageBox& box, const MessageRequest& request) {
    if (request.buttons == MessageButtons::kOk) {
        box.setStandardButtons(QMessageBox::Ok);
        // button() finds only buttons already in the box, so the standard buttons have to be set
        // before their captions.
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        return;
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Oui"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Non"));
    box.setDefaultButton(request.defaultNo ? QMessageBox::No : QMessageBox::Yes);
}

// The platform puts the application's name into an empty title: a blank
// title is given as a space, which shows nothing.
QString shownTitle(const QString& title) {
    return title.isEmpty() ? QStringLiteral(" ") : title;
}

QString withFinalSlash(QString path) {
    // An empty path means cancelled and must stay empty; a slash added to it would read as the
    // root folder. "C:/Data" becomes "C:/Data/", while "C:/" is unchanged.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

}  // namespace

QtDialogs::QtDialogs(QWidget* parent) : m_parent(parent) {}
// Defined here, where WaitWindow is complete, because the unique_ptr member must be able to delete
// it.
QtDialogs::~QtDialogs() = default;

Answer QtDialogs::message(const MessageRequest& request) {
    QMessageBox box(qtIcon(request.icon), shownTitle(request.title), request.text,
                    QMessageBox::NoButton, m_parent);
    // Set before exec(), which shows the box and returns only once it is closed.
    box.setProperty(kPromptProperty, true);
    addButtons(box, request);
    const int pressed = box.exec();
    if (request.buttons == MessageButtons::kOk) return Answer::kOk;
    // Only the Yes button counts as consent; any other result is No.
    return pressed == QMessageBox::Yes ? Answer::kYes : Answer::kNo;
}

void QtDialogs::wait(const QString& text, std::chrono::milliseconds duration, WaitStyle style) {
    if (style == WaitStyle::kNoWait) {
        // A new one replaces the one before, shown or not.
        m_noWait = std::make_unique<WaitWindow>(text, m_parent);
        // The member keeps the window alive after this call returns.
        m_noWait->showFor(duration);
        return;
    }
    WaitWindow window(text, m_parent);
    window.runFor(duration);
}

QString QtDialogs::chooseFolder() {
    return withFinalSlash(QFileDialog::getExistingDirectory(m_parent));
}

QString QtDialogs::openFile(const QString& title, const QString& nameFilter,
                            const QString& startFolder) {
    // Qt takes the folder before the filter, the reverse of this method's own order.
    return QFileDialog::getOpenFileName(m_parent, title, startFolder, nameFilter);
}

QString QtDialogs::saveFile(const QString& title, const QString& nameFilter,
                            const QString& startFolder) {
    return QFileDialog::getSaveFileName(m_parent, title, startFolder, nameFilter);
}

QString QtDialogs::locateFile(const QString& fileName, const QString& nameFilter) {
    // The name appears only in the title: a file chosen under another name is returned as it is.
    return QFileDialog::getOpenFileName(
        m_parent, QStringLiteral("Où se trouve « %1 » ?").arg(fileName), QString(), nameFilter);
}

}  // namespace gardalis::forms
