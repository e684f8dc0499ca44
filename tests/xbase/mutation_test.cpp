// Damaged tables and memo files: every open and read succeeds or gives a
// clear status naming the file; nothing crashes, loops or writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "platform/xbase/file.h"
#include "platform/xbase/memo.h"
#include "platform/xbase/table.h"
#include "tests/support/temp_dir.h"

using namespace gardalis::xbase;
using gardalis::test::TempDir;
namespace fsys = std::filesystem;

namespace {

// Layout of the table images the mutations aim at.
constexpr size_t kCountAt = 4;         // LE32 record count
constexpr size_t kHeaderLengthAt = 8;  // LE16
constexpr size_t kRecordLengthAt = 10; // LE16
// Descriptor d starts at 32 + 32 * d: the type byte of the third field (d = 2) is at 32 + 64 + 11
// = 107.
constexpr size_t kFirstDescriptor = 32;
constexpr size_t kDescriptorSize = 32;
constexpr size_t kTypeInDescriptor = 11;
constexpr size_t kWidthInDescriptor = 16;
constexpr size_t kDecimalsInDescriptor = 17;
constexpr int kRows = 12;

// Both files are held as bytes in memory. Tests damage copies of `table` and `memo`; the numbers
// below describe the undamaged table and tell a mutation where to write.
struct Image {
    std::string name;      // "materiel" in every folder
    uint8_t typeByte = 0;
    std::string memoExt;   // ".fpt" or ".dbt"
    std::string table;
    std::string memo;
    // Also the offset of record 1: record n starts at headerLength + (n - 1) * recordLength.
    uint32_t headerLength = 0;
    uint32_t recordLength = 0;
    // Locates the end mark, the byte right after the last descriptor.
    int fieldCount = 0;
    std::vector<uint32_t> memoOffsets;  // of the memo fields in the record
    // A width of 4 means a binary pointer; with any other width setPointer writes the block number
    // as digits.
    int memoWidth = 0;
};

// The order and widths matter elsewhere: makeImage sets values by index 0 to 5, and the number
// test computes the place of "pxmat" from the widths before it.
std::vector<FieldSpec> fields() {
    return {{"refmat", 'C', 4}, {"designmat", 'C', 20}, {"pxmat", 'N', 10, 2},
            {"dachat", 'D'},    {"panne", 'L'},         {"divers", 'M'}};
}

// A valid table with memos of one and of several blocks, made by the engine.
Image makeImage(const TempDir& dir, uint8_t typeByte) {
    Image img;
    img.typeByte = typeByte;
    // A folder for each type byte keeps the images apart, since every table has the same file
    // name.
    std::string sub = dir.file("make" + std::to_string(typeByte));
    fsys::create_directory(sub);
    std::string path = sub + "/materiel.dbf";
    CreateOptions co;
    co.typeByte = typeByte;
    EXPECT_TRUE(Table::create(FileSystem::local(), path, fields(), co).isOk());
    {
        // The inner block ends the exclusive open before the two files are read back into the
        // image.
        auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
        EXPECT_TRUE(t.isOk());
        for (int i = 1; i <= kRows; ++i) {
            Record r = (*t)->blankRecord();
            EXPECT_TRUE((*t)->setValue(r, 0, std::to_string(1000 + i)).isOk());
            EXPECT_TRUE((*t)->setValue(r, 1, "Poste n°" + std::to_string(i)).isOk());
            // Units are hundredths here: row 1 holds 123.45 and row 12 holds 1481.40, which fit
            // the 10 characters of the field.
            EXPECT_TRUE((*t)->setValue(r, 2, Decimal::fromUnits(i * 12345, 2)).isOk());
            EXPECT_TRUE((*t)->setValue(r, 3, *Date::fromYmd(2000 + i, i, i)).isOk());
            EXPECT_TRUE((*t)->setValue(r, 4, i % 2 == 0).isOk());
            // Rows 3, 6, 9 and 12 keep an empty memo. The others hold 40 bytes per row number,
            // from 40 in row 1 to 440 in row 11, so record 2 has a memo whose pointer can be
            // damaged.
            if (i % 3 != 0) {
                EXPECT_TRUE((*t)->setValue(r, 5, std::string(size_t(i) * 40, char('a' + i))).isOk());
            }
            EXPECT_TRUE((*t)->appendRecord(r).isOk());
        }
        // One deleted record among the live ones, so that the image holds both kinds.
        EXPECT_TRUE((*t)->setDeleted(4, true).isOk());
        img.headerLength = (*t)->headerLength();
        img.recordLength = (*t)->recordLength();
        img.fieldCount = (*t)->fieldCount();
        for (const auto& f : (*t)->fields())
            if (f.isMemo()) {
                img.memoOffsets.push_back(f.offset);
                img.memoWidth = f.width;
            }
        img.memoExt = fsys::path((*t)->memoPath()).extension().string();
    }
    img.table = *readWholeFile(FileSystem::local(), path);
    img.memo = *readWholeFile(FileSystem::local(), withExtension(path, img.memoExt));
    return img;
}

// Stores the low byte first and never lengthens the string: bytes that would fall past its end are
// dropped, as are the bits of `v` above `bytes`. Writing 0x0123 in two bytes at 8 puts 0x23 at 8
// and 0x01 at 9.
void putLe(std::string& s, size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes && at + size_t(i) < s.size(); ++i) s[at + size_t(i)] = static_cast<char>(v >> (8 * i));
}

