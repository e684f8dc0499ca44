// The renderer lays rows into pages: read back from the PDF by pdftotext.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "platform/report/output.h"
#include "platform/report/renderer.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/report/report_test_support.h"

namespace gardalis::report {
namespace {

using test::number;
using test::text;

// The order is a contract with machine(), which fills its cells by position, and with the memo
// test, which writes cell 6 (divers) directly. Add a column here and both must follow.
std::vector<FieldDesc> machineFields() {
    return {{QStringLiteral("refmat")},
            {QStringLiteral("typemat")},
            {QStringLiteral("designmat")},
            {QStringLiteral("pxeuro"), FieldType::kNumber, 2},
            {QStringLiteral("dachat"), FieldType::kDate},
            {QStringLiteral("panne"), FieldType::kLogical},
            {QStringLiteral("divers"), FieldType::kMemo}};
}

// The reference is padded to four digits, so 7 becomes "0007". Amounts are whole cents with a
// scale of 2, so 15050 stands for 150,50 and sums stay exact. A date left out is a null QDate.
RowCells machine(int ref, const char* type, const char* design, int64_t cents,
                 QDate bought = {}, bool broken = false, const char* notes = "") {
    return {QStringLiteral("%1").arg(ref, 4, 10, QLatin1Char('0')), text(type), text(design),
            number(cents, 2), bought, broken, text(notes)};
}

// A source that fails after some rows, as a damaged table would.
class FailingSource : public MemoryRowSource {
public:
    using MemoryRowSource::MemoryRowSource;
    bool forEachRow(const std::vector<int>& wanted, const std::function<bool(const RowCells&)>& visit,
                    QString* error) override {
        int n = 0;
        // The counter is tested before visit, so rows one to three go through and the fourth is
        // turned down without reaching the visitor. The error text is set after the base call, so
        // it replaces anything the base wrote there.
        MemoryRowSource::forEachRow(wanted, [&](const RowCells& c) { return ++n <= 3 && visit(c); }, error);
        *error = QStringLiteral("enregistrement endommagé");
        return false;
    }
};

// A4 less two margins of 15 mm leaves 267 mm in height. The first page also carries the title
// (12), header (7) and footer (8), leaving 240 mm, or 40 rows of 6 mm. Later pages have no title
// and can take 42. So 100 rows need three pages (40 + 42 + 18) and 80 rows need two. Changing a
// band height here moves the page counts the tests expect.
const char* kListLayout = R"(report-layout 1
name "Liste"
page paper=A4 margins=15,15,15,15
band title height=12
  label x=0 y=0 w=180 h=10 text="Liste du matériel" size=14 bold
band page-header height=7
  label x=0 y=0 w=20 h=6 text="Réf." bold
  label x=25 y=0 w=80 h=6 text="Désignation" bold
band detail height=6
  field x=0 y=0 w=20 h=6 name=refmat
  field x=25 y=0 w=100 h=6 name=designmat
  field x=130 y=0 w=40 h=6 name=pxeuro align=right
band page-footer height=8
  expr x=0 y=1 w=180 h=6 value=concat("Page ", page(), " — ", count(page), " lignes, ", number(sum(pxeuro, page), 2)) align=right
band summary height=10
  expr x=0 y=2 w=180 h=6 value=concat("Valeur du parc : ", number(sum(pxeuro), 2), " € pour ", count(), " machines")
)";

class RenderTest : public ::testing::Test {
protected:
    QString pdf(const char* name = "etat.pdf") const { return QString::fromStdString(m_dir.file(name)); }

