#include "recordform/nested_cell.h"

#include <QPainter>

#include "grid/cell_text.h"
#include "recordform/key_lookup.h"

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
    base.text.clear();
    QStyle* style = base.widget ? base.widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
    const QStringList shown = cells(index);
    painter->save();
    painter->setPen(base.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                               : QPalette::Text));
    int x = option.rect.left() + 2;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const int width = size_t(i) < m_widths.size() ? m_widths[size_t(i)] : option.rect.right() - x;
        const QRect part(x, option.rect.top(), std::max(0, width - 4), option.rect.height());
        painter->drawText(part, Qt::AlignLeft | Qt::AlignVCenter,
                          base.fontMetrics.elidedText(shown[i], Qt::ElideRight, part.width()));
        x += width;
    }
    painter->restore();
}

KeyTexts::KeyTexts(xbase::View& view, std::string keyField, std::vector<std::string> fields)
    : m_view(view), m_keyField(std::move(keyField)), m_fields(std::move(fields)) {}

QStringList KeyTexts::texts(const QString& key) {
    const QString code = key.trimmed();
    if (auto it = m_cache.constFind(code); it != m_cache.constEnd()) return *it;
    QStringList out;
    if (const xbase::RowHandle row = findByKey(m_view, m_keyField, code.toStdString())) {
        for (const std::string& field : m_fields) {
            const int index = m_view.description().fieldIndex(field);
            auto value = index >= 0 ? row->value(index) : xbase::Result<xbase::Value>(xbase::Value());
            out << (index >= 0 && value ? grid::valueText(m_view.description().field(index), *value).trimmed()
                                        : QString());
        }
    }
    m_cache.insert(code, out);
    return out;
}

}  // namespace gardalis::recordform
