/*
 * Turns the text of a .rep file into a Layout, or into one French message about the first fault
 * found. loadLayout() reads the file and parseLayout() decodes it; a Reader then splits it line by
 * line, sending statements to header() until one is accepted and to statement() afterwards. Items
 * join the last band read, so the order of lines carries the structure. A method that finds a
 * fault records it in m_error and returns false. Checks on the bands as a whole wait for the last
 * line, after which the bands are sorted.
 */
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>
#include <set>

#include "platform/report/rep_file.h"
#include "platform/report/rep_syntax.h"

namespace gardalis::report {

namespace {

constexpr int kMaxLength = 10000;  // one metre, in tenths of a mm
constexpr int kMaxFontSize = 2000; // 200 points, in tenths

const QString kMagic = QStringLiteral("report-layout");

// Reads one file's statements into a layout; stops at the first fault.
class Reader {
public:
    explicit Reader(QString fileName) : m_file(std::move(fileName)) {}

    std::optional<Layout> read(const QString& text, QString* error);

private:
    // Keeps the first message only. The false it returns lets callers write `return fail(...)`.
    // The message names m_line, which must therefore point at the faulty line when this is called.
    bool fail(const QString& what) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Le modèle d'état « %1 » est endommagé (ligne %2) : %3.")
                          .arg(m_file)
                          .arg(m_line)
                          .arg(what);
        return false;
    }
    bool header(const syntax::Statement& st);
    bool statement(const syntax::Statement& st);
    bool page(const syntax::Statement& st);
    bool font(const syntax::Statement& st);
    bool band(const syntax::Statement& st);
    bool item(ItemKind kind, const syntax::Statement& st);
    bool itemAttribute(Item& item, const syntax::Attribute& a);
    bool textAttribute(Item& item, const syntax::Attribute& a, bool* known);
    bool checkBands();

    bool length(const syntax::Attribute& a, int* out, bool allowNegative = false);
    bool fontSize(const syntax::Attribute& a, int* out);
    bool yesNo(const syntax::Attribute& a, bool* out);
    bool color(const syntax::Attribute& a, QColor* out);
    bool expression(const syntax::Attribute& a, Expr* out);
    // Tells a bare `x` from `x=`: the second has a value, though an empty one, and passes here to
    // be judged by whatever parses it.
    bool needValue(const syntax::Attribute& a) {
        return a.hasValue || fail(QStringLiteral("valeur attendue après « %1 »").arg(a.key));
    }
    bool unknown(const QString& what, const QString& in) {
        return fail(QStringLiteral("attribut « %1 » inconnu pour « %2 »").arg(what, in));
    }

    QString m_file;
    // Counted from 1, blank and comment lines included, so that messages match what an editor
    // shows.
    int m_line = 0;
    QString m_error;
    bool m_sawHeader = false;
    Layout m_layout;
};

std::optional<Layout> Reader::read(const QString& text, QString* error) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        ++m_line;
        const QString line = raw.trimmed();
        // A # opens a comment only at the start of a line; in color=#ff0000 it is part of the
        // value.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        QString why;
        auto st = syntax::split(line, &why);
        const bool ok = !st ? fail(why) : (m_sawHeader ? statement(*st) : header(*st));
        if (!ok) break;
    }
    // Reached with no error when the file is empty or holds only blanks and comments. The count
    // stands at the last line by then, so it is set back to the first, where the header was
    // expected.
    if (m_error.isEmpty() && !m_sawHeader) {
        m_line = 1;
        fail(QStringLiteral("ce n'est pas un modèle d'état (en-tête « report-layout » absent)"));
    }
    // Waits for the end because a page statement may follow the bands and change the height they
    // must fit in. The result is not needed: a fault shows in m_error.
    if (m_error.isEmpty()) checkBands();
    if (!m_error.isEmpty()) {
        if (error) *error = m_error;
        return std::nullopt;
    }
    // Not earlier: item() adds to bands.back(), so the bands must keep the order of the file while
    // it is being read.
    sortBands(m_layout);
    return m_layout;
}

