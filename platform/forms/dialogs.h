// The dialogs service: every message box, wait window and file or folder
// dialog of the program goes through it, so that tests can script the
// answers and record what the user would have seen.
#pragma once

#include <QString>
#include <chrono>

namespace gardalis::forms {

enum class MessageIcon { kNone, kStop, kExclamation, kInformation, kQuestion };
enum class MessageButtons { kOk, kYesNo };
enum class Answer { kOk, kYes, kNo };

struct MessageRequest {
    MessageIcon icon = MessageIcon::kNone;
    QString title;
    QString text;
    MessageButtons buttons = MessageButtons::kOk;
    bool defaultNo = false;  // Yes-No boxes: "No" is the default button
};

// How a wait window waits: until its time is up (a key or a click ends it
// sooner), or not at all (it closes by itself later).
enum class WaitStyle { kUntilDone, kNoWait };

// A name filter of the file dialogs, in Qt's syntax: "Tables (*.dbf *.DBF)".
inline QString tableFilter() {
    return QStringLiteral("Tables (*.dbf *.DBF)");
}

// Property set to true on every window the service shows, so that trackers
// of window activation can tell our own prompts from the forms.
inline constexpr const char* kPromptProperty = "gardalisPrompt";

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual Answer message(const MessageRequest& request) = 0;
    virtual void wait(const QString& text, std::chrono::milliseconds duration,
                      WaitStyle style = WaitStyle::kUntilDone) = 0;
    // A folder path ending with '/', or an empty text when cancelled.
    virtual QString chooseFolder() = 0;
    // An existing file's path, or an empty text when cancelled.
    virtual QString openFile(const QString& title, const QString& nameFilter,
                             const QString& startFolder = {}) = 0;
    // Where to write a file: a path (the user confirmed replacing an
    // existing file), or an empty text when cancelled.
    virtual QString saveFile(const QString& title, const QString& nameFilter,
                             const QString& startFolder = {}) = 0;
    // Asks where a file that is not where expected lies; the path chosen,
    // or an empty text when cancelled.
    virtual QString locateFile(const QString& fileName, const QString& nameFilter) = 0;

    // An OK-only box.
    void inform(MessageIcon icon, const QString& title, const QString& text) {
        message({icon, title, text, MessageButtons::kOk, false});
    }
    // A Yes-No box; true for Yes.
    bool askYesNo(MessageIcon icon, const QString& title, const QString& text,
                  bool defaultNo = false) {
        return message({icon, title, text, MessageButtons::kYesNo, defaultNo}) == Answer::kYes;
    }
};

}  // namespace gardalis::forms
