// The dialogs service of the tests: it records every dialog the program
// shows and answers from a queue that the test fills beforehand. A dialog
// for which nothing is queued is reported through the failure handler, so
// the test fails instead of hanging on a modal box.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <vector>

#include "platform/forms/dialogs.h"

namespace gardalis::test {

enum class DialogKind { kMessage, kWait, kFolder, kOpenFile, kSaveFile, kLocate };

// What the user would have seen.
struct DialogRecord {
    DialogKind kind = DialogKind::kMessage;
    forms::MessageIcon icon = forms::MessageIcon::kNone;
    QString title;  // message title, or the file dialog's title
    QString text;   // message or wait text, or the file name asked for
    forms::MessageButtons buttons = forms::MessageButtons::kOk;
    std::chrono::milliseconds duration{0};  // wait windows
    forms::WaitStyle waitStyle = forms::WaitStyle::kUntilDone;
    QString nameFilter;  // file dialogs
};

class ScriptedDialogs : public forms::Dialogs {
public:
    using FailureHandler = std::function<void(const QString& what)>;
    // Called when a dialog shows, before its answer is returned: lets a test
    // act while the program waits on the dialog.
    using Observer = std::function<void(const DialogRecord&)>;

    explicit ScriptedDialogs(FailureHandler onUnexpected = {});

    // -- the script, consumed in order. Wait windows ask nothing and need none.
    void answerMessage(forms::Answer answer = forms::Answer::kOk);
    void answerFolder(const QString& path);  // empty: cancelled
    void answerOpenFile(const QString& path);
    void answerSaveFile(const QString& path);  // empty: cancelled
    void answerLocate(const QString& path);
    void setObserver(Observer observer) { m_observer = std::move(observer); }

    // -- what was shown
    const std::vector<DialogRecord>& records() const { return m_records; }
    std::vector<DialogRecord> messages() const;  // the message boxes alone
    std::vector<DialogRecord> waits() const;
    QStringList messageTexts() const;
    void clearRecords() { m_records.clear(); }
    // Queued answers not used yet, and the dialogs that found none.
    size_t pendingAnswers() const { return m_script.size(); }
    // Drops the answers not used (a test that retries until it succeeds).
    void dropPendingAnswers() { m_script.clear(); }
    const QStringList& unexpected() const { return m_unexpected; }

    // -- Dialogs
    forms::Answer message(const forms::MessageRequest& request) override;
    void wait(const QString& text, std::chrono::milliseconds duration,
              forms::WaitStyle style) override;
    QString chooseFolder() override;
    QString openFile(const QString& title, const QString& nameFilter,
                     const QString& startFolder) override;
    QString saveFile(const QString& title, const QString& nameFilter,
                     const QString& startFolder) override;
    QString locateFile(const QString& fileName, const QString& nameFilter) override;

private:
    struct Step {
        DialogKind kind;
        forms::Answer answer = forms::Answer::kOk;
        QString path;
    };
    // The queued step for a dialog of this kind, or nothing (reported).
    bool take(const DialogRecord& shown, Step* step);
    // Records a file dialog and answers it from the script.
    QString fileDialog(DialogKind kind, const QString& title, const QString& nameFilter);
    void record(const DialogRecord& shown);

    FailureHandler m_onUnexpected;
    Observer m_observer;
    std::deque<Step> m_script;
    std::vector<DialogRecord> m_records;
    QStringList m_unexpected;
};

QString describe(const DialogRecord& record);

}  // namespace gardalis::test
