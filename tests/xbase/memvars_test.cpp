/*
 * Checks that named variables survive being written to a .mem file and read back, and that bad
 * input is refused with the right code and the file's path in the message. Some tests work on
 * bytes through encodeMemVars and decodeMemVars, others on files through writeMemVars and
 * readMemVars. Expected and damaged bytes are built by hand from small helpers, so that an error
 * shared by encoder and decoder does not go unseen. A fixture with a faulty file system checks
 * that a failed write leaves the old file intact, and the last test feeds randomly altered files
 * to the decoder.
 */
#include "platform/xbase/memvars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace gardalis::xbase {
namespace {

using test::FaultyFileSystem;
using test::TempDir;

// For real calendar dates only: the result is dereferenced without a check.
Date ymd(int y, int m, int d) {
    return *Date::fromYmd(y, m, d);
}

// Bytes of a variable laid out by hand, independently of the encoder.
std::string header(std::string_view name, uint8_t type, uint8_t b16, uint8_t b17,
                   uint8_t codePage = 0x03) {
    // Zeros first, so a short name is already ended and unused bytes are 0. A name may take up to
    // 10 bytes and its closing zero before the type at byte 11; longer names pass "" here and
    // follow the header.
    std::string h(32, '\0');
    std::memcpy(h.data(), name.data(), name.size());
    h[11] = static_cast<char>(type);
    // For text these two bytes are its length, low byte first, closing zero included. For a number
    // the second one holds the decimals.
    h[16] = static_cast<char>(b16);
    h[17] = static_cast<char>(b17);
    h[25] = static_cast<char>(codePage);
    return h;
}
// Low byte first: 300, which is 0x012C, gives 2C 01.
std::string le16(uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
// Shifting the bits out gives low byte first whatever the machine's own order. 2.5 is
// 0x4004000000000000, so it gives six zero bytes, then 04 and 40.
std::string le64Double(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    std::string s;
    for (int i = 0; i < 8; ++i) s += static_cast<char>((bits >> (8 * i)) & 0xFF);
    return s;
}

// Picked for the edges: an accented text ending in a backslash, an empty text, a negative number,
// one beyond 32 bits, a leap day, an empty date, leading zeros and a name of 12 letters. Names
// must stay distinct, as the encoder refuses repeats.
std::vector<MemVar> sampleVars() {
    return {
        MemVar::ofText("choix", "C:\\Données\\Parc été\\"),
        MemVar::ofLogical("lectureseule", false),
        MemVar::ofLogical("accestotal", true),
        MemVar::ofText("vide", ""),
        MemVar::ofNumber("negatif", -12.5, 2),
        MemVar::ofDecimal("prix", *Decimal::parse("1234.56")),
        MemVar::ofNumber("grand", 123456789012.0, 0),
        MemVar::ofDate("jour", ymd(2024, 2, 29)),
        MemVar::ofDate("jamais", Date()),
        MemVar::ofText("nbmat", "0127"),
        MemVar::ofText("empreinte", std::string(64, 'a')),
    };
}

// Sorted because a folder listing has no promised order. A failed listing is reported and gives an
// empty list, so the caller can go on.
std::vector<std::string> folderEntries(const std::string& dir) {
    auto names = FileSystem::local().list(dir);
    EXPECT_TRUE(names.isOk());
    std::vector<std::string> v = names.isOk() ? *names : std::vector<std::string>{};
    std::sort(v.begin(), v.end());
    return v;
}

// ---------------------------------------------------------------- round trip

TEST(MemVarsTest, RoundTripOfAllFourTypes) {
    TempDir dir;
    const std::string path = dir.file("reglages.mem");
    const auto vars = sampleVars();
    ASSERT_TRUE(writeMemVars(FileSystem::local(), path, vars).isOk());
    auto back = readMemVars(FileSystem::local(), path);
    ASSERT_TRUE(back.isOk()) << back.status().message();
    // Names go to the file in capitals, yet must compare equal to the lower-case ones given here.
    EXPECT_EQ(*back, vars);

    // The exact decimal comes back from the double.
    const MemVar* prix = findMemVar(*back, "prix", MemType::kNumber);
    // The file holds a double and a count of decimals; 1234.56 with 2 decimals must give exactly
    // 123456 hundredths, and -12.5 gives -1250.
    ASSERT_NE(prix, nullptr);
    EXPECT_EQ(prix->decimals, 2);
    EXPECT_EQ(*prix->decimal(), Decimal::fromUnits(123456, 2));
    EXPECT_EQ(*findMemVar(*back, "negatif", MemType::kNumber)->decimal(),
              Decimal::fromUnits(-1250, 2));
    EXPECT_TRUE(findMemVar(*back, "jamais", MemType::kDate)->date.isEmpty());
    EXPECT_EQ(findMemVar(*back, "jour", MemType::kDate)->date.toIso(), "2024-02-29");
}

TEST(MemVarsTest, EncoderWritesTheDocumentedBytes) {
    auto bytes =
        encodeMemVars({MemVar::ofText("choix", "é\\"), MemVar::ofLogical("lectureseule", false),
                       MemVar::ofNumber("n", 2.5, 1), MemVar::ofDate("d", ymd(2000, 1, 1))},
                      "x.mem");
    ASSERT_TRUE(bytes.isOk()) << bytes.status().message();
    // The text counts 3: é takes one byte in Windows-1252, then the backslash and the closing
    // zero. LECTURESEULE has 12 letters, too many for the header, so the type is a small l and the
    // name follows with its length. The date is stored as a day number, 2451545 for 1 January
    // 2000.
    const std::string expected = header("CHOIX", 'C', 3, 0) + "\xE9\\" +
                                 std::string(1, '\0') +  // é in Windows-1252
                                 header("", 'l', 1, 0) + le16(12) + "LECTURESEULE" +
                                 std::string(1, '\0') + header("N", 'N', 10, 1) + le64Double(2.5) +
                                 header("D", 'D', 1, 0) + le64Double(2451545.0) + "\x1A";
    EXPECT_EQ(*bytes, expected);
}

TEST(MemVarsTest, WriteReplacesTheWholeFile) {
    TempDir dir;
    const std::string path = dir.file("acces.mem");
    ASSERT_TRUE(writeMemVars(FileSystem::local(), path, sampleVars()).isOk());
    ASSERT_TRUE(
        writeMemVars(FileSystem::local(), path, {MemVar::ofLogical("accestotal", false)}).isOk());
    auto back = readMemVars(FileSystem::local(), path);
    ASSERT_TRUE(back.isOk());
    // Eleven variables were there before; none of them may be merged into the new file.
    EXPECT_EQ(*back, std::vector<MemVar>{MemVar::ofLogical("accestotal", false)});
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"acces.mem"});
}

