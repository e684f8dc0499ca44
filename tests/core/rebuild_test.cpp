// The index rebuild of a data folder: packs, schema upkeep of older
// tables, the conventional tags, the reference counters, and the turns
// that fail (a table held by another user, a table nobody can find, a key
// that repeats) without touching what they could not finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include <sys/stat.h>

#include "core/datafolder.h"
#include "core/definitions.h"
#include "core/rebuild.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/memvars.h"
#include "platform/xbase/table.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/referee.h"

namespace gardalis::core {
namespace {

using test::runCommand;
using test::shellQuote;
using test::TempDir;
using xbase::FileSystem;

// The real file system, used for preparing and checking. Where a test wants failures, it passes a
// faulty one to the rebuild alone.
FileSystem& local() { return FileSystem::local(); }

// -- Writing rows

// A row to append: stored texts by field name ("T"/"F" for logicals,
// YYYYMMDD for dates), and whether it is then marked deleted.
struct Row {
    // Fields not named here keep what blankRecord() gives them.
    std::vector<std::pair<std::string, std::string>> values;
    bool deleted = false;
};

// Turns the test's text into the kind of value the field holds. Character and memo fields take the
// text itself; for a logical, whatever is not "T" counts as false. A text that does not parse as a
// number or date is a mistake in the test data, so the result is used without a check.
xbase::Value valueOf(const xbase::FieldInfo& f, const std::string& text) {
    switch (f.type) {
        case 'N': return *xbase::Decimal::parse(text);
        case 'D': return *xbase::Date::parseDbf(text);
        case 'L': return text == "T";
        default: return text;
    }
}

// Opened for exclusive use, and closed on return, so that the rebuild can take the table
// afterwards. The assertions end only this helper, which is why callers wrap it in
// ASSERT_NO_FATAL_FAILURE.
void appendRows(const std::string& path, const std::vector<Row>& rows) {
    auto t = xbase::Table::open(local(), path, {xbase::Access::kExclusive, false});
    ASSERT_TRUE(t.isOk()) << t.status().message();
    for (const Row& row : rows) {
        xbase::Record rec = (*t)->blankRecord();
        for (const auto& [name, text] : row.values) {
            int i = (*t)->fieldIndex(name);
            ASSERT_GE(i, 0) << name;
            ASSERT_TRUE((*t)->setValue(rec, i, valueOf((*t)->field(i), text)).isOk()) << name;
        }
        xbase::Status st = (*t)->appendRecord(rec);
        ASSERT_TRUE(st.isOk()) << st.message();
        if (row.deleted) {
            // The mark needs the record number, which the row has only once it has been appended.
            ASSERT_TRUE((*t)->setDeleted(rec.recno, true).isOk());
        }
    }
}

// -- Reading back

struct TableState {
    std::vector<std::string> layout;             // "name T width.decimals"
    std::vector<std::vector<std::string>> rows;  // display text of each value, file order
    std::vector<bool> marked;                    // deletion mark of each row
    int deleted = 0;

    // The rows without a deletion mark, in file order: what must survive whether or not a pack has
    // taken place.
    std::vector<std::vector<std::string>> liveRows() const {
        std::vector<std::vector<std::string>> out;
        for (size_t i = 0; i < rows.size(); ++i)
            if (!marked[i]) out.push_back(rows[i]);
        return out;
    }
    // Compares layout, rows in file order, marks and the count of deleted rows, so two states are
    // equal only if a reader would see no difference.
    friend bool operator==(const TableState&, const TableState&) = default;
};

TableState readTable(const std::string& path) {
    TableState s;
    auto t = xbase::Table::open(local(), path, {xbase::Access::kShared, true, false});
    EXPECT_TRUE(t.isOk()) << t.status().message();
    // The failure is recorded and an empty state returned, so a test can go on to report its other
    // tables.
    if (!t) return s;
    for (const auto& f : (*t)->fields())
        s.layout.push_back(f.name + " " + f.type + " " + std::to_string(f.width) + "." +
                           std::to_string(f.decimals));
    // The scan passes deleted rows too, which is how a test can tell a packed table from one that
    // is not. Returning true asks for the next row.
    xbase::Status st = (*t)->scan([&](const xbase::Record& r) {
        if (r.deleted()) ++s.deleted;
        s.marked.push_back(r.deleted());
        std::vector<std::string> row;
        for (int i = 0; i < (*t)->fieldCount(); ++i) row.push_back(xbase::toDisplayText(*(*t)->value(r, i)));
        s.rows.push_back(std::move(row));
        return true;
    });
    EXPECT_TRUE(st.isOk()) << st.message();
    return s;
}

// Takes deleted rows as well. A field number beyond the row throws and so fails the test.
std::vector<std::string> column(const TableState& s, size_t field) {
    std::vector<std::string> values;
    for (const auto& row : s.rows) values.push_back(row.at(field));
    return values;
}

std::string tablePath(const std::string& dir, const std::string& name) {
    auto found = xbase::findFileAnyCase(local(), dir + "/" + name + ".dbf");
    // If no spelling of the name exists, the lower-case path is returned, and the open that
    // follows fails with the table's name in its message.
    return found ? *found : dir + "/" + name + ".dbf";
}

// Bytes by file name. It holds one reading of the folder, so later changes on disk do not alter
// it.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    auto names = local().list(dir);
    if (!names) return files;
    for (const auto& n : *names) files[n] = *xbase::readWholeFile(local(), dir + "/" + n);
    return files;
}

uint8_t headerFlags(const std::string& path) {
    auto found = xbase::findFileAnyCase(local(), path);
    auto bytes = xbase::readWholeFile(local(), found ? *found : path);
    // A file that is missing or too short gives 0, which reads as "no index", so the check for the
    // flag then fails for a table that should have it.
    return bytes && bytes->size() > 28 ? static_cast<uint8_t>((*bytes)[28]) : 0;
}

// Field count of a table file read from its bytes (while the rebuild holds it).
int fieldsOnDisk(const std::string& path) {
    auto bytes = xbase::readWholeFile(local(), path);
    if (!bytes) return -1;
    int n = 0;
    // Field descriptors are 32 bytes each and start at byte 32; 0x0D ends them. With 8 fields the
    // last one starts at 256 and the mark stands at 288, so n ends at 8.
    for (size_t at = 32; at < bytes->size() && (*bytes)[at] != 0x0D; at += 32) ++n;
    return n;
}

uint32_t recordsOnDisk(const std::string& path) {
    auto bytes = xbase::readWholeFile(local(), path);
    if (!bytes || bytes->size() < 8) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes->data());
    // The record count is in bytes 4 to 7, lowest byte first: 04 00 00 00 is 4 records. The top
    // byte is made unsigned before the shift, so that it cannot reach the sign bit of an int.
    return p[4] | p[5] << 8 | p[6] << 16 | uint32_t(p[7]) << 24;
}

