// The loans list's title and borrower columns: each row shows a small
// read-only table of two cells, without header, record marks or scroll
// bars (the title's code and name, the borrower's code and surname), read
// by the row's code from a table of its own.
#pragma once

#include <QHash>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

#include "platform/xbase/session.h"

namespace gardalis::records {

// The texts of a row of `view` found by its whole key, kept until clear():
// the list paints the same codes again and again.
class KeyTexts {
public:
    KeyTexts(xbase::View& view, std::string keyField, std::vector<std::string> fields);

    // The fields of the row whose key is `key`; blank cells when none.
    QStringList texts(const QString& key);
    void clear() { m_cache.clear(); }

private:
    xbase::View& m_view;
    std::string m_keyField;
    std::vector<std::string> m_fields;
    QHash<QString, QStringList> m_cache;
};

// Paints a cell as two cells side by side, the first `firstWidth` pixels
// wide; `texts` gives them from the cell's own text (the row's code).
class PairCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    PairCellDelegate(std::function<QStringList(const QString&)> texts, int firstWidth, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The two texts a cell shows, for tests and accessibility.
    QStringList cellTexts(const QModelIndex& index) const;

private:
    std::function<QStringList(const QString&)> m_texts;
    int m_firstWidth;
};

}  // namespace gardalis::records