    // Renders `layoutText` over `source` into a PDF and returns its pages.
    QStringList render(const char* layoutText, RowSource& source, RenderOptions options = {}) {
        // These three options overwrite whatever the caller passed. A test can vary the others,
        // such as pageHeading. The fixed print date keeps the expected text independent of the day
        // the test runs.
        options.fileName = QStringLiteral("essai.rep");
        options.printDate = QDate(2024, 3, 5);
        options.pictureFolder = QString::fromStdString(m_dir.path());
        Renderer r(test::layoutOf(QString::fromUtf8(layoutText)), source, options);
        QString error;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. A failure here is therefore recorded and
        // the steps below still run.
        EXPECT_TRUE(r.prepare(&error)) << error.toStdString();
        EXPECT_TRUE(writePdf(r, pdf(), &error)) << error.toStdString();
        // Kept from the renderer, so a test can compare it with the pages found in the PDF, or
        // check the page count of a report that has no text.
        m_pages = r.pageCount();
        return test::pdfPages(pdf());
    }
    // The message of a layout that cannot be prepared.
    QString refusal(const char* layoutText, RowSource& source) {
        // Unlike render(), this stops at prepare(): no PDF is written. The file name is set
        // because the expected messages quote it.
        RenderOptions options;
        options.fileName = QStringLiteral("essai.rep");
        options.pictureFolder = QString::fromStdString(m_dir.path());
        Renderer r(test::layoutOf(QString::fromUtf8(layoutText)), source, options);
        QString error;
        EXPECT_FALSE(r.prepare(&error));
        return error;
    }

    test::TempDir m_dir;
    int m_pages = 0;
};

TEST_F(RenderTest, PageBreaksRepeatThePageHeaderAndNumberThePages) {
    GARDALIS_NEED_PDFTOTEXT();
    MemoryRowSource rows(machineFields());
    // Prices run from 100,01 to 101,00. In cents they add up to 100 × 10000 + 5050 = 1005050,
    // hence the 10 050,50 expected at the end. Different prices mean a row skipped or counted
    // twice would change the total.
    for (int i = 1; i <= 100; ++i) rows.addRow(machine(i, "pc", "Poste de travail", 10000 + i));
    const QStringList pages = render(kListLayout, rows);
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(pages.size(), m_pages);
    int rowsSeen = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QString& page = pages[p];
        EXPECT_TRUE(test::pageHas(page, QStringLiteral("Réf.")) && test::pageHas(page, QStringLiteral("Désignation")))
            << "page " << p + 1;
        EXPECT_TRUE(test::pageHas(page, QStringLiteral("Page %1 — ").arg(p + 1))) << page.toStdString();
        // Compares two booleans, so it checks both that the title is on the first page and that it
        // is absent from the others.
        EXPECT_EQ(test::pageHas(page, QStringLiteral("Liste du matériel")), p == 0);
        // The sum over the pages catches a row lost or repeated at a page break, which looking at
        // one page could not show.
        rowsSeen += int(page.count(test::flat(QStringLiteral("Poste de travail"))));
    }
    EXPECT_EQ(rowsSeen, 100);
    // Every row once, in order; the total after the last one, exact.
    EXPECT_TRUE(test::pageHas(pages.first(), QStringLiteral("0001")));
    EXPECT_TRUE(test::pageHas(pages.last(), QStringLiteral("0100")));
    // The thousands separator is a no-break space (U+00A0), not an ordinary one. The expected text
    // has to spell it out.
    EXPECT_TRUE(test::pageHas(pages.last(), QStringLiteral("Valeur du parc : 10\u00A0050,50 € pour 100 machines")))
        << pages.last().toStdString();
}

TEST_F(RenderTest, PageTotalsCountTheRowsOfTheirPage) {
    GARDALIS_NEED_PDFTOTEXT();
    MemoryRowSource rows(machineFields());
    // At 1,00 each, a page's total in euros equals its number of rows, so one count gives both
    // expected figures.
    for (int i = 1; i <= 100; ++i) rows.addRow(machine(i, "pc", "Poste", 100));
    const QStringList pages = render(kListLayout, rows);
    ASSERT_GE(pages.size(), 2);
    int total = 0;
    for (const QString& page : pages) {
        // The expected count comes from the page itself, so the check holds wherever the breaks
        // fall. It relies on "Poste" appearing in no label or expression of the layout.
        const int n = int(page.count(QStringLiteral("Poste")));
        EXPECT_TRUE(test::pageHas(page, QStringLiteral(" — %1 lignes, %2,00").arg(n).arg(n))) << page.toStdString();
        total += n;
    }
    EXPECT_EQ(total, 100);
}

