/*
 * Paints a list cell as two framed boxes, the code on the left and the name found for it on the
 * right. Painting takes both texts from cellTexts, which calls the lookup the first time it meets
 * a code and then answers from m_names until forget empties it.
 */
#include "records/two_field_delegate.h"

#include <QPainter>

namespace gardalis::records {

TwoFieldDelegate::TwoFieldDelegate(Lookup lookup, int codeWidth, QObject* parent)
    : QStyledItemDelegate(parent), m_lookup(std::move(lookup)), m_codeWidth(codeWidth) {}

std::pair<QString, QString> TwoFieldDelegate::cellTexts(const QModelIndex& index) const {
    const QString code = index.data(Qt::DisplayRole).toString().trimmed();
    if (code.isEmpty()) return {};
    // An empty answer is kept like any other, so a code without a name costs one lookup and not
    // one per paint.
    auto found = m_names.constFind(code);
    if (found == m_names.constEnd()) found = m_names.insert(code, m_lookup(code));
    return {code, *found};
}

void TwoFieldDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // The base class then draws the background and selection alone; with the text left in, the
    // code would show twice.
    base.text.clear();
    QStyledItemDelegate::paint(painter, base, index);
    const auto [code, name] = cellTexts(index);
    const QRect r = option.rect.adjusted(1, 1, -1, -1);
    // In a column narrower than the code box, the dividing line stops at the cell's right edge
    // instead of crossing into the next column.
    const int split = std::min(r.width(), m_codeWidth);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawRect(r.adjusted(0, 0, -1, -1));
    painter->drawLine(r.left() + split, r.top(), r.left() + split, r.bottom());
    painter->setPen(option.state & QStyle::State_Selected ? option.palette.color(QPalette::HighlightedText)
                                                          : option.palette.color(QPalette::Text));
    const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine;
    painter->drawText(QRect(r.left() + 3, r.top(), split - 5, r.height()), flags, code);
    painter->drawText(QRect(r.left() + split + 3, r.top(), r.width() - split - 5, r.height()), flags,
                      option.fontMetrics.elidedText(name, Qt::ElideRight, r.width() - split - 5));
    painter->restore();
}

}  // namespace gardalis::records
