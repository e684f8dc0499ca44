/*
 * Decides what an entry in the password form does and reports it as a verdict, without touching
 * any widget. Each non-blank entry reads the stored password afresh, then either defines it, is
 * refused because the file is unusable, or is verified. The only state kept between entries is the
 * attempt count, so one object has to serve the whole run of tries.
 */
#include "shell/password_rules.h"

#include "shell/password.h"

namespace gardalis::shell {

// The file system is held by reference and has to outlive this object.
PasswordRules::PasswordRules(xbase::FileSystem& fs, std::string choix)
    : m_fs(fs), m_choix(std::move(choix)) {}

EntryOutcome PasswordRules::submit(std::string_view entry) {
    if (trimmedEntry(entry).empty()) return {EntryVerdict::kIgnored};
    // Read again for every entry, so the entry typed after a definition is tested against what was
    // really written.
    const StoredPassword stored = readConf(m_fs, m_choix);
    switch (stored.kind) {
        case StoredPassword::Kind::kAbsent:
            return define(entry, stored);
        case StoredPassword::Kind::kUnusable:
            return {EntryVerdict::kUnusable, stored.problem};
        case StoredPassword::Kind::kHashed:
        case StoredPassword::Kind::kClear:
            break;
    }
    return verify(entry, stored);
}

EntryOutcome PasswordRules::cancel(std::string_view entry) {
    if (!trimmedEntry(entry).empty()) return submit(entry);
    return {EntryVerdict::kConsultation};
}

// The definition is not an attempt: the next entry is tested like any other.
EntryOutcome PasswordRules::define(std::string_view entry, const StoredPassword& stored) {
    if (xbase::Status st = store(entry, stored.path); !st) return {EntryVerdict::kNotStored, st};
    return {EntryVerdict::kDefined};
}

EntryOutcome PasswordRules::verify(std::string_view entry, const StoredPassword& stored) {
    // Counted before the test: wrong entries 1 and 2 give kWrong and the third gives kRejected,
    // while a right third entry is still accepted.
    ++m_attempts;
    const bool right = stored.kind == StoredPassword::Kind::kHashed
                           ? entryMatchesHash(entry, stored.sel, stored.empreinte)
                           : entryMatchesClear(entry, stored.passe);
    if (!right)
        return {m_attempts >= kMaxAttempts ? EntryVerdict::kRejected : EntryVerdict::kWrong};
    // An old clear password is replaced by its stored form; the entry is
    // right all the same when that write fails.
    if (stored.kind == StoredPassword::Kind::kClear)
        return {EntryVerdict::kAccepted, store(entry, stored.path)};
    return {EntryVerdict::kAccepted};
}

// Each call draws a new salt, so storing the same password twice gives different hashes. When no
// salt can be had, nothing is written.
xbase::Status PasswordRules::store(std::string_view entry, const std::string& path) {
    auto sel = newSalt();
    if (!sel) return sel.status();
    return writeConf(m_fs, path, *sel, hashEntry(entry, *sel));
}

}  // namespace gardalis::shell
