// The independent reader: Perl XBase's index_dump must list every tag we
// write, key by key in our traversal order, after a build and after a mix
// of inserts and removes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/cdx_test_support.h"

using namespace gardalis::xbase;
namespace cdx = gardalis::test::cdx;
using gardalis::test::haveProgram;
using gardalis::test::runCommand;
using gardalis::test::shellQuote;
using gardalis::test::TempDir;

namespace {

// One tag of the test file. The spec drives both how a stored value becomes a key and how that key
// is turned back into text for comparison, so it must fit dumpType.
struct Column {
    const char* name;
    TagKeySpec spec;
    const char* dumpType;  // index_dump --type
};

// The position here is the column number in table[r], tags and want, whereas the index lists its
// tags in its own order, so tags are matched by name. REF is recognised by its width of 4 alone;
// another column of that width would also be filled with record numbers and marked as a candidate.
const Column kColumns[] = {
    {"NOM", {'C', 12, 0}, "char"},
    {"REF", {'C', 4, 0}, "char"},
    {"PXMAT", {'N', 10, 2}, "num"},
    {"DACHAT", {'D', 8, 0}, "date"},
    {"PANNE", {'L', 1, 0}, "char"},
};

std::string storedValue(const Column& c, std::mt19937& rng, uint32_t recno) {
    char buf[64];
    switch (c.spec.type) {
        case 'C': {
            // Built from the record number, so each record has its own value. At most 3000 + 2500
            // records can exist, so four digits are enough.
            if (c.spec.width == 4) {  // candidate-like reference
                std::snprintf(buf, sizeof buf, "%04u", recno);
                return buf;
            }
            // Windows-1252 accents (é è à ç É ô), blanks inside and at the end.
            static const char* parts[] = {"Dupont", "\351cran", "Lef\xe8vre", "\xc0 voir", "Fran\xe7ois",
                                          "C\xf4te", "\xc9mile", "Zo\xe9", "b", ""};
            // One time in three a number from 0 to 49 follows the word. An empty word gives a
            // blank value, or one that starts with a blank, such as " 7".
            std::string s = std::string(parts[rng() % 10]) + (rng() % 3 ? "" : " " + std::to_string(rng() % 50));
            return s.substr(0, 12);
        }
        case 'N': {
            if (rng() % 20 == 0) return std::string(10, ' ');
            // The cast to int comes before the subtraction so that values can go negative: the
            // draw 0..399999 becomes -100000..299999, that is -1000.00 to 2999.99.
            std::snprintf(buf, sizeof buf, "%10.2f", static_cast<double>(static_cast<int>(rng() % 400000) - 100000) / 100);
            return buf;
        }
        case 'D': {
            if (rng() % 15 == 0) return "        ";
            // Days stop at 28, so the date is valid in every month.
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", 1985 + static_cast<int>(rng() % 40),
                          1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
            return buf;
        }
        default:
            return std::string(1, " TF?"[rng() % 4]);
    }
}

// A key as index_dump prints it.
std::string dumpText(const Column& c, const std::string& key) {
    char buf[64];
    switch (c.spec.type) {
        case 'C': {
            // Padding is dropped on our side to match the dump; an all-blank key becomes an empty
            // string.
            size_t n = key.size();
            while (n > 0 && key[n - 1] == ' ') --n;
            return key.substr(0, n);
        }
        case 'N':
            std::snprintf(buf, sizeof buf, "%.15g", decodeNumericKey(key));
            return buf;
        case 'D': {
            double jdn = decodeNumericKey(key);
            // A zero key stands for no date and is compared as a plain "0", not converted to a
            // calendar date.
            if (jdn == 0) return "0";
            return Date::fromJulianDay(static_cast<int32_t>(std::lround(jdn))).toDbf();
        }
        default:
            return key;
    }
}

// "key recno" lines; the key may hold blanks, the number is after the last one.
std::vector<std::pair<std::string, uint32_t>> parseDump(const std::string& out) {
    std::vector<std::pair<std::string, uint32_t>> rows;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        // A last line without a newline still counts. The next pos then lies past the end, which
        // stops the loop.
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        // "Dupont 12 57" splits into key "Dupont 12" and record 57; a blank key leaves the
        // separator at position 0 and gives an empty key.
        size_t sp = line.rfind(' ');
        // Kept with record 0 instead of being dropped. Our records start at 1, so such a line
        // makes the comparison fail.
        if (sp == std::string::npos) {
            rows.emplace_back(line, 0);
            continue;
        }
        rows.emplace_back(line.substr(0, sp), static_cast<uint32_t>(std::strtoul(line.c_str() + sp + 1, nullptr, 10)));
    }
    return rows;
}

// A failed ASSERT leaves only this function: the test is marked as failed, but the caller carries
// on.
void compareWithPerl(CompoundIndex& ix, const std::string& path) {
    for (const auto& col : kColumns) {
        SCOPED_TRACE(col.name);
        int tag = ix.findTag(col.name);
        ASSERT_GE(tag, 0);
        auto ours = cdx::readAll(ix, tag);
        ASSERT_TRUE(ours.isOk()) << ours.status().message();
        int rc = 0;
        std::string out = runCommand("index_dump --type=" + std::string(col.dumpType) + " " + shellQuote(path) +
                                         " " + col.name + " 2>/dev/null",
                                     &rc);
        ASSERT_EQ(rc, 0);
        auto theirs = parseDump(out);
        // Equal sizes are required first, because the loop indexes both lists with the same i.
        ASSERT_EQ(theirs.size(), ours->size());
        for (size_t i = 0; i < theirs.size(); ++i) {
            ASSERT_EQ(theirs[i].first, dumpText(col, (*ours)[i].first)) << "entry " << i;
            ASSERT_EQ(theirs[i].second, (*ours)[i].second) << "entry " << i;
        }
    }
}

