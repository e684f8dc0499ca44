/*
 * Checks the compiled definitions of tables, keys, memos and counters against a JSON design
 * schema, then against rules the schema does not hold. A Python script reads the JSON and prints
 * one line per fact, so that the program's own code has no part in reading what it is measured
 * against. The fixture runs it once for the suite and parses the lines into one shared Schema; its
 * tests compare with that, or are skipped if it could not be loaded. The rule tests need no Python
 * and run in any case.
 */
#include "core/definitions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace gardalis::core {
namespace {

// The macro is a string literal set by the build, joined to the rest when compiled, so the test
// finds the schema from whatever folder it runs in.
const char* const kSchemaPath = GARDALIS_SOURCE_DIR "/tests/fixtures/schema.json";

// The design schema, printed as lines by an independent reader:
//   field TABLE NAME TYPE LEN DEC / key TABLE FIELD|- / memo TABLE /
//   counter NAME TABLE FIELD 0|1 / order TABLE
const char* const kPrinter = R"(
import json, sys
d = json.load(open(sys.argv[1]))
for t, fields in d.items():
    if t.startswith('_'): continue
    for f in fields: print('field', t, f['name'], f['type'], f['len'], f['dec'])
for t, k in d['_keys'].items(): print('key', t, k or '-')
for t in d['_memo_tables']: print('memo', t)
for n, c in d['_counters'].items(): print('counter', n, c['table'], c['field'], int(c['numbers_new_rows']))
for t in d['_rebuild_order']: print('order', t)
)";

// The printed lines, sorted by kind. Fields and rebuild order are kept in vectors because their
// order is part of what is compared.
struct Schema {
    std::map<std::string, std::vector<xbase::FieldSpec>> fields;
    std::map<std::string, std::string> keys;
    std::set<std::string> memo;
    std::vector<CounterDef> counters;
    std::vector<std::string> order;
};

class DefinitionsTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. If Python is absent or the script fails,
    // s_schema stays null and SetUp skips each test.
    static void SetUpTestSuite() {
        if (!test::haveProgram(test::kSystemPython)) return;
        int rc = 0;
        std::string out =
            test::runCommand(std::string(test::kSystemPython) + " -c " +
                                 test::shellQuote(kPrinter) + " " + test::shellQuote(kSchemaPath),
                             &rc);
        if (rc != 0) return;
        s_schema = std::make_unique<Schema>();
        std::istringstream in(out);
        std::string kind;
        // The first word tells how many more to read. Splitting at blanks works because no printed
        // value is empty: a table without a key prints "-".
        while (in >> kind) {
            if (kind == "field") {
                std::string table;
                xbase::FieldSpec f;
                in >> table >> f.name >> f.type >> f.width >> f.decimals;
                s_schema->fields[table].push_back(f);
            } else if (kind == "key") {
                std::string table, key;
                in >> table >> key;
                // Turns the "-" back into an empty text, which is what keyField() is compared
                // with.
                s_schema->keys[table] = key == "-" ? "" : key;
            } else if (kind == "memo") {
                std::string table;
                in >> table;
                s_schema->memo.insert(table);
            } else if (kind == "counter") {
                CounterDef c;
                int numbers = 0;
                in >> c.name >> c.table >> c.field >> numbers;
                c.numbersRows = numbers != 0;
                s_schema->counters.push_back(c);
            } else if (kind == "order") {
                std::string table;
                in >> table;
                s_schema->order.push_back(table);
            }
        }
    }
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests can use s_schema without
        // checking it.
        if (!s_schema)
            GTEST_SKIP() << "cannot read " << kSchemaPath << " with " << test::kSystemPython;
    }
    // Static, because SetUpTestSuite has no fixture object to store it in and each test gets a new
    // one.
    static std::unique_ptr<Schema> s_schema;
};
std::unique_ptr<Schema> DefinitionsTest::s_schema;

TEST_F(DefinitionsTest, FieldsMatchTheDesignSchemaOneByOne) {
    ASSERT_EQ(s_schema->fields.size(), 15u);
    ASSERT_EQ(allTables().size(), 15u);
    for (const TableDef& t : allTables()) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(s_schema->fields.count(t.name));
        // Fields are compared by position, since other code addresses them by index: two fields
        // swapped would fail even with the right names and types.
        const auto& expected = s_schema->fields[t.name];
        ASSERT_EQ(t.fields.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            // Counts from 1 in the failure trace, while the index counts from 0.
            SCOPED_TRACE("field " + std::to_string(i + 1));
            EXPECT_EQ(t.fields[i].name, expected[i].name);
            EXPECT_EQ(t.fields[i].type, expected[i].type);
            EXPECT_EQ(t.fields[i].width, expected[i].width);
            EXPECT_EQ(t.fields[i].decimals, expected[i].decimals);
        }
    }
}

