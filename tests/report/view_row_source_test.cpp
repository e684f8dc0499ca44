// The row source over engine views: the list's rows in its order and
// filter with pending changes, related fields by whole key, and the views
// left where they stood.
#include <gtest/gtest.h>

#include "platform/report/view_row_source.h"
#include "tests/report/fixture_data.h"

namespace gardalis::report {
namespace {

// Reads engine views through ViewRowSource and checks both the cells that come out and the state
// the views are left in. SetUp() opens the machines in record order and the rooms by their key;
// rows() turns each row into one line of text, so a test compares a whole walk with a short list
// of strings.
class ViewRowSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::makeFixtureFolder(m_dir.path());
        m_main = open("materiel", "materiel");
        m_salles = open("salles", "salles");
        ASSERT_TRUE(m_salles->setOrder("numsalle").isOk());
    }
    xbase::View* open(const char* table, const char* alias) {
        auto v = m_session.open(m_dir.path() + "/" + table + ".dbf", alias);
        EXPECT_TRUE(v) << v.status().message();
        // Gives null after a failed open, with the failure already recorded.
        return v ? *v : nullptr;
    }
    // "refmat|salles.detsalle" of every row.
    std::vector<QString> rows(ViewRowSource& source, const QStringList& names) {
        std::vector<int> wanted;
        // Cells come back in the order asked for here, not in the order of the table.
        for (const QString& n : names) wanted.push_back(source.fieldIndex(n));
        std::vector<QString> out;
        QString error;
        EXPECT_TRUE(source.forEachRow(
            wanted,
            [&](const RowCells& cells) {
                QStringList parts;
                // Character fields have a fixed width in the table, so the padding is cut before
                // comparing.
                for (const Cell& c : cells) parts << rightTrimmed(defaultText(c));
                out.push_back(parts.join(QLatin1Char('|')));
                return true;
            },
            &error))
            << error.toStdString();
        return out;
    }

    test::TempDir m_dir;
    xbase::Session m_session{xbase::FileSystem::local()};
    xbase::View* m_main = nullptr;
    xbase::View* m_salles = nullptr;
};

TEST_F(ViewRowSourceTest, ReadsTheListInItsOrderAndFilterWithPendingChanges) {
    ASSERT_TRUE(m_main->setOrder("designmat").isOk());
    // Keeps the machines at 1 000,00 and 200,00 and drops the one at 150,00.
    ASSERT_TRUE(m_main->setFilter({{"pxeuro", xbase::CompareOp::kGreaterOrEqual, test::dec("200")}}).isOk());
    ASSERT_TRUE(m_main->top().isOk());
    // A change the form has not committed yet prints as the form shows it.
    ASSERT_EQ(m_main->recno(), 1u);
    ASSERT_TRUE(m_main->set("refconstr", test::txt("NOUVEAU-N°")).isOk());
    ViewRowSource source(*m_main);
    EXPECT_EQ(rows(source, {QStringLiteral("refmat"), QStringLiteral("designmat"), QStringLiteral("refconstr"),
                            QStringLiteral("pxeuro")}),
              (std::vector<QString>{QStringLiteral("0001|Poste de l'accueil|NOUVEAU-N°|1\u00A0000,00"),
                                    QStringLiteral("0002|Écran 24 pouces||200,00")}));
    EXPECT_EQ(m_main->recno(), 1u);
    // Reading must neither commit nor discard the change the form still holds.
    EXPECT_TRUE(m_main->hasChanges());
}

TEST_F(ViewRowSourceTest, RelatedFieldsMatchTheWholeKeyAndLeaveTheRelatedViewInPlace) {
    // Parks the related view on a room of its own, to be found there again after the lookups.
    // "A10" also begins with "A1", the key of another room, which is why the whole key has to
    // match.
    ASSERT_TRUE(m_salles->seek(test::txt("A10")).isOk());
    const uint32_t before = m_salles->recno();
    ASSERT_NE(before, 0u);
    // A blank link must give an empty cell, not the room of the row read before or the first one
    // in the order.
    ASSERT_TRUE(m_main->set("numsalle", test::txt("")).isOk());  // row 1 (current): no room
    ViewRowSource source(*m_main);
    source.addLookup(QStringLiteral("salles"), *m_salles, QStringLiteral("numsalle"));
    // Field names are found whatever their case.
    EXPECT_GE(source.fieldIndex(QStringLiteral("SALLES.DETSALLE")), 0);
    EXPECT_EQ(rows(source, {QStringLiteral("refmat"), QStringLiteral("salles.detsalle")}),
              (std::vector<QString>{QStringLiteral("0001|"), QStringLiteral("0002|Atelier"),
                                    QStringLiteral("0003|Salle de réunion « Mont-Blanc »")}));
    EXPECT_EQ(m_salles->recno(), before);
}

TEST_F(ViewRowSourceTest, ACardKeepsTheRowsOfItsKeyOnly) {
    xbase::View* reseau = open("reseau", "reseau");
    ViewRowSource source(*reseau);
    KeyFilteredRowSource card(source, QStringLiteral("refserv"), QStringLiteral("0001"));
    std::vector<QString> seen;
    QString error;
    // The index is taken from the inner source and used on the card, which keeps the same
    // numbering of fields.
    ASSERT_TRUE(card.forEachRow({source.fieldIndex(QStringLiteral("refpost"))},
                                [&](const RowCells& c) {
                                    seen.push_back(defaultText(c[0]));
                                    return true;
                                },
                                &error));
    // Two of the three connections have server 0001, and they come in record order.
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("0002"), QStringLiteral("0003")}));
}

}  // namespace
}  // namespace gardalis::report
