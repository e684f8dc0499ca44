/*
 * Paints several texts side by side in one list cell, in place of the code the cell holds. The
 * delegate asks its lookup function for the texts each time it paints, so that function should be
 * quick; KeyedCells can serve it by remembering what it read for each code. A first request for a
 * code moves the current row of the view KeyedCells reads.
 */
#include "recordform/nested_cell.h"

#include <QPainter>

#include "recordform/view_text.h"

namespace gardalis::recordform {

NestedCellDelegate::NestedCellDelegate(Lookup lookup, std::vector<int> widths, QObject* parent)
    : QStyledItemDelegate(parent), m_lookup(std::move(lookup)), m_widths(std::move(widths)) {}

QStringList NestedCellDelegate::cells(const QModelIndex& index) const {
    const QString code = index.data(Qt::DisplayRole).toString().trimmed();
    return code.isEmpty() ? QStringList() : m_lookup(code);
}

void NestedCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // With its text removed, the style still draws the background and selection, but not the code
    // beneath the parts.
    base.text.clear();
    QStyle* style = base.widget ? base.widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
    const QStringList shown = cells(index);
    painter->save();
    painter->setPen(base.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                               : QPalette::Text));
    int x = option.rect.left() + 2;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // A part without a given width takes the rest of the cell. With a cell from 0 to 199 and
        // widths {60}, the first part starts at 2 and is 56 wide, the second starts at 62 and is
        // 133 wide; 4 pixels separate parts.
        const int width = size_t(i) < m_widths.size() ? m_widths[size_t(i)] : option.rect.right() - x;
        const QRect part(x, option.rect.top(), std::max(0, width - 4), option.rect.height());
        painter->drawText(part, Qt::AlignLeft | Qt::AlignVCenter,
                          base.fontMetrics.elidedText(shown[i], Qt::ElideRight, part.width()));
        x += width;
    }
    painter->restore();
}

QStringList KeyedCells::cells(const QString& code) {
    const QString key = code.trimmed();
    if (key.isEmpty()) return {};
    if (auto found = m_cells.constFind(key); found != m_cells.constEnd()) return *found;
    QStringList cells;
    // The seek may stop on a longer key that begins with this one, so the key found is compared
    // whole.
    if (xbase::Status st = m_view.seek(xbase::Value(key.toStdString()));
        st && !m_view.eof() && currentText(m_view, m_keyField) == key)
        cells = {key, currentText(m_view, m_field)};
    // Misses are kept too: a code without a row stays empty until clear(), even if its row is
    // added meanwhile.
    m_cells.insert(key, cells);
    return cells;
}

}  // namespace gardalis::recordform