TEST(MemVarsTest, WriteRefusesWhatTheFormatCannotHoldAndWritesNothing) {
    struct Case {
        const char* what;
        std::vector<MemVar> vars;
        Code code;
    };
    // "a" and "A" count as the same name, since case is not kept in the file. The lengths here are
    // one past the limits written at the end of the test.
    const std::vector<Case> cases = {
        {"name starting with a digit", {MemVar::ofText("1abc", "x")}, Code::kInvalidArgument},
        {"name with a dash", {MemVar::ofText("a-b", "x")}, Code::kInvalidArgument},
        {"empty name", {MemVar::ofText("", "x")}, Code::kInvalidArgument},
        {"name too long", {MemVar::ofText(std::string(255, 'a'), "x")}, Code::kInvalidArgument},
        {"same name twice",
         {MemVar::ofText("a", "x"), MemVar::ofLogical("A", true)},
         Code::kInvalidArgument},
        {"character outside Windows-1252", {MemVar::ofText("a", "日本")}, Code::kCodePage},
        {"text over 65534 bytes",
         {MemVar::ofText("a", std::string(65535, 'x'))},
         Code::kDoesNotFit},
        {"infinite number", {MemVar::ofNumber("a", INFINITY)}, Code::kInvalidArgument},
        {"impossible decimals", {MemVar::ofNumber("a", 1, 40)}, Code::kInvalidArgument},
    };
    TempDir dir;
    const std::string path = dir.file("x.mem");
    for (const auto& c : cases) {
        Status st = writeMemVars(FileSystem::local(), path, c.vars);
        EXPECT_EQ(st.code(), c.code) << c.what << ": " << st.message();
        EXPECT_NE(st.message().find(path), std::string::npos) << c.what;
        // The folder is shared by all the cases, so a file or temporary left by one refusal would
        // show up at once.
        EXPECT_TRUE(folderEntries(dir.path()).empty()) << c.what;
    }
    // The longest texts and names that fit are written.
    std::vector<MemVar> limits = {MemVar::ofText("a", std::string(65534, 'x')),
                                  MemVar::ofLogical(std::string(254, 'b'), true)};
    // 65534 bytes and the closing zero make 65535, the most a two-byte length can hold.
    ASSERT_TRUE(writeMemVars(FileSystem::local(), path, limits).isOk());
    EXPECT_EQ(*readMemVars(FileSystem::local(), path), limits);
}

