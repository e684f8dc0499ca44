// The rules of the administrator password form, without its widgets: what
// each entry does on a data folder without a password, with a stored
// password, with an old clear one and with an unusable conf.dbf; attempts,
// the end of the run, and what conf.dbf holds after.
#include "shell/password_rules.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/xbase/memvars.h"
#include "shell/password.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

using namespace gardalis;
using shell::EntryVerdict;
using shell::PasswordRules;
using xbase::MemVar;

namespace {

using test::readBytes;

using V = EntryVerdict;

// The state of conf.dbf before the first entry: no file, a salted hash, an old password in clear,
// bytes that are not a variable file, or a readable file that holds no password.
enum class Conf { kNone, kHashed, kClear, kDamaged, kNeither };
// What conf.dbf holds after the entries.
enum class After { kNone, kUnchanged, kHashedSecret };

// One press of a button with the text typed at that moment, and the verdict it must give. Steps
// run in order on the same rules object, so each one depends on those before it.
struct Step {
    bool cancel;  // "Annuler" (else "Ok")
    // As typed, with its spaces: trimming is part of what is tested.
    const char* entry;
    V verdict;
};
Step ok(const char* entry, V verdict) {
    return {false, entry, verdict};
}
Step annuler(const char* entry, V verdict) {
    return {true, entry, verdict};
}

// One scenario from a given conf.dbf to the state it must leave.
struct RuleCase {
    const char* name;
    Conf conf;
    // Writing fails during the steps; the preparation and the final checks are not affected.
    bool readOnly;
    std::vector<Step> steps;
    // Wrong and accepted entries count. Blank entries, definitions, unusable files and failed
    // definitions do not: defining SECRET and then confirming it gives 1, not 2.
    int attempts;
    After after;
};

// The limit is three attempts. Wrong, wrong, right is accepted with a count of 3, while a third
// wrong entry gives kRejected in place of kWrong. A first definition is stored at once, so it
// stays even if the confirmations fail or the user cancels. An old clear password is converted
// only when the right entry is given; if the conversion cannot be written, the entry is still
// accepted and the file keeps its bytes.
std::vector<RuleCase> ruleCases() {
    const char* kSecret = "SECRET";
    return {
        {"blank entries do nothing",
         Conf::kNone,
         false,
         {ok("", V::kIgnored), ok("   ", V::kIgnored)},
         0,
         After::kNone},
        {"the first entry defines the trimmed password",
         Conf::kNone,
         false,
         {ok("  SECRET ", V::kDefined)},
         0,
         After::kHashedSecret},
        {"the next entry confirms it",
         Conf::kNone,
         false,
         {ok(kSecret, V::kDefined), ok(kSecret, V::kAccepted)},
         1,
         After::kHashedSecret},
        {"three wrong confirmations end the run, the first entry stays",
         Conf::kNone,
         false,
         {ok(kSecret, V::kDefined), ok("UN", V::kWrong), ok("DEUX", V::kWrong),
          ok("TROIS", V::kRejected)},
         3,
         After::kHashedSecret},
        {"a stored password, spaces around it",
         Conf::kHashed,
         false,
         {ok(" SECRET  ", V::kAccepted)},
         1,
         After::kUnchanged},
        {"two wrong entries then the right one",
         Conf::kHashed,
         false,
         {ok("UN", V::kWrong), ok("SECRE", V::kWrong), ok(kSecret, V::kAccepted)},
         3,
         After::kUnchanged},
        {"three wrong entries",
         Conf::kHashed,
         false,
         {ok("UN", V::kWrong), ok("DEUX", V::kWrong), ok("SECRETS", V::kRejected)},
         3,
         After::kUnchanged},
        {"letter case counts",
         Conf::kHashed,
         false,
         {ok("secret", V::kWrong)},
         1,
         After::kUnchanged},
        {"an old clear password, wrong: the file stays",
         Conf::kClear,
         false,
         {ok("SECRE", V::kWrong)},
         1,
         After::kUnchanged},
        {"an old clear password, right: converted",
         Conf::kClear,
         false,
         {ok(" SECRET", V::kAccepted)},
         1,
         After::kHashedSecret},
        {"a damaged conf.dbf accepts nothing",
         Conf::kDamaged,
         false,
         {ok(kSecret, V::kUnusable), ok(kSecret, V::kUnusable)},
         0,
         After::kUnchanged},
        {"a conf.dbf without password accepts nothing",
         Conf::kNeither,
         false,
         {ok(kSecret, V::kUnusable)},
         0,
         After::kUnchanged},
        {"Annuler with a blank entry",
         Conf::kNone,
         false,
         {annuler("  ", V::kConsultation)},
         0,
         After::kNone},
        {"Annuler checks a typed entry first",
         Conf::kHashed,
         false,
         {annuler("NON", V::kWrong), annuler("", V::kConsultation)},
         1,
         After::kUnchanged},
        {"Annuler after a definition leaves it defined",
         Conf::kNone,
         false,
         {ok(kSecret, V::kDefined), annuler("", V::kConsultation)},
         0,
         After::kHashedSecret},
        {"a definition that cannot be written",
         Conf::kNone,
         true,
         {ok(kSecret, V::kNotStored), ok(kSecret, V::kNotStored)},
         0,
         After::kNone},
        {"a conversion that cannot be written still accepts",
         Conf::kClear,
         true,
         {ok(kSecret, V::kAccepted)},
         1,
         After::kUnchanged},
    };
}

class PasswordRulesTest : public ::testing::Test {
protected:
    std::string conf() const { return dir.file("conf.dbf"); }
    // Goes through the local file system and not the faulty one, so it works whatever the
    // read-only setting.
    void write(const std::vector<MemVar>& vars) {
        ASSERT_TRUE(xbase::writeMemVars(xbase::FileSystem::local(), conf(), vars).isOk());
    }
    // Puts the folder in the wanted state from scratch. The scenarios share one temporary folder,
    // so the file left by the one before has to go first.
    void prepare(Conf kind) {
        std::remove(conf().c_str());
        // Made anew on each call, so the stored hash differs from one scenario to the next
        // although the password is the same.
        const std::string sel = *shell::newSalt();
        switch (kind) {
            case Conf::kNone:
                break;
            case Conf::kHashed:
                // Hashed with the program's own function and without spaces, the form in which an
                // entry is compared once trimmed.
                write({MemVar::ofText("sel", sel),
                       MemVar::ofText("empreinte", shell::hashEntry("SECRET", sel))});
                break;
            case Conf::kClear:
                write({MemVar::ofText("passe", "SECRET")});
                break;
            case Conf::kDamaged:
                // The stream is a temporary, closed at the end of this statement, so the bytes are
                // on disk before anything reads them.
                std::ofstream(conf(), std::ios::binary) << std::string(48, '\x7f');
                break;
            case Conf::kNeither:
                write({MemVar::ofText("autre", "x")});
                break;
        }
    }
    // The rules take the folder with its closing slash, which the temporary folder's path does not
    // have.
    std::string choix() const { return dir.path() + "/"; }