// The index file beside the table follows the convention: one tag per
// non-memo field named after it, candidate on the key of keyed tables,
// every key present (integrity check with the keys the rows give), and
// the header says the table has an index.
void expectConventionalIndex(const std::string& path, const TableDef& def) {
    SCOPED_TRACE(path);
    auto t = xbase::Table::open(local(), path, {xbase::Access::kShared, true, false});
    ASSERT_TRUE(t.isOk()) << t.status().message();
    // The extension may be in either case, as the rebuild follows the spelling of the table's
    // name.
    auto cdxPath = xbase::findFileAnyCase(local(), xbase::withExtension(path, ".cdx"));
    ASSERT_TRUE(cdxPath.isOk()) << "no index file";
    xbase::IndexOpenOptions options;
    options.readOnly = true;
    // Tells the index reader how the keys of a tag are made: type, width and decimals of the field
    // its expression names. An expression that is no field gives an empty spec, and the tag then
    // fails the checks below.
    options.keySpecOf = [&](const xbase::TagInfo& info) {
        int f = (*t)->fieldIndex(info.keyExpression);
        if (f < 0) return xbase::TagKeySpec{};
        return xbase::TagKeySpec{(*t)->field(f).type, (*t)->field(f).width, (*t)->field(f).decimals};
    };
    auto index = xbase::CompoundIndex::open(local(), *cdxPath, options);
    ASSERT_TRUE(index.isOk()) << index.status().message();

    // Both sets are in lower case, so the comparison finds missing and extra tags but not a
    // difference in case.
    std::set<std::string> want, have;
    for (const auto& f : (*t)->fields())
        if (!f.isMemo()) want.insert(f.name);
    // One list per tag, in the order of the tags in the index file; the scan below relies on that
    // order.
    std::vector<xbase::KeyList> keys;
    for (const xbase::TagInfo& tag : (*index)->tags()) {
        const std::string name = xbase::lowerAscii(tag.name);
        have.insert(name);
        int f = (*t)->fieldIndex(name);
        ASSERT_GE(f, 0) << tag.name;
        EXPECT_EQ(tag.keyExpression, name);
        // Only the first field of a keyed table may carry a candidate tag.
        EXPECT_EQ(tag.candidate(), def.keyed && f == 0) << tag.name;
        // A filter, a descending order or a unique tag would hide rows or turn their order round
        // while the tag's name still looked right.
        EXPECT_FALSE(tag.unique() || tag.hasFor() || tag.descending) << tag.name;
        const auto& info = (*t)->field(f);
        keys.emplace_back(xbase::keyLength(info.type, info.width));
    }
    EXPECT_EQ(have, want);
    // Works out from the rows themselves the keys each tag should hold, each with its record
    // number. The integrity check then compares these with the tree, so a row missing from the
    // index or a key out of date is found.
    ASSERT_TRUE((*t)->scan([&](const xbase::Record& r) {
                     for (size_t i = 0; i < keys.size(); ++i) {
                         int f = (*t)->fieldIndex((*index)->tag(static_cast<int>(i)).keyExpression);
                         const auto& info = (*t)->field(f);
                         // Made from the raw field bytes, as stored, so that no conversion to text
                         // and back can alter the key.
                         keys[i].add(xbase::makeKey(info.type, info.width, info.decimals, (*t)->rawField(r, f)),
                                     r.recno);
                     }
                     return true;
                 }).isOk());
    std::vector<const xbase::KeyList*> expected;
    // The addresses are taken only now that keys has stopped growing; growth would have moved the
    // lists.
    for (auto& k : keys) expected.push_back(&k);
    auto report = (*index)->check(&expected);
    EXPECT_TRUE(report.isOk()) << report.status().message();
    // Only the FoxPro family has the flag: in classic tables byte 28 means something else.
    const uint8_t type = (*t)->typeByte();
    const bool fox = type == xbase::kTypeFox || type == xbase::kTypeFoxAutoInc || type == xbase::kTypeFoxOld;
    // Bit 0 only; the other bits of the byte can have other meanings and are left out.
    EXPECT_EQ(headerFlags(path) & 0x01, fox ? 0x01 : 0x00);
}

// The variables of compteurs.mem: exactly the seven counters, as texts.
std::map<std::string, std::string> countersOnDisk(const std::string& dir) {
    std::map<std::string, std::string> out;
    auto vars = xbase::readMemVars(local(), dir + "/" + kCountersFileName);
    EXPECT_TRUE(vars.isOk()) << vars.status().message();
    if (!vars) return out;
    // Counted on the list, since the map would merge two variables of the same name.
    EXPECT_EQ(vars->size(), 7u);
    for (const auto& v : *vars) {
        EXPECT_EQ(v.type, xbase::MemType::kText) << v.name;
        out[v.name] = v.text;
    }
    return out;
}

// The counters as the rebuild reported them, in the same form as countersOnDisk, so that the two
// can be compared directly.
std::map<std::string, std::string> reported(const RebuildReport& r) {
    std::map<std::string, std::string> out;
    for (const auto& c : r.counters) out[c.name] = c.value;
    return out;
}

// Puts all failures in one text for the assertion messages, so that an unexpected one can be read
// from the test's output.
std::string failuresText(const RebuildReport& r) {
    std::string s;
    for (const auto& f : r.failures) s += std::to_string(f.number()) + " " + f.message() + "\n";
    return s;
}

// Records what the rebuild asks of the user.
struct Script {
    std::vector<RebuildMessage> messages;
    std::vector<std::string> located;
    // Left as constructed, it is empty and plays the part of a cancelled dialog.
    std::string answer;  // what the locate dialog returns
    // Runs while the rebuild waits for the message to return, so a test can look at the files at
    // that very moment.
    std::function<void(const RebuildMessage&)> onMessage;

