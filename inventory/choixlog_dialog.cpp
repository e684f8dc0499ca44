/*
 * Lets the user assign software titles to one machine: a title double-clicked in the upper grid
 * becomes a row of the lower one, where rows can also be marked for removal. The machine is taken
 * from the context when the form opens, and the tables, filter and models are set up after the
 * access checks. Assignments and marks stay pending in the instalog view until ok commits them;
 * any other way out releases the form, and releasing reverts them. While the form for a new title
 * is open the window is hidden, and titleFormGone brings it back with its lists read again.
 */
#include "inventory/choixlog_dialog.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <array>
#include <optional>
#include <utility>

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "core/definitions.h"
#include "platform/forms/caption_bar.h"
#include "recordform/key_lookup.h"
#include "recordform/data_folder_step.h"
#include "recordform/record_form_set.h"

namespace gardalis::inventory {

using namespace recordform;

namespace {

using forms::MessageIcon;

constexpr QSize kDialogSize(580, 470);

QString cellText(const xbase::Row& row, const char* field) {
    auto text = row.text(field);
    // A field that cannot be read shows as an empty cell rather than stopping the list.
    return text ? QString::fromStdString(*text) : QString();
}

QTableView* readOnlyGrid(QWidget* parent, const QString& name, const QRect& at) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setGeometry(at);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(20);
    return grid;
}

QLabel* caption(QWidget* parent, const QString& name, const QString& text, const QRect& at) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(at);
    return label;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& at) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(at);
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter in a grid could
    // then press one of them.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The dialog's window: its close box (and Esc, which closes a dialog)
// leaves without writing, through the form. Window managers keep their
// minimise and maximise buttons whatever a window's hints say (openbox
// does), so the window is frameless: it draws its own caption bar, with
// its close box alone, and a border.
class ChoixlogWindow : public QDialog {
public:
    // The window has no parent widget and keeps a reference to its form, which owns it. The form
    // is still being constructed at this point, so it is stored here and used only from later
    // events.
    explicit ChoixlogWindow(ChoixlogDialog& form)
        : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_form(form) {
        setWindowTitle(QStringLiteral("Logiciels"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);  // inside the border
        layout->setSpacing(0);
        // The window takes the size its layout asks for and cannot be resized, so sizeHint in
        // centre is its real size.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto* bar = new forms::CaptionBar(this);
        auto* barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(0, 0, 3, 0);
        barLayout->addStretch(1);
        closeBox = new QToolButton(bar);
        closeBox->setObjectName(QStringLiteral("CloseBox"));
        closeBox->setText(QStringLiteral("×"));
        closeBox->setFont(bar->font());
        QPalette light = closeBox->palette();
        light.setColor(QPalette::ButtonText, light.color(QPalette::HighlightedText));
        closeBox->setPalette(light);
        closeBox->setAutoRaise(true);
        // Without focus, the box is not a stop for the Tab key and a click on it leaves the focus
        // in the grids.
        closeBox->setFocusPolicy(Qt::NoFocus);
        closeBox->setAccessibleName(QStringLiteral("Fermer"));
        barLayout->addWidget(closeBox);
        connect(closeBox, &QToolButton::clicked, this, [this] { m_form.closeWithoutWriting(); });
        body = new QWidget(this);
        body->setObjectName(QStringLiteral("Body"));
        body->setFixedSize(kDialogSize);
        layout->addWidget(bar);
        layout->addWidget(body);
    }

    QToolButton* closeBox = nullptr;
    QWidget* body = nullptr;  // the dialog's controls

    void placeAt(const QPoint& at) {
        // The place is kept as well as applied, for the second move made in event.
        m_place = at;
        move(at);
    }

protected:
    // A frameless window's place as the window manager first reports it
    // can be that of the frame it makes before it moves it (0, 0): once
    // the window is active, the place is said again, so that what the
    // window believes is where it is.
    bool event(QEvent* event) override {
        // The place is emptied as it is used, so this happens on the first activation alone; later
        // ones leave the window where the user has put it.
        if (event->type() == QEvent::WindowActivate && m_place) move(*std::exchange(m_place, std::nullopt));
        return QDialog::event(event);
    }
    void closeEvent(QCloseEvent* event) override {
        // Qt must not close the window by itself: the form would stay alive behind a hidden
        // window. Releasing the form is what ends the dialog.
        event->ignore();
        m_form.closeWithoutWriting();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Left to QDialog, Esc would reject the dialog, which hides the window without releasing
        // the form.
        if (event->key() == Qt::Key_Escape) {
            m_form.closeWithoutWriting();
            return;
        }
        QDialog::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        QDialog::paintEvent(event);
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Shadow));
        // A pen one pixel wide draws the right and bottom edges just outside the rectangle it is
        // given, so both are drawn in by one. The layout's margin of 1 keeps the contents off this
        // line.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    ChoixlogDialog& m_form;
    std::optional<QPoint> m_place;  // where the window goes, until it is there
};

