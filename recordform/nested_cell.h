// A list cell that shows, instead of the code its field holds, a small
// read-only list of the coded row's fields side by side (a supplier's
// reference and name), without header row or grid lines. A code that
// names no row shows nothing.
#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

#include "platform/xbase/session.h"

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

// The cells of coded rows as a list paints them: the code and one field
// of the row whose whole key it is, read through `view` (ordered by the
// key's tag) and kept until clear().
class KeyedCells {
public:
    KeyedCells(xbase::View& view, const char* keyField, const char* field)
        : m_view(view), m_keyField(keyField), m_field(field) {}
    QStringList cells(const QString& code);
    void clear() { m_cells.clear(); }  // another form may have changed a row

private:
    xbase::View& m_view;
    const char* m_keyField;
    const char* m_field;
    QHash<QString, QStringList> m_cells;
};

}  // namespace gardalis::recordform
