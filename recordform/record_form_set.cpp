/*
 * Carries a record form from opening its tables to releasing them: builds the two-page window,
 * wires buttons and keys, and keeps the list, the record page and the counts in step with the
 * current row. The main view and its row source must exist before the window is built, as the
 * filter panel and the grid work on them. Form activation, the record page coming to the front and
 * row moves in the filter panel lead to refresh(). m_mode and m_deletionMode decide how far
 * refreshing, reloading and closing may go. Counting is tracked by two due flags, since the list
 * may count its rows later.
 */
#include "recordform/record_form_set.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTabBar>

#include "recordform/picture_button.h"
#include "recordform/screen_fit.h"
#include "core/context/app_context.h"
#include "core/context/errors.h"

namespace gardalis::recordform {

namespace {

using forms::MessageIcon;

const QColor kShownTab(255, 255, 0);
const QColor kOtherTab(0, 0, 0);
const QColor kWhite(255, 255, 255);
// Data sessions open at once beyond which the user is warned off.
constexpr int kFarFromOrigin = 8;

}  // namespace

RecordFormSet::RecordFormSet(core::AppContext& ctx) : m_ctx(ctx), m_session(ctx.fileSystem()) {}

// m_listPage is a plain pointer into the window's widget tree. Members are destroyed in reverse
// order of declaration, so the window goes before m_rows and m_session.
RecordFormSet::~RecordFormSet() {
    // The list lets go of the views before they close.
    if (m_listPage) m_listPage->grid->unbind();
}

// Null until buildWindow() has run, and still null when the tables could not be opened.
QWidget* RecordFormSet::window() const {
    return m_window.get();
}

// The default rule ignores the row. The grid reaches it through the lambda set in
// frameworkInitialise(), so an override in an instance takes effect without further wiring.
QColor RecordFormSet::rowBackground(const grid::RowData&) const {
    return kWhite;
}

// ------------------------------------------------------------ opening

void RecordFormSet::opened() {
    // A failed opening releases the form before a window exists, which is why releasing() tests
    // its pointers.
    if (!openData()) {
        release();
        return;
    }
    buildWindow();
    // A refusal by beforeInit() skips the initialise step alone; afterInit() still runs, so an
    // override of it cannot assume that the grid is bound.
    if (beforeInit()) initialiseStep();
    afterInit();
}

bool RecordFormSet::openData() {
    // Taken first because the messages below and buildWindow() read the caption and the plain flag
    // from this copy.
    m_definition = definition();
    if (!checkDataFolder()) return false;
    auto main = openDataEnvironment(m_session);
    // Two failures end here: an error status, whose message is shown, and a successful result
    // holding a null view, reported as "aucune table".
    if (!main || !*main) {
        const std::string why = main ? std::string("aucune table") : main.status().message();
        m_ctx.dialogs().inform(MessageIcon::kStop, core::kErrorTitle,
                               QStringLiteral("Le formulaire « %1 » ne peut pas ouvrir sa table :\n%2")
                                   .arg(m_definition.caption, QString::fromStdString(why)));
        return false;
    }
    m_main = *main;
    m_rows = std::make_unique<grid::RowSource>(*m_main);
    // An unreadable index does not stop the opening: the user is told and openData() still returns
    // true.
    if (const xbase::Status problem = m_rows->indexProblem(); !problem) {
        m_ctx.dialogs().inform(
            MessageIcon::kInformation, QStringLiteral("Gardalis"),
            QStringLiteral("L'index de la table « %1 » est illisible (%2) : la liste se trie en mémoire "
                           "jusqu'à la prochaine réindexation.")
                .arg(m_rows->tableName(), QString::fromStdString(problem.message())));
    }
    return true;
}

void RecordFormSet::buildWindow() {
    m_window = std::make_unique<RecordFormWindow>();
    // The pages are created without a parent; addTab() hands them to the tab widget, so the window
    // deletes them and the two members merely point at them.
    m_listPage = new ListPage(*this);
    m_recordPage = new RecordPage;
    m_window->pageframe()->addTab(m_listPage, QStringLiteral("Mode Tableau"));
    m_window->pageframe()->addTab(m_recordPage, QStringLiteral("Mode Fiche"));
    FilterPanel::Hooks hooks;
    hooks.runFilter = [this] { applyFilter(); };
    hooks.rowMoved = [this] { refresh(); };
    hooks.filterWhileTyping = m_definition.plain;
    m_filter = std::make_unique<FilterPanel>(*m_listPage, *m_rows, m_ctx.dialogs(), hooks);
    buildListPage(*m_listPage);
    buildRecordPage(*m_recordPage);
    // Connected last: adding the first tab already makes QTabWidget emit currentChanged, and
    // pageChanged() would then run on a half-built form.
    connectControls();
}

void RecordFormSet::frameworkInitialise() {
    // The run cannot be ended from under a record form: the welcome screen,
    // or the last record form's release, gives the close box back.
    if (forms::FormHost* host = m_ctx.forms().host()) host->setCloseBoxShown(false);
    m_window->setWindowTitle(m_definition.caption + QStringLiteral(" - Répertoire : ") + m_ctx.choix());
    // Must come before the grid's width scale is set below, because that ratio is read from the
    // m_fit computed here. The instance's own controls are already placed, so they are fitted too.
    fitToScreen();
    if (xbase::Status st = m_main->setShowDeleted(false); !st) showError(st);
    m_filter->reset();
    gateByAccess();
    xbase::Status st = m_main->top();
    grid().setWidthScale(m_fit.ratio());
    // Binding is tried only if moving to the first row succeeded, so a single message reports
    // whichever of the two steps failed first.
    if (st) st = grid().bind(*m_rows, m_definition.columnCaptions);
    if (!st) showError(st);
    grid().setRowColour([this](const grid::RowData& row) { return rowBackground(row); });
    // The table's first field is taken as the record's key and bound to txtref, so an instance's
    // table must have its key in first position.
    const QString key = QString::fromStdString(m_main->description().field(0).name);
    if (xbase::Status bound = m_recordPage->bind(m_recordPage->txtref, *m_main, key); !bound)
        showError(bound);
    // Asks for both counts. If the grid has not finished counting, they stay due until its
    // rowsCounted signal arrives.
    recount(true);
    applyMode(*m_recordPage, Mode::kView, kEditBackground);
    nameUncaptionedControls(*m_window);
    refresh();
}


// To the room the form is shown in: below the main window's menu bar, or
// inside a window manager's frame, the whole screen would put the bottom
// of the form out of sight.
void RecordFormSet::fitToScreen() {
    const QSize screen = m_ctx.screen().formArea(insideMainWindow());
    m_window->setFixedSize(screen);
    m_window->move(0, 0);
    m_fit = fitRecordForm({m_window.get(), {m_listPage, m_recordPage}, {m_listPage->filterToggle}}, screen);
    // Publishes the size the window really has, read back after fitting, in the run's shared
    // variables.
    m_ctx.vars().hauteur = m_window->height();
    m_ctx.vars().largeur = m_window->width();
}

// Runs once, at initialisation. applyButtonStates() sets cmdModif and cmdSuppr again by the same
// access test, but leaves cmdNelleFiche and cmdSupprFiche alone, so their access state comes from
// here.
void RecordFormSet::gateByAccess() {
    const bool full = m_ctx.fullAccess();
    for (QWidget* w : {static_cast<QWidget*>(m_recordPage->cmdModif),
                       static_cast<QWidget*>(m_recordPage->cmdNelleFiche),
                       static_cast<QWidget*>(m_recordPage->cmdSupprFiche),
                       static_cast<QWidget*>(m_listPage->cmdSuppr)})
        w->setEnabled(full);
}

// ------------------------------------------------------------ controls

void RecordFormSet::connectControls() {
    RecordFormWindow* w = m_window.get();
    connect(w->closeButton(), &QToolButton::clicked, this, [this] { close(); });
    // The window passes its own closing through the same close() as the button and gets the answer
    // back: false means the form stays open.
    w->onClose = [this] { return close(); };
    w->onKey = [this](QKeyEvent* event) { return handleKey(event); };
    connect(w->pageframe(), &QTabWidget::currentChanged, this, &RecordFormSet::pageChanged);
    connectListControls();
    connectRecordControls();
}

void RecordFormSet::connectListControls() {
    ListPage* p = m_listPage;
    connect(p->filterToggle, &QToolButton::clicked, this, [this] { toggleFilterMode(); });
    connect(p->cmdFiltrer, &QPushButton::clicked, this, [this] { applyFilter(); });
    connect(p->cmdSuppr, &QToolButton::clicked, this, [this] { enterDeletionMode(); });
    connect(p->cmdSuptout, &QToolButton::clicked, this, [this] { deleteAllShown(); });
    connect(p->cmdValid, &QToolButton::clicked, this, [this] { static_cast<void>(commitList()); });
    connect(p->cmdImpr, &QToolButton::clicked, this, [this] { printList(); });
    // Completes a recount() that found the rows uncounted; without a pending request
    // finishCounts() returns at once.
    connect(p->grid, &grid::RecordGrid::rowsCounted, this, [this] { finishCounts(); });
}

void RecordFormSet::connectRecordControls() {
    RecordPage* p = m_recordPage;
    connect(p->btnDeb, &QToolButton::clicked, this, [this] { goFirst(); });
    connect(p->btnPrec, &QToolButton::clicked, this, [this] { goPrevious(); });
    connect(p->btnSuiv, &QToolButton::clicked, this, [this] { goNext(); });
    connect(p->btnFin, &QToolButton::clicked, this, [this] { goLast(); });
    connect(p->cmdModif, &QToolButton::clicked, this, [this] { modify(); });
    connectNewControls();
    // The outcome is shown to the user by the save itself.
    connect(p->cmdValid, &QToolButton::clicked, this, [this] { static_cast<void>(save()); });
    connect(p->cmdAnnul, &QToolButton::clicked, this, [this] { cancel(); });
    connect(p->cmdSupprFiche, &QToolButton::clicked, this, [this] { deleteRecord(); });
    connect(p->cmdImpr, &QToolButton::clicked, this, [this] { printRecord(); });
}

// Returns whether the key was used up. End, Home, Left and Right count only with Alt, so that
// without it they keep their usual effect in the focused control; Page Up and Page Down are taken
// with or without modifiers.
bool RecordFormSet::handleKey(QKeyEvent* event) {
    if (m_definition.plain) return false;  // the plain form has no navigation keys
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
        case Qt::Key_End: if (alt) goLast(); return alt;
        case Qt::Key_Home: if (alt) goFirst(); return alt;
        case Qt::Key_PageDown: goNext(); return true;
        case Qt::Key_PageUp: goPrevious(); return true;
        case Qt::Key_Left: if (alt) showListPage(); return alt;
        case Qt::Key_Right: if (alt) showRecordPage(); return alt;
        default: return false;
    }
}

