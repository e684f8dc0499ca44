// A list cell that shows, instead of the code its field holds, a small
// read-only list of the coded row's fields side by side (a supplier's
// reference and name), without header row or grid lines. A code that
// names no row shows nothing.
#pragma once

#include <QStyledItemDelegate>
#include <functional>
#include <vector>

namespace gardalis::recordform {

class NestedCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `lookup` gives the fields of the row of a code (trailing blanks
    // dropped), or nothing; `widths` the design width of each but the last.
    using Lookup = std::function<QStringList(const QString& code)>;
    NestedCellDelegate(Lookup lookup, std::vector<int> widths, QObject* parent);

    QStringList cells(const QModelIndex& index) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Lookup m_lookup;
    std::vector<int> m_widths;
};

}  // namespace gardalis::recordform