// ---------------------------------------------------------------- hand-made files

TEST(MemVarsTest, ReadsAFileLaidOutByHand) {
    // Classic high-bit letters, a long name, a foreign code-page byte, no final 0x1A.
    const std::string bytes =
        header("CHOIX", 0xC3, 9, 0, 0x7A) + "D:\\parc\\" + std::string(1, '\0') +
        header("", 'l', 1, 0) + le16(12) + "LECTURESEULE" + std::string(1, '\1') +
        header("NBMAT", 'C', 5, 0) + "0042" + std::string(1, '\0') + header("TAUX", 0xCE, 10, 5) +
        le64Double(6.55957) + header("FIN", 0xC4, 1, 0) + le64Double(2451545.0) +
        header("", 'c', 3, 0) + le16(11) + "UNTRESLONGN" + "ab" + std::string(1, '\0') +
        header("VRAI", 0xCC, 1, 0) + "\x01";
    // In the bytes above, the classic letters are the plain ones with the top bit set: 0xC3 is 'C'
    // (0x43), 0xCE is 'N', 0xC4 is 'D' and 0xCC is 'L'.
    TempDir dir;
    const std::string path = dir.file("main.mem");
    {
        auto f = FileSystem::local().open(path, OpenMode::kCreate);
        ASSERT_TRUE(f.isOk());
        ASSERT_TRUE((*f)->write(0, bytes).isOk());
    }
    auto vars = readMemVars(FileSystem::local(), path);
    ASSERT_TRUE(vars.isOk()) << vars.status().message();
    ASSERT_EQ(vars->size(), 7u);
    // requireMemVar returns a result with a status, whereas findMemVar returns a pointer that is
    // null when nothing matches.
    EXPECT_EQ(*requireMemVar(*vars, "choix", MemType::kText, path),
              MemVar::ofText("choix", "D:\\parc\\"));
    EXPECT_EQ(*requireMemVar(*vars, "lectureseule", MemType::kLogical, path),
              MemVar::ofLogical("lectureseule", true));
    EXPECT_EQ(findMemVar(*vars, "NBMAT", MemType::kText)->text, "0042");
    const MemVar* taux = findMemVar(*vars, "taux", MemType::kNumber);
    ASSERT_NE(taux, nullptr);
    // Five decimals: 6.55957 must come back as 655957 units, not as the nearest double.
    EXPECT_EQ(*taux->decimal(), Decimal::fromUnits(655957, 5));
    EXPECT_EQ(findMemVar(*vars, "fin", MemType::kDate)->date.toIso(), "2000-01-01");
    EXPECT_EQ(findMemVar(*vars, "untreslongn", MemType::kText)->text, "ab");
    EXPECT_TRUE(findMemVar(*vars, "vrai", MemType::kLogical)->logical);

    // The end mark stops the reading: what follows it is not looked at.
    auto withEnd = decodeMemVars(bytes + "\x1A" + "garbage after the end", path);
    ASSERT_TRUE(withEnd.isOk()) << withEnd.status().message();
    EXPECT_EQ(*withEnd, *vars);
    // An empty file and a lone end mark hold no variable.
    EXPECT_TRUE(decodeMemVars("", path)->empty());
    EXPECT_TRUE(decodeMemVars("\x1A", path)->empty());
}

