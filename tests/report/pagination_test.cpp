// Pagination past the simple cases: the page count printed on every page,
// group headers again at the top of the pages a group runs onto, and bands
// taller than a page split across pages or refused. Read back by pdftotext.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/report/output.h"
#include "platform/report/renderer.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/report/report_test_support.h"

namespace gardalis::report {
namespace {

using test::number;
using test::text;

// Renders layouts written as text over rows held in memory, writes a PDF, and checks the text read
// back from each page. The fixture's render() takes a layout through the renderer and the PDF
// writer to a list of page texts, and keeps the renderer's own page count for comparison.
// CountingSource shows how often the rows were read, which tells whether a separate counting run
// took place. Rows give their cells in the order of the fields declared here, and they must arrive
// already sorted by group, since the tests add them group by group.
std::vector<FieldDesc> fields() {
    return {{QStringLiteral("typemat")}, {QStringLiteral("designmat")},
            {QStringLiteral("pxeuro"), FieldType::kNumber, 2}, {QStringLiteral("divers"), FieldType::kMemo}};
}

// A source that counts its walks and the most rows it hands out at once.
class CountingSource : public MemoryRowSource {
public:
    using MemoryRowSource::MemoryRowSource;
    bool forEachRow(const std::vector<int>& wanted, const std::function<bool(const RowCells&)>& visit,
                    QString* error) override {
        // Counted before the rows are read, so a walk that fails or stops early counts as well.
        ++walks;
        return MemoryRowSource::forEachRow(wanted, visit, error);
    }
    int walks = 0;
};

class PaginationTest : public ::testing::Test {
protected:
    // The pages of `layoutText` over `source`, or none and *error.
    QStringList render(const QString& layoutText, RowSource& source, QString* error = nullptr) {
        RenderOptions options;
        // The name that the refusal messages quote for the layout.
        options.fileName = QStringLiteral("essai.rep");
        Renderer r(test::layoutOf(layoutText), source, options);
        QString why;
        // The layouts of these tests must all prepare without error; a band that is too tall is
        // refused later, while the PDF is written.
        EXPECT_TRUE(r.prepare(&why)) << why.toStdString();
        const QString path = QString::fromStdString(m_dir.file("etat.pdf"));
        if (!writePdf(r, path, &why)) {
            // A caller that passes `error` expects a refusal and gets its text. For the others a
            // failed write is a test failure.
            if (error) *error = why;
            else ADD_FAILURE() << why.toStdString();
            return {};
        }
        // Read once the PDF is written, and left unchanged when writing fails.
        m_pages = r.pageCount();
        return test::pdfPages(path);
    }
    void addRows(MemoryRowSource& rows, const char* type, int n) {
        // Numbered from 1, as in "Poste pc 1". The price is 100 with two decimals, which prints as
        // 1,00, and the memo is left empty.
        for (int i = 1; i <= n; ++i)
            rows.addRow({text(type), QStringLiteral("Poste %1 %2").arg(QString::fromUtf8(type)).arg(i), number(100, 2), {}});
    }