// Only the window is built here. The tables are opened in opened, once the machine and the access
// rights are known.
ChoixlogDialog::ChoixlogDialog(core::AppContext& ctx)
    : m_ctx(ctx), m_session(ctx.fileSystem()), m_window(std::make_unique<ChoixlogWindow>(*this)) {
    buildWindow();
}

ChoixlogDialog::~ChoixlogDialog() {
    // The grids let go of their models before the models and views go.
    if (grdLogiciel) grdLogiciel->setModel(nullptr);
    if (grdInstalog) grdInstalog->setModel(nullptr);
}

QWidget* ChoixlogDialog::window() const {
    return m_window.get();
}

void ChoixlogDialog::buildWindow() {
    m_window->setObjectName(QStringLiteral("choixlog"));
    closeBox = m_window->closeBox;
    // Positions below are relative to the body, which starts under the caption bar, so the bar's
    // height does not enter into them.
    QWidget* w = m_window->body;
    label1 = caption(w, QStringLiteral("Label1"), kChooseTitleText, {10, 8, 560, 18});
    grdLogiciel = readOnlyGrid(w, QStringLiteral("grdLogiciel"), {10, 28, 560, 200});
    grdLogiciel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdLogiciel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    label2 = caption(w, QStringLiteral("Label2"), QStringLiteral("Logiciels affectés :"), {10, 236, 140, 18});
    text1 = new QLineEdit(w);
    text1->setObjectName(QStringLiteral("Text1"));
    text1->setGeometry(150, 234, 40, 20);
    text1->setReadOnly(true);
    // The count is for display: it can be neither typed in nor reached with Tab.
    text1->setFocusPolicy(Qt::NoFocus);
    text1->setAccessibleName(QStringLiteral("Nombre de logiciels affectés"));
    label3 = caption(w, QStringLiteral("Label3"), kUnassignText, {10, 258, 560, 18});
    grdInstalog = readOnlyGrid(w, QStringLiteral("grdInstalog"), {10, 278, 300, 180});
    grdInstalog->horizontalHeader()->hide();  // no header row
    grdInstalog->verticalHeader()->hide();    // no record marker
    grdInstalog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdInstalog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdInstalog->horizontalHeader()->setStretchLastSection(true);
    command1 = button(w, QStringLiteral("Command1"), QStringLiteral("Ok"), {320, 278, 250, 26});
    command2 = button(w, QStringLiteral("Command2"), QStringLiteral("Créer une nouvelle fiche logiciel"),
                      {320, 312, 250, 30});
    command3 = button(w, QStringLiteral("Command3"), QStringLiteral("Annuler"), {320, 432, 250, 26});
    connectControls();
}

void ChoixlogDialog::connectControls() {
    // The result can be dropped because ok has already shown the error and left the dialog open.
    connect(command1, &QPushButton::clicked, this, [this] { static_cast<void>(ok()); });
    connect(command2, &QPushButton::clicked, this, [this] { createTitle(); });
    connect(command3, &QPushButton::clicked, this, [this] { cancelCurrent(); });
    connect(grdLogiciel, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { assign(index.row()); });
}