// ------------------------------------------------------------ activation and refresh

void RecordFormSet::activated() {
    activate();
}

// The form keeps its filter while another window is active: a list that
// changed behind the user's back could make a delete-all remove rows the
// user never saw.
void RecordFormSet::deactivated() {
    deactivate();
}

void RecordFormSet::activate() {
    // m_main is null before the opening and after the release, so an activation at either time
    // does nothing.
    if (!m_main || !beforeActivate()) return;
    // The comparison is strict: session number 8 passes silently and 9 is the first to bring the
    // warning.
    if (!m_definition.plain && sessionNumber() > kFarFromOrigin)
        m_ctx.dialogs().inform(MessageIcon::kInformation, QStringLiteral("Vous allez vous perdre"),
                               QStringLiteral("Ne vous éloignez pas trop du formulaire d'origine"));
    // Rows other users added meanwhile show on returning to the form (at
    // the first activation the opening has just read them).
    if (m_activatedBefore && m_mode == Mode::kView && !m_deletionMode) {
        reloadRows();
        recount(true);
    }
    m_activatedBefore = true;
    refresh();
}

void RecordFormSet::deactivate() {}

void RecordFormSet::refresh() {
    // Steps below may move the row or call hooks that ask for a refresh again; the flag turns such
    // a nested call into a no-op. The rollback clears it on every way out, including a refusal by
    // beforeRefresh().
    if (!m_main || m_refreshing) return;
    QScopedValueRollback guard(m_refreshing, true);
    if (!beforeRefresh()) return;
    // Reads the current row again: another user's change shows.
    if (xbase::Status st = m_main->refresh(); !st) showError(st);
    applyButtonStates();
    grid().showCurrentRow();
    // In edit mode the page holds what the user is typing, and loading the row would overwrite it.
    if (m_mode == Mode::kView) {
        if (xbase::Status st = m_recordPage->load(*m_main); !st) showError(st);
    }
    if (m_rows->counted()) finishCounts();
    showCounts();
    afterRefresh();
}

