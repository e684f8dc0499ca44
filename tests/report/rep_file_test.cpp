// Layout files: what is written reads back the same, a layout written by
// hand after the format's reference loads, and damaged files are refused
// with a message naming the file and the line.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>

#include "platform/report/rep_file.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/report/report_test_support.h"

namespace gardalis::report {
namespace {

// A layout using every band, item kind and attribute of the format.
Layout everything() {
    Layout l;
    l.name = QStringLiteral("Liste « complète » du matériel");
    l.table = QStringLiteral("materiel");
    l.paper = PaperSize::kA3;
    l.orientation = Orientation::kLandscape;
    // Lengths are held in tenths of a millimetre: a margin written as 12 in a file is 120 here.
    // The file order is left, top, right, bottom. Four different values would expose two of them
    // being swapped.
    l.marginLeft = 105, l.marginTop = 120, l.marginRight = 80, l.marginBottom = 95;
    l.font = {QStringLiteral("DejaVu Serif"), 105};
    // Returns a reference into l.bands, which the next push_back may invalidate. Every use below
    // adds its item at once and keeps no reference.
    auto band = [&](BandKind kind, int height, const QString& group = {}) -> Band& {
        l.bands.push_back(Band{kind, height, group, {}});
        return l.bands.back();
    };
    Item label;
    label.kind = ItemKind::kLabel;
    label.x = 5, label.y = 15, label.w = 1800, label.h = 90;
    // Quotes and a backslash inside the text have to be escaped when written and restored when
    // read, or the round trip breaks.
    label.text = QStringLiteral("Titre \"entre guillemets\" \\ et accents éèà");
    label.font = {QStringLiteral("DejaVu Sans Mono"), 160, true, true, true};
    label.align = HAlign::kCenter;
    label.color = QColor(0x12, 0x34, 0x56);
    band(BandKind::kTitle, 200).items.push_back(label);
    Item picture;
    picture.kind = ItemKind::kPicture;
    picture.x = 0, picture.y = 0, picture.w = 300, picture.h = 150;
    picture.text = QStringLiteral("logo société.png");
    // The last band is still the title, so the picture joins the label there. This gives one band
    // with two items.
    l.bands.back().items.push_back(picture);
    Item line;
    line.kind = ItemKind::kLine;
    // The height is negative on purpose: a line can run upwards, and the sign must survive the
    // round trip.
    line.x = 0, line.y = 60, line.w = 1800, line.h = -5, line.pen = 2;
    band(BandKind::kPageHeader, 70).items.push_back(line);
    Item box;
    box.kind = ItemKind::kBox;
    box.x = 0, box.y = 0, box.w = 1800, box.h = 60, box.pen = 5, box.fill = QColor(0xee, 0xee, 0xee);
    band(BandKind::kGroupHeader, 80, QStringLiteral("typemat")).items.push_back(box);
    Item field;
    field.kind = ItemKind::kField;
    field.x = 0, field.y = 0, field.w = 400, field.h = 50;
    // A dotted name, the form used for a field of another table, has to be kept whole.
    field.expr = Expr::field(QStringLiteral("types.design"));
    field.grow = true;
    field.align = HAlign::kRight;
    band(BandKind::kDetail, 50).items.push_back(field);
    Item expr;
    expr.kind = ItemKind::kExpression;
    expr.x = 1000, expr.y = 0, expr.w = 800, expr.h = 60;
    QString why;
    // The result is dereferenced unchecked, so the expression must be valid. A typing mistake here
    // would be undefined behaviour, not a clean test failure. It nests a group total, a quoted
    // literal and a date pattern to exercise the writer.
    expr.expr = *parseExpr(QStringLiteral("concat(\"Total \", number(sum(pxeuro, group), 2), "
                                          "\" € le \", date(printdate(), \"dd MMMM yyyy\"))"),
                           &why);
    band(BandKind::kGroupFooter, 70, QStringLiteral("typemat")).items.push_back(expr);
    // The same item is reused for the next two bands. push_back stores a copy, so changing its
    // expression leaves the item already stored untouched.
    expr.expr = *parseExpr(QStringLiteral("concat(\"Page \", page(), \" \", count(page))"), &why);
    band(BandKind::kPageFooter, 60).items.push_back(expr);
    expr.expr = *parseExpr(QStringLiteral("concat(count(), logical(field(panne), \"Oui\", \"Non\"))"), &why);
    band(BandKind::kSummary, 90).items.push_back(expr);
    return l;
}

TEST(RepFile, RoundTripsThroughSaveAndLoad) {
    test::TempDir dir;
    const QString path = QString::fromStdString(dir.file("MATcomplet.rep"));
    const Layout original = everything();
    QString error;
    ASSERT_TRUE(saveLayout(original, path, &error)) << error.toStdString();
    auto loaded = loadLayout(path, &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    EXPECT_TRUE(*loaded == original);
    // The text is stable: writing what was read gives the same bytes.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Equality of the two layouts shows nothing was lost. Equal bytes show in addition that the
    // writer has a single form for a given layout, so saving without a change leaves the file as
    // it was.
    EXPECT_EQ(file.readAll(), writeLayout(*loaded));
    // Nothing but the layout is left in the folder (no temporary file).
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files),
              QStringList{QStringLiteral("MATcomplet.rep")});
}

TEST(RepFile, AFileIsWrittenAtTheLowestVersionThatHoldsIt) {
    struct Case {
        const char* what;
        std::function<void(Layout&)> change;
        const char* header;
    };
    // The writer picks the version from the content: 1 unless something needs 2, namely pages() or
    // a group header that is not repeated. A layout already marked version 2 is never lowered,
    // even with nothing in it that needs 2.
    const Case cases[] = {
        {"nothing new", [](Layout&) {}, "report-layout 1\n"},
        {"the page count",
         [](Layout& l) { l.bands.back().items.back().expr = *parseExpr(QStringLiteral("concat(page(), \"/\", pages())"), nullptr); },
         "report-layout 2\n"},
        {"a header not repeated",
         [](Layout& l) {
             for (Band& b : l.bands)
                 if (b.kind == BandKind::kGroupHeader) b.repeat = false;
         },
         "report-layout 2\n"},
        // Read as version 2, it stays so.
        {"a version 2 file", [](Layout& l) { l.version = 2; }, "report-layout 2\n"},
    };
    for (const Case& c : cases) {
        Layout l = everything();
        c.change(l);
        const QByteArray bytes = writeLayout(l);
        EXPECT_TRUE(bytes.startsWith(c.header)) << c.what << "\n" << bytes.toStdString();
        QString error;
        auto loaded = parseLayout(bytes, QStringLiteral("MATv.rep"), &error);
        ASSERT_TRUE(loaded) << c.what << ": " << error.toStdString();
        EXPECT_EQ(writeLayout(*loaded), bytes) << c.what;
        // Comparing by index works because everything() lists its bands in printing order, the
        // order they have once loaded. The flag is checked directly because writing the same bytes
        // again would not notice a value lost on both sides.
        for (size_t i = 0; i < l.bands.size(); ++i) EXPECT_EQ(loaded->bands[i].repeat, l.bands[i].repeat) << c.what;
    }
}

TEST(RepFile, HandWrittenLayoutOfTheReferenceLoads) {
    // The sample has a comment before the header, a blank line, bands out of order and a
    // fractional length, none of which may stop it loading.
    const char* text = R"(# Written by hand, as REP-FORMAT.md tells
report-layout 1
name "Liste du matériel"
table materiel
page paper=A4 orientation=portrait margins=15,12,15,12
font family="DejaVu Sans" size=9

band summary height=8
  expr x=100 y=1 w=80 h=6 value=concat("Valeur du parc : ", number(sum(pxeuro), 2), " €") bold align=right
band title height=14
  label x=0 y=0 w=180 h=9 text="Liste du matériel" size=16 bold align=center
band detail height=5
  field x=0 y=0 w=20 h=5 name=refmat
  field x=20 y=0 w=60 h=5 name=types.design grow
  line x=0 y=4.5 w=180 h=0 pen=0.1 color=#808080
band page-header height=7
  label x=0 y=0 w=20 h=6 text="Réf." bold
)";
    Layout l = test::layoutOf(QString::fromUtf8(text));
    EXPECT_EQ(l.name, QStringLiteral("Liste du matériel"));
    EXPECT_EQ(l.marginTop, 120);
    ASSERT_EQ(l.bands.size(), 4u);
    // Bands come in printing order whatever their order in the file.
    EXPECT_EQ(l.bands[0].kind, BandKind::kTitle);
    EXPECT_EQ(l.bands[1].kind, BandKind::kPageHeader);
    EXPECT_EQ(l.bands[2].kind, BandKind::kDetail);
    EXPECT_EQ(l.bands[3].kind, BandKind::kSummary);
    // Indexes follow the sorted order, so the detail band is at 2 although it comes third in the
    // file after the summary and title.
    const Item& design = l.bands[2].items[1];
    EXPECT_EQ(design.expr.text, QStringLiteral("types.design"));
    EXPECT_TRUE(design.grow);
    EXPECT_EQ(l.bands[2].items[2].h, 0);
    // Each item remembers its line in the file, counted from 1 with the leading comment and the
    // blank line included. This is the number later error messages quote.
    EXPECT_EQ(l.bands[2].items[2].line, 15);
    // The tree mirrors the nesting of the text: the second argument of concat is number(...),
    // whose first argument is sum(...), and the sum holds its field name in text.
    const Expr& total = l.bands[3].items[0].expr;
    ASSERT_EQ(total.kind, ExprKind::kConcat);
    EXPECT_EQ(total.args[1].kind, ExprKind::kNumber);
    EXPECT_EQ(total.args[1].args[0].kind, ExprKind::kSum);
    EXPECT_EQ(total.args[1].args[0].text, QStringLiteral("pxeuro"));
}

