// A list cell that shows, instead of the code its field holds, a small
// read-only list of the coded row's fields side by side (a supplier's
// reference and name), without header row or grid lines. A code that
// names no row shows nothing.
#pragma once

#include <QHash>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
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

// The fields of a row of `view` found by its whole key, kept until clear():
// a list paints the same codes again and again.
class KeyTexts {
public:
    KeyTexts(xbase::View& view, std::string keyField, std::vector<std::string> fields);

    // The fields of the row whose key is `key`; none when no row has it.
    QStringList texts(const QString& key);
    void clear() { m_cache.clear(); }

private:
    xbase::View& m_view;
    std::string m_keyField;
    std::vector<std::string> m_fields;
    QHash<QString, QStringList> m_cache;
};

}  // namespace gardalis::recordform