void ChoixlogDialog::centre() {
    const QSize screen = m_ctx.screen().fullScreenSize();
    const QSize size = m_window->sizeHint();
    // On a screen 1920 wide, a window 582 wide starts at 669. On one 500 wide the sum gives -41,
    // which becomes 0 so that the left edge stays in view; the height works the same way.
    m_window->placeAt({std::max(0, (screen.width() - size.width()) / 2),
                       std::max(0, (screen.height() - size.height()) / 2)});
}

// ------------------------------------------------------------ opening

void ChoixlogDialog::opened() {
    // Taken once at opening, so a later change of the shared variable does not move this dialog to
    // another machine. Blanks are trimmed for the test alone and stay in the value.
    m_machine = m_ctx.vars().matos;
    if (m_machine.trimmed().isEmpty()) {
        m_ctx.dialogs().inform(MessageIcon::kExclamation, QStringLiteral("Gardalis"),
                               QStringLiteral("Aucune machine n'est désignée : les logiciels ne peuvent pas "
                                              "être affectés."));
        release();
        return;
    }
    // This step comes before the access test, which concerns the data folder it deals with. Each
    // check that fails releases the form and leaves opened at once.
    if (!recordform::runDataFolderStep(m_ctx)) {
        release();
        return;
    }
    // Assigning changes the machines' software: a run without full access
    // to this data folder cannot, whoever opens the dialog.
    if (!m_ctx.fullAccess()) {
        m_ctx.dialogs().inform(MessageIcon::kStop, QString(), recordform::kNoAccess);
        release();
        return;
    }
    if (!openTables()) {
        release();
        return;
    }
    // The window is placed and the lists filled only when all the tables are open, as both grids
    // need their models by then.
    centre();
    refreshLists();
}

bool ChoixlogDialog::openTables() {
    auto open = [this](const char* table, const char* alias, const char* order) -> xbase::View* {
        const std::string wanted = m_ctx.dataFile(std::string(table) + ".dbf");
        // The file is looked up whatever the case of its name. When it is not found the wanted
        // path is opened anyway, so that the failure comes from the session and is shown like the
        // others.
        auto found = xbase::findFileAnyCase(m_ctx.fileSystem(), wanted);
        xbase::ViewOptions options;
        const core::TableDef* def = core::findTable(table);
        options.keyedFirstField = def && def->keyed;
        auto view = m_session.open(found ? *found : wanted, alias, options);
        xbase::Status st = view.status();
        // An empty order name means none is set, and the view keeps the order it was opened with.
        if (view && *order) st = (*view)->setOrder(order);
        if (!st) {
            showError(st);
            return nullptr;
        }
        return *view;
    };
    // Each table is opened only if the one before it was, so the user sees one error at most and
    // the test of the last view stands for all four.
    m_logiciel = open("logiciel", "logiciel", "");
    m_types = m_logiciel ? open("types", "types", "type") : nullptr;
    m_instalog = m_types ? open("instalog", "instalog", "") : nullptr;
    // A second view of logiciel, ordered on reflog, finds the titles of the assigned rows. Using
    // the first view would mix these lookups with the list shown in the upper grid.
    m_logiciel1 = m_instalog ? open("logiciel", "logiciel1", "reflog") : nullptr;
    if (!m_logiciel1) return false;
    const std::string machine = fullWidth(*m_instalog, "ref_matos", m_machine.toStdString());
    // From here on the view lists the rows of this machine alone, so the count and the lower grid
    // need no test of their own.
    xbase::Status st = m_instalog->setFilter({{"ref_matos", xbase::CompareOp::kEqual, machine, {}}});
    // Marked rows stay listed, marked, until the rows are taken again.
    if (st) st = m_instalog->setShowDeleted(true);
    if (!st) {
        showError(st);
        return false;
    }
    makeLists();
    return true;
}