    test::TempDir m_dir;
    int m_pages = 0;
};

// The footer uses both page() and pages(). The second is what calls for a counting run, as the
// total is not known when the first page is drawn.
const QString kCounted = QStringLiteral(R"(report-layout 2
band title height=30
  label x=0 y=0 w=180 h=10 text="Liste" size=14
band page-header height=7
  label x=0 y=0 w=40 h=6 text="Désignation" bold
band detail height=6
  field x=0 y=0 w=100 h=6 name=designmat
band page-footer height=8
  expr x=0 y=1 w=180 h=6 value=concat("Page ", page(), " / ", pages()) align=right
)");

TEST_F(PaginationTest, EveryPageNamesItsNumberAndTheCountOfPages) {
    GARDALIS_NEED_PDFTOTEXT();
    struct Case {
        int rows;
        // A lower bound, so the test does not depend on the exact number of rows a page holds.
        int pages;  // at least
    };
    // No rows still give one page. 120 rows of height 6 take 720 in all, more than two pages hold.
    for (const Case& c : {Case{0, 1}, Case{5, 1}, Case{120, 3}, Case{400, 9}}) {
        CountingSource rows(fields());
        addRows(rows, "pc", c.rows);
        const QStringList pages = render(kCounted, rows);
        ASSERT_GE(pages.size(), c.pages) << c.rows;
        // The number of pages in the file must agree with the renderer's own count.
        EXPECT_EQ(pages.size(), m_pages);
        for (int p = 0; p < pages.size(); ++p)
            EXPECT_TRUE(test::pageHas(pages[p], QStringLiteral("Page %1 / %2").arg(p + 1).arg(pages.size())))
                << c.rows << " rows, page " << p + 1 << ": " << pages[p].toStdString();
        // Counted by a run that reads the rows again, not by keeping them.
        EXPECT_EQ(rows.walks, 2);
    }
}

TEST_F(PaginationTest, ALayoutWithoutThePageCountReadsItsRowsOnce) {
    CountingSource rows(fields());
    addRows(rows, "pc", 50);
    QString noCount = kCounted;
    // Cuts the total out of the footer and leaves page(), which needs no counting run. The text
    // must match kCounted exactly: otherwise pages() would stay and the rows would be read twice.
    noCount.replace(QStringLiteral(", \" / \", pages()"), QString());
    render(noCount, rows);
    EXPECT_EQ(rows.walks, 1);
}

TEST_F(PaginationTest, AGrowingTextWithThePageCountIsCountedUntilTheCountHolds) {
    GARDALIS_NEED_PDFTOTEXT();
    // The footer's count sits in a growing text beside the rows: its lines
    // are measured with the count the run before found.
    const QString layout = QStringLiteral(R"(report-layout 2
band detail height=6
  field x=0 y=0 w=100 h=6 name=designmat
  expr x=110 y=0 w=60 h=6 value=concat("sur ", pages()) grow
)");
    CountingSource rows(fields());
    addRows(rows, "pc", 100);
    const QStringList pages = render(layout, rows);
    ASSERT_GE(pages.size(), 2);
    // The last page shows the final count, so the run that drew it used a number that held.
    EXPECT_TRUE(test::pageHas(pages.last(), QStringLiteral("sur %1").arg(pages.size()))) << pages.last().toStdString();
    // Bounds the repeated runs, the drawing one included.
    EXPECT_LE(rows.walks, 4);
}

// %1 takes further options of the group header: nothing, or " repeat=no". Each use must fill it
// with arg().
const QString kGrouped = QStringLiteral(R"(report-layout 2
band page-header height=7
  label x=0 y=0 w=40 h=6 text="Entête" bold
band group-header on=typemat height=7%1
  expr x=0 y=0 w=100 h=6 value=concat("Type : ", field(typemat))
band detail height=6
  field x=5 y=0 w=100 h=6 name=designmat
band group-footer on=typemat height=7
  expr x=0 y=0 w=100 h=6 value=concat("Fin du type ", field(typemat), " : ", count(group))
)");

TEST_F(PaginationTest, AGroupRunningOntoANewPageHasItsHeaderAgain) {
    GARDALIS_NEED_PDFTOTEXT();
    MemoryRowSource rows(fields());
    // Three groups, of which only pc is long enough to run over several pages.
    addRows(rows, "ecr", 3);
    addRows(rows, "pc", 150);
    addRows(rows, "serv", 2);
    const QStringList pages = render(kGrouped.arg(QString()), rows);
    ASSERT_GE(pages.size(), 3);
    // Starts at the second page, the first that can carry a repeated header.
    for (int p = 1; p < pages.size(); ++p) {
        const QString& page = pages[p];
        // The page starts inside the pc group or with a new one: its header
        // comes right after the page header, before any row.
        const qsizetype header = page.indexOf(QStringLiteral("Type : "));
        // indexOf gives -1 when the text is absent, so a page without any row fails the comparison
        // below as well.
        const qsizetype row = page.indexOf(QStringLiteral("Poste "));
        ASSERT_GE(header, 0) << "page " << p + 1 << ": " << page.toStdString();
        EXPECT_LT(header, row) << page.toStdString();
    }
    EXPECT_TRUE(test::pageHas(pages[1], QStringLiteral("Entête Type : pc Poste pc"))) << pages[1].toStdString();
    // Repeated headers do not restart the group: its count runs on.
    EXPECT_TRUE(test::pageHas(pages.join(QString()), QStringLiteral("Fin du type pc : 150")));
}

TEST_F(PaginationTest, AHeaderWithRepeatOffPrintsOnlyWhereItsGroupStarts) {
    GARDALIS_NEED_PDFTOTEXT();
    MemoryRowSource rows(fields());
    addRows(rows, "pc", 150);
    // The leading space separates the option from the height before it.
    const QStringList pages = render(kGrouped.arg(QStringLiteral(" repeat=no")), rows);
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(test::pageHas(pages[0], QStringLiteral("Type : pc")));
    // There is a single group and it starts on the first page, so no later page may show a header.
    for (int p = 1; p < pages.size(); ++p) EXPECT_FALSE(pages[p].contains(QStringLiteral("Type : "))) << p;
}

TEST_F(PaginationTest, NestedGroupsRepeatTheirHeadersOuterFirst) {
    GARDALIS_NEED_PDFTOTEXT();
    const QString layout = QStringLiteral(R"(report-layout 2
band page-header height=7
  label x=0 y=0 w=40 h=6 text="Entête" bold
band group-header on=typemat height=7
  expr x=0 y=0 w=100 h=6 value=concat("Type : ", field(typemat))
band group-header on=pxeuro height=7
  expr x=0 y=0 w=100 h=6 value=concat("Prix : ", field(pxeuro))
band detail height=6
  field x=5 y=0 w=100 h=6 name=designmat
)");
    MemoryRowSource rows(fields());
    // All rows share one type and one price, so both groups stay open across every page break.
    addRows(rows, "pc", 120);
    const QStringList pages = render(layout, rows);
    ASSERT_GE(pages.size(), 2);
    // The first page is included: a header that starts its group and a repeated one must come in
    // the same order.
    for (const QString& page : pages)
        EXPECT_TRUE(page.startsWith(QStringLiteral("Entête Type : pc Prix : 1,00 Poste pc"))) << page.toStdString();
}

TEST_F(PaginationTest, ABandTallerThanAPageIsSplitBetweenLinesAndLosesNone) {
    GARDALIS_NEED_PDFTOTEXT();
    const QString layout = QStringLiteral(R"(report-layout 1
band page-header height=7
  label x=0 y=0 w=40 h=6 text="Entête" bold
band detail height=14
  field x=0 y=0 w=100 h=6 name=designmat
  field x=0 y=6 w=170 h=6 name=divers grow
  label x=0 y=12 w=60 h=2 text="Fin de la fiche" size=4
band page-footer height=8
  expr x=0 y=1 w=180 h=6 value=concat("Page ", page())
)");
    MemoryRowSource rows(fields());
    QString notes;
    // Numbered with three digits, 001 to 200, so each line can be found and counted by itself.
    for (int i = 1; i <= 200; ++i) notes += QStringLiteral("Note %1 du poste\n").arg(i, 3, 10, QLatin1Char('0'));
    rows.addRow({text("pc"), text("Poste bavard"), number(0, 2), notes});
    // A short row after the long one, to see that normal printing resumes after the split.
    rows.addRow({text("pc"), text("Poste suivant"), number(0, 2), QString()});
    const QStringList pages = render(layout, rows);
    ASSERT_GE(pages.size(), 3);
    // Joined with a space so that words on either side of a page break do not run together.
    const QString all = pages.join(QLatin1Char(' '));
    qsizetype at = 0;
    for (int i = 1; i <= 200; ++i) {
        const QString line = QStringLiteral("Note %1 du poste").arg(i, 3, 10, QLatin1Char('0'));
        // Exactly once: a split must neither drop a line nor print it on both pages.
        EXPECT_EQ(all.count(line), 1) << line.toStdString();
        const qsizetype found = all.indexOf(line, at);
        // Searching from the previous match checks the order too. The test stops here on a miss,
        // because -1 is no position to go on from.
        ASSERT_GE(found, 0) << line.toStdString();
        at = found;
    }
    for (int p = 0; p < pages.size(); ++p) {
        // Pages in the middle of the split band keep their page header and footer like the others.
        EXPECT_TRUE(pages[p].startsWith(QStringLiteral("Entête"))) << pages[p].toStdString();
        EXPECT_TRUE(test::pageHas(pages[p], QStringLiteral("Page %1").arg(p + 1)));
    }
    // The label sits below the growing text in the layout and must be pushed down past its last
    // line. Both rows print it, and indexOf finds the one of the first row.
    EXPECT_GT(all.indexOf(QStringLiteral("Fin de la fiche")), all.indexOf(QStringLiteral("Note 200")));
    EXPECT_GT(all.indexOf(QStringLiteral("Poste suivant")), all.indexOf(QStringLiteral("Fin de la fiche")));
}

TEST_F(PaginationTest, HeadersThatDoNotFitTheirPageAreRefusedByName) {
    struct Case {
        const char* bands;
        const char* message;
    };
    const Case cases[] = {
        // A page header that grows past the page.
        {"band page-header height=6\n  field x=0 y=0 w=100 h=6 name=divers grow\nband detail height=6\n"
         "  field x=0 y=0 w=100 h=6 name=designmat\n",
         "Le modèle d'état « essai.rep » ne peut pas être imprimé : la bande « En-tête de page » (ligne 2) "
         "est plus haute que la place que la page lui laisse."},
        // A page footer that grows past the bottom margin.
        {"band detail height=6\n  field x=0 y=0 w=100 h=6 name=designmat\nband page-footer height=6\n"
         "  field x=0 y=0 w=100 h=6 name=divers grow\n",
         "Le modèle d'état « essai.rep » ne peut pas être imprimé : la bande « Pied de page » (ligne 4) "
         "est plus haute que la place que la page lui laisse."},
        // A title and a page footer that leave the rows no room.
        {"band title height=200\nband page-footer height=67\nband detail height=6\n"
         "  field x=0 y=0 w=100 h=6 name=designmat\n",
         "Le modèle d'état « essai.rep » ne peut pas être imprimé : ses en-têtes et son pied de page ne "
         "laissent pas de place aux lignes sur la page 1."},
    };
    for (const Case& c : cases) {
        MemoryRowSource rows(fields());
        QString notes;
        // 300 lines, more than a page holds, for the cases whose header or footer grows with the
        // memo.
        for (int i = 0; i < 300; ++i) notes += QStringLiteral("ligne\n");
        rows.addRow({text("pc"), text("Poste"), number(0, 2), notes});
        QString error;
        const QStringList pages =
            render(QStringLiteral("report-layout 1\n") + QString::fromUtf8(c.bands), rows, &error);
        EXPECT_TRUE(pages.isEmpty());
        // The writer's sentence naming the PDF comes first, then the renderer's reason.
        EXPECT_EQ(error, QStringLiteral("Le fichier PDF « etat.pdf » n'a pas été écrit : ") + QString::fromUtf8(c.message));
        // A refused report leaves no file behind, not even a partial one.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(m_dir.file("etat.pdf"))));
    }
}

}  // namespace
}  // namespace gardalis::report
