// A lookup field of a record page: a link field of the main table that
// holds the code of a row of another table (a type, a brand, a supplier,
// a room...). Its code box is bound to the link field; its description
// boxes show fields of the lookup view, the child of the relation on the
// link field; its drop-down list, shown in edit mode, offers the rows of
// another view of that table. Choosing a row puts its code into the link
// field (pending until the form's save) and the descriptions follow; Del
// blanks it. The code is compared as a whole value: the relation finds the
// row whose key is exactly that code.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/xbase/session.h"

namespace gardalis::recordform {
class RecordFormSet;
}

namespace gardalis::inventory {

// A column of the list: a field of the list's view and its width.
struct ListColumn {
    QString field;
    int width = 80;
};

// A drop-down list over the rows of a view, one column per field, the
// code first: its popup shows the columns side by side, the closed list
// shows `shownColumn`.
void setUpList(QComboBox* list, const std::vector<ListColumn>& columns, int shownColumn, bool codeHidden);
// Fills it with the rows of `view` in its order and filter.
xbase::Status fillList(QComboBox* list, xbase::View& view, const std::vector<ListColumn>& columns);
// The codes of its rows, in order.
QStringList listCodes(const QComboBox* list);

// A box that shows a field of the row the code names, or of a row related
// to that one (the supplier of a contract).
struct Description {
    QLineEdit* box = nullptr;
    QString field;
    xbase::View* view = nullptr;  // none: the lookup view
};

struct LookupSpec {
    QComboBox* list = nullptr;
    QLineEdit* codeBox = nullptr;  // bound to the link field; may be hidden
    QString linkField;             // the main table's field
    xbase::View* listView = nullptr;
    std::vector<ListColumn> columns;  // the code first
    int shownColumn = 0;              // what the closed list shows
    bool codeHidden = false;          // the code column is not shown in the opened list
    xbase::View* lookup = nullptr;    // the row describing the code; none for a plain value list
    std::vector<Description> descriptions;
    // Why a code may not be taken (empty: it may). Blank codes are always taken.
    std::function<QString(const QString& code)> refusal;
};

class LookupField : public QObject {
    Q_OBJECT
public:
    LookupField(recordform::RecordFormSet& form, LookupSpec spec);

    const LookupSpec& spec() const { return m_spec; }
    QComboBox* list() const { return m_spec.list; }
    // Reads the rows of the list again (a create-reference form or a pick
    // list may have added some), and points the list at the field's code.
    void reloadList();
    // The codes the list offers, in its order.
    QStringList codes() const;

    // The validation of a choice: the code goes into the link field, the
    // lookup view follows it and the form refreshes. False when refused.
    bool choose(const QString& code);
    // A row of the list chosen by the user.
    bool chooseRow(int row);
    // Del in the list: the link field blanked, the descriptions emptied.
    void clear();
    // Shows the lookup view's current row in the description boxes.
    void showDescriptions();
    // The link field's value as the main view holds it (trailing blanks dropped).
    QString currentCode() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointListAt(const QString& code);

    recordform::RecordFormSet& m_form;
    LookupSpec m_spec;
    int m_linkIndex = -1;
};

}  // namespace gardalis::inventory