struct BadCase {
    const char* text;
    const char* message;
};

class RepFileBad : public ::testing::TestWithParam<BadCase> {};

// The whole message is compared, so its wording, line number and quoted values are all part of
// what is tested. Changing a message means changing its row in the table.
TEST_P(RepFileBad, IsRefusedNamingFileAndLine) {
    QString error;
    auto l = parseLayout(QByteArray(GetParam().text), QStringLiteral("MATabime.rep"), &error);
    EXPECT_FALSE(l.has_value());
    EXPECT_EQ(error, QString::fromUtf8(GetParam().message));
}

// Each row isolates one mistake. Byte 0x89 cannot begin a UTF-8 character, so that file is refused
// before lines are counted and its message has none. Version 3 is refused at the header, before
// the unknown "future" line is looked at. Character positions count from 1 within the expression:
// in number(field(a)) the 16th is the last parenthesis, where a comma was due. Margins of 110 on
// both sides take 220 mm, more than the 210 mm width of A4.
const BadCase kBadCases[] = {
    {"", "Le modèle d'état « MATabime.rep » est endommagé (ligne 1) : ce n'est pas un modèle d'état "
         "(en-tête « report-layout » absent)."},
    {"\x89PNG\r\n\x1a\n", "Le modèle d'état « MATabime.rep » est endommagé : ce n'est pas un texte UTF-8."},
    {"band detail height=5\n", "Le modèle d'état « MATabime.rep » est endommagé (ligne 1) : ce n'est "
                               "pas un modèle d'état (en-tête « report-layout » absent)."},
    {"report-layout 3\nfuture x=1\n", "Le modèle d'état « MATabime.rep » est d'une version inconnue "
                                      "(3) : ce programme lit les versions 1 à 2."},
    {"report-layout 0\n", "Le modèle d'état « MATabime.rep » est d'une version inconnue "
                           "(0) : ce programme lit les versions 1 à 2."},
    {"report-layout 2\nband group-header on=a height=5 repeat=non\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 2) : yes ou no attendu pour « repeat »."},
    {"report-layout 2\nband detail height=5 repeat=no\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 2) : attribut « repeat » inconnu pour « band »."},
    {"report-layout 1\n\nlabel x=0 y=0 w=1 h=1 text=\"a\"\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 3) : élément placé avant toute bande."},
    {"report-layout 1\nband detail height=5\n  label x=0 y=0 w=10 h=5 text=\"sans fin\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 3) : guillemet ou parenthèse non fermé."},
    {"report-layout 1\nband detail height=5\n  macro x=0\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 3) : instruction inconnue « macro »."},
    {"report-layout 1\nband detail height=5\n  field x=0 y=0 w=10 h=5 name=a text=\"b\"\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 3) : attribut « text » inconnu pour « field »."},
    {"report-layout 1\nband detail height=5\n  field x=-1 y=0 w=10 h=5 name=a\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 3) : longueur incorrecte « -1 » pour « x » "
     "(millimètres, de 0 à 1000)."},
    {"report-layout 1\nband detail height=5\n  expr x=0 y=0 w=10 h=5 value=system(\"rm\")\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 3) : expression incorrecte (caractère 1) : "
     "élément inconnu « system »."},
    {"report-layout 1\nband detail height=5\n  expr x=0 y=0 w=10 h=5 value=number(field(a))\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 3) : expression incorrecte (caractère 16) : "
     "« , » attendu."},
    {"report-layout 1\nband detail height=5\nband detail height=6\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 3) : bande « detail » en double."},
    {"report-layout 1\nband group-header height=5\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 2) : champ de regroupement manquant (on=)."},
    {"report-layout 1\nband detail height=400\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 2) : bande plus haute que la page."},
    {"report-layout 1\npage margins=110,10,110,10\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 2) : les marges ne laissent aucune place sur la page."},
    {"report-layout 1\nband detail height=5\n  box x=0 y=0 w=10 h=5 fill=red\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 3) : couleur incorrecte « red » (#rrvvbb attendu)."},
    {"report-layout 1\nband detail height=5\n  picture x=0 y=0 w=10 h=5\n",
     "Le modèle d'état « MATabime.rep » est endommagé (ligne 3) : fichier d'image manquant (file=)."},
};
// Turns each row into its own test, so one wrong message does not hide the others.
INSTANTIATE_TEST_SUITE_P(Cases, RepFileBad, ::testing::ValuesIn(kBadCases));

