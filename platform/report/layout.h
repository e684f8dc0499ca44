// A report layout in memory: the page, the bands from the title to the
// summary, and the items of each band. Lengths are tenths of a millimetre
// and font sizes tenths of a point, so a layout reads back exactly as it
// was written.
#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include "platform/report/expression.h"

namespace gardalis::report {

// The newest version of the files this program reads and writes, and the
// oldest it still reads. A file is written at the lowest version that holds
// what it uses, so layouts without the newer features stay readable by
// programs that know only version 1.
inline constexpr int kFormatVersion = 2;
inline constexpr int kOldestFormatVersion = 1;

enum class BandKind { kTitle, kPageHeader, kGroupHeader, kDetail, kGroupFooter, kPageFooter, kSummary };
enum class ItemKind { kLabel, kField, kExpression, kLine, kBox, kPicture };
enum class HAlign { kLeft, kCenter, kRight };
enum class PaperSize { kA4, kA3, kA5, kLetter, kLegal };
enum class Orientation { kPortrait, kLandscape };

struct FontSpec {
    QString family;    // empty: the layout's font
    int size = 0;      // tenths of a point; 0: the layout's size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct Item {
    ItemKind kind = ItemKind::kLabel;
    int x = 0, y = 0, w = 0, h = 0;  // in the band, tenths of a mm; a line runs from (x, y) to (x+w, y+h)
    QString text;                    // label text; picture file (beside the layout)
    Expr expr;                       // field and expression items
    FontSpec font;
    HAlign align = HAlign::kLeft;
    bool grow = false;               // text items: the band grows to show all lines
    int pen = 3;                     // lines and boxes: tenths of a mm
    QColor color = Qt::black;        // text and strokes
    QColor fill;                     // boxes: invalid for none
    int line = 0;                    // line of the file it came from (0: made in memory)
    friend bool operator==(const Item& a, const Item& b);
};

struct Band {
    BandKind kind = BandKind::kDetail;
    int height = 0;       // tenths of a mm
    QString groupField;   // group bands: the field whose change starts a group
    std::vector<Item> items;
    int line = 0;
    bool repeat = true;   // group headers: printed again at the top of a page the group runs onto
    friend bool operator==(const Band& a, const Band& b);
};

struct Layout {
    int version = kOldestFormatVersion;  // as read; the writer raises it when a feature needs it
    QString name;        // shown in the designer and the preview's title
    QString table;       // the table the layout was made for (the designer lists its fields)
    PaperSize paper = PaperSize::kA4;
    Orientation orientation = Orientation::kPortrait;
    int marginLeft = 150, marginTop = 150, marginRight = 150, marginBottom = 150;
    FontSpec font{QStringLiteral("DejaVu Sans"), 90};
    std::vector<Band> bands;  // in printing order (see sortBands)
    friend bool operator==(const Layout& a, const Layout& b);

    // Paper width and height in tenths of a mm, after the orientation.
    int pageWidth() const;
    int pageHeight() const;
    int bodyWidth() const { return pageWidth() - marginLeft - marginRight; }
    // The band of that kind (first one), or null.
    const Band* band(BandKind kind) const;
    Band* band(BandKind kind);
};

// Puts the bands in printing order: title, page header, group headers
// (outer first), detail, group footers (inner first), page footer, summary.
// The groups nest in the order their headers appear; a footer without a
// header takes the place of a group of its own.
void sortBands(Layout& layout);
// The fields a group band nests on, outer first.
std::vector<QString> groupFields(const Layout& layout);
// Whether an item prints the number of pages (pages()), anywhere or in a
// growing item (whose height may then depend on it).
bool usesPageCount(const Layout& layout);
bool pageCountInGrowth(const Layout& layout);
// The lowest format version that holds everything the layout uses.
int requiredVersion(const Layout& layout);

// Items that print text (and take a font, an alignment and growth).
inline bool isTextItem(ItemKind kind) {
    return kind == ItemKind::kLabel || kind == ItemKind::kField || kind == ItemKind::kExpression;
}

// The words of the layout files, and back (nothing for an unknown word).
QString bandKeyword(BandKind kind);
QString itemKeyword(ItemKind kind);
QString paperName(PaperSize size);
QString alignKeyword(HAlign align);
std::optional<BandKind> bandKindNamed(const QString& word);
std::optional<ItemKind> itemKindNamed(const QString& word);
std::optional<PaperSize> paperNamed(const QString& word);
std::optional<HAlign> alignNamed(const QString& word);
// French name of a band, as the designer and the messages show it.
QString bandCaption(const Band& band);
// Width and height of the paper in portrait, tenths of a mm.
void paperDimensions(PaperSize size, int* width, int* height);

}  // namespace gardalis::report
