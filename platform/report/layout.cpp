#include "platform/report/layout.h"

#include <algorithm>

namespace gardalis::report {

namespace {

int kindRank(BandKind kind) {
    return static_cast<int>(kind);
}

}  // namespace

bool operator==(const Item& a, const Item& b) {
    return a.kind == b.kind && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h &&
           a.text == b.text && a.expr == b.expr && a.font == b.font && a.align == b.align &&
           a.grow == b.grow && a.pen == b.pen && a.color == b.color && a.fill == b.fill;
}

bool operator==(const Band& a, const Band& b) {
    return a.kind == b.kind && a.height == b.height && a.groupField == b.groupField &&
           a.items == b.items;
}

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

void sortBands(Layout& layout) {
    const std::vector<QString> groups = groupFields(layout);
    auto level = [&](const Band& b) {
        for (size_t i = 0; i < groups.size(); ++i)
            if (groups[i].compare(b.groupField, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        return 0;
    };
    auto key = [&](const Band& b) {
        const int l = level(b);
        return std::pair(kindRank(b.kind), b.kind == BandKind::kGroupFooter ? -l : l);
    };
    std::stable_sort(layout.bands.begin(), layout.bands.end(),
                     [&](const Band& a, const Band& b) { return key(a) < key(b); });
}

QString bandKeyword(BandKind kind) {
    switch (kind) {
        case BandKind::kTitle:
            return QStringLiteral("title");
        case BandKind::kPageHeader:
            return QStringLiteral("page-header");
        case BandKind::kGroupHeader:
            return QStringLiteral("group-header");
        case BandKind::kDetail:
            return QStringLiteral("detail");
        case BandKind::kGroupFooter:
            return QStringLiteral("group-footer");
        case BandKind::kPageFooter:
            return QStringLiteral("page-footer");
        case BandKind::kSummary:
            return QStringLiteral("summary");
    }
    return {};
}

QString itemKeyword(ItemKind kind) {
    switch (kind) {
        case ItemKind::kLabel:
            return QStringLiteral("label");
        case ItemKind::kField:
            return QStringLiteral("field");
        case ItemKind::kExpression:
            return QStringLiteral("expr");
        case ItemKind::kLine:
            return QStringLiteral("line");
        case ItemKind::kBox:
            return QStringLiteral("box");
        case ItemKind::kPicture:
            return QStringLiteral("picture");
    }
    return {};
}

QString paperName(PaperSize size) {
    switch (size) {
        case PaperSize::kA3:
            return QStringLiteral("A3");
        case PaperSize::kA5:
            return QStringLiteral("A5");
        case PaperSize::kLetter:
            return QStringLiteral("Letter");
        case PaperSize::kLegal:
            return QStringLiteral("Legal");
        case PaperSize::kA4:
            break;
    }
    return QStringLiteral("A4");
}

}  // namespace gardalis::report