void RecordFormSet::refreshSet() {
    refresh();
}

// An empty list is tested before the mode, so navigation, printing and changing go off even in
// edit mode. With rows present, edit mode returns early and leaves the buttons as the mode change
// set them.
void RecordFormSet::applyButtonStates() {
    RecordPage* r = m_recordPage;
    const bool rows = m_rows->hasRows();
    const bool full = m_ctx.fullAccess();
    QWidget* navigation[] = {r->btnDeb, r->btnPrec, r->btnSuiv, r->btnFin};
    if (!rows) {
        for (QWidget* w : navigation) w->setEnabled(false);
        for (QWidget* w : {static_cast<QWidget*>(r->cmdModif), static_cast<QWidget*>(r->cmdImpr),
                           static_cast<QWidget*>(m_listPage->cmdImpr),
                           static_cast<QWidget*>(m_listPage->cmdSuppr)})
            w->setEnabled(false);
        return;
    }
    if (m_mode != Mode::kView) return;
    for (QWidget* w : navigation) w->setEnabled(true);
    r->cmdImpr->setEnabled(true);
    m_listPage->cmdImpr->setEnabled(!m_deletionMode);
    r->cmdModif->setEnabled(full);
    m_listPage->cmdSuppr->setEnabled(full);
}

void RecordFormSet::reloadRows() {
    if (xbase::Status st = grid().reload(); !st) showError(st);
}

