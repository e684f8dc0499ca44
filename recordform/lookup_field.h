// A lookup field of a record page: a field of the main table that holds
// the code of a row of another table (a supplier, a room, a type). Its code
// box is bound to the field; its description boxes, always read-only,
// show the related row, found by the whole code ("A1" is not "A10"); its
// drop-down list, shown in edit mode, offers the related table's rows and
// puts the chosen code into the field; Del in the list blanks the field.
// A code typed into a shown code box that no related row has is refused
// with a message, so that no record is saved pointing at nothing.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/forms/dialogs.h"
#include "platform/xbase/session.h"

namespace gardalis::recordform {

class RecordPage;

// The rows of a view as a drop-down list shows them: the texts of `fields`,
// row by row, in the view's order.
std::vector<QStringList> listRows(xbase::View& view, const QStringList& fields, xbase::Status* status);

struct LookupSetup {
    QLineEdit* codeBox = nullptr;          // bound to the link field (shown or hidden)
    QComboBox* list = nullptr;             // the drop-down list of codes
    std::vector<QLineEdit*> descriptions;  // the related row's fields, disabled
    xbase::View* lookup = nullptr;         // the related table's lookup alias
    QString keyField;                      // its key ("reffour")
    QStringList descriptionFields;         // shown in the description boxes, in order
    xbase::View* listRows = nullptr;       // the alias the list's rows come from, in its order
    QStringList listFields;                // the list's columns; the code first
    // Why a code may not be taken (empty: it may), whichever way it comes
    // (the list, a pick-list dialog, the code box).
    std::function<QString(const QString& code)> refusal;
    // Which rows of listRows the list offers, by their listFields cells
    // (empty: every row with a code).
    std::function<bool(const QStringList& cells)> offered;
};

class LookupField : public QObject {
    Q_OBJECT
public:
    LookupField(RecordPage& page, LookupSetup setup, forms::Dialogs& dialogs);

    const LookupSetup& setup() const { return m_setup; }
    // The code the field holds as the page shows it (trailing blanks dropped).
    QString code() const;
    // Whether the related row of the code exists.
    bool found() const { return m_found; }

    // The rows of the list read again (another form may have added one).
    void reloadList();
    // The lookup alias on the row of the code shown, and the description
    // boxes with it (blank when none).
    void showRelated();
    // The list's choice validated: its code into the field.
    void choose(int listRow);
    // Del in the list: the field blank, and no related row.
    void clear();
    // A code handed back by a pick-list dialog, as a choice in the list.
    void takeCode(const QString& code) { setCode(code); }
    // A value list without a lookup alias (systems, memory types) takes any
    // typed value; a lookup takes only the codes its table has.
    // A code typed into the code box: kept when a related row has it, else
    // refused (said) and the box back to what it held; false when refused.
    bool validateTyped();

signals:
    // The field's code changed by the list, Del or a hand-back.
    void codeChanged(const QString& code);

private:
    void setCode(const QString& code);
    // Says why `code` may not be taken, if it may not.
    bool refused(const QString& code);
    bool position(const QString& code);
    bool eventFilter(QObject* watched, QEvent* event) override;

    RecordPage& m_page;
    LookupSetup m_setup;
    forms::Dialogs& m_dialogs;
    bool m_found = false;
    QString m_lastTyped;  // the text the user last typed in the code box
};

}  // namespace gardalis::recordform