TEST_F(RenderTest, GroupsPrintTheirHeadersFootersAndTotals) {
    GARDALIS_NEED_PDFTOTEXT();
    const char* layout = R"(report-layout 1
band group-header on=typemat height=7
  expr x=0 y=0 w=100 h=6 value=concat("Type : ", field(typemat)) bold
band detail height=6
  field x=5 y=0 w=60 h=6 name=designmat
band group-footer on=typemat height=7
  expr x=0 y=0 w=180 h=6 value=concat("Sous-total ", field(typemat), " : ", count(group), " pour ", number(sum(pxeuro, group), 2))
band summary height=7
  expr x=0 y=0 w=180 h=6 value=concat("Total : ", count(), " pour ", sum(pxeuro))
)";
    // The rows are deliberately not sorted by type. A group ends when the value changes, so "ecr"
    // coming back after "pc" opens a second group with its own header and subtotal instead of
    // joining the first.
    MemoryRowSource rows(machineFields());
    rows.addRow(machine(1, "ecr", "Écran 17\"", 15050));
    rows.addRow(machine(2, "ecr", "Écran 19\"", 20000));
    // With the next row this gives 999,99 + 0,01 = 1 000,00, a subtotal that must carry over into
    // the thousands.
    rows.addRow(machine(3, "pc", "Poste Léa", 99999));
    rows.addRow(machine(4, "pc  ", "Poste Noël", 1));  // trailing blanks: same group
    rows.addRow(machine(5, "ecr", "Écran 22\"", 30000));
    const QString page = render(layout, rows).join(QString());
    const QStringList expected = {
        QStringLiteral("Type : ecr"), QStringLiteral("Écran 17\""), QStringLiteral("Écran 19\""),
        QStringLiteral("Sous-total ecr : 2 pour 350,50"), QStringLiteral("Type : pc"),
        QStringLiteral("Poste Léa"), QStringLiteral("Poste Noël"),
        QStringLiteral("Sous-total pc : 2 pour 1\u00A0000,00"), QStringLiteral("Type : ecr"),
        QStringLiteral("Écran 22\""), QStringLiteral("Sous-total ecr : 1 pour 300,00"),
        QStringLiteral("Total : 5 pour 1\u00A0650,50")};
    // Each text is searched from the end of the one before, so the loop checks order as well as
    // presence. It also forces the second "Type : ecr" to be a separate occurrence, which a plain
    // search from the start would miss.
    qsizetype at = 0;
    for (const QString& e : expected) {
        const qsizetype found = page.indexOf(test::flat(e), at);
        ASSERT_GE(found, 0) << "missing after " << at << ": " << e.toStdString() << "\n" << page.toStdString();
        at = found + test::flat(e).size();
    }
}

TEST_F(RenderTest, ValuesPrintInFrenchFormats) {
    GARDALIS_NEED_PDFTOTEXT();
    const char* layout = R"(report-layout 1
band detail height=30
  field x=0 y=0 w=90 h=6 name=designmat
  field x=0 y=6 w=90 h=6 name=dachat
  field x=0 y=12 w=90 h=6 name=panne
  expr x=0 y=18 w=180 h=6 value=concat(date(field(dachat), "d MMMM yyyy"), " / ", number(field(pxeuro), 0), " / ", logical(field(panne), "en panne", "en service"), " / ", date(printdate()))
)";
    MemoryRowSource rows(machineFields());
    // The price is 12 345,50. Printed with no decimals it must round up to 12 346, not be cut to
    // 12 345.
    rows.addRow(machine(7, "pc", "Imprimante « Hélène » ÀÉÎÕÜ ç œ €", 1234550, QDate(2003, 12, 25), true));
    const QString page = render(layout, rows).value(0);
    EXPECT_TRUE(test::pageHas(page, QStringLiteral("Imprimante « Hélène » ÀÉÎÕÜ ç œ €"))) << page.toStdString();
    // A bare field prints with the default format for its type: day/month/year for a date and
    // "Oui" for a true logical. The expression below overrides both with its own date pattern and
    // words.
    EXPECT_TRUE(test::pageHas(page, QStringLiteral("25/12/2003")));
    EXPECT_TRUE(test::pageHas(page, QStringLiteral("Oui")));
    // The last date is the one render() sets as print date, not today's.
    EXPECT_TRUE(test::pageHas(page, QStringLiteral("25 décembre 2003 / 12\u00A0346 / en panne / 05/03/2024")))
        << page.toStdString();
}

