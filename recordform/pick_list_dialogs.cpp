/*
 * Dialogs in which the user picks a code from a list, or edits the list when access allows.
 * ChoixModif holds what they share: showOver disables the host form's window, and ok ends editing,
 * enables that window again and passes the chosen code to handBack. DirecTable manages a single
 * list supplied through setList, while ChoixTypes manages types and categories together and checks
 * that each category left in the types list exists. Every change to a list first passes through
 * setEditing, which asks mayChange.
 */
#include "recordform/pick_list_dialogs.h"

#include <QGridLayout>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "core/context/app_context.h"
#include "recordform/record_form_set.h"

namespace gardalis::recordform {

namespace {

using forms::MessageIcon;

QLabel* wrappingLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Keeps Enter pressed in a list from triggering a button as the dialog's automatic default.
    b->setAutoDefault(false);
    return b;
}

// Only makes the widgets; the caller places them and connects check1, which stays down while
// editing is on.
PickListHints hintsOf(QWidget* parent) {
    PickListHints h;
    h.label1 = wrappingLabel(parent, QStringLiteral("Label1"), kEditingHint);
    h.label2 = wrappingLabel(parent, QStringLiteral("Label2"), kChoosingTypeHint);
    h.check1 = button(parent, QStringLiteral("Check1"), QStringLiteral("Modifier"));
    h.check1->setCheckable(true);
    return h;
}

// `list` may be null when the grid does not exist yet; it can then be added through the frame's
// layout. Adding the widgets to that layout makes the frame their parent.
QFrame* titledFrame(QWidget* parent, const QString& frameName, QLabel* title, QWidget* list) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(frameName);
    frame->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(title);
    if (list) layout->addWidget(list);
    return frame;
}

// Applies to the two code fields alone: "PC" becomes "pc" as a type, but a designation keeps its
// capitals.
QString lowerCodes(const QString& field, const QString& text) {
    return field == QLatin1String("type") || field == QLatin1String("categ") ? text.toLower() : text;
}

}  // namespace

// ------------------------------------------------------------ choixmodif

ChoixModif::ChoixModif(RecordFormSet& host, const QString& name) : m_host(host) {
    setObjectName(name);
    setWindowTitle(QStringLiteral("Form1"));
    // No window menu, close box, minimise or maximise button: "Ok" leaves.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // A window of the form's own set: no other form takes the activation.
    setProperty(forms::kPromptProperty, true);
    hide();
}

ChoixModif::~ChoixModif() = default;