// A memo pointer of record `recno` (1-based), field k.
void setPointer(const Image& img, std::string& table, int recno, size_t k, uint32_t block) {
    // The field offset counts from the first byte of the record, deletion mark included, so
    // nothing is added for the mark. The record must still be inside `table`: the text branch uses
    // replace, which throws when it starts past the end.
    size_t at = img.headerLength + size_t(recno - 1) * img.recordLength + img.memoOffsets[k];
    if (img.memoWidth == 4) {
        putLe(table, at, block, 4);
    } else {
        std::string digits = std::to_string(block);
        // Right-aligned digits: block 37 in a field 10 wide becomes eight spaces and "37". Digits
        // that don't fit are cut at the right, so the text has exactly memoWidth bytes and the
        // records after it don't move.
        std::string text(size_t(img.memoWidth) - std::min(digits.size(), size_t(img.memoWidth)), ' ');
        text += digits.substr(0, size_t(img.memoWidth));
        table.replace(at, text.size(), text);
    }
}

// `open` stays OK unless the open fails, and then `reads` is empty because nothing was read. One
// damage can appear in `reads` several times, as readAll goes through the table in three ways.
struct Outcome {
    Status open;            // of the open
    std::vector<Status> reads;  // failed reads
};

// Opens the table as a user would and reads everything it shows.
Outcome readAll(const std::string& path) {
    Outcome out;
    auto t = Table::open(FileSystem::local(), path);
    if (!t) {
        out.open = t.status();
        return out;
    }
    Table& table = **t;
    Value v;
    Status scanned = table.scan([&](const Record& rec) {
        for (int i = 0; i < table.fieldCount(); ++i) {
            // A value that fails is noted and the scan goes on, so that damage in one field
            // doesn't keep the later ones from being tried. Values that do decode are also turned
            // into text, which must cope with odd contents too.
            Status st = table.valueInto(rec, i, v);
            if (!st) out.reads.push_back(st);
            else (void)toDisplayText(v);
        }
        return true;
    });
    // The scan has a status of its own, apart from those of the values, for a failure to get at
    // the records themselves.
    if (!scanned) out.reads.push_back(scanned);
    // Whole rows at once, as a list reads them.
    std::vector<Value> row;
    FlatRow flat;
    scanned = table.scanInPlace([&](const RecordView& view) {
        Status st = table.decodeRow(view, row);
        if (!st) out.reads.push_back(st);
        // Runs even when decodeRow failed on the same record: each decoder has to cope with the
        // damage by itself.
        if (Status f = table.decodeFlat(view, flat); !f) out.reads.push_back(f);
        return true;
    });
    if (!scanned) out.reads.push_back(scanned);
    // Record by record, as a form reads one.
    Record rec;
    for (uint32_t n = 1; n <= table.recordCount(); ++n) {
        if (Status st = table.readRecord(n, rec); !st) {
            out.reads.push_back(st);
            // Stops at the first record that can't be read. A damaged count could otherwise add
            // the same failure over and over.
            break;
        }
        for (int i = 0; i < table.fieldCount(); ++i) {
            auto value = table.value(rec, i);
            if (!value) out.reads.push_back(value.status());
        }
    }
    return out;
}