    // The hooks keep a pointer to this object, so the script must stay in place and alive for as
    // long as a rebuild uses them.
    RebuildHooks hooks() {
        RebuildHooks h;
        h.inform = [this](const RebuildMessage& m) {
            if (onMessage) onMessage(m);
            messages.push_back(m);
        };
        h.locate = [this](const std::string& name) {
            located.push_back(name);
            return answer;
        };
        return h;
    }
};

std::string upper(std::string s) {
    // The cast to unsigned char is needed: toupper is undefined for the negative values that
    // accented bytes have where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A reference as the counters store it, filled with zeros to four digits: ref(7) is "0007".
std::string ref(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", n);
    return buf;
}

// -------------------------------------------------------------------------
// A folder of the current layout, with rows, some of them deleted.

class RebuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = m_tmp.file("choix");
        ASSERT_EQ(::mkdir(m_dir.c_str(), 0755), 0);
        // Starts from a complete new folder with tables, index files and blank counters, so each
        // test spoils only what it is about.
        ASSERT_TRUE(createDataFolder(local(), m_dir).isOk());
        // Builds short rows from pairs of key and deletion mark. The texts in more are the same on
        // each row, as only the key matters to the counters.
        auto rows = [](std::initializer_list<std::pair<std::string, bool>> keys, const std::string& field,
                       std::vector<std::pair<std::string, std::string>> more = {}) {
            std::vector<Row> out;
            for (const auto& [key, deleted] : keys) {
                Row r{{{field, key}}, deleted};
                for (const auto& m : more) r.values.push_back(m);
                out.push_back(std::move(r));
            }
            return out;
        };
        // 0999 and 1000: text order is number order.
        ASSERT_NO_FATAL_FAILURE(appendRows(
            path("materiel"), {{{{"refmat", "0999"}, {"designmat", "Poste accueil"}, {"numsalle", "B12"},
                                 {"pxmat", "1234.50"}, {"dachat", "20010203"}, {"panne", "T"}, {"divers", "note"}}},
                               {{{"refmat", "0005"}, {"designmat", "Imprimante"}}, true},
                               {{{"refmat", "1000"}, {"designmat", "Écran"}, {"numsalle", "A1"}}}}));
        // The highest one deleted: the highest remaining counts.
        ASSERT_NO_FATAL_FAILURE(appendRows(path("composan"),
                                           rows({{"0003", false}, {"0007", true}, {"0001", false}}, "refmat",
                                                {{"comment", "barrette"}})));
        // All deleted: blank counter.
        ASSERT_NO_FATAL_FAILURE(
            appendRows(path("logiciel"), rows({{"0001", true}, {"0002", true}}, "reflog", {{"titre", "Tableur"}})));
        // Breakdown numbers may repeat.
        ASSERT_NO_FATAL_FAILURE(appendRows(
            path("panne"), rows({{"0004", false}, {"0002", false}, {"0004", false}, {"0006", true}}, "numpanne",
                                {{"anomalie", "ne démarre plus"}, {"niveaudurg", "3"}})));
        // Byte order, not alphabetical order: lower case after upper case.
        ASSERT_NO_FATAL_FAILURE(
            appendRows(path("utilisat"), rows({{"Zed", false}, {"abe", false}, {"abd", false}}, "matricule")));
        // The highest live value, 0010, is neither the last row nor the highest in the file, as
        // 0011 is deleted. Taking either of those would give a wrong counter.
        ASSERT_NO_FATAL_FAILURE(appendRows(
            path("reseau"), rows({{"0010", false}, {"0002", false}, {"0011", true}}, "refserv", {{"refpost", "0999"}})));
        ASSERT_NO_FATAL_FAILURE(
            appendRows(path("salles"), rows({{"B12", false}, {"A1", false}}, "numsalle", {{"lun8", "T"}})));
        // 0001 is there twice but one of the two is deleted, so after the pack each value is there
        // once.
        ASSERT_NO_FATAL_FAILURE(appendRows(
            path("instalog"), rows({{"0001", false}, {"0001", true}, {"0002", false}}, "ref_log", {{"ref_matos", "0999"}})));
    }

    // Looks the name up at each call, because some tests rename a table to upper case.
    std::string path(const std::string& table) const { return tablePath(m_dir, table); }

    TempDir m_tmp;
    std::string m_dir;
};

// What the rows above must give. Each value is the highest one left after the pack: 1000 over
// 0999, 0003 because 0007 is deleted, "abe " because lower case comes after the upper case of
// "Zed", with a blank to fill four characters. The counter nblog is blank because all its rows are
// deleted, nbfour because its table has none.
const std::map<std::string, std::string> kExpectedCounters = {
    {"nbcomp", "0003"}, {"nbfour", "    "}, {"nblog", "    "}, {"nbmat", "1000"},
    {"nbpan", "0004"},  {"nbutil", "abe "}, {"nbres", "0010"},
};

