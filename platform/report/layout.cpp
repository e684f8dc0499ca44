/*
 * Compares layouts, derives facts from their bands and items, and translates between the
 * enumerations and the words of the layout files. groupFields() fixes how the groups nest, and
 * sortBands() orders the bands from it; usesPageCount() feeds requiredVersion(). The keyword
 * functions share one set of tables through wordOf() and valueOf(), so reading and writing use the
 * same words.
 */
#include "platform/report/layout.h"

#include <algorithm>
#include <functional>

namespace gardalis::report {

namespace {

// The printing order is the order in which BandKind declares its values, so moving one there
// changes what sortBands() does.
int kindRank(BandKind kind) {
    return static_cast<int>(kind);
}

}  // namespace

// line is left out, so an item read from a file equals the same item made in memory.
bool operator==(const Item& a, const Item& b) {
    return a.kind == b.kind && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h &&
           a.text == b.text && a.expr == b.expr && a.font == b.font && a.align == b.align &&
           a.grow == b.grow && a.pen == b.pen && a.color == b.color && a.fill == b.fill;
}

bool operator==(const Band& a, const Band& b) {
    return a.kind == b.kind && a.height == b.height && a.groupField == b.groupField &&
           a.repeat == b.repeat && a.items == b.items;
}

// The order of the bands counts: the same bands before and after sortBands() can compare as
// different.
bool operator==(const Layout& a, const Layout& b) {
    return a.version == b.version && a.name == b.name && a.table == b.table &&
           a.paper == b.paper && a.orientation == b.orientation &&
           a.marginLeft == b.marginLeft && a.marginTop == b.marginTop &&
           a.marginRight == b.marginRight && a.marginBottom == b.marginBottom &&
           a.font == b.font && a.bands == b.bands;
}

void paperDimensions(PaperSize size, int* width, int* height) {
    switch (size) {
        case PaperSize::kA3:
            *width = 2970, *height = 4200;
            return;
        case PaperSize::kA5:
            *width = 1480, *height = 2100;
            return;
        case PaperSize::kLetter:
            *width = 2159, *height = 2794;
            return;
        case PaperSize::kLegal:
            *width = 2159, *height = 3556;
            return;
        case PaperSize::kA4:
            break;
    }
    *width = 2100, *height = 2970;
}

int Layout::pageWidth() const {
    int w = 0, h = 0;
    paperDimensions(paper, &w, &h);
    // Landscape swaps the sides: A4 is 2100 wide in portrait and 2970 in landscape, which leaves a
    // bodyWidth() of 1800 or 2670 with the default margins.
    return orientation == Orientation::kPortrait ? w : h;
}

int Layout::pageHeight() const {
    int w = 0, h = 0;
    paperDimensions(paper, &w, &h);
    return orientation == Orientation::kPortrait ? h : w;
}

const Band* Layout::band(BandKind kind) const {
    for (const Band& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

Band* Layout::band(BandKind kind) {
    for (Band& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

// Headers are gathered before footers, so they set the nesting wherever the footers stand. Case is
// ignored and the first spelling kept: headers Client and Order with footers order and Region give
// Client, Order, Region.
std::vector<QString> groupFields(const Layout& layout) {
    std::vector<QString> fields;
    auto add = [&](const Band& b) {
        auto same = [&](const QString& f) { return f.compare(b.groupField, Qt::CaseInsensitive) == 0; };
        if (std::none_of(fields.begin(), fields.end(), same)) fields.push_back(b.groupField);
    };
    for (const Band& b : layout.bands)
        if (b.kind == BandKind::kGroupHeader) add(b);
    for (const Band& b : layout.bands)
        if (b.kind == BandKind::kGroupFooter) add(b);
    return fields;
}

namespace {

bool printsPageCount(const Item& item) {
    if (item.kind != ItemKind::kExpression) return false;
    bool found = false;
    // The walk covers the whole tree, so pages() is also found inside a concat(). The "or" keeps
    // an earlier match when later nodes do not match.
    forEachNode(item.expr, [&](const Expr& e) { found = found || e.kind == ExprKind::kPageCount; });
    return found;
}

bool anyItem(const Layout& layout, const std::function<bool(const Item&)>& test) {
    for (const Band& b : layout.bands)
        if (std::any_of(b.items.begin(), b.items.end(), test)) return true;
    return false;
}

}  // namespace

bool usesPageCount(const Layout& layout) {
    return anyItem(layout, printsPageCount);
}

bool pageCountInGrowth(const Layout& layout) {
    return anyItem(layout, [](const Item& item) { return item.grow && printsPageCount(item); });
}

int requiredVersion(const Layout& layout) {
    const bool unrepeated = std::any_of(layout.bands.begin(), layout.bands.end(), [](const Band& b) {
        // repeat counts on group headers alone; false on another kind of band does not raise the
        // version.
        return b.kind == BandKind::kGroupHeader && !b.repeat;
    });
    return usesPageCount(layout) || unrepeated ? 2 : 1;
}

void sortBands(Layout& layout) {
    // A copy taken before the sort, so the levels stay fixed while the bands move.
    const std::vector<QString> groups = groupFields(layout);
    auto level = [&](const Band& b) {
        for (size_t i = 0; i < groups.size(); ++i)
            if (groups[i].compare(b.groupField, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        return 0;
    };
    auto key = [&](const Band& b) {
        const int l = level(b);
        // Footers count downwards so that the inner group closes first. With groups Client (0) and
        // Order (1), the headers get keys (2, 0) and (2, 1) and the footers (4, 0) and (4, -1),
        // which puts Order's footer before Client's.
        return std::pair(kindRank(b.kind), b.kind == BandKind::kGroupFooter ? -l : l);
    };
    // The sort must be stable: bands with equal keys, such as two details, keep the order they
    // had.
    std::stable_sort(layout.bands.begin(), layout.bands.end(),
                     [&](const Band& a, const Band& b) { return key(a) < key(b); });
}

namespace {

// The words of the layout files for each enumeration, both ways.
template <class E>
struct Word {
    E value;
    const char* word;
};
constexpr Word<BandKind> kBandWords[] = {
    {BandKind::kTitle, "title"},           {BandKind::kPageHeader, "page-header"},
    {BandKind::kGroupHeader, "group-header"}, {BandKind::kDetail, "detail"},
    {BandKind::kGroupFooter, "group-footer"}, {BandKind::kPageFooter, "page-footer"},
    {BandKind::kSummary, "summary"},
};
constexpr Word<ItemKind> kItemWords[] = {
    {ItemKind::kLabel, "label"}, {ItemKind::kField, "field"}, {ItemKind::kExpression, "expr"},
    {ItemKind::kLine, "line"},   {ItemKind::kBox, "box"},     {ItemKind::kPicture, "picture"},
};
constexpr Word<PaperSize> kPaperWords[] = {
    {PaperSize::kA4, "A4"},         {PaperSize::kA3, "A3"},       {PaperSize::kA5, "A5"},
    {PaperSize::kLetter, "Letter"}, {PaperSize::kLegal, "Legal"},
};
constexpr Word<HAlign> kAlignWords[] = {
    {HAlign::kLeft, "left"}, {HAlign::kCenter, "center"}, {HAlign::kRight, "right"}};

// A value missing from its table gets the first word, so a new BandKind without an entry would be
// written as "title".
template <class E, size_t N>
QString wordOf(const Word<E> (&words)[N], E value) {
    for (const auto& w : words)
        if (w.value == value) return QLatin1String(w.word);
    return QLatin1String(words[0].word);
}

// The match is exact, case included: "A4" gives kA4, while "a4" gives nothing.
template <class E, size_t N>
std::optional<E> valueOf(const Word<E> (&words)[N], const QString& word) {
    for (const auto& w : words)
        if (word == QLatin1String(w.word)) return w.value;
    return std::nullopt;
}

}  // namespace

// Group captions carry the field, which tells nested groups apart.
QString bandCaption(const Band& band) {
    switch (band.kind) {
        case BandKind::kTitle:
            return QStringLiteral("Titre");
        case BandKind::kPageHeader:
            return QStringLiteral("En-tête de page");
        case BandKind::kGroupHeader:
            return QStringLiteral("En-tête de groupe : ") + band.groupField;
        case BandKind::kDetail:
            return QStringLiteral("Détail");
        case BandKind::kGroupFooter:
            return QStringLiteral("Pied de groupe : ") + band.groupField;
        case BandKind::kPageFooter:
            return QStringLiteral("Pied de page");
        case BandKind::kSummary:
            return QStringLiteral("Récapitulatif");
    }
    return {};
}

QString bandKeyword(BandKind kind) {
    return wordOf(kBandWords, kind);
}
QString itemKeyword(ItemKind kind) {
    return wordOf(kItemWords, kind);
}
QString paperName(PaperSize size) {
    return wordOf(kPaperWords, size);
}
QString alignKeyword(HAlign align) {
    return wordOf(kAlignWords, align);
}
std::optional<BandKind> bandKindNamed(const QString& word) {
    return valueOf(kBandWords, word);
}
std::optional<ItemKind> itemKindNamed(const QString& word) {
    return valueOf(kItemWords, word);
}
std::optional<PaperSize> paperNamed(const QString& word) {
    return valueOf(kPaperWords, word);
}
std::optional<HAlign> alignNamed(const QString& word) {
    return valueOf(kAlignWords, word);
}

}  // namespace gardalis::report