bool Reader::header(const syntax::Statement& st) {
    if (st.words.value(0) != kMagic || st.words.size() != 2 || !st.attributes.empty())
        return fail(QStringLiteral("ce n'est pas un modèle d'état (en-tête « report-layout » absent)"));
    bool ok = false;
    const int version = st.words.at(1).toInt(&ok);
    if (!ok) return fail(QStringLiteral("numéro de version illisible"));
    if (version < kOldestFormatVersion || version > kFormatVersion) {
        // Written straight into m_error, since fail() would call the file damaged when only its
        // version is out of range.
        m_error = QStringLiteral("Le modèle d'état « %1 » est d'une version inconnue (%2) : ce "
                                 "programme lit les versions %3 à %4.")
                      .arg(m_file)
                      .arg(version)
                      .arg(kOldestFormatVersion)
                      .arg(kFormatVersion);
        return false;
    }
    m_layout.version = version;
    // From here on read() sends the lines to statement().
    m_sawHeader = true;
    return true;
}

bool Reader::statement(const syntax::Statement& st) {
    const QString keyword = st.words.value(0);
    if (keyword == QLatin1String("name")) {
        // name "Stock list" makes two words and is accepted; without the quotes it makes three and
        // is refused.
        if (st.words.size() != 2 || !st.attributes.empty())
            return fail(QStringLiteral("« name » attend un texte entre guillemets"));
        m_layout.name = st.words.at(1);
        return true;
    }
    if (keyword == QLatin1String("table")) {
        if (st.words.size() != 2 || !st.attributes.empty())
            return fail(QStringLiteral("« table » attend un nom de table"));
        m_layout.table = st.words.at(1);
        return true;
    }
    if (keyword == QLatin1String("page")) return page(st);
    if (keyword == QLatin1String("font")) return font(st);
    if (keyword == QLatin1String("band")) return band(st);
    if (auto kind = itemKindNamed(keyword)) return item(*kind, st);
    // A line that begins with an attribute, such as x=10, has no word at all, and value(0) then
    // gives an empty string.
    if (keyword.isEmpty()) return fail(QStringLiteral("instruction attendue"));
    return fail(QStringLiteral("instruction inconnue « %1 »").arg(keyword));
}

bool Reader::page(const syntax::Statement& st) {
    if (st.words.size() != 1) return fail(QStringLiteral("mot en trop après « page »"));
    for (const syntax::Attribute& a : st.attributes) {
        if (!needValue(a)) return false;
        if (a.key == QLatin1String("paper")) {
            auto p = paperNamed(a.value);
            if (!p) return fail(QStringLiteral("format de papier inconnu « %1 »").arg(a.value));
            m_layout.paper = *p;
        } else if (a.key == QLatin1String("orientation")) {
            if (a.value == QLatin1String("portrait")) m_layout.orientation = Orientation::kPortrait;
            else if (a.value == QLatin1String("landscape")) m_layout.orientation = Orientation::kLandscape;
            else return fail(QStringLiteral("orientation portrait ou landscape attendue"));
        } else if (a.key == QLatin1String("margins")) {
            const QStringList parts = a.value.split(QLatin1Char(','));
            if (parts.size() != 4) return fail(QStringLiteral("quatre marges attendues (gauche, haut, droite, bas)"));
            int* targets[] = {&m_layout.marginLeft, &m_layout.marginTop, &m_layout.marginRight,
                              &m_layout.marginBottom};
            // Each part goes through length() as an attribute of its own under the same key, so a
            // fault still names margins. "10,15,10,20" stores 100, 150, 100 and 200 tenths.
            for (int i = 0; i < 4; ++i)
                if (!length({a.key, parts.at(i).trimmed(), true, false}, targets[i])) return false;
        } else {
            return unknown(a.key, QStringLiteral("page"));
        }
    }
    // Tested after the loop, as paper, orientation and margins may come in any order. Equality is
    // refused too: on portrait A4, 100 mm on the left and 110 mm on the right take up all 2100
    // tenths.
    if (m_layout.marginLeft + m_layout.marginRight >= m_layout.pageWidth() ||
        m_layout.marginTop + m_layout.marginBottom >= m_layout.pageHeight())
        return fail(QStringLiteral("les marges ne laissent aucune place sur la page"));
    return true;
}