// Changing a window flag hides a visible window, so this belongs before showOver, as in the
// constructors here.
void ChoixModif::setKeptOnTop(bool on) {
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

// The size is settled first because the centring uses it: a 600 by 400 dialog on a 1920 by 1080
// screen goes to (660, 340).
void ChoixModif::showOver() {
    const QSize screen = m_host.context().screen().fullScreenSize();
    adjustSize();
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
    show();
    raise();
    // The form is blocked by disabling its window, so whoever closes the dialog must enable it
    // again, as ok() does.
    m_host.formWindow()->setEnabled(false);
}

// Editing ends before the code is read, so the read comes after any cell still open. The form is
// enabled before handBack runs, since a disabled window could not take the focus. handBack is
// called even when the chosen code is empty.
void ChoixModif::ok() {
    endEditing();
    hide();
    m_host.formWindow()->setEnabled(true);
    if (handBack) handBack(chosenCode());
}

// Tells the user when access is lacking, so callers just give up without a message of their own.
bool ChoixModif::mayChange() {
    if (m_host.context().fullAccess()) return true;
    m_host.context().dialogs().inform(MessageIcon::kStop, QString(), kNoAccess);
    return false;
}

void ChoixModif::refused(const QString& why) {
    m_host.context().dialogs().inform(MessageIcon::kExclamation, QStringLiteral("Gardalis"), why);
}

// ------------------------------------------------------------ directable

DirecTable::DirecTable(RecordFormSet& host, const QString& name) : ChoixModif(host, name) {
    setWindowTitle(QStringLiteral("Types et Catégories"));
    setKeptOnTop(true);
    label3 = new QLabel(QStringLiteral("Types"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    // The frame starts without a list; setList puts the grid into it later. Until then the methods
    // that need the model do nothing or return empty.
    shape2 = titledFrame(this, QStringLiteral("Shape2"), label3, nullptr);
    hints = hintsOf(this);
    command2 = button(this, QStringLiteral("Command2"), QStringLiteral("Nouveau type"));
    command1 = button(this, QStringLiteral("Command1"), QStringLiteral("Ok"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(shape2, 0, 0, 1, 3);
    layout->addWidget(hints.label1, 1, 0, 1, 3);
    layout->addWidget(hints.label2, 2, 0, 1, 3);
    layout->addWidget(hints.check1, 3, 0);
    layout->addWidget(command2, 3, 1);
    layout->addWidget(command1, 3, 2);
    connect(hints.check1, &QPushButton::clicked, this, [this](bool on) { setEditing(on); });
    connect(command2, &QPushButton::clicked, this, [this] { newRow(); });
    connect(command1, &QPushButton::clicked, this, [this] { ok(); });
}

// Must follow the constructor above, which makes the frame whose layout receives the grid;
// ChoixMarques calls it at the end of its own constructor.
PickListGrid* DirecTable::setList(const QString& gridName, xbase::View& view,
                                  std::vector<PickListModel::Column> columns, bool appending) {
    m_model = std::make_unique<PickListModel>(view, std::move(columns),
                                              [this](const QString& why) { refused(why); });
    m_list = new PickListGrid(*m_model, gridName, shape2);
    m_list->setAppending(appending);
    shape2->layout()->addWidget(m_list);
    connect(m_list, &PickListGrid::appendWanted, this, [this] { newRow(); });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] {
        // The flag is read at each double-click, so it may be set after the list is built.
        if (choosesOnDoubleClick) ok();
    });
    return m_list;
}

bool DirecTable::editing() const {
    return m_model && m_model->editable();
}

// A refusal turns the request into "off" and carries on, so that the button, which the click has
// already pressed down, comes up again. setChecked does not emit clicked, so this does not call
// itself.
void DirecTable::setEditing(bool on) {
    if (on && !mayChange()) on = false;
    hints.check1->setChecked(on);
    if (m_model) m_model->setEditable(on);
}

// Editing is switched on first and stays on after the row is added. The second test is what stops
// a user without access, because setEditing returns no result.
void DirecTable::newRow() {
    if (!m_model) return;
    setEditing(true);
    if (!editing()) return;
    // A negative row means none was added, and the current cell then stays where it is.
    const int row = m_model->appendRow();
    if (row >= 0) m_list->goToCell(row, m_model->fieldAt(1));
}

QString DirecTable::chosenCode() {
    if (!m_model || !m_list) return {};
    return m_model->text(m_list->currentRowIndex(), m_model->fieldAt(editing() ? 1 : 0));
}

// ------------------------------------------------------------ choixmarques

ChoixMarques::ChoixMarques(RecordFormSet& host, const QString& name, xbase::View& brands)
    : DirecTable(host, name) {
    // The DirecTable constructor has already set its own title and texts; these replace them.
    setWindowTitle(QStringLiteral("Marques"));
    label3->setText(QStringLiteral("Marques"));
    hints.label2->setText(
        QStringLiteral("Sélectionnez une marque disponible. Si celle-ci n'existe pas, cliquez sur nouvelle."));
    command2->setText(QStringLiteral("Nouvelle..."));
    setList(QStringLiteral("grdMarques4"), brands,
            {{QStringLiteral("marque"), QStringLiteral("marque")},
             {QStringLiteral("detail"), QStringLiteral("detail")}},
            /*appending=*/true);
}

// ------------------------------------------------------------ choixtypes

ChoixTypes::ChoixTypes(RecordFormSet& host, const QString& name, xbase::View& types, xbase::View& categories)
    : ChoixModif(host, name) {
    setWindowTitle(QStringLiteral("Types et Catégories"));
    setKeptOnTop(true);
    // The lists come first because buildControls puts both grids into frames, and the connections
    // below need the grids and the buttons.
    buildLists(types, categories);
    buildControls();
    connect(hints.check1, &QPushButton::clicked, this, [this](bool on) { setEditing(on); });
    connect(command1, &QPushButton::clicked, this, [this] { ok(); });
    connect(command2, &QPushButton::clicked, this, [this] { newType(); });
    connect(command3, &QPushButton::clicked, this, [this] { newCategory(); });
    // Slots run in the order they were connected, so the category check is done before the redraw
    // that the loop below attaches to the same signal.
    connect(grdTypes3, &PickListGrid::cellLeft, this, &ChoixTypes::typesCellLeft);
    connect(grdTypes3, &QAbstractItemView::doubleClicked, this, &ChoixTypes::chooseAt);
    // Moving in either list redraws the whole dialog.
    for (PickListGrid* grid : {grdTypes3, grdCategori1})
        connect(grid, &PickListGrid::cellLeft, this, [this] { update(); });
}

void ChoixTypes::buildLists(xbase::View& types, xbase::View& categories) {
    auto refusedHere = [this](const QString& why) { refused(why); };
    m_types = std::make_unique<PickListModel>(
        types,
        std::vector<PickListModel::Column>{{QStringLiteral("type"), QStringLiteral("type")},
                                           {QStringLiteral("design"), QStringLiteral("designation")},
                                           {QStringLiteral("categ"), QStringLiteral("categ")}},
        refusedHere);
    // Only the types list gets this rule. Categories may therefore hold capitals, which is why
    // findCategory lowers them before comparing.
    m_types->setCellRule(lowerCodes);
    m_categories = std::make_unique<PickListModel>(
        categories,
        std::vector<PickListModel::Column>{{QStringLiteral("categ"), QStringLiteral("categ")},
                                           {QStringLiteral("design"), QStringLiteral("designation")}},
        refusedHere);
    grdTypes3 = new PickListGrid(*m_types, QStringLiteral("grdTypes3"), this);
    grdCategori1 = new PickListGrid(*m_categories, QStringLiteral("grdCategori1"), this);
}

// Needs the grids from buildLists. Each frame takes its grid over from the dialog as it is laid
// out.
void ChoixTypes::buildControls() {
    auto* label3 = new QLabel(QStringLiteral("Types"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    auto* label4 = new QLabel(QStringLiteral("Catégories"), this);
    label4->setObjectName(QStringLiteral("Label4"));
    hints = hintsOf(this);
    command1 = button(this, QStringLiteral("Command1"), QStringLiteral("Ok"));
    command2 = button(this, QStringLiteral("Command2"), QStringLiteral("Nouveau type"));
    command3 = button(this, QStringLiteral("Command3"), QStringLiteral("Nouvelle catégorie"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(titledFrame(this, QStringLiteral("Shape2"), label3, grdTypes3), 0, 0, 1, 2);
    layout->addWidget(titledFrame(this, QStringLiteral("Shape3"), label4, grdCategori1), 0, 2, 1, 2);
    layout->addWidget(hints.label1, 1, 0, 1, 4);
    layout->addWidget(hints.label2, 2, 0, 1, 4);
    layout->addWidget(hints.check1, 3, 0);
    layout->addWidget(command2, 3, 1);
    layout->addWidget(command3, 3, 2);
    layout->addWidget(command1, 3, 3);
}

bool ChoixTypes::editing() const {
    return m_types->editable();
}

// One button governs both lists, so they are always switched together and the button shows the
// state actually reached.
void ChoixTypes::setEditing(bool on) {
    if (on && !mayChange()) on = false;
    hints.check1->setChecked(on);
    m_types->setEditable(on);
    m_categories->setEditable(on);
}

void ChoixTypes::newType() {
    setEditing(true);
    if (!editing()) return;
    const int row = m_types->appendRow();
    if (row < 0) return;
    // The default category is filled in before the user reaches the row, so a type added from a
    // form that sets it need not have it typed.
    if (!defaultCategory.isEmpty()) m_types->write(row, QStringLiteral("categ"), defaultCategory);
    // Moving to the new row leaves the present cell. If that is a category cell, typesCellLeft
    // would start a check and perhaps a message, so checks are held off until this method returns.
    QScopedValueRollback guard(m_checking, true);
    grdTypes3->goToCell(row, QStringLiteral("type"));
}

// Also used by checkCategory, which relies on the new row becoming the current one.
void ChoixTypes::newCategory() {
    setEditing(true);
    if (!editing()) return;
    const int row = m_categories->appendRow();
    if (row >= 0) grdCategori1->goToCell(row, QStringLiteral("categ"));
}

// `code` must already be trimmed and in lower case, since only the stored side is converted here:
// a stored "PC " matches "pc" but not "PC". The first match wins, and -1 means none.
int ChoixTypes::findCategory(const QString& code) {
    for (int r = 0; r < m_categories->rowCount(); ++r)
        if (m_categories->text(r, QStringLiteral("categ")).trimmed().toLower() == code) return r;
    return -1;
}

// Looks up the category of a type's row. When it exists, the categories list moves to it;
// otherwise the user is told, and a new category row is started with that code. An empty category
// gets no exemption.
void ChoixTypes::checkCategory(int row) {
    if (row < 0 || row >= m_types->rowCount()) return;
    // The moves and messages below can make the types list report another cell left; the guard
    // keeps that from starting a second check inside this one.
    QScopedValueRollback guard(m_checking, true);
    const QString stored = m_types->text(row, QStringLiteral("categ"));
    const QString code = stored.trimmed().toLower();
    // The tidied code is stored only in edit mode, "Ecr" becoming "ecr"; while viewing, it serves
    // the search alone.
    if (code != stored && m_types->editable()) m_types->write(row, QStringLiteral("categ"), code);
    if (const int found = findCategory(code); found >= 0) {
        grdCategori1->goToCell(found, QStringLiteral("categ"));
        return;
    }
    host().context().dialogs().inform(MessageIcon::kNone, QString(), kNoSuchCategory);
    newCategory();
    const int added = grdCategori1->currentRowIndex();
    // If access was refused, no category was added, and the row that happens to be current must
    // not be overwritten.
    if (!editing() || added < 0) return;
    m_categories->write(added, QStringLiteral("categ"), code);
    // The code is filled in already, so the user is taken to the designation, the part still to be
    // typed.
    grdCategori1->goToCell(added, QStringLiteral("design"));
    grdCategori1->setFocus();
}

void ChoixTypes::typesCellLeft(const QModelIndex& left) {
    // Moves made while the dialog is hidden, or by the methods that hold m_checking, are not the
    // user leaving a cell and start no check.
    if (m_checking || !isVisible()) return;
    if (m_types->fieldAt(left.column()) == QLatin1String("categ")) checkCategory(left.row());
}

void ChoixTypes::chooseAt(const QModelIndex& index) {
    // With choosesOnlyWhileViewing set, a double-click during editing is left to the cell instead
    // of closing the dialog.
    if (!index.isValid() || (choosesOnlyWhileViewing && editing())) return;
    // The cell left first, with its checks, as a move to the code cell does.
    if (m_types->fieldAt(index.column()) != QLatin1String("type"))
        grdTypes3->goToCell(index.row(), QStringLiteral("type"));
    ok();
}

// The code comes from the types list's current row, whichever column is current; the categories
// list has no say in it.
QString ChoixTypes::chosenCode() {
    return m_types->text(grdTypes3->currentRowIndex(), QStringLiteral("type"));
}

}  // namespace gardalis::recordform