TEST_F(RenderTest, AGrowingMemoShowsAllItsLinesAndPushesTheItemsBelow) {
    GARDALIS_NEED_PDFTOTEXT();
    // The memo is declared 6 mm high and the closing label sits at 8 mm, so twelve lines cannot
    // fit between them. Without growth the text would be cut or would run over the label.
    const char* layout = R"(report-layout 1
band detail height=20
  label x=0 y=0 w=30 h=6 text="Divers :"
  field x=35 y=0 w=140 h=6 name=divers grow
  label x=0 y=8 w=60 h=6 text="Fin de la fiche"
)";
    MemoryRowSource rows(machineFields());
    QString notes;
    for (int i = 1; i <= 12; ++i) notes += QStringLiteral("Ligne %1 des notes\n").arg(i);
    RowCells r = machine(1, "pc", "Poste", 0);
    // Cell 6 is divers, the memo column of machineFields().
    r[6] = notes;
    rows.addRow(r);
    // value(0) gives an empty string when there are no pages, so the assertion below fails with a
    // message instead of indexing out of range.
    const QString page = render(layout, rows).value(0);
    const qsizetype last = page.indexOf(test::flat(QStringLiteral("Ligne 12 des notes")));
    ASSERT_GE(last, 0) << page.toStdString();
    // The position in the extracted text stands for the position on the page: the label has to
    // come after the last memo line.
    EXPECT_GT(page.indexOf(test::flat(QStringLiteral("Fin de la fiche"))), last);
}

TEST_F(RenderTest, NoRowsStillPrintsTheTitleAndZeroTotals) {
    GARDALIS_NEED_PDFTOTEXT();
    MemoryRowSource rows(machineFields());
    // With no rows the title and summary still print on one page, and the sum is a formatted zero,
    // not a blank.
    const QStringList pages = render(kListLayout, rows);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(test::pageHas(pages[0], QStringLiteral("Liste du matériel")));
    EXPECT_TRUE(test::pageHas(pages[0], QStringLiteral("Valeur du parc : 0,00 € pour 0 machines")));
}

TEST_F(RenderTest, APageHeadingPrintsOnEveryPage) {
    GARDALIS_NEED_PDFTOTEXT();
    MemoryRowSource rows(machineFields());
    for (int i = 1; i <= 80; ++i) rows.addRow(machine(i, "pc", "Poste", 1));
    RenderOptions options;
    // The heading comes from the options and is in no band of the layout. Eighty rows are enough
    // to run to a second page, where it must appear again.
    options.pageHeading = QStringLiteral("Brevanne");
    const QStringList pages = render(kListLayout, rows, options);
    ASSERT_GE(pages.size(), 2);
    for (const QString& page : pages) EXPECT_TRUE(test::pageHas(page, QStringLiteral("Brevanne")));
}

