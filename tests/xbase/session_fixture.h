// The tables the session tests share: a small `materiel` (every field
// type a list shows, a deleted row, accents, a related `types` table).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/xbase/session.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/table_rows.h"

namespace gardalis::xbase::test {

using gardalis::test::TempDir;

// These helpers dereference the result without testing it, so give them texts that parse, real
// calendar dates and fields the view has.
inline Decimal dec(const char* s) { return *Decimal::parse(s); }
inline Date ymd(int y, int m, int d) { return *Date::fromYmd(y, m, d); }
// The field must hold text: std::get throws std::bad_variant_access on a number, a date or a
// logical.
inline std::string text(View* v, const char* f) { return std::get<std::string>(*v->get(f)); }

struct SampleRow {
    const char* ref;
    const char* type;
    const char* design;
    const char* price;
    Date bought;
    bool broken;
    bool deleted;
};

// Appended in this order to an empty table, so ref 0004 is record 4 and the tests can use refs and
// record numbers alike. The deleted 0005 still takes up record 5. The near misses are wanted: "PC"
// and "pcx" beside "pc", 2.01 beside 2, two empty dates.
inline const SampleRow kRows[] = {
    {"0001", "pc", "Poste Accueil", "2.01", ymd(2020, 1, 15), false, false},
    {"0002", "PC", "poste direction", "2", ymd(2021, 6, 1), true, false},
    {"0003", "pc", "Portable Écran", "1999.99", Date(), false, false},
    {"0004", "imp", "Imprimante", "350.50", ymd(2019, 3, 3), true, false},
    {"0005", "pc", "Poste supprimé", "10", ymd(2022, 2, 2), false, true},
    {"0006", "serv", "Serveur", "0", Date(), false, false},
    {"0007", "pcx", "Poste X", "-5.25", ymd(2020, 1, 15), false, false},
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("materiel.dbf");
        ASSERT_TRUE(Table::create(FileSystem::local(), path,
                                  {{"refmat", 'C', 4}, {"typemat", 'C', 4}, {"designmat", 'C', 30},
                                   {"pxmat", 'N', 10, 2}, {"dachat", 'D'}, {"panne", 'L'}})
                        .isOk());
        auto t = Table::open(FileSystem::local(), path);
        ASSERT_TRUE(t.isOk());
        for (const auto& r : kRows) {
            Record rec = (*t)->blankRecord();
            ASSERT_TRUE((*t)->setValue(rec, 0, std::string(r.ref)).isOk());
            ASSERT_TRUE((*t)->setValue(rec, 1, std::string(r.type)).isOk());
            ASSERT_TRUE((*t)->setValue(rec, 2, std::string(r.design)).isOk());
            ASSERT_TRUE((*t)->setValue(rec, 3, dec(r.price)).isOk());
            ASSERT_TRUE((*t)->setValue(rec, 4, r.bought).isOk());
            ASSERT_TRUE((*t)->setValue(rec, 5, r.broken).isOk());
            // The first byte of a record is its deletion mark. Setting it before the append stores
            // the row already deleted, with no second write.
            if (r.deleted) rec.bytes[0] = '*';
            ASSERT_TRUE((*t)->appendRecord(rec).isOk());
        }
        // Neither "PC" nor "pcx" has a row here, so a lookup from records 2 and 7 must come up
        // empty.
        types = dir.file("types.dbf");
        ASSERT_TRUE(Table::create(FileSystem::local(), types, {{"type", 'C', 4}, {"design", 'C', 30}}).isOk());
        auto tt = Table::open(FileSystem::local(), types);
        for (auto [code, name] : {std::pair{"pc", "Micro-ordinateur"}, {"imp", "Imprimante"}, {"serv", "Serveur"}})
            ASSERT_TRUE(gardalis::test::appendRow(**tt, {{0, std::string(code)}, {1, std::string(name)}}).isOk());
    }

    // Last digit of refmat of every row the view meets from the top.
    std::string listed(View* v) {
        // A failed move ends the loop just as the end of the rows does; the check after it tells
        // the two apart. A view with no rows gives "".
        std::string out;
        Status st = v->top();
        while (st && !v->eof()) {
            // "0004" gives "4". A refmat shorter than three characters would make substr throw.
            out += text(v, "refmat").substr(3);
            st = v->next();
        }
        EXPECT_TRUE(st.isOk()) << st.message();
        return out;
    }

    // GoogleTest builds a new fixture object for each test, so changes made to the tables by one
    // test do not reach the next.
    TempDir dir;
    std::string path, types;
};

}  // namespace gardalis::xbase::test