// A status a user can act on: an engine code and a message naming the file.
testing::AssertionResult clear(const Status& st, const std::string& table, const std::string& memo) {
    // An OK status passes, so callers can hand over any status without testing it first.
    if (st.isOk()) return testing::AssertionSuccess();
    if (st.message().empty()) return testing::AssertionFailure() << "no message, code " << st.number();
    if (st.code() == Code::kDamaged || st.code() == Code::kUnsupported || st.code() == Code::kCodePage ||
        st.code() == Code::kNotFound) {
        // Either path will do, because a random damage may show up in the table or in the memo
        // file. KnownDamagesAreNamed is stricter and asks for the right one.
        if (st.message().find(table) == std::string::npos && st.message().find(memo) == std::string::npos)
            return testing::AssertionFailure() << "message names no file: " << st.message();
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "unexpected code " << st.number() << ": " << st.message();
}

// The images are made once for the suite, then only copied. The folder the damaged files go to
// belongs to the fixture object, which gtest builds anew for each test.
class Damaged : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        // The order counts: tests that take image 0 rely on the layout of kTypeFox for their
        // offsets in the memo file.
        s_images = new std::vector<Image>{makeImage(*s_dir, kTypeFox), makeImage(*s_dir, kTypeFoxOld),
                                          makeImage(*s_dir, kTypeClassicMemo)};
    }
    static void TearDownTestSuite() {
        delete s_images;
        delete s_dir;
    }

    // Writes the files, reads the table, checks that reading wrote nothing.
    Outcome tryFiles(const Image& img, const std::string& table, const std::string& memo) {
        std::string dir = m_dir.file("run");
        std::error_code ec;
        // Emptying the folder first keeps files of an earlier call out of the count of two below.
        fsys::remove_all(dir, ec);
        fsys::create_directory(dir);
        // Kept in members because the tests look for these paths in the messages after the call
        // returns.
        m_table = dir + "/materiel.dbf";
        m_memo = dir + "/materiel" + img.memoExt;
        writeAll(m_table, table);
        writeAll(m_memo, memo);
        Outcome out = readAll(m_table);
        EXPECT_EQ(*readWholeFile(FileSystem::local(), m_table), table) << "the table was written to";
        EXPECT_EQ(*readWholeFile(FileSystem::local(), m_memo), memo) << "the memo file was written to";
        // The table and its memo file make two entries; a lock, index or temporary file left by
        // the reader would make three.
        EXPECT_EQ(std::distance(fsys::directory_iterator(dir), fsys::directory_iterator()), 2)
            << "a file was created";
        return out;
    }

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and
    // the caller goes on.
    static void writeAll(const std::string& path, const std::string& bytes) {
        auto f = FileSystem::local().open(path, OpenMode::kCreate);
        ASSERT_TRUE(f.isOk());
        ASSERT_TRUE((*f)->write(0, bytes).isOk());
    }

    TempDir m_dir;
    std::string m_table;
    std::string m_memo;
    static TempDir* s_dir;
    static std::vector<Image>* s_images;
};