TEST_F(RebuildTest, PacksIndexesAndCountsEveryTable) {
    // A tag put in by other means, an index file missing, names in upper case.
    {
        std::vector<xbase::TagBuild> tags(1);
        // A tag that belongs to no convention and holds no keys. It replaces the whole index file
        // of materiel, so the rebuild must make the tags anew and not merely refresh those it
        // finds.
        tags[0].name = "bidon";
        tags[0].key = {'C', 4, 0};
        tags[0].keyExpression = "refmat";
        tags[0].keys = xbase::KeyList(4);
        ASSERT_TRUE(xbase::CompoundIndex::rebuild(local(), m_dir + "/materiel.cdx", tags).isOk());
    }
    // A missing index file must be made, not reported as a failure.
    ASSERT_TRUE(local().remove(m_dir + "/types.cdx").isOk());
    // Table and index file now differ in spelling, MARQUES.DBF and marques.CDX. The rebuild has to
    // treat them as a pair, or it would leave two index files side by side.
    ASSERT_TRUE(local().rename(m_dir + "/marques.dbf", m_dir + "/MARQUES.DBF").isOk());
    ASSERT_TRUE(local().rename(m_dir + "/marques.cdx", m_dir + "/marques.CDX").isOk());

    Script script;
    RebuildReport report = rebuildDataFolder(local(), m_dir, script.hooks());
    ASSERT_TRUE(report.failures.empty()) << failuresText(report);
    // A folder of the current layout needs no upkeep, so nothing is shown and no file is asked
    // for.
    EXPECT_TRUE(script.messages.empty());
    EXPECT_TRUE(script.located.empty());

    for (const TableDef& def : allTables()) {
        SCOPED_TRACE(def.name);
        TableState s = readTable(path(def.name));
        EXPECT_EQ(s.deleted, 0);
        EXPECT_EQ(s.layout.size(), def.fields.size());
        expectConventionalIndex(path(def.name), def);
    }
    // The deleted 0005 is gone and the two others keep their order, though the index could have
    // given another.
    EXPECT_EQ(column(readTable(path("materiel")), 0), (std::vector<std::string>{"0999", "1000"}));
    // Field 19 is the memo divers. The record of 1000 has moved up by one, and the note must still
    // belong to 0999.
    EXPECT_EQ(column(readTable(path("materiel")), 19), (std::vector<std::string>{"note", ""}));
    EXPECT_EQ(column(readTable(path("panne")), 4),
              (std::vector<std::string>{"ne démarre plus", "ne démarre plus", "ne démarre plus"}));
    // A table with only deleted rows is packed down to none.
    EXPECT_EQ(readTable(path("logiciel")).rows.size(), 0u);
    EXPECT_EQ(readTable(path("categori")).rows.size(), 4u);
    // The index file takes the case of the table's name; no other spelling stays.
    EXPECT_TRUE(local().exists(m_dir + "/MARQUES.CDX"));
    EXPECT_FALSE(local().exists(m_dir + "/marques.CDX"));

    EXPECT_EQ(countersOnDisk(m_dir), kExpectedCounters);
    // The report to the caller must agree with what was written to the counters file.
    EXPECT_EQ(reported(report), kExpectedCounters);

    // A second run finds nothing to change: same rows, tags and counters.
    auto before = snapshot(m_dir);
    std::map<std::string, TableState> states;
    for (const TableDef& def : allTables()) states[def.name] = readTable(path(def.name));
    report = rebuildDataFolder(local(), m_dir, script.hooks());
    ASSERT_TRUE(report.failures.empty()) << failuresText(report);
    EXPECT_TRUE(script.messages.empty());
    for (const TableDef& def : allTables()) EXPECT_EQ(readTable(path(def.name)), states[def.name]) << def.name;
    auto after = snapshot(m_dir);
    // The same number of files, so no temporary or backup file is left over.
    ASSERT_EQ(after.size(), before.size());
    for (auto& [name, bytes] : after) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(before.count(name));
        std::string old = before[name];
        if (xbase::lowerAscii(name).ends_with(".dbf") && old.size() > 4 && bytes.size() > 4) {
            // The date of last update may move on at midnight.
            std::fill(old.begin() + 1, old.begin() + 4, '\0');
            std::fill(bytes.begin() + 1, bytes.begin() + 4, '\0');
        }
        // Compared inside EXPECT_TRUE so that a difference does not print whole binary files; the
        // trace gives the file's name.
        EXPECT_TRUE(bytes == old);
    }
}

TEST_F(RebuildTest, ATableHeldByAnotherUserFailsItsTurnAndIsLeftAlone) {
    auto before = snapshot(m_dir);
    // The rebuild needs the table for itself alone, and an open shared handle is enough to refuse
    // it that.
    auto held = xbase::Table::open(local(), path("utilisat"));  // shared, as another workstation would
    ASSERT_TRUE(held.isOk()) << held.status().message();

    Script script;
    RebuildReport report = rebuildDataFolder(local(), m_dir, script.hooks());
    ASSERT_EQ(report.failures.size(), 1u) << failuresText(report);
    EXPECT_EQ(report.failures[0].number(), 1705);
    EXPECT_NE(report.failures[0].message().find("utilisat"), std::string::npos) << report.failures[0].message();
    // One failed turn withholds all the counters, even those whose tables were rebuilt: none is
    // reported and the old file stays.
    EXPECT_TRUE(report.counters.empty());

    auto after = snapshot(m_dir);
    for (const char* name : {"utilisat.dbf", "utilisat.cdx", "compteurs.mem"}) EXPECT_EQ(after[name], before[name]) << name;
    // The other tables had their turn.
    EXPECT_EQ(readTable(path("composan")).deleted, 0);
    // 0011 was deleted and is now packed away, which shows that reseau had its turn although
    // utilisat failed.
    EXPECT_EQ(readTable(path("reseau")).rows.size(), 2u);
    // Closes the table, after which the same run succeeds. A failed turn leaves nothing behind
    // that would hinder the next.
    held->reset();

    report = rebuildDataFolder(local(), m_dir, script.hooks());
    ASSERT_TRUE(report.failures.empty()) << failuresText(report);
    EXPECT_EQ(countersOnDisk(m_dir), kExpectedCounters);
}

TEST_F(RebuildTest, AMissingTableIsAskedForAndACancelFailsItsTurn) {
    TempDir elsewhere;
    // The table and its index file move together and take upper-case names, so that the later run
    // also meets another spelling.
    for (const char* ext : {".dbf", ".cdx"})
        ASSERT_TRUE(local().rename(m_dir + "/reseau" + ext, elsewhere.file("RESEAU" + upper(ext))).isOk());
    auto before = snapshot(m_dir);

    Script cancelled;
    RebuildReport report = rebuildDataFolder(local(), m_dir, cancelled.hooks());
    // Asked exactly once, by the name of the file and not by its path.
    EXPECT_EQ(cancelled.located, std::vector<std::string>{"reseau.dbf"});
    ASSERT_EQ(report.failures.size(), 1u) << failuresText(report);
    EXPECT_NE(report.failures[0].message().find("reseau"), std::string::npos) << report.failures[0].message();
    EXPECT_EQ(snapshot(m_dir)["compteurs.mem"], before["compteurs.mem"]);

    // The file picked is rebuilt in place of the missing one, its index beside it.
    Script picked;
    // The same folder again, but this time the dialog answers with the moved table.
    picked.answer = elsewhere.file("RESEAU.DBF");
    report = rebuildDataFolder(local(), m_dir, picked.hooks());
    ASSERT_TRUE(report.failures.empty()) << failuresText(report);
    // The question comes again in this run: the cancelled one did not change the folder.
    EXPECT_EQ(picked.located, std::vector<std::string>{"reseau.dbf"});
    EXPECT_EQ(column(readTable(picked.answer), 0), (std::vector<std::string>{"0010", "0002"}));
    // The index is looked for beside the picked table, since path and index name come from
    // picked.answer.
    expectConventionalIndex(picked.answer, *findTable("reseau"));
    // nbres is 0010, which only the table in the other folder can have given.
    EXPECT_EQ(countersOnDisk(m_dir), kExpectedCounters);
    // The picked table is worked on where it is, not copied into the data folder.
    EXPECT_FALSE(local().exists(m_dir + "/reseau.dbf"));
}

