// A list cell drawn as a small two-column table without headers: the code
// the cell holds and the name of the row it names in another table
// ("0042 | PC Compta"). Names are looked up once per code until the list
// is read again.
#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <functional>

namespace gardalis::records {

class TwoFieldDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Lookup = std::function<QString(const QString& code)>;
    TwoFieldDelegate(Lookup lookup, int codeWidth, QObject* parent);

    // The names looked up again at the next paint (rows may have changed).
    void forget() { m_names.clear(); }
    // The two texts a cell shows.
    std::pair<QString, QString> cellTexts(const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Lookup m_lookup;
    int m_codeWidth;
    mutable QHash<QString, QString> m_names;
};

}  // namespace gardalis::records