TEST_F(RenderTest, PicturesPrintAndUnreadableOnesAreRefused) {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(m_dir.file("logo.png"))));
    QFile fake(QString::fromStdString(m_dir.file("faux.png")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The extension says PNG but the content does not, so the picture has to be decoded to be
    // refused. Checking that the file exists would not be enough.
    fake.write("pas une image");
    fake.close();
    MemoryRowSource rows(machineFields());
    // No rows and no detail band are needed: the title band alone makes a page. The text returned
    // is ignored, as a picture has none.
    render("report-layout 1\nband title height=20\n  picture x=0 y=0 w=40 h=20 file=\"logo.png\"\n", rows);
    EXPECT_EQ(m_pages, 1);
    const QString error = refusal(
        "report-layout 1\nband title height=20\n\n  picture x=0 y=0 w=40 h=20 file=\"faux.png\"\n", rows);
    EXPECT_TRUE(error.startsWith(
        QStringLiteral("Le modèle d'état « essai.rep » (ligne 4) : l'image « faux.png » ne peut pas être lue")))
        << error.toStdString();
}

TEST_F(RenderTest, FieldsTheRowsDoNotHaveAreRefusedBeforePrinting) {
    // The source is left empty, so the refusals below can only come from the declared columns, not
    // from a value met while reading. They cover an unknown field in an item, a sum over a column
    // not declared as a number, and an unknown grouping field.
    MemoryRowSource rows(machineFields());
    EXPECT_EQ(refusal("report-layout 1\nband detail height=6\n  field x=0 y=0 w=9 h=6 name=adresse\n", rows),
              QStringLiteral("Le modèle d'état « essai.rep » (ligne 3) : le champ « adresse » n'existe pas "
                             "dans la table."));
    EXPECT_EQ(refusal("report-layout 1\nband summary height=6\n  expr x=0 y=0 w=9 h=6 value=sum(designmat)\n", rows),
              QStringLiteral("Le modèle d'état « essai.rep » (ligne 3) : le champ « designmat » n'est pas "
                             "numérique : il ne peut pas être additionné."));
    EXPECT_EQ(refusal("report-layout 1\nband group-footer on=salle height=6\n", rows),
              QStringLiteral("Le modèle d'état « essai.rep » (ligne 2) : le champ « salle » n'existe pas "
                             "dans la table."));
}

TEST_F(RenderTest, APdfThatCannotBeWrittenOrFinishedLeavesNoHalfFile) {
    MemoryRowSource rows(machineFields());
    rows.addRow(machine(1, "pc", "Poste", 1));
    Renderer r(test::layoutOf(QString::fromUtf8(kListLayout)), rows, {});
    QString error;
    ASSERT_TRUE(r.prepare(&error));
    // The folder "absent" does not exist, so the file cannot be created. The message gives the
    // file name alone, without its path.
    EXPECT_FALSE(writePdf(r, QString::fromStdString(m_dir.file("absent/etat.pdf")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Le fichier PDF « etat.pdf » ne peut pas être écrit")))
        << error.toStdString();

    // A source failing midway: the older PDF of that name stays whole.
    QFile old(pdf());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("ancien");
    old.close();
    FailingSource failing(machineFields());
    for (int i = 1; i <= 10; ++i) failing.addRow(machine(i, "pc", "Poste", 1));
    Renderer broken(test::layoutOf(QString::fromUtf8(kListLayout)), failing, {});
    // prepare() succeeds although the source is going to fail. The failure shows up in writePdf(),
    // once output is under way, which is the case this half of the test needs.
    ASSERT_TRUE(broken.prepare(&error));
    EXPECT_FALSE(writePdf(broken, pdf(), &error));
    EXPECT_EQ(error, QStringLiteral("Le fichier PDF « etat.pdf » n'a pas été écrit : Les lignes de l'état "
                                    "n'ont pas pu être lues : enregistrement endommagé"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("ancien"));
    // The exact listing shows that no partial or temporary file stays beside the older PDF. It
    // also shows that the first attempt did not leave its folder or file behind among the files
    // here.
    EXPECT_EQ(QDir(QString::fromStdString(m_dir.path())).entryList(QDir::Files), QStringList{QStringLiteral("etat.pdf")});
}

TEST_F(RenderTest, APrinterThatRefusesTheJobIsTold) {
    MemoryRowSource rows(machineFields());
    rows.addRow(machine(1, "pc", "Poste", 1));
    Renderer r(test::layoutOf(QString::fromUtf8(kListLayout)), rows, {});
    QString error;
    ASSERT_TRUE(r.prepare(&error));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Printing to a PDF in a folder that does not exist gives a printer that refuses to start,
    // with no real device needed.
    printer.setOutputFileName(QString::fromStdString(m_dir.file("absent/sortie.pdf")));
    // Must come before printOn(), as in normal use. The refusal is then reported by printOn()
    // through its result and error text.
    setUpPrinter(r, printer);
    EXPECT_FALSE(printOn(r, printer, &error));
    EXPECT_EQ(error, QStringLiteral("L'impression dans le fichier « sortie.pdf » a échoué. Le périphérique "
                                    "d'impression refuse le travail."));
}

}  // namespace
}  // namespace gardalis::report