TEST(MemVarsTest, TextWithoutItsTerminatorAndDayZeroAreTolerated) {
    auto vars = decodeMemVars(
        header("T", 'C', 2, 0) + "ab" + header("D", 'D', 1, 0) + le64Double(0.0), "x.mem");
    ASSERT_TRUE(vars.isOk()) << vars.status().message();
    // The length of 2 covers just the two letters. The last byte may be dropped only when it is a
    // zero, or "b" would be lost.
    EXPECT_EQ((*vars)[0].text, "ab");
    EXPECT_TRUE((*vars)[1].date.isEmpty());
}

// ---------------------------------------------------------------- damaged files

TEST(MemVarsTest, DamagedFilesAreRefusedClearly) {
    // The code defaults to damaged; only the types that exist but are not handled name another
    // one.
    struct Case {
        const char* what;
        std::string bytes;
        Code code = Code::kDamaged;
    };
    // Most cases claim more bytes than follow. A text length of 0 is wrong in itself, as the
    // closing zero is counted and even an empty text has length 1.
    const std::vector<Case> cases = {
        {"header cut short", header("A", 'L', 1, 0).substr(0, 20)},
        {"text running past the end", header("A", 'C', 50, 0) + "abc"},
        {"text length 0", header("A", 'C', 0, 0) + "\x1A"},
        {"text length 65535 in a small file", header("A", 'C', 0xFF, 0xFF) + "x"},
        {"number cut short", header("A", 'N', 10, 0) + "1234"},
        {"number not finite", header("A", 'N', 10, 0) + le64Double(NAN)},
        {"date cut short", header("A", 'D', 1, 0)},
        {"negative date", header("A", 'D', 1, 0) + le64Double(-5)},
        {"date past year 9999", header("A", 'D', 1, 0) + le64Double(1e12)},
        {"logical cut short", header("A", 'L', 1, 0)},
        {"unknown type letter", header("A", 'X', 1, 0) + "\x01"},
        {"unknown high-bit letter", header("A", 0xD8, 1, 0) + "\x01"},
        {"unreadable name", header("\x01\x02", 'L', 1, 0) + "\x01"},
        {"long name of length 0", header("", 'l', 1, 0) + le16(0) + "\x01"},
        {"long name of length 300", header("", 'l', 1, 0) + le16(300) + std::string(300, 'A')},
        {"long name cut short", header("", 'l', 1, 0) + le16(12) + "LECTURE"},
        {"long name length cut short", header("", 'l', 1, 0) + "\x0C"},
        {"datetime variable", header("A", 'T', 8, 0) + le64Double(1), Code::kUnsupported},
        {"array variable", header("A", 'A', 1, 0), Code::kUnsupported},
    };
    // No file is created at this path: the bytes are passed directly and the path is expected in
    // the message, between French quotes.
    const std::string path = "/donnees/compteurs.mem";
    for (const auto& c : cases) {
        auto r = decodeMemVars(c.bytes, path);
        ASSERT_FALSE(r.isOk()) << c.what;
        EXPECT_EQ(r.status().code(), c.code) << c.what << ": " << r.status().message();
        EXPECT_NE(r.status().message().find("« " + path + " »"), std::string::npos) << c.what;
    }
}

TEST(MemVarsTest, EveryTruncationIsEitherAWholeVariableListOrDamaged) {
    const auto vars = sampleVars();
    auto full = encodeMemVars(vars, "x.mem");
    ASSERT_TRUE(full.isOk());
    // Offsets where a variable ends: a cut there leaves a shorter, valid file.
    std::set<size_t> boundaries = {0};
    for (size_t n = 1; n <= vars.size(); ++n) {
        std::vector<MemVar> head(vars.begin(), vars.begin() + static_cast<long>(n));
        // The encoder ends with one 0x1A, which is taken off. A lone text "0127" with a short name
        // takes 32 + 5 bytes and the mark, 38 in all, so its boundary is 37.
        boundaries.insert(encodeMemVars(head, "x.mem")->size() - 1);
    }
    // The longest cut removes only the end mark and must still read, as it falls on the boundary
    // after the last variable.
    for (size_t len = 0; len < full->size(); ++len) {
        auto r = decodeMemVars(std::string_view(*full).substr(0, len), "x.mem");
        if (boundaries.count(len))
            EXPECT_TRUE(r.isOk()) << "cut at " << len << ": " << r.status().message();
        else
            EXPECT_EQ(r.status().code(), Code::kDamaged) << "cut at " << len;
    }
}