void ChoixlogDialog::makeLists() {
    // The columns are functions called with a row, and they use this form's views; the models must
    // therefore go before the views do.
    m_titles = std::make_unique<ViewRowsModel>(
        *m_logiciel,
        std::vector<RowsColumn>{
            {QStringLiteral("Ref"), [](const xbase::Row& r) { return cellText(r, "reflog"); }},
            {QStringLiteral("Titre"), [](const xbase::Row& r) { return cellText(r, "titre"); }},
            {QStringLiteral("Version"), [](const xbase::Row& r) { return cellText(r, "version"); }},
            {QStringLiteral("Type"),
             [this](const xbase::Row& r) {
                 // The row holds a type code; what is shown is the design text found for it in the
                 // types table.
                 const std::string code = textOf(r, "type");
                 return QString::fromStdString(textByKey(*m_types, "type", code, "design"));
             }}},
        false);
    m_assigned = std::make_unique<ViewRowsModel>(
        *m_instalog,
        std::vector<RowsColumn>{{QString(), [this](const xbase::Row& r) {
                                     const std::string title = textOf(r, "ref_log");
                                     return QString::fromStdString(textByKey(*m_logiciel1, "reflog", title, "titre"));
                                 }}},
        true);
    grdLogiciel->setModel(m_titles.get());
    // The widths add up to 530, inside the 560 of the grid, which leaves 30 for the row header and
    // the scroll bar.
    for (int c = 0; c < 4; ++c) grdLogiciel->setColumnWidth(c, std::array{50, 230, 80, 170}[size_t(c)]);
    grdInstalog->setModel(m_assigned.get());
    // Column 0 holds the mark. The title after it takes the rest of the width, since the last
    // section stretches.
    grdInstalog->setColumnWidth(0, 22);
    // A mark alters the number of titles that remain assigned, so the count is worked out again at
    // each change.
    connect(m_assigned.get(), &ViewRowsModel::markChanged, this, [this](int) {
        showCount();
        firstAssignedRow();
    });
    connect(m_assigned.get(), &ViewRowsModel::markRefused, this, [this](const xbase::Status& st) { showError(st); });
}

void ChoixlogDialog::activated() {
    // Back from the software form: a title made there is listed.
    if (m_titles) refreshLists();
}

void ChoixlogDialog::releasing() {
    // A title form still open goes with the dialog, as it would otherwise have no dialog to come
    // back to.
    if (m_titleForm) m_titleForm->release();
    // The grids drop their models first, because the models are destroyed just below and a grid
    // would keep pointing at them.
    grdLogiciel->setModel(nullptr);
    grdInstalog->setModel(nullptr);
    m_titles.reset();
    m_assigned.reset();
    // Whatever was not written by "Ok" goes with the dialog.
    if (m_instalog) {
        // After a successful "Ok" the changes are already written, so this undoes nothing; after
        // any other exit it drops the pending assignments and marks.
        if (xbase::Status st = m_instalog->revertAll(); !st) showError(st);
    }
}

// ------------------------------------------------------------ lists

void ChoixlogDialog::refreshLists() {
    if (!m_titles) return;
    // A failure in one list is shown and does not keep the other from being read. Testing m_titles
    // is enough for both, since the two models are made and dropped together.
    if (xbase::Status st = m_titles->reload(); !st) showError(st);
    if (xbase::Status st = m_assigned->reload(); !st) showError(st);
    showCount();
    firstAssignedRow();
}

int ChoixlogDialog::assignedCount() const {
    // Rows marked for removal are left out although they are still listed: three rows with one
    // marked give 2.
    return m_assigned ? m_assigned->unmarkedCount() : 0;
}

void ChoixlogDialog::showCount() {
    text1->setText(QString::number(assignedCount()));
}

void ChoixlogDialog::firstAssignedRow() {
    // The text column is chosen so that the current cell is not the tick box. An empty list gets
    // an invalid index, which leaves no current row.
    grdInstalog->setCurrentIndex(m_assigned && m_assigned->rowCount() > 0
                                     ? m_assigned->index(0, m_assigned->firstTextColumn())
                                     : QModelIndex());
}

void ChoixlogDialog::showError(const xbase::Status& status) {
    m_ctx.dialogs().inform(MessageIcon::kStop, QStringLiteral("Gardalis"),
                           QString::fromStdString(status.message()));
}

// ------------------------------------------------------------ operations