TEST(RepFile, MissingOrUnwritableFilesSayWhich) {
    test::TempDir dir;
    QString error;
    EXPECT_FALSE(loadLayout(QString::fromStdString(dir.file("absent.rep")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Le modèle d'état « absent.rep » ne peut pas être lu"))) << error.toStdString();
    // A folder stands where the file should go: nothing is written, the folder stays.
    const QString blocked = QString::fromStdString(dir.file("MATbloque.rep"));
    // A folder of that name blocks the write whatever rights the user running the tests has, which
    // a read-only file would not guarantee.
    ASSERT_TRUE(QDir().mkdir(blocked));
    EXPECT_FALSE(saveLayout(everything(), blocked, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Le modèle d'état « MATbloque.rep » n'a pas pu être enregistré")))
        << error.toStdString();
    // A save that replaced its target by first removing it could delete the folder. It must still
    // be there after the failure.
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST(RepFile, AFileTooLargeIsNotRead) {
    test::TempDir dir;
    const QString path = QString::fromStdString(dir.file("MATgros.rep"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // resize() reaches one byte over the limit without writing any content. The data is no valid
    // layout either, so getting the size message shows that the size is checked before the text is
    // parsed.
    ASSERT_TRUE(file.resize(kMaxLayoutBytes + 1));
    file.close();
    QString error;
    EXPECT_FALSE(loadLayout(path, &error));
    EXPECT_EQ(error, QStringLiteral("Le modèle d'état « MATgros.rep » est endommagé : fichier trop grand."));
}

}  // namespace
}  // namespace gardalis::report