TEST(MemVarsTest, MissingFileIsNotFound) {
    TempDir dir;
    // A missing file has its own code, unlike an empty one, which reads as a list without
    // variables.
    auto r = readMemVars(FileSystem::local(), dir.file("absent.mem"));
    EXPECT_EQ(r.status().code(), Code::kNotFound);
}

// ---------------------------------------------------------------- atomic replacement

class MemVarsFaultTest : public ::testing::Test {
protected:
    // The old file is written through the local file system, so the faults a test sets later play
    // no part in it.
    void SetUp() override {
        ASSERT_TRUE(writeMemVars(FileSystem::local(), m_path, m_old).isOk());
        ASSERT_TRUE(readWholeFile(FileSystem::local(), m_path).isOk());
        m_oldBytes = *readWholeFile(FileSystem::local(), m_path);
    }
    // The old file is whole and alone in its folder (no temporary left).
    void expectOldFileWhole() {
        EXPECT_EQ(*readWholeFile(FileSystem::local(), m_path), m_oldBytes);
        EXPECT_EQ(folderEntries(m_dir.path()), std::vector<std::string>{"compteurs.mem"});
    }
    TempDir m_dir;
    // Must stay declared after m_dir, since members are initialised in the order of their
    // declaration.
    std::string m_path = m_dir.file("compteurs.mem");
    std::vector<MemVar> m_old = {MemVar::ofText("nbmat", "0012"), MemVar::ofText("nblog", "0003")};
    std::string m_oldBytes;
    // Passes calls on to the local file system until a test sets a fault. Each test has its own
    // fixture, so no fault carries over to the next.
    FaultyFileSystem m_faulty{FileSystem::local()};
};

TEST_F(MemVarsFaultTest, WriteFailingPartWayLeavesTheOldFile) {
    // The budgets stop the write at the first byte, after one byte, one byte short of the first
    // 32-byte header, halfway, and with only the end mark missing.
    auto size = encodeMemVars(sampleVars(), m_path)->size();
    for (int64_t budget :
         {int64_t(0), int64_t(1), int64_t(31), int64_t(size / 2), int64_t(size - 1)}) {
        m_faulty.failWritesAfter(budget);
        Status st = writeMemVars(m_faulty, m_path, sampleVars());
        EXPECT_EQ(st.code(), Code::kIo) << "budget " << budget;
        EXPECT_NE(st.message().find(m_path), std::string::npos);
        expectOldFileWhole();
    }
    // A budget of -1 lifts the limit. The write then succeeds in the same folder, so the failures
    // before it left nothing in the way.
    m_faulty.failWritesAfter(-1);
    EXPECT_TRUE(writeMemVars(m_faulty, m_path, sampleVars()).isOk());
    EXPECT_EQ(*readMemVars(FileSystem::local(), m_path), sampleVars());
}

TEST_F(MemVarsFaultTest, ReadOnlyFolderIsRefusedWith1705) {
    m_faulty.setReadOnly(true);
    Status st = writeMemVars(m_faulty, m_path, sampleVars());
    EXPECT_EQ(st.number(), 1705) << st.message();
    EXPECT_NE(st.message().find(m_path), std::string::npos);
    expectOldFileWhole();
    // Reading still works.
    EXPECT_EQ(*readMemVars(m_faulty, m_path), m_old);
}

TEST_F(MemVarsFaultTest, FailedRenameLeavesTheOldFile) {
    // With 0 the very first rename fails: the new content is already written by then, and it must
    // be cleared away without touching the old file.
    m_faulty.failRenamesAfter(0);
    EXPECT_FALSE(writeMemVars(m_faulty, m_path, sampleVars()).isOk());
    expectOldFileWhole();
}