    test::TempDir dir;
    test::FaultyFileSystem fs{xbase::FileSystem::local()};
};

TEST_F(PasswordRulesTest, EachEntryDoesWhatTheRulesSay) {
    // One test for the whole table; the traces name the scenario and the step when something
    // fails.
    for (const RuleCase& c : ruleCases()) {
        SCOPED_TRACE(c.name);
        prepare(c.conf);
        // Kept to compare byte for byte afterwards: a file rewritten with the same meaning but a
        // new salt would count as changed.
        const std::string before = readBytes(conf());
        fs.setReadOnly(c.readOnly);
        // A new object for each scenario, so the count of attempts starts at 0.
        PasswordRules rules(fs, choix());
        for (const Step& step : c.steps) {
            SCOPED_TRACE(std::string(step.cancel ? "Annuler " : "Ok ") + "« " + step.entry + " »");
            const shell::EntryOutcome outcome =
                step.cancel ? rules.cancel(step.entry) : rules.submit(step.entry);
            EXPECT_EQ(outcome.verdict, step.verdict);
            // A problem comes with three results: an unusable file, a definition that was not
            // stored, and an entry accepted although its conversion could not be written. A plain
            // wrong entry brings none, as nothing failed.
            const bool explained = step.verdict == V::kUnusable || step.verdict == V::kNotStored ||
                                   (step.verdict == V::kAccepted && c.readOnly);
            EXPECT_EQ(outcome.problem.isOk(), !explained) << outcome.problem.message();
        }
        // Lifted before the file is looked at, so the checks do not depend on the fault.
        fs.setReadOnly(false);
        EXPECT_EQ(rules.attempts(), c.attempts);
        const shell::StoredPassword stored = shell::readConf(fs, choix());
        switch (c.after) {
            case After::kNone:
                EXPECT_EQ(stored.kind, shell::StoredPassword::Kind::kAbsent);
                break;
            case After::kUnchanged:
                EXPECT_EQ(readBytes(conf()), before);
                break;
            case After::kHashedSecret:
                // Asserted because the salt and hash read below mean something only for this kind.
                // A failure here ends the test, with the remaining scenarios not run.
                ASSERT_EQ(stored.kind, shell::StoredPassword::Kind::kHashed);
                EXPECT_TRUE(shell::entryMatchesHash("SECRET", stored.sel, stored.empreinte));
                // After a conversion the clear password must be gone, not kept beside its hash.
                EXPECT_TRUE(stored.passe.empty());
                break;
        }
    }
}

TEST_F(PasswordRulesTest, AnUnusableConfSaysWhyNamingTheFile) {
    prepare(Conf::kNeither);
    PasswordRules rules(fs, choix());
    const shell::EntryOutcome outcome = rules.submit("SECRET");
    EXPECT_EQ(outcome.verdict, V::kUnusable);
    // The message has to contain the full path, so that the user knows which file to look at.
    EXPECT_NE(outcome.problem.message().find(conf()), std::string::npos)
        << outcome.problem.message();
}

TEST_F(PasswordRulesTest, TwoDefinitionsOfOnePasswordStoreDifferentSaltsAndHashes) {
    PasswordRules first(fs, choix());
    ASSERT_EQ(first.submit("SECRET").verdict, V::kDefined);
    const shell::StoredPassword one = shell::readConf(fs, choix());
    // Without this the second entry would be checked against the first definition and accepted,
    // and no new salt would be made.
    std::remove(conf().c_str());
    PasswordRules second(fs, choix());
    ASSERT_EQ(second.submit("SECRET").verdict, V::kDefined);
    const shell::StoredPassword two = shell::readConf(fs, choix());
    EXPECT_NE(one.sel, two.sel);
    EXPECT_NE(one.empreinte, two.empreinte);
}

TEST_F(PasswordRulesTest, AnUpperCaseConfNameIsTheOneRead) {
    write({MemVar::ofText("passe", "SECRET")});
    // On a file system where case counts, conf.dbf no longer exists after this and only the upper
    // case name is left.
    std::rename(conf().c_str(), dir.file("CONF.DBF").c_str());
    PasswordRules rules(fs, choix());
    EXPECT_EQ(rules.submit("SECRET").verdict, V::kAccepted);
    // The conversion must rewrite the file that was read. A second file in lower case would leave
    // two passwords, with the clear one still on disk.
    EXPECT_FALSE(fs.exists(conf()));
    const auto vars = xbase::readMemVars(fs, dir.file("CONF.DBF"));
    ASSERT_TRUE(vars.isOk());
    // The salt and the hash alone: a third variable would mean that the clear password was kept.
    ASSERT_EQ(vars->size(), 2u);
    EXPECT_EQ((*vars)[0].name, "sel");
}

}  // namespace