TempDir* Damaged::s_dir = nullptr;
std::vector<Image>* Damaged::s_images = nullptr;

// The control for the other tests: with undamaged images nothing fails, so a failure elsewhere
// comes from the damage.
TEST_F(Damaged, ValidImagesReadWhole) {
    for (const Image& img : *s_images) {
        Outcome out = tryFiles(img, img.table, img.memo);
        EXPECT_TRUE(out.open.isOk()) << out.open.message();
        // The message after << is built only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(out.reads.empty()) << out.reads.front().message();
    }
}

// The damages a user is most likely to meet, each named in the message.
TEST_F(Damaged, KnownDamagesAreNamed) {
    const Image& img = (*s_images)[0];
    struct Case {
        const char* what;
        // Gets copies of the image's files to change in place; `img` still gives the undamaged
        // sizes and offsets.
        std::function<void(std::string& table, std::string& memo)> damage;
        bool atOpen;        // refused by the open, else by a read
        bool namesMemo;     // the message names the memo file
    } cases[] = {
        {"header length past the end of the file",
         [&](std::string& t, std::string&) { putLe(t, kHeaderLengthAt, t.size() + 1, 2); }, true, false},
        {"record count past the end of the file",
         [&](std::string& t, std::string&) { putLe(t, kCountAt, kRows + 1, 4); }, true, false},
        {"record count far past the end of the file",
         [&](std::string& t, std::string&) { putLe(t, kCountAt, 0xFFFFFFFFu, 4); }, true, false},
        {"table cut inside the records",
         [&](std::string& t, std::string&) { t.resize(img.headerLength + img.recordLength * 3 + 5); }, true, false},
        {"table cut inside the header",
         [&](std::string& t, std::string&) { t.resize(40); }, true, false},
        {"descriptor list without its end mark",
         [&](std::string& t, std::string&) {
             // With six fields the end mark is at 32 + 32 * 6 = 224.
             t[kFirstDescriptor + kDescriptorSize * size_t(img.fieldCount)] = 'X';
         }, true, false},
        {"record length that disagrees with the fields",
         [&](std::string& t, std::string&) { putLe(t, kRecordLengthAt, img.recordLength + 1, 2); }, true, false},
        {"memo pointer beyond the memo file",
         [&](std::string& t, std::string& m) { setPointer(img, t, 2, 0, uint32_t(m.size() / 64 + 5)); }, false, true},
        {"memo pointer to the last bytes of the memo file",
         [&](std::string& t, std::string& m) { setPointer(img, t, 2, 0, uint32_t(m.size() / 64)); }, false, true},
        {"memo value longer than the memo file",
         [&](std::string&, std::string& m) { m[512 + 4] = 0x7F; }, false, true},
        {"memo file cut inside its header",
         [&](std::string&, std::string& m) { m.resize(20); }, true, true},
    };
    // Memo blocks are taken as 64 bytes: for a file of 1000 bytes, 1000 / 64 = 15 points at byte
    // 960, with 40 bytes left, and 15 + 5 points well past the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string table = img.table, memo = img.memo;
        c.damage(table, memo);
        Outcome out = tryFiles(img, table, memo);
        // When no read failed this gives an OK status, so damage that went unnoticed fails the
        // next line instead of calling front() on an empty list.
        const Status& st = c.atOpen ? out.open : (out.reads.empty() ? Status() : out.reads.front());
        ASSERT_FALSE(st.isOk());
        EXPECT_EQ(st.code(), Code::kDamaged) << st.message();
        EXPECT_NE(st.message().find(c.namesMemo ? m_memo : m_table), std::string::npos) << st.message();
        // Damage that only a read can meet must not keep the rest of the table from being opened.
        if (!c.atOpen) {
            EXPECT_TRUE(out.open.isOk()) << out.open.message();
        }
    }
}