// ---------------------------------------------------------------- lookups

TEST(MemVarsTest, CallersTakeOnlyTheNamesAndTypesTheyExpect) {
    // The encoder refuses a name given twice, but the lookups take any list, so this one is built
    // by hand with "passe" in it twice.
    const std::vector<MemVar> vars = {
        MemVar::ofText("passe", "ANCIEN"), MemVar::ofLogical("accestotal", true),
        MemVar::ofText("autre", "ignoré"), MemVar::ofText("passe", "SECRET")};
    EXPECT_EQ(findMemVar(vars, "PASSE", MemType::kText)->text, "SECRET");  // the last one counts
    // findMemVar gives null both for a wrong type and for an absent name. requireMemVar below
    // tells them apart: damaged for the first, not found for the second.
    EXPECT_EQ(findMemVar(vars, "accestotal", MemType::kText), nullptr);    // wrong type
    EXPECT_EQ(findMemVar(vars, "sel", MemType::kText), nullptr);
    auto missing = requireMemVar(vars, "sel", MemType::kText, "/d/conf.dbf");
    EXPECT_EQ(missing.status().code(), Code::kNotFound);
    EXPECT_NE(missing.status().message().find("sel"), std::string::npos);
    EXPECT_NE(missing.status().message().find("/d/conf.dbf"), std::string::npos);
    auto wrongType = requireMemVar(vars, "accestotal", MemType::kNumber, "/d/acces.mem");
    EXPECT_EQ(wrongType.status().code(), Code::kDamaged);
    EXPECT_NE(wrongType.status().message().find("/d/acces.mem"), std::string::npos);
}

// ---------------------------------------------------------------- mutations

TEST(MemVarsTest, MutatedFilesNeverCrashTheReader) {
    const std::string valid = *encodeMemVars(sampleVars(), "m.mem");
    // The fixed seed makes a failure come back on the next run with the same standard library.
    std::mt19937 rng(20240611);
    // Gives 0 to n - 1. n must not be 0, as n - 1 would wrap round to the largest size; this is
    // why the edit loop stops once the string is empty.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    int accepted = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string b = valid;
        const int edits = 1 + static_cast<int>(pick(4));
        for (int e = 0; e < edits && !b.empty(); ++e) {
            switch (pick(5)) {
                case 0:
                    b[pick(b.size())] = static_cast<char>(pick(256));
                    break;
                case 1:
                    b[pick(b.size())] ^= static_cast<char>(1 << pick(8));
                    break;
                case 2:
                    // Always cuts at least one byte and may leave nothing.
                    b.resize(pick(b.size()));
                    break;
                case 3:
                    b.insert(pick(b.size()), 1, static_cast<char>(pick(256)));
                    break;
                case 4:
                    // Asks for 1 to 8 bytes; erase() stops at the end of the string if fewer
                    // remain.
                    b.erase(pick(b.size()), 1 + pick(8));
                    break;
            }
        }
        auto r = decodeMemVars(b, "m.mem");
        if (!r.isOk()) {
            // Whatever the damage, only these two codes may come out.
            EXPECT_TRUE(r.status().code() == Code::kDamaged ||
                        r.status().code() == Code::kUnsupported)
                << r.status().message();
            EXPECT_FALSE(r.status().message().empty());
            continue;
        }
        ++accepted;
        // What is read can be written again and reads back the same.
        std::set<std::string> names;
        for (const auto& v : *r) names.insert(v.name);
        // An edit can make two names equal. The reader accepts that but the encoder does not, so
        // such a list cannot make the trip back.
        if (names.size() != r->size()) continue;
        auto again = encodeMemVars(*r, "m.mem");
        ASSERT_TRUE(again.isOk()) << again.status().message();
        // The variables are compared, not the bytes: an accepted file may lack its end mark or a
        // closing zero, which the encoder puts back.
        EXPECT_EQ(*decodeMemVars(*again, "m.mem"), *r);
    }
    // Without one accepted file the write-and-read-back check above would never have run.
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace gardalis::xbase