bool Reader::font(const syntax::Statement& st) {
    if (st.words.size() != 1) return fail(QStringLiteral("mot en trop après « font »"));
    for (const syntax::Attribute& a : st.attributes) {
        if (!needValue(a)) return false;
        if (a.key == QLatin1String("family")) m_layout.font.family = a.value;
        else if (a.key == QLatin1String("size")) {
            if (!fontSize(a, &m_layout.font.size)) return false;
        } else return unknown(a.key, QStringLiteral("font"));
    }
    // family="" does have a value, so needValue() lets it through and the empty name is caught
    // here.
    if (m_layout.font.family.isEmpty()) return fail(QStringLiteral("famille de police vide"));
    return true;
}

bool Reader::band(const syntax::Statement& st) {
    auto kind = bandKindNamed(st.words.value(1));
    if (st.words.size() != 2 || !kind)
        return fail(QStringLiteral("type de bande inconnu « %1 »").arg(st.words.value(1)));
    Band b;
    b.kind = *kind;
    // Kept for checkBands(), which reports after the whole file has been read.
    b.line = m_line;
    // Decides whether on= is known at all: on a band that is not a group's, it falls through to
    // unknown().
    const bool group = b.kind == BandKind::kGroupHeader || b.kind == BandKind::kGroupFooter;
    bool sawHeight = false;
    for (const syntax::Attribute& a : st.attributes) {
        if (!needValue(a)) return false;
        if (a.key == QLatin1String("height")) {
            if (!length(a, &b.height)) return false;
            // A flag rather than a test on the height, because height=0 is accepted.
            sawHeight = true;
        } else if (a.key == QLatin1String("on") && group) {
            b.groupField = a.value;
        } else if (a.key == QLatin1String("repeat") && b.kind == BandKind::kGroupHeader) {
            if (!yesNo(a, &b.repeat)) return false;
        } else {
            return unknown(a.key, QStringLiteral("band"));
        }
    }
    if (!sawHeight) return fail(QStringLiteral("hauteur de bande manquante"));
    if (group && b.groupField.isEmpty()) return fail(QStringLiteral("champ de regroupement manquant (on=)"));
    m_layout.bands.push_back(std::move(b));
    return true;
}

bool Reader::item(ItemKind kind, const syntax::Statement& st) {
    if (m_layout.bands.empty()) return fail(QStringLiteral("élément placé avant toute bande"));
    Item it;
    it.kind = kind;
    it.line = m_line;
    // Makes the expression a field reference from the start; name= then fills in its text only,
    // and a text still empty after the loop means that name= gave nothing.
    if (kind == ItemKind::kField) it.expr = Expr::field({});
    // Words after the keyword are flags, as the attributes without value.
    std::vector<syntax::Attribute> attributes;
    // For "label bold x=5 italic", split() leaves bold among the words and italic among the
    // attributes; this list brings them together, words first, so both go through itemAttribute().
    for (qsizetype i = 1; i < st.words.size(); ++i) attributes.push_back({st.words.at(i)});
    attributes.insert(attributes.end(), st.attributes.begin(), st.attributes.end());
    for (const syntax::Attribute& a : attributes)
        if (!itemAttribute(it, a)) return false;
    if (kind == ItemKind::kField && it.expr.text.isEmpty()) return fail(QStringLiteral("nom de champ manquant (name=)"));
    if (kind == ItemKind::kPicture && it.text.isEmpty()) return fail(QStringLiteral("fichier d'image manquant (file=)"));
    // An expression still equal to a default Expr was not set by value=.
    if (kind == ItemKind::kExpression && it.expr == Expr())
        return fail(QStringLiteral("expression manquante (value=)"));
    m_layout.bands.back().items.push_back(std::move(it));
    return true;
}