// Number texts that other writers use (exponents) read; ones beyond what an
// exact decimal holds are refused, never turned into a wrong number.
TEST_F(Damaged, NumbersBeyondTheDecimalRangeAreRefused) {
    const Image& img = (*s_images)[0];
    // The deletion mark takes 1 byte, "refmat" 4 and "designmat" 20, so the number starts 25 bytes
    // into the record.
    const uint32_t at = img.headerLength + 1 + 4 + 20;  // pxmat of record 1
    struct Case {
        const char* text;  // 10 bytes
        const char* value;  // "" when refused
    } cases[] = {
        {"   1.5e+02", "150.00"},
        {"  -2.5E-01", "-0.25"},
        {"  9.9e+300", ""},
        {"   -1e+307", ""},
        {"       nan", ""},
        {"       inf", ""},
        {"   1.2.3.4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string table = img.table;
        // The text must be exactly as long as the 10 bytes it replaces, or every later field would
        // shift and the test would meet another damage.
        table.replace(at, 10, c.text);
        std::string dir = m_dir.file("num");
        fsys::create_directories(dir);
        writeAll(dir + "/materiel.dbf", table);
        writeAll(dir + "/materiel" + img.memoExt, img.memo);
        auto opened = Table::open(FileSystem::local(), dir + "/materiel.dbf");
        // A bad number is no reason to refuse the table or the record: the open and readRecord
        // succeed, and only value() reports it.
        ASSERT_TRUE(opened.isOk()) << opened.status().message();
        Record rec;
        ASSERT_TRUE((*opened)->readRecord(1, rec).isOk());
        auto v = (*opened)->value(rec, 2);
        if (*c.value) {
            ASSERT_TRUE(v.isOk()) << v.status().message();
            EXPECT_EQ(toDisplayText(*v), c.value);
        } else {
            ASSERT_FALSE(v.isOk()) << toDisplayText(*v);
            EXPECT_EQ(v.status().code(), Code::kDamaged);
            EXPECT_NE(v.status().message().find(dir + "/materiel.dbf"), std::string::npos) << v.status().message();
        }
    }
}

// A fixed-seed run of a few thousand damages of every kind.
TEST_F(Damaged, RandomDamagesGiveACleanStatus) {
    ::alarm(120);  // a reader that loops fails the test instead of hanging it
    // The seed repeats the same damages from run to run. The standard fixes the output of mt19937
    // but not that of uniform_int_distribution, so another standard library may draw others.
    std::mt19937 rng(1705);
    // Gives 0 to n - 1. Zero is handled apart because n - 1 would wrap round to the largest
    // size_t.
    auto below = [&](size_t n) { return n == 0 ? size_t(0) : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    auto byte = [&] { return static_cast<char>(below(256)); };
    int refusedAtOpen = 0, refusedReads = 0, clean = 0;
    constexpr int kMutations = 3000;
    for (int n = 0; n < kMutations; ++n) {
        const Image& img = (*s_images)[size_t(n) % s_images->size()];
        // Fresh copies each time, so damages don't pile up and mutation n can be judged alone.
        std::string table = img.table, memo = img.memo;
        std::string what;
        switch (below(10)) {
            case 0: {  // flips anywhere in the table
                // `m` is drawn once, before the loop, for 1 to 4 flips. A flip may hit the same
                // byte twice or draw the value already there, so some tables stay valid.
                for (size_t k = 0, m = 1 + below(4); k < m; ++k) table[below(table.size())] = byte();
                what = "table bytes";
                break;
            }
            case 1: {  // flips in the header and descriptors
                for (size_t k = 0, m = 1 + below(3); k < m; ++k) table[below(img.headerLength)] = byte();
                what = "header bytes";
                break;
            }
            case 2:
                // The new size is below the old one and can be 0, an empty file.
                table.resize(below(table.size()));
                what = "table cut";
                break;
            case 3: {
                static const int64_t deltas[] = {-33, -32, -1, 1, 32, 263, 264};
                // One draw in three is any 16-bit value; the others stay near the true length,
                // where a wrong header is harder to tell from a right one.
                int64_t v = below(3) == 0 ? int64_t(below(65536)) : int64_t(img.headerLength) + deltas[below(7)];
                putLe(table, kHeaderLengthAt, uint64_t(v), 2);
                what = "header length " + std::to_string(v);
                break;
            }
            case 4: {
                static const int64_t deltas[] = {-kRows, -1, 1, 2, 1000};
                // The nearby counts run from 12 - 12 = 0 to 12 + 1000 = 1012 and never go
                // negative.
                uint64_t v = below(3) == 0 ? uint64_t(rng()) : uint64_t(kRows + deltas[below(5)]);
                putLe(table, kCountAt, v, 4);
                what = "record count " + std::to_string(v);
                break;
            }
            case 5: {  // a descriptor's type, width, decimals or name
                size_t d = kFirstDescriptor + kDescriptorSize * below(size_t(img.fieldCount));
                static const size_t at[] = {0, 10, kTypeInDescriptor, kWidthInDescriptor, kDecimalsInDescriptor, 18};
                static const char types[] = "CNFDLMGIYTBVQW0P@+";
                size_t where = at[below(6)];
                // The condition is the whole `&&`: a type byte gets a letter of the list half of
                // the time, anything else gets a random byte. `sizeof types - 1` leaves out the
                // closing zero of the string.
                table[d + where] = where == kTypeInDescriptor && below(2) ? types[below(sizeof types - 1)] : byte();
                what = "descriptor byte " + std::to_string(where);
                break;
            }
            case 6:
                table[kFirstDescriptor + kDescriptorSize * size_t(img.fieldCount)] = byte();
                what = "end mark";
                break;
            case 7: {
                // Half of the pointers fall from the last bytes of the file to 99 blocks of 64
                // bytes further; the rest are any 32-bit number.
                uint32_t block = below(2) ? uint32_t(memo.size() / 64 + below(100)) : uint32_t(rng());
                setPointer(img, table, 1 + int(below(kRows)), below(img.memoOffsets.size()), block);
                what = "memo pointer " + std::to_string(block);
                break;
            }
            case 8: {
                for (size_t k = 0, m = 1 + below(6); k < m; ++k) {
                    // A third of the flips go to the first 16 bytes, the others to byte 512 or
                    // later, so the memo file has to be longer than 512 bytes.
                    size_t at = below(3) == 0 ? below(16) : 512 + below(memo.size() - 512);
                    memo[at] = byte();
                }
                what = "memo bytes";
                break;
            }
            default:
                memo.resize(below(memo.size()));
                what = "memo cut";
                break;
        }
        SCOPED_TRACE(testing::Message() << "mutation " << n << ": " << what);
        Outcome out = tryFiles(img, table, memo);
        ASSERT_TRUE(clear(out.open, m_table, m_memo));
        for (const Status& st : out.reads) ASSERT_TRUE(clear(st, m_table, m_memo));
        if (!out.open) ++refusedAtOpen;
        else if (!out.reads.empty()) ++refusedReads;
        else ++clean;
        // The EXPECT checks inside tryFiles don't end the test, so this stops the run at the first
        // mutation that breaks one.
        if (HasFatalFailure() || HasFailure()) break;
    }
    ::alarm(0);
    // The run hits all three outcomes, or the mutations miss the reader.
    EXPECT_GT(refusedAtOpen, kMutations / 20);
    // With 3000 mutations the floors are 150 refused opens, 60 tables with failed reads and 150
    // read without a failure; each count must be above its floor.
    EXPECT_GT(refusedReads, kMutations / 50);
    EXPECT_GT(clean, kMutations / 20);
    RecordProperty("refused_at_open", refusedAtOpen);
    RecordProperty("refused_reads", refusedReads);
}

}  // namespace
