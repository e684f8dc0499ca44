/*
 * Answers the dialogs of a program under test without showing anything. Each dialog call fills a
 * DialogRecord with what it was given and hands it to record(), which stores it and calls the
 * observer. Except for wait(), the call then hands the same record to take(), which compares its
 * kind with the front of m_script. On a match the step is popped and its answer or path goes back
 * to the program; otherwise the dialog is reported and gets a fallback. Answers must therefore be
 * queued in the order the dialogs will ask for them.
 */
#include "tests/support/forms/scripted_dialogs.h"

#include <QtGlobal>

namespace gardalis::test {

using forms::Answer;
using forms::MessageButtons;
using forms::MessageRequest;
using forms::WaitStyle;

namespace {

QString kindName(DialogKind kind) {
    switch (kind) {
        case DialogKind::kMessage:
            return QStringLiteral("message");
        case DialogKind::kWait:
            return QStringLiteral("attente");
        case DialogKind::kFolder:
            return QStringLiteral("choix de dossier");
        case DialogKind::kOpenFile:
            return QStringLiteral("ouverture de fichier");
        case DialogKind::kSaveFile:
            return QStringLiteral("enregistrement de fichier");
        case DialogKind::kLocate:
            return QStringLiteral("recherche de fichier");
    }
    return {};
}

}  // namespace

QString describe(const DialogRecord& record) {
    // An unexpected yes/no box reads, for instance, "message [Attention] Tout supprimer ?"; a
    // folder choice sets neither title nor text, so its brackets are empty.
    return kindName(record.kind) + QStringLiteral(" [") + record.title + QStringLiteral("] ") +
           record.text;
}

ScriptedDialogs::ScriptedDialogs(FailureHandler onUnexpected)
    : m_onUnexpected(std::move(onUnexpected)) {}

void ScriptedDialogs::answerMessage(Answer answer) {
    m_script.push_back({DialogKind::kMessage, answer, {}});
}
void ScriptedDialogs::answerFolder(const QString& path) {
    m_script.push_back({DialogKind::kFolder, Answer::kOk, path});
}
void ScriptedDialogs::answerOpenFile(const QString& path) {
    m_script.push_back({DialogKind::kOpenFile, Answer::kOk, path});
}
void ScriptedDialogs::answerSaveFile(const QString& path) {
    m_script.push_back({DialogKind::kSaveFile, Answer::kOk, path});
}
void ScriptedDialogs::answerLocate(const QString& path) {
    m_script.push_back({DialogKind::kLocate, Answer::kOk, path});
}

std::vector<DialogRecord> ScriptedDialogs::messages() const {
    std::vector<DialogRecord> out;
    for (const auto& r : m_records)
        if (r.kind == DialogKind::kMessage) out.push_back(r);
    return out;
}

std::vector<DialogRecord> ScriptedDialogs::waits() const {
    std::vector<DialogRecord> out;
    for (const auto& r : m_records)
        if (r.kind == DialogKind::kWait) out.push_back(r);
    return out;
}

QStringList ScriptedDialogs::messageTexts() const {
    QStringList out;
    for (const auto& r : messages()) out << r.text;
    return out;
}

void ScriptedDialogs::record(const DialogRecord& shown) {
    m_records.push_back(shown);
    // The record belongs to the calling method, not to m_records, so it stays valid if the
    // observer clears the records or shows another dialog. An answer the observer queues here is
    // still in time for this dialog, since take() runs afterwards.
    if (m_observer) m_observer(shown);
}

// Looks at the front step alone: a step of another kind stays queued and holds back those behind
// it until its own dialog comes. On false, *step is left as it was, so callers must use their own
// fallback.
bool ScriptedDialogs::take(const DialogRecord& shown, Step* step) {
    if (!m_script.empty() && m_script.front().kind == shown.kind) {
        *step = m_script.front();
        m_script.pop_front();
        return true;
    }
    QString what = QStringLiteral("Dialogue inattendu : ") + describe(shown);
    if (!m_script.empty())
        what += QStringLiteral(" (réponse en attente : ") + kindName(m_script.front().kind) +
                QStringLiteral(")");
    m_unexpected << what;
    if (m_onUnexpected)
        m_onUnexpected(what);
    else
        qWarning("%s", qPrintable(what));
    return false;
}

Answer ScriptedDialogs::message(const MessageRequest& request) {
    DialogRecord shown;
    shown.kind = DialogKind::kMessage;
    shown.icon = request.icon;
    shown.title = request.title;
    shown.text = request.text;
    shown.buttons = request.buttons;
    record(shown);
    Step step;
    // With no step taken, a box with just an OK button gets kOk and any other gets kNo, so an
    // unplanned question is not agreed to.
    if (!take(shown, &step))
        return request.buttons == MessageButtons::kOk ? Answer::kOk : Answer::kNo;
    return step.answer;
}

void ScriptedDialogs::wait(const QString& text, std::chrono::milliseconds duration,
                           WaitStyle style) {
    DialogRecord shown;
    shown.kind = DialogKind::kWait;
    shown.text = text;
    shown.duration = duration;
    shown.waitStyle = style;
    record(shown);
}

QString ScriptedDialogs::chooseFolder() {
    DialogRecord shown;
    shown.kind = DialogKind::kFolder;
    record(shown);
    Step step;
    // A queued empty path and a missing step both return an empty string, but only the missing
    // step is reported.
    return take(shown, &step) ? step.path : QString();
}

QString ScriptedDialogs::fileDialog(DialogKind kind, const QString& title, const QString& nameFilter) {
    DialogRecord shown;
    shown.kind = kind;
    shown.title = title;
    shown.nameFilter = nameFilter;
    record(shown);
    Step step;
    return take(shown, &step) ? step.path : QString();
}

QString ScriptedDialogs::openFile(const QString& title, const QString& nameFilter,
                                  const QString& startFolder) {
    // The start folder is not recorded either, so a test cannot check it through records().
    Q_UNUSED(startFolder);
    return fileDialog(DialogKind::kOpenFile, title, nameFilter);
}

QString ScriptedDialogs::saveFile(const QString& title, const QString& nameFilter,
                                  const QString& startFolder) {
    Q_UNUSED(startFolder);
    return fileDialog(DialogKind::kSaveFile, title, nameFilter);
}

QString ScriptedDialogs::locateFile(const QString& fileName, const QString& nameFilter) {
    DialogRecord shown;
    shown.kind = DialogKind::kLocate;
    shown.text = fileName;
    shown.nameFilter = nameFilter;
    record(shown);
    Step step;
    return take(shown, &step) ? step.path : QString();
}

}  // namespace gardalis::test
