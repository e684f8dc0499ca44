// The stored form of the administrator password: PBKDF2-HMAC-SHA-256 on
// known vectors and against Python's hashlib, the salt, trimming, and the
// comparisons.
#include <gtest/gtest.h>

#include <set>

#include "shell/password.h"
#include "tests/support/temp_dir.h"

using namespace gardalis;

namespace {

// Checks the password functions from the derivation upwards: the raw PBKDF2 key, the stored form
// that hashEntry makes with it, then the comparison of a typed entry with what is stored. Salts
// and keys travel as hexadecimal text, two characters for each byte. The comparison cases vary the
// entry, the salt or the stored text one at a time, so a failure points at one of them.
const std::string kSaltOfSalt = "73616c74";  // "salt"

struct Vector {
    const char* password;
    int iterations;
    const char* key;
};

TEST(PasswordTest, Pbkdf2MatchesPublishedVectors) {
    const std::vector<Vector> vectors = {
        {"password", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    };
    for (const Vector& v : vectors)
        EXPECT_EQ(shell::pbkdf2Sha256Hex(v.password, kSaltOfSalt, v.iterations, 32), v.key)
            << v.iterations;
    EXPECT_EQ(shell::pbkdf2Sha256Hex("passwd", "73616c74", 1, 32),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
    // A salt that cannot be decoded gives an empty string, not a key made from part of it.
    EXPECT_EQ(shell::pbkdf2Sha256Hex("password", "not hex", 1, 32), "");
}

TEST(PasswordTest, TheStoredFormMatchesPythonsHashlibOverTheTrimmedUtf8Entry) {
    if (!test::haveProgram(test::kSystemPython)) GTEST_SKIP() << "no /usr/bin/python3";
    const std::string sel = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    const std::string script = std::string(test::kSystemPython) +
                               " -c \"import hashlib,sys; print(hashlib.pbkdf2_hmac('sha256', "
                               "'ÉTÉ 42'.encode('utf-8'), bytes.fromhex('" +
                               sel + "'), " + std::to_string(shell::kPasswordIterations) +
                               ", 32).hex())\"";
    int code = -1;
    std::string out = test::runCommand(script, &code);
    ASSERT_EQ(code, 0);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // Two spaces lead and three trail here while Python hashed none of them, so equality shows
    // that trimming comes before the derivation and spares the inner space.
    EXPECT_EQ(shell::hashEntry("  ÉTÉ 42   ", sel), out);
    // The Python side follows the constant, so the comparison above would still hold if it
    // changed. hashEntry takes no count, so another value would stop existing stored forms from
    // matching.
    EXPECT_EQ(shell::kPasswordIterations, 600000);
}

TEST(PasswordTest, SaltsAreSixteenRandomBytesInLowerCaseHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        auto sel = shell::newSalt();
        ASSERT_TRUE(sel.isOk());
        EXPECT_EQ(sel->size(), 2 * shell::kSaltBytes);
        EXPECT_EQ(sel->find_first_not_of("0123456789abcdef"), std::string::npos) << *sel;
        seen.insert(*sel);
    }
    // The set drops duplicates, so eight entries after eight calls means that no salt came twice.
    EXPECT_EQ(seen.size(), 8u);
}

TEST(PasswordTest, OnlySpacesAroundTheEntryAreRemoved) {
    EXPECT_EQ(shell::trimmedEntry("  A B  "), "A B");
    EXPECT_EQ(shell::trimmedEntry("   "), "");
    EXPECT_EQ(shell::trimmedEntry("\tA"), "\tA");
}

TEST(PasswordTest, EntriesAreComparedWithTheStoredForm) {
    const std::string sel = *shell::newSalt();
    const std::string empreinte = shell::hashEntry("SECRET", sel);
    EXPECT_EQ(empreinte.size(), 2 * shell::kKeyBytes);
    EXPECT_TRUE(shell::entryMatchesHash(" SECRET ", sel, empreinte));
    EXPECT_FALSE(shell::entryMatchesHash("SECRE", sel, empreinte));
    EXPECT_FALSE(shell::entryMatchesHash("secret", sel, empreinte));
    // Without its first byte the stored form has 62 digits for 64; a shorter text must fail and
    // not be matched on part of the key.
    EXPECT_FALSE(shell::entryMatchesHash("SECRET", sel, empreinte.substr(2)));
    EXPECT_FALSE(shell::entryMatchesHash("SECRET", *shell::newSalt(), empreinte));
}

TEST(PasswordTest, OldClearPasswordsCompareTrimmedAndWhole) {
    EXPECT_TRUE(shell::entryMatchesClear("  ABC", "ABC   "));
    // The next two cases go both ways, so neither side may pass as the beginning of the other.
    EXPECT_FALSE(shell::entryMatchesClear("ABCD", "ABC"));
    EXPECT_FALSE(shell::entryMatchesClear("ABC", "ABCD"));
    EXPECT_FALSE(shell::entryMatchesClear("abc", "ABC"));
}

}  // namespace