void RecordFormSet::recount(bool total) {
    m_countsDue = true;
    // Requests add up: recount(true) followed by recount(false) before the rows are counted still
    // leaves the total due, and one finishCounts() serves both.
    m_totalDue = m_totalDue || total;
    if (m_rows->counted()) finishCounts();
}

void RecordFormSet::finishCounts() {
    if (!m_countsDue || !m_rows) return;
    const bool total = m_totalDue;
    // Cleared before the counting and the signal, so a countsChanged listener that calls counts()
    // gets the values without starting the work again.
    m_countsDue = m_totalDue = false;
    m_counts.shown = m_rows->rowCount();
    if (total) {
        // The total needs a separate pass over the table, so it is made only when asked for. If it
        // fails, the previous total stays, while the new shown count is still displayed and
        // signalled.
        auto all = m_rows->countAll();
        if (all) m_counts.total = int(*all);
        else showError(all.status());
    }
    showCounts();
    emit countsChanged(m_counts);
}

Counts RecordFormSet::counts() {
    finishCounts();
    return m_counts;
}

void RecordFormSet::showCounts() {
    m_listPage->text7->setText(QString::number(m_counts.shown));
    m_listPage->text8->setText(QString::number(m_counts.total));
}

// ------------------------------------------------------------ pages

void RecordFormSet::showListPage() {
    QTabWidget* frame = m_window->pageframe();
    const int index = frame->indexOf(m_listPage);
    if (!frame->isTabEnabled(index)) return;
    // setCurrentIndex() emits nothing when the page is already in front, so the activation step is
    // called directly. Otherwise the tab change reaches it through pageChanged(), and it runs once
    // either way.
    if (frame->currentIndex() == index) listPageActivationStep();
    else frame->setCurrentIndex(index);
}

void RecordFormSet::showRecordPage() {
    QTabWidget* frame = m_window->pageframe();
    const int index = frame->indexOf(m_recordPage);
    if (!frame->isTabEnabled(index)) return;
    if (frame->currentIndex() == index) recordPageActivation();
    else frame->setCurrentIndex(index);
}

void RecordFormSet::pageChanged(int index) {
    // Compares widgets rather than positions, so the order of the tabs does not matter; an index
    // of -1 gives a null page that matches neither.
    QWidget* page = m_window->pageframe()->widget(index);
    if (page == m_listPage) listPageActivationStep();
    else if (page == m_recordPage) recordPageActivation();
}

