/*
 * Fills drop-down lists from the rows of a view and carries the chosen code into a link field of
 * the main view. A click on a row, a typed text and the Del key all end in choose(), which checks
 * the code, sets it in the main view and then brings the code box, the list, the descriptions and
 * the form into line with it. The main view is the one source of the current code: after a refusal
 * or a failed write the list is pointed back at what that view holds. The main view must be open
 * when a LookupField is constructed, and reloadList() has to run before the list offers any rows.
 */
#include "inventory/lookup_field.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>

#include "core/context/app_context.h"
#include "core/context/errors.h"
#include "grid/cell_text.h"
#include "recordform/record_form_set.h"

namespace gardalis::inventory {

namespace {

// Blanks are cut at the end only: "AB  " becomes "AB", while a leading blank stays part of the
// code.
QString trimmedEnd(QString text) {
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text;
}

}  // namespace

void setUpList(QComboBox* list, const std::vector<ListColumn>& columns, int shownColumn, bool codeHidden) {
    auto* model = new QStandardItemModel(0, int(columns.size()), list);
    auto* view = new QTableView(list);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    // The model and the view must be attached before the loop below, since a table without columns
    // ignores the widths set on it.
    list->setModel(model);
    list->setView(view);
    list->setModelColumn(shownColumn);
    int width = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        view->setColumnWidth(int(c), columns[c].width);
        // A hidden code column adds nothing to the popup: widths of 40 and 120 give 120 + 20 = 140
        // with the code hidden, and 180 with it shown.
        if (!(c == 0 && codeHidden)) width += columns[c].width;
    }
    view->setColumnHidden(0, codeHidden);
    view->setMinimumWidth(width + 20);
}

xbase::Status fillList(QComboBox* list, xbase::View& view, const std::vector<ListColumn>& columns) {
    auto* model = qobject_cast<QStandardItemModel*>(list->model());
    // A model of another type is refused before any row is removed.
    if (!model) return {xbase::Code::kInvalidArgument, "Liste sans colonnes"};
    const QSignalBlocker quiet(list);
    model->removeRows(0, model->rowCount());
    std::vector<int> fields;
    // A field the view does not have gets a negative index here and an empty cell below, so later
    // columns keep their numbers.
    for (const ListColumn& c : columns) fields.push_back(view.table().fieldIndex(c.field.toStdString()));
    xbase::Value value;
    return view.forEachRow([&](uint32_t, const xbase::Record& rec) {
        // A row without a code offers nothing to choose (Del blanks a field).
        if (!fields.empty() && fields[0] >= 0 && view.table().valueInto(rec, fields[0], value) &&
            trimmedEnd(grid::valueText(view.table().field(fields[0]), value)).isEmpty())
            return true;
        QList<QStandardItem*> row;
        for (int f : fields) {
            QString text;
            if (f >= 0 && view.table().valueInto(rec, f, value)) text = trimmedEnd(grid::valueText(view.table().field(f), value));
            auto* item = new QStandardItem(text);
            item->setToolTip(text);
            row << item;
        }
        model->appendRow(row);
        return true;
    });
}

QStringList listCodes(const QComboBox* list) {
    // Column 0 is read whether or not it is hidden, so the result is codes even when the closed
    // list shows a description.
    QStringList out;
    const QAbstractItemModel* model = list->model();
    for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, 0).data().toString();
    return out;
}

LookupField::LookupField(recordform::RecordFormSet& form, LookupSpec spec)
    : m_form(form), m_spec(std::move(spec)) {
    // A negative index switches the field off: currentCode() then returns an empty text and
    // choose() returns false.
    m_linkIndex = m_form.mainView().table().fieldIndex(m_spec.linkField.toStdString());
    setUpList(m_spec.list, m_spec.columns, m_spec.shownColumn, m_spec.codeHidden);
    // activated is emitted for the user's choices and not for setCurrentIndex, so pointListAt()
    // does not come back through here.
    connect(m_spec.list, &QComboBox::activated, this, [this](int row) { chooseRow(row); });
    m_spec.list->installEventFilter(this);
    if (QLineEdit* typed = m_spec.list->lineEdit()) {
        // In an editable list the keys go to the line edit, which therefore needs the filter too
        // for Del to work.
        typed->installEventFilter(this);
        if (m_linkIndex >= 0) typed->setMaxLength(m_form.mainView().table().field(m_linkIndex).width);
        // A value typed into an editable list is taken when the user leaves it.
        connect(typed, &QLineEdit::editingFinished, this, [this, typed] {
            // isModified() is true after typing, not after setEditText(). Clearing it below keeps
            // a second editingFinished, such as Enter followed by loss of focus, from choosing
            // again.
            if (typed->isModified() && trimmedEnd(typed->text()) != currentCode()) choose(typed->text());
            typed->setModified(false);
        });
    }
}