TEST(CdxPerl, IndexDumpReadsOurFiles) {
    if (!haveProgram("index_dump"))
        GTEST_SKIP() << "index_dump (Debian libdbd-xbase-perl, libtime-parsedate-perl) is not installed";
    TempDir dir;
    std::string path = dir.file("materiel.cdx");
    std::mt19937 rng(1234);
    // Record numbers start at 1, so table gets one extra slot and slot 0 stays empty.
    const uint32_t rows = 3000;
    // The "table": stored bytes per record and field.
    std::vector<std::vector<std::string>> table(rows + 1);
    std::vector<TagBuild> tags;
    for (const auto& col : kColumns) {
        TagBuild t;
        t.name = col.name;
        t.key = col.spec;
        t.candidate = col.spec.width == 4;
        t.keys = KeyList(keyLength(col.spec.type, col.spec.width));
        tags.push_back(std::move(t));
    }
    for (uint32_t r = 1; r <= rows; ++r) {
        for (size_t c = 0; c < std::size(kColumns); ++c) {
            table[r].push_back(storedValue(kColumns[c], rng, r));
            const auto& s = kColumns[c].spec;
            // Keys are added in record order, not key order.
            tags[c].keys.add(makeKey(s.type, s.width, s.decimals, table[r][c]), r);
        }
    }
    ASSERT_TRUE(CompoundIndex::rebuild(FileSystem::local(), path, tags).isOk());
    IndexOpenOptions o;
    o.keySpecOf = [](const TagInfo& t) {
        for (const auto& c : kColumns)
            if (t.name == c.name) return c.spec;
        return TagKeySpec{};
    };
    auto index = CompoundIndex::open(FileSystem::local(), path, o);
    ASSERT_TRUE(index.isOk()) << index.status().message();
    {
        // The tag list first.
        std::string out = runCommand("index_dump --type=char " + shellQuote(path) + " 2>/dev/null");
        // With no tag named, the command prints the tag names, here in alphabetical order and not
        // in that of kColumns.
        EXPECT_EQ(out, "DACHAT\nNOM\nPANNE\nPXMAT\nREF\n");
    }
    compareWithPerl(**index, path);

    // Record changes as the table makes them: appends, changed fields (old
    // key out, new key in) and removals, enough to split and merge pages.
    uint32_t last = rows;
    for (int op = 0; op < 2500; ++op) {
        int kind = static_cast<int>(rng() % 3);
        if (kind == 0) {
            ++last;
            // Keeps table.size() equal to last + 1, so the new row is table[last].
            table.emplace_back();
            for (size_t c = 0; c < std::size(kColumns); ++c) {
                table[last].push_back(storedValue(kColumns[c], rng, last));
                const auto& s = kColumns[c].spec;
                ASSERT_TRUE((*index)->insert((*index)->findTag(kColumns[c].name),
                                             makeKey(s.type, s.width, s.decimals, table[last][c]), last).isOk());
            }
        } else {
            uint32_t r = 1 + static_cast<uint32_t>(rng() % last);
            // An empty row marks a removed record. The step is then spent without a change, and
            // the number is not reused.
            if (table[r].empty()) continue;
            for (size_t c = 0; c < std::size(kColumns); ++c) {
                const auto& s = kColumns[c].spec;
                int tag = (*index)->findTag(kColumns[c].name);
                // The old key is recomputed from the table, so the row must keep its old value
                // until the index has been changed.
                std::string oldKey = makeKey(s.type, s.width, s.decimals, table[r][c]);
                if (kind == 1) {
                    if (s.width == 4) continue;  // the reference stays
                    std::string v = storedValue(kColumns[c], rng, r);
                    ASSERT_TRUE((*index)->replace(tag, oldKey, makeKey(s.type, s.width, s.decimals, v), r).isOk());
                    table[r][c] = v;
                } else {
                    ASSERT_TRUE((*index)->remove(tag, oldKey, r).isOk());
                }
            }
            // Cleared only after the column loop, since each column's old key comes from this row.
            if (kind == 2) table[r].clear();
        }
    }
    // The expected keys come from the surviving rows alone, not from anything read back from the
    // index.
    std::vector<KeyList> want;
    for (const auto& col : kColumns) want.emplace_back(keyLength(col.spec.type, col.spec.width));
    for (uint32_t r = 1; r <= last; ++r) {
        if (table[r].empty()) continue;
        for (size_t c = 0; c < std::size(kColumns); ++c) {
            const auto& s = kColumns[c].spec;
            want[c].add(makeKey(s.type, s.width, s.decimals, table[r][c]), r);
        }
    }
    // Ordered as the index lists its tags. These are pointers into want, which must not grow from
    // here on.
    std::vector<const KeyList*> expected;
    for (const auto& info : (*index)->tags())
        for (size_t c = 0; c < std::size(kColumns); ++c)
            if (info.name == kColumns[c].name) expected.push_back(&want[c]);
    auto reports = (*index)->check(&expected);
    ASSERT_TRUE(reports.isOk()) << reports.status().message();
    compareWithPerl(**index, path);
}

}  // namespace