TEST_F(RebuildTest, ARepeatedKeyFailsItsTurnNamingTheValue) {
    // Two room numbers that become one once cut to six characters.
    {
        auto t = xbase::Table::open(local(), path("salles"), {xbase::Access::kExclusive, false, false});
        ASSERT_TRUE(t.isOk());
        // Widens the field to the 8 characters of an older table, so that two longer room numbers
        // can be stored as different keys.
        ASSERT_TRUE((*t)->alterToChar("numsalle", 8).isOk());
    }
    // Different at eight characters, but both are "AMPHI-" at six. The clash arises only when the
    // rebuild brings the field back to its current width.
    ASSERT_NO_FATAL_FAILURE(
        appendRows(path("salles"), {{{{"numsalle", "AMPHI-12"}}}, {{{"numsalle", "AMPHI-13"}}}}));
    auto countersBefore = snapshot(m_dir)["compteurs.mem"];

    Script script;
    RebuildReport report = rebuildDataFolder(local(), m_dir, script.hooks());
    ASSERT_EQ(report.failures.size(), 1u) << failuresText(report);
    const auto& st = report.failures[0];
    EXPECT_EQ(st.number(), 1884);
    EXPECT_NE(st.message().find("salles"), std::string::npos) << st.message();
    // The message must show the value as it is after the cut, since that is what the table now
    // holds.
    EXPECT_NE(st.message().find("AMPHI-"), std::string::npos) << st.message();
    EXPECT_EQ(snapshot(m_dir)["compteurs.mem"], countersBefore);
    // The table itself is whole, packed and of the current layout.
    TableState s = readTable(path("salles"));
    // Both rows are kept: a repeated key stops the index and the counters, but removes no data.
    EXPECT_EQ(column(s, 0), (std::vector<std::string>{"B12", "A1", "AMPHI-", "AMPHI-"}));
    EXPECT_EQ(s.layout[0], "numsalle C 6.0");
}

TEST_F(RebuildTest, AReadOnlyFolderChangesNothing) {
    auto before = snapshot(m_dir);
    test::FaultyFileSystem readOnly(local());
    readOnly.setReadOnly(true);
    Script script;
    RebuildReport report = rebuildDataFolder(readOnly, m_dir, script.hooks());
    // One failure for each table: the run goes on after a refusal and does not stop at the first.
    ASSERT_EQ(report.failures.size(), allTables().size()) << failuresText(report);
    for (const auto& f : report.failures) EXPECT_EQ(f.number(), 1705) << f.message();
    // Compares the bytes of all files, so not even a header or an index file may have been
    // touched.
    EXPECT_EQ(snapshot(m_dir), before);
}

// A write that fails anywhere in the run leaves every table readable with
// its rows (packed or not yet) and the old counters.
TEST_F(RebuildTest, AFailedWriteLeavesNoTableHalfWritten) {
    std::map<std::string, std::vector<std::vector<std::string>>> live;
    // Live rows only, because a failed run may stop before or after the pack of a table and both
    // states are right.
    for (const TableDef& def : allTables()) live[def.name] = readTable(path(def.name)).liveRows();
    auto countersBefore = snapshot(m_dir)["compteurs.mem"];
    // From nothing written up to the first budget that lets the run through
    // (a run writes some 350 KB: a dozen failure points over all the turns).
    constexpr int64_t kStride = 29989;
    // 4,194,304 bytes, well above what a run writes; it only stops the loop if no run ever
    // succeeds.
    constexpr int64_t kGiveUp = 4 << 20;
    int64_t budget = 0;
    // The folder is not made anew between budgets, so each run starts from whatever the failed one
    // before it left. That is what a user who tries again would have.
    for (; budget < kGiveUp; budget += kStride) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        test::FaultyFileSystem faulty(local());
        faulty.failWritesAfter(budget);
        Script script;
        RebuildReport report = rebuildDataFolder(faulty, m_dir, script.hooks());
        // The counters are written only when all turns have succeeded, so after a failure the old
        // file must be there byte for byte.
        if (!report.failures.empty()) {
            EXPECT_EQ(snapshot(m_dir)["compteurs.mem"], countersBefore);
        }
        // Deleted rows may still be there (the pack failed): the live ones are.
        for (const TableDef& def : allTables())
            EXPECT_EQ(readTable(path(def.name)).liveRows(), live[def.name]) << def.name;
        // Leaves the loop only after the rows have been compared, so the successful run is checked
        // as well.
        if (report.failures.empty()) break;
    }
    // Success before the sixth budget, 149,945 bytes, would mean that too few points of failure
    // had been tried.
    EXPECT_GT(budget, 5 * kStride);
    EXPECT_LT(budget, kGiveUp);
    EXPECT_EQ(countersOnDisk(m_dir), kExpectedCounters);
}

// -------------------------------------------------------------------------
// Older tables written by another program (python dbf): materiel of 19
// fields with refconfig and a numeric numsalle, panne of 8 fields, salles
// with a C(8) numsalle.