void LookupField::reloadList() {
    if (xbase::Status st = fillList(m_spec.list, *m_spec.listView, m_spec.columns); !st)
        core::showNumberedError(m_form.context().dialogs(), st);
    // Refilling loses the current row, so the list is pointed at the stored code again, also after
    // a failed read.
    pointListAt(currentCode());
}

QStringList LookupField::codes() const {
    return listCodes(m_spec.list);
}

void LookupField::pointListAt(const QString& code) {
    const QSignalBlocker quiet(m_spec.list);
    const int row = codes().indexOf(code);
    // A code the list does not hold stays in the field: the list shows nothing.
    m_spec.list->setCurrentIndex(code.isEmpty() ? -1 : row);
    if (m_spec.list->isEditable()) m_spec.list->setEditText(code);
}

QString LookupField::currentCode() const {
    if (m_linkIndex < 0) return {};
    auto value = m_form.mainView().get(m_linkIndex);
    if (!value) return {};
    return trimmedEnd(grid::valueText(m_form.mainView().table().field(m_linkIndex), *value));
}

bool LookupField::chooseRow(int row) {
    const QAbstractItemModel* model = m_spec.list->model();
    if (row < 0 || row >= model->rowCount()) return false;
    // The code in column 0 is passed on, not the text the closed list shows.
    return choose(model->index(row, 0).data().toString());
}

bool LookupField::choose(const QString& typed) {
    const QString code = trimmedEnd(typed);
    core::AppContext& ctx = m_form.context();
    // Without a link field or a current record there is nowhere to put the code.
    if (m_linkIndex < 0 || m_form.mainView().recno() == 0) return false;
    if (!code.isEmpty() && m_spec.refusal) {
        if (const QString why = m_spec.refusal(code); !why.isEmpty()) {
            ctx.dialogs().inform(forms::MessageIcon::kExclamation, QStringLiteral("Gardalis"), why);
            pointListAt(currentCode());
            return false;
        }
    }
    // Pending in the form's buffer like any typed value; the relation moves
    // the lookup view onto the row of exactly that code.
    xbase::View& main = m_form.mainView();
    if (xbase::Status st = main.set(m_linkIndex, xbase::Value(code.toStdString())); !st) {
        core::showNumberedError(ctx.dialogs(), st);
        pointListAt(currentCode());
        return false;
    }
    if (recordform::FieldBinding* box = m_form.recordPage().binding(m_spec.codeBox)) {
        auto stored = main.get(m_linkIndex);
        // The box shows the value read back from the view, not the text that was typed.
        box->show(stored ? *stored : xbase::Value());
    }
    // Other boxes on the same field follow as well, except those holding an edit of the user's
    // that has not been taken yet.
    for (const auto& b : m_form.recordPage().bindings())
        if (b->field() == m_linkIndex && b->control() != m_spec.codeBox && !b->dirty()) {
            auto stored = main.get(m_linkIndex);
            b->show(stored ? *stored : xbase::Value());
        }
    pointListAt(code);
    showDescriptions();
    m_form.refresh();
    return true;
}

void LookupField::clear() {
    choose(QString());
}

void LookupField::showDescriptions() {
    for (const Description& d : m_spec.descriptions) {
        xbase::View* view = d.view ? d.view : m_spec.lookup;
        if (!view) continue;
        const int f = view->table().fieldIndex(d.field.toStdString());
        // The text starts empty, so a code without a matching row clears the descriptions of the
        // previous one.
        QString text;
        if (f >= 0 && view->recno() != 0) {
            auto value = view->get(f);
            if (value) text = trimmedEnd(grid::valueText(view->table().field(f), *value));
        }
        d.box->setText(text);
        // A text longer than its box is shown from its beginning.
        d.box->setCursorPosition(0);
    }
}

bool LookupField::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        clear();
        // Returning true stops the key here; the line edit would otherwise also delete a
        // character.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace gardalis::inventory
