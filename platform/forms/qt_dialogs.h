// The dialogs service of the running program: Qt's message boxes and file
// dialogs, and a wait window of our own. The only code of the program that
// calls QMessageBox and QFileDialog.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/forms/dialogs.h"

namespace gardalis::forms {

class QtDialogs : public Dialogs {
public:
    // `parent` is the window the dialogs are centred on (may be null).
    explicit QtDialogs(QWidget* parent = nullptr);
    ~QtDialogs() override;
    void setParentWindow(QWidget* parent) { m_parent = parent; }

    Answer message(const MessageRequest& request) override;
    void wait(const QString& text, std::chrono::milliseconds duration, WaitStyle style) override;
    QString chooseFolder() override;
    QString openFile(const QString& title, const QString& nameFilter,
                     const QString& startFolder) override;
    QString saveFile(const QString& title, const QString& nameFilter,
                     const QString& startFolder) override;
    QString locateFile(const QString& fileName, const QString& nameFilter) override;

private:
    QPointer<QWidget> m_parent;
    std::unique_ptr<class WaitWindow> m_noWait;  // the last wait window that does not wait
};

}  // namespace gardalis::forms