// A python dbf field list from a table definition, with fields renamed,
// retyped or left out.
std::string pythonSpec(const TableDef& def, const std::map<std::string, std::string>& replaced,
                       const std::set<std::string>& dropped = {}) {
    // Fields are joined by "; " in the order of the definition, as in "refmat C(4); ...". A
    // dropped field wins over a replaced one, and a replacement gives the whole item, name
    // included. Dates, logicals and memos have no width in this form, so they take the name and
    // the type letter alone.
    std::string spec;
    for (const auto& f : def.fields) {
        if (dropped.count(f.name)) continue;
        std::string item;
        if (auto it = replaced.find(f.name); it != replaced.end()) item = it->second;
        else if (f.type == 'C') item = f.name + " C(" + std::to_string(f.width) + ")";
        else if (f.type == 'N') item = f.name + " N(" + std::to_string(f.width) + "," + std::to_string(f.decimals) + ")";
        else item = f.name + " " + f.type;
        spec += (spec.empty() ? "" : "; ") + item;
    }
    return spec;
}

// Rows for pydbf_write.py: "-" or "*", then every value, tab-separated.
void writeWithPython(const std::string& type, const std::string& path, const std::string& spec,
                     const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& deleted) {
    // Values are not escaped, so test texts must hold no tab and no line break.
    std::string input;
    for (size_t r = 0; r < rows.size(); ++r) {
        input += deleted[r] ? "*" : "-";
        for (const auto& v : rows[r]) input += "\t" + v;
        input += "\n";
    }
    int rc = 0;
    // The rows are passed as an argument of the format '%s' and not as the format itself, so a
    // percent sign or a backslash in them, as in "\N", reaches the script unchanged.
    std::string out = runCommand("printf '%s' " + shellQuote(input) + " | " + test::kSystemPython + " " +
                                     shellQuote(test::toolScript("pydbf_write.py")) + " " + type + " " +
                                     shellQuote(path) + " cp1252 " + shellQuote(spec) + " 2>&1",
                                 &rc);
    ASSERT_EQ(rc, 0) << out;
}

// Replaces three tables of a new folder by older ones and rebuilds the folder once in SetUp. The
// tests then only look at the result from different sides, so each starts from the same rebuilt
// state.
class OlderTablesTest : public ::testing::Test {
protected:
    // Enough rows to give the tags many keys to sort and, with every seventeenth row deleted, a
    // pack that moves most of the records.
    static constexpr int kGeneratedMachines = 300;

    void SetUp() override {
        if (!test::haveSystemPythonModule("dbf"))
            GTEST_SKIP() << "python3-dbf is not installed (apt-get install python3-dbf)";
        m_dir = m_tmp.file("choix");
        ASSERT_EQ(::mkdir(m_dir.c_str(), 0755), 0);
        ASSERT_TRUE(createDataFolder(local(), m_dir).isOk());
        // The memo and index files go with their tables: a new index beside an older table would
        // not match its rows.
        for (const char* name : {"materiel.dbf", "materiel.fpt", "materiel.cdx", "panne.dbf", "panne.fpt",
                                 "panne.cdx", "salles.dbf", "salles.cdx"})
            ASSERT_TRUE(local().remove(m_dir + "/" + name).isOk()) << name;

        // materiel: 19 fields, refconfig 14th, numsalle N(7,0); no memo: a classic table.
        const TableDef& materiel = *findTable("materiel");
        std::vector<std::vector<std::string>> rows;
        std::vector<bool> deleted;
        // Fills the fields a test looks at by their position in the old layout: 6 is the date, 7
        // the price, 12 the room and 13 the user.
        auto machine = [&](const std::string& refmat, const std::string& design, const std::string& date,
                           const std::string& price, const std::string& salle, const std::string& user, bool del) {
            // "\N" stands for a value left unset; the fields not assigned below keep it.
            std::vector<std::string> r(19, "\\N");
            r[0] = refmat, r[1] = "pc", r[2] = design, r[6] = date, r[7] = price, r[12] = salle, r[13] = user;
            r[14] = "F";
            rows.push_back(r);
            deleted.push_back(del);
        };
        machine("0003", "Poste accueil", "2001-02-03", "1234.50", "12", "dupo", false);
        machine("0002", "Ancien poste", "1999-12-31", "10.00", "7", "mart", true);
        // The room has seven digits so that it must be cut to "123456", the name has an accent to
        // test the code page, and the price is negative. The date is unset.
        machine("0001", "Serveur é", "\\N", "-5.25", "1234567", "mart", false);
        // Gives repeated and unsorted values, so that the tags have real sorting to do. For i = 30
        // the row is 0130, "Machine 100", dated 2005-04-10, at 17570.40, in room 30. Days run from
        // 10 to 19 and months from 1 to 9, so each date exists.
        for (int i = 0; i < kGeneratedMachines; ++i) {
            machine(ref(100 + i), "Machine " + std::to_string((i * 37) % 101), "20" + ref(i % 25).substr(2) + "-0" +
                        std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10),
                    std::to_string((i * 7919) % 100000 - 20000) + "." + std::to_string(10 + i % 90),
                    std::to_string(i % 40), "u" + std::to_string(i % 50), i % 17 == 0);
        }
        ASSERT_NO_FATAL_FAILURE(writeWithPython(
            "db3", m_dir + "/materiel.dbf",
            pythonSpec(materiel, {{"numsalle", "numsalle N(7,0)"}, {"utilisateu", "refconfig C(4)"}}, {"divers"}),
            rows, deleted));

        // panne: the first 8 fields, memos, rows deleted among them.
        const TableDef& panne = *findTable("panne");
        // 0009 is the highest number but deleted, so the counter must fall back to 0005. One row
        // has a text in both memos and others have empty ones, to test that texts stay with their
        // rows.
        ASSERT_NO_FATAL_FAILURE(writeWithPython(
            "vfp", m_dir + "/panne.dbf", pythonSpec(panne, {}, {"pxrepf", "pxrepe"}),
            {{"0001", "2003-04-05", "0003", "dupo", "Écran noir", "\\N", "\\N", "3"},
             {"0009", "2003-04-06", "0001", "mart", "Bruit", "2003-05-01", "Réparé", "2"},
             {"0005", "2003-04-07", "0001", "mart", "Ne démarre plus", "\\N", "", "5"},
             {"0007", "2003-04-08", "0003", "dupo", "", "\\N", "", "1"}},
            {false, true, false, true}));