void RecordFormSet::colourTabs(int shown) {
    QTabBar* bar = m_window->pageframe()->tabBar();
    for (int i = 0; i < bar->count(); ++i) bar->setTabTextColor(i, i == shown ? kShownTab : kOtherTab);
}

void RecordFormSet::frameworkListPageActivation() {
    colourTabs(m_window->pageframe()->indexOf(m_listPage));
    grid().setFocus();
    // These buttons are switched by page as well as by mode; recordPageActivation() shows them
    // again when not in edit mode.
    m_recordPage->cmdModif->hide();
    m_recordPage->cmdNelleFiche->hide();
    m_recordPage->cmdSupprFiche->show();
    m_listPage->cmdSuppr->show();
    setTip(m_listPage->cmdImpr, kPrintListTip);
}

void RecordFormSet::recordPageActivation() {
    colourTabs(m_window->pageframe()->indexOf(m_recordPage));
    // Edit mode swaps the buttons: delete is offered while editing, modify and new while viewing.
    const bool edit = m_mode == Mode::kEdit;
    m_recordPage->cmdModif->setVisible(!edit);
    m_recordPage->cmdNelleFiche->setVisible(!edit);
    m_recordPage->cmdSupprFiche->setVisible(edit);
    m_listPage->cmdSuppr->hide();
    m_listPage->cmdSuptout->hide();
    setTip(m_recordPage->cmdImpr, kPrintRecordTip);
    // The current row may have changed while the list was in front; in view mode this loads it
    // into the page.
    refresh();
}

// ------------------------------------------------------------ closing

bool RecordFormSet::close() {
    // An edit or a deletion must first be saved or cancelled; the false result tells the window
    // not to close.
    if (m_mode == Mode::kEdit || m_deletionMode) return false;
    release();
    return true;
}

// Whatever is pending goes: closing never writes half an edit.
void RecordFormSet::releasing() {
    // The order matters: locks are given up while the views are still open, and the grid lets go
    // before the session closes them. m_main is then nulled, which makes a late activate() or
    // refresh() return at once.
    if (m_rows) m_rows->unlockLocked();
    if (m_listPage) m_listPage->grid->unbind();
    m_session.closeAll();
    m_main = nullptr;
    giveBackCloseBox();
    afterRelease();
}

// Once no record form is left, the main window can be closed again.
void RecordFormSet::giveBackCloseBox() {
    forms::FormHost* host = m_ctx.forms().host();
    if (!host) return;
    // This form may still be listed while it releases, so it is skipped. With two record forms
    // open, releasing the first finds the second and returns; releasing the second finds none and
    // restores the close box.
    for (forms::Form* form : m_ctx.forms().openForms())
        if (form != this && !form->isReleased() && dynamic_cast<RecordFormSet*>(form)) return;
    host->setCloseBoxShown(true);
}

// ------------------------------------------------------------ services

forms::Dialogs& RecordFormSet::dialogs() {
    return m_ctx.dialogs();
}

void RecordFormSet::setSelectedField(const QString& field) {
    m_filter->setSelectedField(field);
}

// The grid knows only its host; a column chosen there is passed on to the filter panel as a
// condition on that field.
void RecordFormSet::chooseFilterCondition(const QString& field, const QString& caption) {
    m_filter->assign(field, caption);
}

bool RecordFormSet::recordPageEnabled() const {
    const QTabWidget* frame = m_window->pageframe();
    // Deletion mode rules the record page out even while its tab is enabled.
    return !m_deletionMode && frame->isTabEnabled(frame->indexOf(m_recordPage));
}

void RecordFormSet::showError(const xbase::Status& status) {
    core::showNumberedError(m_ctx.dialogs(), status);
}

// Tells the user of the refusal itself, so a caller simply stops on false without a message of its
// own.
bool RecordFormSet::mayChange() {
    if (m_ctx.fullAccess()) return true;
    m_ctx.dialogs().inform(MessageIcon::kStop, QString(), kNoAccess);
    return false;
}

}  // namespace gardalis::recordform