TEST_F(DefinitionsTest, KeysMemosCountersAndOrderMatchTheDesignSchema) {
    EXPECT_EQ(rebuildOrder(), s_schema->order);
    for (const TableDef& t : allTables()) {
        SCOPED_TRACE(t.name);
        // at() throws for a table the schema gives no key line, so such a table cannot pass for
        // one without a key.
        EXPECT_EQ(std::string(t.keyField()), s_schema->keys.at(t.name));
        EXPECT_EQ(t.keyed, !s_schema->keys.at(t.name).empty());
        EXPECT_EQ(t.hasMemo, s_schema->memo.count(t.name) == 1);
    }
    std::map<std::string, CounterDef> expected;
    // Keyed by name, as counters() need not follow the schema's order. A counter listed twice in
    // the program would still show, in the sizes compared below.
    for (const auto& c : s_schema->counters) expected[c.name] = c;
    const auto mine = counters();
    ASSERT_EQ(mine.size(), expected.size());
    for (const CounterDef& c : mine) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(expected.count(c.name));
        EXPECT_EQ(c.table, expected[c.name].table);
        EXPECT_EQ(c.field, expected[c.name].field);
        EXPECT_EQ(c.numbersRows, expected[c.name].numbersRows);
        // The link has to hold both ways: the counter names its table, and that table names the
        // counter.
        const TableDef* t = findTable(c.table);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->counter, c.name);
        EXPECT_EQ(c.field, t->fields.front().name);  // the counter comes from the first field
        // The counter's text is as wide as the field it numbers, so a reference fits the field
        // without being cut.
        EXPECT_EQ(c.width, t->fields.front().width);
    }
}

// What the schema does not say: the upkeep constants of the rebuild name
// the fields they stand for, names fit the table format, and lookups ignore
// the case of names.
TEST(DefinitionsRulesTest, TheUpkeepConstantsNameTheirFields) {
    // The number of fields before one is also its index from 0. With 19 fields before it, divers
    // is fields[19] and the table has 20, which the next check confirms: divers has to stay last.
    EXPECT_EQ(findTable("materiel")->fields[kMaterielFieldsBeforeDivers].name, "divers");
    EXPECT_EQ(findTable("materiel")->fields.size(), kMaterielFieldsBeforeDivers + 1u);
    EXPECT_EQ(findTable("panne")->fields[kPanneFieldsBeforePrices].name, "pxrepf");
    EXPECT_EQ(findTable("panne")->fields[kPanneFieldsBeforePrices + 1].name, "pxrepe");
    // The room number is stored in both tables and must have the same width in each, or a number
    // cut in one would no longer match the other.
    EXPECT_EQ(findTable("materiel")->findField("numsalle")->width, kNumsalleWidth);
    EXPECT_EQ(findTable("salles")->findField("numsalle")->width, kNumsalleWidth);
    // The old name must be absent from the current layout and the new one present.
    EXPECT_EQ(findTable("materiel")->findField(kOldUtilisateuName), nullptr);
    EXPECT_NE(findTable("materiel")->findField("utilisateu"), nullptr);
}

TEST(DefinitionsRulesTest, NamesFitTheTableFormat) {
    for (const TableDef& t : allTables()) {
        SCOPED_TRACE(t.name);
        // Tables of at most 8, fields of at most 10 lower-case characters,
        // no field twice.
        EXPECT_LE(t.name.size(), 8u);
        std::set<std::string> names;
        for (const auto& f : t.fields) {
            EXPECT_LE(f.name.size(), 10u) << f.name;
            for (char ch : f.name) EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << f.name;
            // insert() reports false in second when the name was already there, which is how a
            // repeated field is caught.
            EXPECT_TRUE(names.insert(f.name).second) << f.name;
        }
        for (size_t i = 0; i < t.fields.size(); ++i)
            EXPECT_EQ(t.fieldIndex(t.fields[i].name), static_cast<int>(i)) << t.fields[i].name;
        EXPECT_EQ(t.fileName(), t.name + ".dbf");
    }
}

TEST(DefinitionsRulesTest, LookupsIgnoreTheCaseOfNamesOnly) {
    // Compares pointers: both spellings must lead to the same definition, not to two equal ones.
    EXPECT_EQ(findTable("MATERIEL"), findTable("materiel"));
    // Only the case is ignored. The extension is not stripped, so a file name finds no table.
    EXPECT_EQ(findTable("materiel.dbf"), nullptr);
    EXPECT_EQ(findTable("nope"), nullptr);
    EXPECT_EQ(findTable("salles")->findField("LUN8"), &findTable("salles")->fields[4]);
    EXPECT_EQ(findTable("salles")->fieldIndex("SAM18"), 69);
    // A field that does not exist gives -1, as 0 is the index of the first field.
    EXPECT_EQ(findTable("salles")->fieldIndex("sam19"), -1);
}

}  // namespace
}  // namespace gardalis::core