        // salles: numsalle C(8); the planning logicals left unset.
        const TableDef& salles = *findTable("salles");
        // The room is reused for all three rows; only the number, the name and one logical are set
        // again.
        std::vector<std::string> room(70, "\\N");
        std::vector<std::vector<std::string>> rooms;
        // Two of the three are longer than six characters and stay different after the cut, so
        // here the key does not repeat.
        for (const char* n : {"B204", "AMPHI-12", "LABO-INF"}) {
            room[0] = n;
            room[1] = std::string("Salle ") + n;
            room[4] = "T";
            rooms.push_back(room);
        }
        ASSERT_NO_FATAL_FAILURE(writeWithPython("db3", m_dir + "/salles.dbf",
                                                pythonSpec(salles, {{"numsalle", "numsalle C(8)"}}), rooms,
                                                {false, false, false}));

        // What the user is shown, and the tables at that moment.
        m_script.onMessage = [this](const RebuildMessage& m) {
            // The message text tells which table is concerned, as the hook is given no table name.
            const std::string table = m.text.find("utilisateu") != std::string::npos ? "materiel" : "panne";
            // Read from the raw bytes, because the rebuild still holds the table while the message
            // is shown and a normal open could be refused.
            m_atMessage.push_back({fieldsOnDisk(m_dir + "/" + table + ".dbf"),
                                   recordsOnDisk(m_dir + "/" + table + ".dbf")});
        };
        m_report = rebuildDataFolder(local(), m_dir, m_script.hooks());
        // Fatal in SetUp, so no test body runs on a folder that was only partly rebuilt.
        ASSERT_TRUE(m_report.failures.empty()) << failuresText(m_report);
    }

    std::string path(const std::string& table) const { return tablePath(m_dir, table); }

    TempDir m_tmp;
    std::string m_dir;
    Script m_script;
    std::vector<std::pair<int, uint32_t>> m_atMessage;  // fields and records on disk
    RebuildReport m_report;
};

TEST_F(OlderTablesTest, AreBroughtToTheCurrentLayout) {
    // Two messages for three older tables: the cut of the room number in salles is done without
    // telling the user.
    ASSERT_EQ(m_script.messages.size(), 2u);
    EXPECT_EQ(m_script.messages[0].text, "Mise à jour du champ 'utilisateu'");
    EXPECT_EQ(m_script.messages[0].title, "Gardalis");
    EXPECT_EQ(m_script.messages[0].icon, MessageIcon::kInformation);
    EXPECT_EQ(m_script.messages[1].text, "Ajout du champ pxrep");
    EXPECT_EQ(m_script.messages[1].title, "");
    EXPECT_EQ(m_script.messages[1].icon, MessageIcon::kExclamation);
    // materiel is asked about after its pack; panne before its fields are added and before its pack.
    ASSERT_EQ(m_atMessage.size(), 2u);
    // Rows 0, 17, ... 289 of the 300 are deleted, which is (300 + 16) / 17 = 18. With the two live
    // rows made by hand that leaves 2 + 300 - 18 = 284 records. The 19 fields show that divers has
    // not been added yet.
    EXPECT_EQ(m_atMessage[0], (std::pair<int, uint32_t>{19, 2u + kGeneratedMachines - (kGeneratedMachines + 16) / 17}));
    // Still 8 fields and all 4 records, the two deleted ones included.
    EXPECT_EQ(m_atMessage[1], (std::pair<int, uint32_t>{8, 4u}));

    // Every table now has the current layout.
    for (const TableDef& def : allTables()) {
        SCOPED_TRACE(def.name);
        TableState s = readTable(path(def.name));
        // Fatal, because the loop below uses the definition's index on the layout that was read.
        ASSERT_EQ(s.layout.size(), def.fields.size());
        for (size_t i = 0; i < def.fields.size(); ++i) {
            const auto& f = def.fields[i];
            std::string want = f.name + " " + f.type + " " + std::to_string(f.width) + "." + std::to_string(f.decimals);
            // A memo pointer has the width of the table's variant (4 bytes, or 10 digits).
            if (f.type == 'M') EXPECT_EQ(s.layout[i].substr(0, f.name.size() + 2), f.name + " M");
            else EXPECT_EQ(s.layout[i], want);
        }
        EXPECT_EQ(s.deleted, 0);
        expectConventionalIndex(path(def.name), def);
    }

    TableState materiel = readTable(path("materiel"));
    // Guards the row indexes used below.
    ASSERT_GE(materiel.rows.size(), 2u);
    // The deleted 0002 stood between these two, so the second row is now 0001; the order in the
    // file is kept, not sorted by key.
    EXPECT_EQ(materiel.rows[0][0], "0003");
    EXPECT_EQ(materiel.rows[1][0], "0001");
    // The field was renamed with its content; dropping refconfig and adding an empty field would
    // give the same layout but lose the users.
    EXPECT_EQ(materiel.rows[0][13], "dupo");  // refconfig's values under their new name
    EXPECT_EQ(materiel.rows[1][13], "mart");
    EXPECT_EQ(materiel.rows[0][12], "12");  // numsalle as text, cut to six characters
    // Made from the number 1234567: the first six characters are kept, not the last.
    EXPECT_EQ(materiel.rows[1][12], "123456");
    EXPECT_EQ(materiel.rows[0][7], "1234.50");
    EXPECT_EQ(materiel.rows[1][2], "Serveur é");
    EXPECT_EQ(materiel.rows[0][19], "");  // divers, empty

    TableState panne = readTable(path("panne"));
    EXPECT_EQ(column(panne, 0), (std::vector<std::string>{"0001", "0005"}));
    EXPECT_EQ(column(panne, 4), (std::vector<std::string>{"Écran noir", "Ne démarre plus"}));
    // The added price fields hold zero in the rows that were already there.
    EXPECT_EQ(column(panne, 8), (std::vector<std::string>{"0.00", "0.00"}));
    EXPECT_EQ(column(panne, 9), (std::vector<std::string>{"0.00", "0.00"}));

    EXPECT_EQ(column(readTable(path("salles")), 0), (std::vector<std::string>{"B204", "AMPHI-", "LABO-I"}));

    auto counters = countersOnDisk(m_dir);
    // The last generated row is i = 299. It is not deleted, as 299 leaves 10 when divided by 17,
    // so the counter is 0399.
    EXPECT_EQ(counters["nbmat"], ref(100 + kGeneratedMachines - 1));
    EXPECT_EQ(counters["nbpan"], "0005");  // 0009 was deleted
    EXPECT_EQ(reported(m_report), counters);
}

