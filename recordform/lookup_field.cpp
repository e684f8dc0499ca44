/*
 * Ties one code box to a related table. List choices, Del and codes handed back by a dialog go
 * through setCode; text typed in the box goes through validateTyped once editing ends. Both
 * consult the optional refusal rule and finish in showRelated, which moves the lookup view to the
 * code's row, records whether it was found and refreshes the description boxes and the list. The
 * lookup view's current row is therefore shared state: it follows the code, and stands past the
 * end when no row matches.
 */
#include "recordform/lookup_field.h"

#include <QKeyEvent>

#include "grid/cell_text.h"
#include "recordform/record_page.h"

namespace gardalis::recordform {

namespace {

QString trimmedRight(QString text) {
    while (!text.isEmpty() && text.back() == QLatin1Char(' ')) text.chop(1);
    // Only spaces at the end are dropped; leading spaces count as part of the code.
    return text;
}

// Gives an empty text for an unknown field, a view past its end or a failed read, so callers can
// put the result straight into a box.
QString fieldText(xbase::View& view, const QString& field) {
    const int index = view.description().fieldIndex(field.toStdString());
    if (index < 0 || view.eof()) return {};
    auto value = view.get(index);
    return value ? grid::valueText(view.description().field(index), *value) : QString();
}

}  // namespace

// Field names are resolved once, before the scan. A failure of the scan is left in `status`, and
// the rows gathered until then are still returned.
std::vector<QStringList> listRows(xbase::View& view, const QStringList& fields, xbase::Status* status) {
    const xbase::TableDescription& table = view.description();
    std::vector<int> indexes;
    for (const QString& f : fields) indexes.push_back(table.fieldIndex(f.toStdString()));
    std::vector<QStringList> out;
    *status = view.forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
        QStringList cells;
        for (int f : indexes) {
            auto value = f >= 0 ? row.value(f) : xbase::Result<xbase::Value>(xbase::Value());
            // An unknown field or unreadable value becomes an empty cell rather than being
            // skipped, so that each cell keeps the position of its field: cell 0 must stay the
            // code.
            cells << (value && f >= 0 ? grid::valueText(table.field(f), *value) : QString());
        }
        out.push_back(std::move(cells));
        return xbase::Visit::kContinue;
    });
    return out;
}

LookupField::LookupField(RecordPage& page, LookupSetup setup, forms::Dialogs& dialogs)
    : QObject(&page), m_page(page), m_setup(std::move(setup)), m_dialogs(dialogs) {
    for (QLineEdit* box : m_setup.descriptions) box->setEnabled(false);
    if (m_setup.lookup) {
        // The related row is found through the tag of its key.
        xbase::Status st = m_setup.lookup->setOrder(m_setup.keyField.toStdString());
        static_cast<void>(st);  // without the tag, position() compares row by row
    }
    if (QComboBox* list = m_setup.list) {
        list->setEditable(false);
        list->installEventFilter(this);
        // activated comes from a choice by the user, not from setCurrentIndex, so refreshing the
        // list does not write the code back.
        connect(list, &QComboBox::activated, this, [this](int row) { choose(row); });
    }
    if (QLineEdit* box = m_setup.codeBox) {
        // textEdited is not emitted by setText, so codes put in by the program never count as
        // typed.
        connect(box, &QLineEdit::textEdited, this, [this](const QString& text) { m_lastTyped = text; });
        connect(box, &QLineEdit::editingFinished, this, [this] {
            // A null m_lastTyped means nothing was typed since the last check. The comparison
            // covers a box overwritten afterwards: "A1" typed, then "B2" set from the list, is not
            // validated as typed text.
            const bool typed = !m_lastTyped.isNull() && m_setup.codeBox->text() == m_lastTyped;
            // Cleared before validating, because a message box can take the focus and bring a
            // second editingFinished, which must then find nothing to check.
            m_lastTyped = QString();
            if (typed) validateTyped();
        });
    }
    reloadList();
}

QString LookupField::code() const {
    return m_setup.codeBox ? trimmedRight(m_setup.codeBox->text()) : QString();
}

// Reads the rows, applies the `offered` filter and reselects the present code. Rows read before an
// error stay in the list, and the error is shown after them.
void LookupField::reloadList() {
    QComboBox* list = m_setup.list;
    if (!list || !m_setup.listRows) return;
    const QSignalBlocker quiet(list);
    list->clear();
    xbase::Status st;
    for (const QStringList& cells : listRows(*m_setup.listRows, m_setup.listFields, &st)) {
        if (m_setup.offered && !m_setup.offered(cells)) continue;
        // A row without a code offers nothing to choose (Del blanks the field).
        if (!trimmedRight(cells.value(0)).isEmpty()) list->addItem(cells.join(QStringLiteral("  ")), cells.value(0));
    }
    if (!st)
        m_dialogs.inform(forms::MessageIcon::kStop, QStringLiteral("Gardalis"), QString::fromStdString(st.message()));
    // findData gives -1 for a code the list does not offer, which leaves the list without a
    // current item.
    list->setCurrentIndex(list->findData(code()));
}