bool Reader::itemAttribute(Item& it, const syntax::Attribute& a) {
    const QString& k = a.key;
    const QString kind = itemKeyword(it.kind);
    if (k == QLatin1String("x")) return needValue(a) && length(a, &it.x);
    if (k == QLatin1String("y")) return needValue(a) && length(a, &it.y);
    // A line may run up or to the left.
    const bool line = it.kind == ItemKind::kLine;
    // For a line w=-20 is stored as -200; for the other kinds a negative width is refused.
    if (k == QLatin1String("w")) return needValue(a) && length(a, &it.w, line);
    if (k == QLatin1String("h")) return needValue(a) && length(a, &it.h, line);
    if (k == QLatin1String("color")) return needValue(a) && color(a, &it.color);
    if (isTextItem(it.kind)) {
        bool known = false;
        const bool ok = textAttribute(it, a, &known);
        // `known` separates a bad value, already reported, from a key that textAttribute() does
        // not handle. Only the second goes on to the tests below and ends in unknown().
        if (known) return ok;
    }
    if ((line || it.kind == ItemKind::kBox) && k == QLatin1String("pen"))
        return needValue(a) && length(a, &it.pen);
    if (it.kind == ItemKind::kBox && k == QLatin1String("fill")) return needValue(a) && color(a, &it.fill);
    if (it.kind == ItemKind::kPicture && k == QLatin1String("file")) {
        // A picture keeps its file name in the member that holds a label's text; item() checks
        // that it is not empty.
        it.text = a.value;
        return needValue(a);
    }
    return unknown(k, kind);
}

// The attributes of the items that print text; *known false for the others.
bool Reader::textAttribute(Item& it, const syntax::Attribute& a, bool* known) {
    const QString& k = a.key;
    *known = true;
    // The assignment yields true, which is also the success this method reports.
    if (k == QLatin1String("bold")) return it.font.bold = true;
    if (k == QLatin1String("italic")) return it.font.italic = true;
    if (k == QLatin1String("underline")) return it.font.underline = true;
    if (k == QLatin1String("grow")) return it.grow = true;
    if (k == QLatin1String("font")) {
        it.font.family = a.value;
        return needValue(a);
    }
    if (k == QLatin1String("size")) return needValue(a) && fontSize(a, &it.font.size);
    if (k == QLatin1String("align")) {
        auto al = alignNamed(a.value);
        if (!al) return fail(QStringLiteral("alignement left, center ou right attendu"));
        it.align = *al;
        return true;
    }
    if (it.kind == ItemKind::kLabel && k == QLatin1String("text")) {
        it.text = a.value;
        return needValue(a);
    }
    if (it.kind == ItemKind::kField && k == QLatin1String("name")) {
        it.expr.text = a.value;
        return needValue(a);
    }
    if (it.kind == ItemKind::kExpression && k == QLatin1String("value"))
        return needValue(a) && expression(a, &it.expr);
    *known = false;
    return false;
}

bool Reader::checkBands() {
    // A band is identified by its kind and, for groups, its field in lower case: two group headers
    // on "City" and "city" are duplicates, while a header and a footer on the same field are not.
    // Other kinds have an empty field here, so each may appear once.
    std::set<std::pair<int, QString>> seen;
    for (const Band& b : m_layout.bands) {
        // Makes fail() name the band's own line instead of the last one read.
        m_line = b.line;
        const bool group = b.kind == BandKind::kGroupHeader || b.kind == BandKind::kGroupFooter;
        if (!seen.insert({int(b.kind), group ? b.groupField.toLower() : QString()}).second)
            return fail(QStringLiteral("bande « %1 » en double").arg(bandKeyword(b.kind)));
        // A band may fill the space between the margins exactly: on portrait A4 with 10 mm at top
        // and bottom, 2770 tenths pass and 2771 do not.
        if (b.height > m_layout.pageHeight() - m_layout.marginTop - m_layout.marginBottom)
            return fail(QStringLiteral("bande plus haute que la page"));
    }
    return true;
}