// The upkeep has to recognise its own result: the messages depend on the old layout, and a second
// change of the fields would damage good data.
TEST_F(OlderTablesTest, ASecondRunShowsNothingAndChangesNothing) {
    std::map<std::string, TableState> states;
    for (const TableDef& def : allTables()) states[def.name] = readTable(path(def.name));
    auto counters = countersOnDisk(m_dir);
    Script again;
    RebuildReport report = rebuildDataFolder(local(), m_dir, again.hooks());
    ASSERT_TRUE(report.failures.empty()) << failuresText(report);
    // No message, so no field was taken for an older one again.
    EXPECT_TRUE(again.messages.empty());
    for (const TableDef& def : allTables()) EXPECT_EQ(readTable(path(def.name)), states[def.name]) << def.name;
    EXPECT_EQ(countersOnDisk(m_dir), counters);
}

TEST_F(OlderTablesTest, AnIndependentReaderReadsTheRebuiltTables) {
    if (!test::haveSystemPythonModule("dbfread"))
        GTEST_SKIP() << "python3-dbfread is not installed (apt-get install python3-dbfread)";
    for (const char* name : {"materiel", "panne", "salles"}) {
        SCOPED_TRACE(name);
        auto t = xbase::Table::open(local(), path(name), {xbase::Access::kShared, true, false});
        ASSERT_TRUE(t.isOk());
        // Compares the table as our code reads it with what dbfread gives for the same file, so an
        // error that our writer and our reader share would show here.
        auto diffs = test::compareWithTool(**t, test::dbfreadDump(path(name), "cp1252"));
        EXPECT_TRUE(diffs.empty()) << test::joinLines(diffs);
    }
}

// A key as index_dump prints it: texts without their trailing blanks,
// numbers with up to 15 digits, dates as YYYYMMDD (0 when empty).
std::string dumpText(char type, const std::string& key) {
    char buf[64];
    // Numeric keys are stored encoded so that their bytes sort in number order; they have to be
    // decoded before they can be compared with printed text.
    switch (type) {
        case 'N':
            std::snprintf(buf, sizeof buf, "%.15g", xbase::decodeNumericKey(key));
            return buf;
        case 'D': {
            double jdn = xbase::decodeNumericKey(key);
            // An empty date has the key 0, which is no day to convert.
            if (jdn == 0) return "0";
            // Dates are indexed by their Julian day number held as a floating-point value, so it
            // is rounded to a whole day first.
            return xbase::Date::fromJulianDay(static_cast<int32_t>(std::lround(jdn))).toDbf();
        }
        default:
            // For a key of blanks only, find_last_not_of gives npos; adding 1 wraps it to 0, and
            // the result is an empty text.
            return key.substr(0, key.find_last_not_of(' ') + 1);
    }
}

// Compares the sequence of keys as another program walks the tree with the sequence our cursor
// gives. A difference in how keys are sorted would stay unseen if only our own code read the
// index.
TEST_F(OlderTablesTest, IndexDumpReadsTheTagsInOurOrder) {
    if (!test::haveProgram("index_dump"))
        GTEST_SKIP() << "index_dump (Debian libdbd-xbase-perl, libtime-parsedate-perl) is not installed";
    const std::string cdx = xbase::withExtension(path("materiel"), ".cdx");
    auto table = xbase::Table::open(local(), path("materiel"), {xbase::Access::kShared, true, false});
    ASSERT_TRUE(table.isOk());
    xbase::IndexOpenOptions options;
    options.readOnly = true;
    // The index is opened with the field specs of the rebuilt table, so numsalle is read as text
    // of six characters and no longer as a number.
    options.keySpecOf = [&](const xbase::TagInfo& info) {
        const auto& f = (*table)->field((*table)->fieldIndex(info.keyExpression));
        return xbase::TagKeySpec{f.type, f.width, f.decimals};
    };
    auto index = xbase::CompoundIndex::open(local(), cdx, options);
    ASSERT_TRUE(index.isOk()) << index.status().message();
    struct Probe {
        const char* tag;
        char type;
        const char* dumpType;
    };
    // Character, numeric and date tags are all tried, since each type has its own key form.
    // UTILISATEU and NUMSALLE are fields the upkeep changed, and PXMAT has negative values.
    for (const Probe& p : {Probe{"REFMAT", 'C', "char"}, Probe{"DESIGNMAT", 'C', "char"},
                           Probe{"NUMSALLE", 'C', "char"}, Probe{"UTILISATEU", 'C', "char"},
                           Probe{"PXMAT", 'N', "num"}, Probe{"DACHAT", 'D', "date"}}) {
        SCOPED_TRACE(p.tag);
        int tag = (*index)->findTag(p.tag);
        ASSERT_GE(tag, 0);
        std::vector<std::string> ours;
        xbase::IndexCursor c(**index, tag);
        // Walks the tag from its first key to its last. The record number is added to each line,
        // so rows with equal keys must also come in the same order in both lists.
        for (auto more = c.first(); more.isOk() && *more; more = c.next())
            ours.push_back(dumpText(p.type, std::string(c.key())) + " " + std::to_string(c.recno()));
        int rc = 0;
        std::string out = runCommand("index_dump --type=" + std::string(p.dumpType) + " " + shellQuote(cdx) + " " +
                                         p.tag + " 2>/dev/null",
                                     &rc);
        ASSERT_EQ(rc, 0);
        std::vector<std::string> theirs;
        // Splits the output into lines. A last line without a line break is taken too, and a final
        // line break adds no empty entry: for "a 1\nb 2\n" pos goes 0, 4, 8 and stops at the size,
        // 8.
        for (size_t pos = 0, end; pos < out.size(); pos = end + 1) {
            end = out.find('\n', pos);
            if (end == std::string::npos) end = out.size();
            theirs.push_back(out.substr(pos, end - pos));
        }
        // Compares the order and not just the content: the same keys in another sequence fail.
        EXPECT_EQ(theirs, ours);
    }
}

}  // namespace
}  // namespace gardalis::core
