/*
 * Turns the code held in a list cell into two short texts and paints them side by side in that
 * cell. KeyTexts finds the row for a code in a view and remembers its texts; PairCellDelegate asks
 * its callback for texts on each paint, pads them to two and draws them. The delegate knows no
 * table, only the callback. Remembered texts stay until clear(), so a changed row shows its old
 * texts until then.
 */
#include "records/pretvrn_cells.h"

#include <QPainter>

#include "grid/cell_text.h"
#include "recordform/key_lookup.h"

namespace gardalis::records {

KeyTexts::KeyTexts(xbase::View& view, std::string keyField, std::vector<std::string> fields)
    : m_view(view), m_keyField(std::move(keyField)), m_fields(std::move(fields)) {}

// Trimming comes before the cache test, so "12 " and "12" share one entry. A missing row, field or
// value yields an empty string in its place, which keeps the later fields in their positions.
QStringList KeyTexts::texts(const QString& key) {
    const QString code = key.trimmed();
    if (auto it = m_cache.constFind(code); it != m_cache.constEnd()) return *it;
    QStringList out;
    const xbase::RowHandle row = recordform::findByKey(m_view, m_keyField, code.toStdString());
    for (const std::string& field : m_fields) {
        const int index = m_view.description().fieldIndex(field);
        auto value = row && index >= 0 ? row->value(index) : xbase::Result<xbase::Value>(xbase::Value());
        out << (row && index >= 0 && value ? grid::valueText(m_view.description().field(index), *value).trimmed()
                                           : QString());
    }
    // Blank answers are kept too: a code added to the table afterwards stays blank until clear().
    m_cache.insert(code, out);
    return out;
}

PairCellDelegate::PairCellDelegate(std::function<QStringList(const QString&)> texts, int firstWidth,
                                   QObject* parent)
    : QStyledItemDelegate(parent), m_texts(std::move(texts)), m_firstWidth(firstWidth) {}

QStringList PairCellDelegate::cellTexts(const QModelIndex& index) const {
    const QString code = index.data(Qt::DisplayRole).toString();
    // The padding below lets paint() index cells 0 and 1 without a test.
    QStringList cells = code.trimmed().isEmpty() || !m_texts ? QStringList() : m_texts(code);
    while (cells.size() < 2) cells << QString();
    return cells;
}

// The cell's background and selection as the list paints them, then the
// two cells with a rule between them and around them.
void PairCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // Without this the style would draw the raw code underneath the two cells.
    base.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
    const QStringList cells = cellTexts(index);
    const QRect inner = option.rect.adjusted(2, 2, -2, -2);
    // The first cell never exceeds half: in a 100-pixel cell inner is 96 wide, so a first width of
    // 60 becomes 48, while 40 stays 40 and leaves 56.
    const int split = std::min(m_firstWidth, inner.width() / 2);
    const QRect first(inner.left(), inner.top(), split, inner.height());
    const QRect second(inner.left() + split, inner.top(), inner.width() - split, inner.height());
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    // drawRect's outline reaches one pixel past the rectangle's size, hence the -1.
    painter->drawRect(first.adjusted(0, 0, -1, -1));
    painter->drawRect(second.adjusted(0, 0, -1, -1));
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(first.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(cells[0], Qt::ElideRight, first.width() - 6));
    painter->drawText(second.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(cells[1], Qt::ElideRight, second.width() - 6));
    painter->restore();
}

}  // namespace gardalis::records