// The row whose whole key is the code: a seek finds the first key that
// begins with it, so the key found is compared too.
bool LookupField::position(const QString& code) {
    xbase::View* lookup = m_setup.lookup;
    if (!lookup) return false;
    const std::string key = code.toStdString();
    bool found = false;
    // An empty code is not sought, since a search by beginning would accept the first key it
    // meets.
    if (!code.isEmpty() && lookup->seek(xbase::Value(key)).isOk() && !lookup->eof())
        found = trimmedRight(fieldText(*lookup, m_setup.keyField)) == code;
    if (!found) {
        // Past the last row: the description boxes show nothing.
        xbase::Status st = lookup->bottom();
        if (st) st = lookup->next();
        static_cast<void>(st);  // an empty table is past its end already
    }
    return found;
}

// Call this after each change of the code: it is the one place that updates m_found, and it also
// puts the list back on the stored code after a refused choice.
void LookupField::showRelated() {
    m_found = position(code());
    for (size_t i = 0; i < m_setup.descriptions.size(); ++i) {
        const QString field = m_setup.descriptionFields.value(qsizetype(i));
        m_setup.descriptions[i]->setText(m_found ? fieldText(*m_setup.lookup, field) : QString());
        // A text longer than its box is shown from its beginning.
        m_setup.descriptions[i]->setCursorPosition(0);
    }
    if (m_setup.list) {
        const QSignalBlocker quiet(m_setup.list);
        m_setup.list->setCurrentIndex(m_setup.list->findData(code()));
    }
}

// An empty code is never refused, so the field can always be blanked. The user has already been
// told the reason when this returns true.
bool LookupField::refused(const QString& code) {
    if (code.isEmpty() || !m_setup.refusal) return false;
    const QString why = m_setup.refusal(code);
    if (why.isEmpty()) return false;
    m_dialogs.inform(forms::MessageIcon::kExclamation, QStringLiteral("Gardalis"), why);
    return true;
}

// Does not check that a related row exists; that test belongs to validateTyped. A refused code
// leaves the box untouched.
void LookupField::setCode(const QString& code) {
    if (!m_setup.codeBox || refused(code)) {
        showRelated();
        return;
    }
    m_setup.codeBox->setText(code);
    // setText is not an edit by the user, so the binding is marked changed by hand.
    if (FieldBinding* binding = m_page.binding(m_setup.codeBox)) binding->setDirty(true);
    showRelated();
    // Emitted last, so that receivers already see the new code, found() and the descriptions in
    // step.
    emit codeChanged(code);
}

void LookupField::choose(int listRow) {
    if (!m_setup.list || listRow < 0 || listRow >= m_setup.list->count()) return;
    setCode(m_setup.list->itemData(listRow).toString());
}

void LookupField::clear() {
    setCode(QString());
}

// Accepts an empty code, any code when there is no lookup view, and otherwise only a code that
// position() finds. It does not emit codeChanged.
bool LookupField::validateTyped() {
    const QString typed = code();
    const bool refusedHere = refused(typed);
    if (!refusedHere && (typed.isEmpty() || !m_setup.lookup || position(typed))) {
        showRelated();
        return true;
    }
    if (!refusedHere)
        m_dialogs.inform(forms::MessageIcon::kExclamation, QStringLiteral("Gardalis"),
                         QStringLiteral("Le code « %1 » n'existe pas dans la table « %2 » : choisissez-le "
                                        "dans la liste ou créez-le avec le bouton +.")
                             .arg(typed, QString::fromStdString(xbase::baseName(m_setup.lookup->description().path()))));
    // Back to the code the box held before the user typed.
    while (m_setup.codeBox->isUndoAvailable()) m_setup.codeBox->undo();
    // setText empties a line edit's undo history, so undoing everything returns to the code last
    // set by the program. Undoing can itself count as an edit, hence the reset: the restored code
    // must not be validated as typed.
    m_lastTyped = QString();
    showRelated();
    m_setup.codeBox->setFocus();
    return false;
}

// Returning true consumes the Del key, so the list does not handle it as well.
bool LookupField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_setup.list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        clear();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace gardalis::recordform
