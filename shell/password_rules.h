// The rules of the administrator password form, apart from its widgets:
// what an entry does, given the conf.dbf of the data folder. A blank entry
// does nothing; on a folder without a password the first entry defines it;
// otherwise each entry counts as an attempt, the right one gives full
// access (an old clear password is then stored in its hashed form), and
// the third wrong one ends the run. The form shows the messages and acts.
#pragma once

#include <string>
#include <string_view>

#include "platform/xbase/file.h"
#include "platform/xbase/status.h"
#include "shell/conf_file.h"

namespace gardalis::shell {

enum class EntryVerdict {
    kIgnored,       // blank: nothing stored, no attempt counted
    kDefined,       // no password yet: the entry is now the password, to be typed again
    kNotStored,     // no password yet, and the entry could not be stored
    kUnusable,      // conf.dbf cannot be used: no entry is accepted
    kAccepted,      // the right password
    kWrong,         // a wrong entry, attempts left
    kRejected,      // the last allowed wrong entry: the run ends
    kConsultation,  // "Annuler" with a blank entry
};

struct EntryOutcome {
    EntryVerdict verdict = EntryVerdict::kIgnored;
    // kNotStored, kUnusable: why, naming the file. kAccepted: set when an
    // old clear password could not be stored in its hashed form.
    xbase::Status problem;
};

class PasswordRules {
public:
    static constexpr int kMaxAttempts = 3;

    // `choix`: the data folder, ending with '/'.
    PasswordRules(xbase::FileSystem& fs, std::string choix);

    // An entry as the form holds it (UTF-8, letters in upper case), when
    // "Ok" is pressed or the box is left.
    EntryOutcome submit(std::string_view entry);
    // "Annuler": a non-blank entry is checked first.
    EntryOutcome cancel(std::string_view entry);
    // tentatives: entries tested against a stored password so far.
    int attempts() const { return m_attempts; }

private:
    EntryOutcome define(std::string_view entry, const StoredPassword& stored);
    EntryOutcome verify(std::string_view entry, const StoredPassword& stored);
    // The entry's salt and hash written at `path`.
    xbase::Status store(std::string_view entry, const std::string& path);

    xbase::FileSystem& m_fs;
    std::string m_choix;
    int m_attempts = 0;
};

}  // namespace gardalis::shell