bool Reader::length(const syntax::Attribute& a, int* out, bool allowNegative) {
    bool ok = false;
    const double mm = a.value.toDouble(&ok);
    const double tenths = std::round(mm * 10.0);
    // "12.34" becomes 123.4 and is stored as 123. A NaN would slip through the comparisons, as
    // they are all false for it, hence isfinite(). The range is tested before the cast because
    // converting a double that does not fit an int is undefined.
    if (!ok || !std::isfinite(mm) || std::abs(tenths) > kMaxLength || (!allowNegative && tenths < 0))
        return fail(QStringLiteral("longueur incorrecte « %1 » pour « %2 » (millimètres, de 0 à 1000)")
                        .arg(a.value, a.key));
    *out = static_cast<int>(tenths);
    return true;
}

bool Reader::fontSize(const syntax::Attribute& a, int* out) {
    bool ok = false;
    const double pt = a.value.toDouble(&ok);
    const double tenths = std::round(pt * 10.0);
    // The bounds are in tenths, after rounding: 10 is one point, and "10.5" is stored as 105. As
    // in length(), the test must come before the cast.
    if (!ok || !std::isfinite(pt) || tenths < 10 || tenths > kMaxFontSize)
        return fail(QStringLiteral("taille de police incorrecte « %1 » (points, de 1 à 200)").arg(a.value));
    *out = static_cast<int>(tenths);
    return true;
}

bool Reader::yesNo(const syntax::Attribute& a, bool* out) {
    if (a.value != QLatin1String("yes") && a.value != QLatin1String("no"))
        return fail(QStringLiteral("yes ou no attendu pour « %1 »").arg(a.key));
    *out = a.value == QLatin1String("yes");
    return true;
}

bool Reader::color(const syntax::Attribute& a, QColor* out) {
    // Needed because QColor also takes names such as "red" and shorter forms such as "#abc". Being
    // static, the pattern is built once.
    static const QRegularExpression kHex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!kHex.match(a.value).hasMatch())
        return fail(QStringLiteral("couleur incorrecte « %1 » (#rrvvbb attendu)").arg(a.value));
    *out = QColor(a.value);
    return true;
}

bool Reader::expression(const syntax::Attribute& a, Expr* out) {
    QString why;
    auto e = parseExpr(a.value, &why);
    // The parser's message says what is wrong; fail() adds the file and the line.
    if (!e) return fail(why);
    *out = std::move(*e);
    return true;
}

}  // namespace

std::optional<Layout> parseLayout(const QByteArray& bytes, const QString& fileName, QString* error) {
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(bytes);
    // hasError() speaks of what has been decoded so far, so it is asked after the conversion. A
    // null character is valid UTF-8 and needs a test of its own.
    if (decode.hasError() || text.contains(QChar(0))) {
        if (error)
            *error = QStringLiteral("Le modèle d'état « %1 » est endommagé : ce n'est pas un texte "
                                    "UTF-8.")
                         .arg(fileName);
        return std::nullopt;
    }
    // A byte order mark left in front would stick to the first word, and header() would not
    // recognise it.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // Files with CRLF line ends then give the same lines as those with LF.
    text.remove(QLatin1Char('\r'));
    return Reader(fileName).read(text, error);
}

std::optional<Layout> loadLayout(const QString& path, QString* error) {
    // Messages show the file's name without its folder.
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Le modèle d'état « %1 » ne peut pas être lu : %2.")
                         .arg(name, file.errorString());
        return std::nullopt;
    }
    // Tested before readAll(), so an oversized file is not brought into memory.
    if (file.size() > kMaxLayoutBytes) {
        if (error)
            *error = QStringLiteral("Le modèle d'état « %1 » est endommagé : fichier trop grand.")
                         .arg(name);
        return std::nullopt;
    }
    return parseLayout(file.readAll(), name, error);
}

}  // namespace gardalis::report
