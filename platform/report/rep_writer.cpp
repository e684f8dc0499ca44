/*
 * Turns a layout into the text of a layout file and puts it on disk. writeLayout lists the
 * version, name, table, page and font first, then each band followed by its items, through
 * bandLine and itemLine. Values still at their default are mostly left out, so the text stays
 * short. saveLayout builds the whole text in memory before it opens the file, and the old file is
 * replaced only once all bytes are written.
 */
#include <QFileInfo>
#include <algorithm>
#include <QSaveFile>

#include "platform/report/rep_file.h"
#include "platform/report/rep_syntax.h"

namespace gardalis::report {

namespace {

void addFont(QStringList& out, const FontSpec& f) {
    // An empty family or a size of 0 or less writes nothing, so an item names just the font
    // settings it makes itself.
    if (!f.family.isEmpty()) out << QStringLiteral("font=") + quoteText(f.family);
    if (f.size > 0) out << QStringLiteral("size=") + tenthsText(f.size);
    if (f.bold) out << QStringLiteral("bold");
    if (f.italic) out << QStringLiteral("italic");
    if (f.underline) out << QStringLiteral("underline");
}

QString itemLine(const Item& item) {
    QStringList out{itemKeyword(item.kind)};
    out << QStringLiteral("x=") + tenthsText(item.x) << QStringLiteral("y=") + tenthsText(item.y)
        << QStringLiteral("w=") + tenthsText(item.w) << QStringLiteral("h=") + tenthsText(item.h);
    switch (item.kind) {
        case ItemKind::kLabel:
            out << QStringLiteral("text=") + quoteText(item.text);
            break;
        case ItemKind::kField:
            // Goes out as it stands, without quotes, so the name must hold no blank: split() ends
            // an unquoted value there.
            out << QStringLiteral("name=") + item.expr.text;
            break;
        case ItemKind::kExpression:
            out << QStringLiteral("value=") + writeExpr(item.expr);
            break;
        case ItemKind::kPicture:
            out << QStringLiteral("file=") + quoteText(item.text);
            break;
        case ItemKind::kLine:
        case ItemKind::kBox:
            out << QStringLiteral("pen=") + tenthsText(item.pen);
            break;
    }
    if (isTextItem(item.kind)) {
        addFont(out, item.font);
        // Left alignment goes without saying; just the other two states of interest, a different
        // alignment and growth, are spelled out.
        if (item.align != HAlign::kLeft) out << QStringLiteral("align=") + alignKeyword(item.align);
        if (item.grow) out << QStringLiteral("grow");
    }
    // Black is the unwritten default, and a picture has no colour to write. name() gives the
    // "#rrggbb" form.
    if (item.kind != ItemKind::kPicture && item.color != QColor(Qt::black))
        out << QStringLiteral("color=") + item.color.name();
    // An invalid colour stands for a box without filling.
    if (item.kind == ItemKind::kBox && item.fill.isValid())
        out << QStringLiteral("fill=") + item.fill.name();
    return QStringLiteral("  ") + out.join(QLatin1Char(' '));
}

QString bandLine(const Band& band) {
    QString line = QStringLiteral("band ") + bandKeyword(band.kind);
    if (band.kind == BandKind::kGroupHeader || band.kind == BandKind::kGroupFooter)
        line += QStringLiteral(" on=") + band.groupField;
    line += QStringLiteral(" height=") + tenthsText(band.height);
    // A header repeats unless told otherwise, so just the "no" is written.
    if (band.kind == BandKind::kGroupHeader && !band.repeat) line += QStringLiteral(" repeat=no");
    return line;
}

}  // namespace

// Tenths as a decimal number: 125 gives "12.5", 120 gives "12". The sign is set apart first
// because -5 / 10 is 0, which would turn "-0.5" into "0.5".
QString tenthsText(int tenths) {
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    const int a = tenths < 0 ? -tenths : tenths;
    QString out = sign + QString::number(a / 10);
    if (a % 10) out += QLatin1Char('.') + QString::number(a % 10);
    return out;
}

QByteArray writeLayout(const Layout& layout) {
    QStringList lines;
    // The higher of the two versions: a layout keeps its own number, but is raised when its
    // content requires a later one.
    lines << QStringLiteral("report-layout %1").arg(std::max(layout.version, requiredVersion(layout)));
    if (!layout.name.isEmpty()) lines << QStringLiteral("name ") + quoteText(layout.name);
    if (!layout.table.isEmpty()) lines << QStringLiteral("table ") + layout.table;
    lines << QStringLiteral("page paper=%1 orientation=%2 margins=%3,%4,%5,%6")
                 .arg(paperName(layout.paper),
                      layout.orientation == Orientation::kPortrait ? QStringLiteral("portrait")
                                                                   : QStringLiteral("landscape"),
                      tenthsText(layout.marginLeft), tenthsText(layout.marginTop),
                      tenthsText(layout.marginRight), tenthsText(layout.marginBottom));
    QStringList font{QStringLiteral("font")};
    font << QStringLiteral("family=") + quoteText(layout.font.family)
         << QStringLiteral("size=") + tenthsText(layout.font.size);
    lines << font.join(QLatin1Char(' '));
    for (const Band& band : layout.bands) {
        // The empty string puts a blank line before each band.
        lines << QString() << bandLine(band);
        for (const Item& item : band.items) lines << itemLine(item);
    }
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

bool saveLayout(const Layout& layout, const QString& path, QString* error) {
    const QString name = QFileInfo(path).fileName();
    QSaveFile file(path);
    const QByteArray bytes = writeLayout(layout);
    // The order matters: each step runs only if the one before succeeded, and a short write counts
    // as a failure. Until commit() the bytes sit in a temporary file, so a failure leaves the
    // previous layout untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Le modèle d'état « %1 » n'a pas pu être enregistré : %2.")
                         .arg(name, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace gardalis::report