// No test for a pair that exists: assigning a title twice lists it twice.
void ChoixlogDialog::assign(int titleRow) {
    if (!m_titles) return;
    const xbase::RowHandle title = m_titles->rowAt(titleRow);
    // No row at that position, or one that cannot be had, makes the call do nothing.
    if (!title) return;
    const std::string reflog = textOf(*title, "reflog");
    // The row is added to the view and not yet to the file: ok writes it, and cancelCurrent or
    // closing takes it back. On a failure both lists stay as they were.
    xbase::Status st = m_instalog->insert({{"ref_log", reflog}, {"ref_matos", m_machine.toStdString()}});
    if (!st) {
        showError(st);
        return;
    }
    if (xbase::Status built = m_assigned->rebuild(); !built) showError(built);
    showCount();
    firstAssignedRow();
}

void ChoixlogDialog::markAssigned(int row, bool marked) {
    if (!m_assigned) return;
    // Goes through the model as a tick by the user does, so the same markChanged or markRefused
    // signal follows and the count stays right.
    m_assigned->setData(m_assigned->index(row, 0), marked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

bool ChoixlogDialog::ok() {
    // With nothing pending the dialog simply closes. False means the commit failed and the dialog
    // is still open.
    if (m_instalog && m_instalog->hasChanges()) {
        if (xbase::Status st = m_instalog->commit(); !st) {
            // Nothing is written; the rows stay pending for another try.
            showError(st);
            return false;
        }
    }
    release();
    return true;
}

// Undoes the pending change of one row, a new assignment or a mark, and leaves the dialog open
// with the other rows still pending.
void ChoixlogDialog::cancelCurrent() {
    if (!m_assigned) return;
    const QModelIndex current = grdInstalog->currentIndex();
    // Without a current row the first one is taken; a none id means there is no row to undo.
    const xbase::RowId row = m_assigned->idAt(current.isValid() ? current.row() : 0);
    if (!row.isNone()) {
        xbase::Status st = m_instalog->goTo(row);
        // revert acts on the view's current row, so it must not run when the move to the wanted
        // row failed.
        if (st) st = m_instalog->revert();
        if (!st) showError(st);
    }
    if (xbase::Status built = m_assigned->rebuild(); !built) showError(built);
    showCount();
    firstAssignedRow();
}

void ChoixlogDialog::closeWithoutWriting() {
    // Nothing is undone here: the pending rows are reverted in releasing, which serves every way
    // of closing.
    release();
}

// The dialog steps aside while the software form is open, so that the
// form takes input; it comes back, its lists read again, when the form
// closes.
void ChoixlogDialog::createTitle() {
    // One title form at a time: while it is open a second request is ignored.
    if (m_titleForm) return;
    forms::Form* form = core::openNamedForm(m_ctx, core::kLogivrn);
    // A form can release itself while opening, as this one does when a check fails. The dialog
    // must not be hidden then, since the signal that shows it again would already have passed.
    if (!form || form->isReleased()) return;
    m_titleForm = form;
    m_window->hide();
    // The connection is made at each call and kept between calls; the unique type prevents a
    // second one, which would bring the window back twice. It needs a member function, as Qt
    // cannot compare lambdas.
    connect(&m_ctx.forms(), &forms::FormRegistry::formReleased, this, &ChoixlogDialog::titleFormGone,
            Qt::UniqueConnection);
}

void ChoixlogDialog::titleFormGone(const forms::Form* form) {
    // The registry announces the release of any form, so all but the awaited one are passed over.
    // Nothing is shown again if this dialog is itself released or the application is shutting
    // down.
    if (isReleased() || !m_titleForm || form != m_titleForm.data() || m_ctx.forms().isShutDown()) return;
    // Cleared before the window returns, so that createTitle can open the form again.
    m_titleForm = nullptr;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    refreshLists();
}

ChoixlogDialog* openChoixlog(core::AppContext& ctx, const QString& machine) {
    // Must be set before the form is opened, because opened reads the machine from there and gives
    // up when it is blank.
    ctx.vars().matos = machine;
    // The cast gives null when no form was opened or when the name stands for a form of another
    // type, so callers have to test the result.
    return dynamic_cast<ChoixlogDialog*>(core::openNamedForm(ctx, core::kChoixlog));
}

}  // namespace gardalis::inventory
