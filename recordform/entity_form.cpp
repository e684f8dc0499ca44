/*
 * Carries out the steps that entity record forms share, at fixed points of the base form set's
 * life. At init the quick-filter lists and the filter tooltip take their filter-off state, on
 * activation the lists are read again, after a refresh the lookups show their related data, and at
 * release the elements go before the base class continues. Init, refresh and filter toggle end by
 * calling a hook for the derived form. The lookups and price pairs are owned here, so the pointers
 * handed to the derived form are good only until releasing runs.
 */
#include "recordform/entity_form.h"

#include <QFile>
#include <QMouseEvent>

#include "core/context/app_context.h"
#include "core/definitions.h"
#include "grid/cell_text.h"
#include "platform/forms/cursor_files.h"
#include "platform/forms/shell_opener.h"
#include "platform/report/view_row_source.h"
#include "recordform/data_folder_step.h"
#include "recordform/form_services.h"

namespace gardalis::recordform {

namespace {

using forms::MessageIcon;

}  // namespace

// The "what's this" pointer when the program's pictures are not there.
QCursor helpPointer() {
    QFile file(QStringLiteral(":/pictures/help.cur"));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return forms::cursorFromCur(bytes, QCursor(Qt::WhatsThisCursor));
}

DrillLabel::DrillLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setCursor(helpPointer());
    setToolTip(kDrillTip);
}

void DrillLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A release outside the label, after the pointer was dragged off it, does not count as a
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void DrillLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    // Qt delivers the first press and release before the double click, so clicked has already been
    // emitted when doubleClicked is.
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

EntityFormSet::~EntityFormSet() = default;

// ------------------------------------------------------------ data

// choix as repertoire.mem holds it (asked for when that file is missing),
// and the machines table in it; else the form does not open, while the
// other forms and their edits stay.
bool EntityFormSet::checkDataFolder() {
    return runDataFolderStep(context());
}

xbase::Result<xbase::View*> EntityFormSet::openTable(xbase::Session& session, const QString& table,
                                                     const QString& alias, xbase::Buffering buffering,
                                                     xbase::RowLocking locking) {
    xbase::FileSystem& fs = context().fileSystem();
    const std::string wanted = context().dataFile(table.toStdString() + ".dbf");
    // The file is looked up whatever the case of its name. When none is found, the wanted path is
    // still passed on, and session.open is left to report the failure to the caller.
    auto found = xbase::findFileAnyCase(fs, wanted);
    xbase::ViewOptions options;
    options.buffering = buffering;
    options.locking = locking;
    // The key of a keyed table holds even when its orders are built in memory.
    const core::TableDef* def = core::findTable(table.toStdString());
    // A table that findTable does not know is opened as one without a key.
    options.keyedFirstField = def && def->keyed;
    return session.open(found ? *found : wanted, alias.toStdString(), options);
}

// ------------------------------------------------------------ elements

LookupField* EntityFormSet::addLookup(LookupSetup setup) {
    // The field lives on the heap, so the returned pointer stays good when the vector grows with
    // later lookups.
    m_lookups.push_back(std::make_unique<LookupField>(recordPage(), std::move(setup), context().dialogs()));
    return m_lookups.back().get();
}

PricePair* EntityFormSet::addPricePair(QLineEdit* francs, QLineEdit* euros, PriceRule rule) {
    m_pricePairs.push_back(std::make_unique<PricePair>(recordPage(), francs, euros, rule, context().dialogs()));
    return m_pricePairs.back().get();
}

QPushButton* EntityFormSet::referenceButton(QWidget* parent, const QString& name, const QRect& geometry,
                                            std::function<void()> create) {
    // applyMode knows the button by its caption alone: with another text, unless it begins with
    // "Ajou", the button would stay hidden in edit mode.
    auto* button = new QPushButton(QStringLiteral("+"), parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setToolTip(kCreateReferenceTip);
    button->setAccessibleName(kCreateReferenceTip);
    button->hide();  // edit mode shows the buttons captioned "+"
    connect(button, &QPushButton::clicked, this, std::move(create));
    return button;
}

void EntityFormSet::createReferenceIn(const QString& module, bool keptOnTop) {
    openForm(context(), Opening::createReference(module, keptOnTop));
}

DrillLabel* EntityFormSet::drillLabel(QWidget* parent, const QString& name, const QString& caption,
                                      const QRect& geometry, std::function<void()> open) {
    auto* label = new DrillLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    connect(label, &DrillLabel::clicked, this, std::move(open));
    return label;
}

RecordFormSet* EntityFormSet::drillDown(const QString& module, const QString& field, const QString& key) {
    // A blank key opens nothing and returns null, which callers must expect. Any other key is
    // passed on as it is, without trimming.
    if (key.trimmed().isEmpty()) return nullptr;
    return openForm(context(), Opening::drillDown(module, {{field, xbase::Value(key.toStdString())}}));
}

// ------------------------------------------------------------ quick filters

QComboBox* EntityFormSet::addQuickFilter(const QString& name, const QRect& geometry, const QString& tooltip,
                                         xbase::View& rows, const QStringList& listFields,
                                         const QString& field) {
    auto* list = new QComboBox(&listPage());
    list->setObjectName(name);
    list->setGeometry(geometry);
    list->setEditable(false);
    list->setToolTip(tooltip);
    list->setAccessibleName(tooltip);
    m_quickFilters.push_back({list, field, {}, &rows, listFields});
    reloadQuickFilter(m_quickFilters.back());
    // The handler keeps the position and not a reference, because a later addQuickFilter may
    // reallocate the vector and move its elements.
    const size_t at = m_quickFilters.size() - 1;
    connect(list, &QComboBox::activated, this, [this, at](int row) {
        const QuickFilterList& quick = m_quickFilters[at];
        if (row >= 0 && size_t(row) < quick.codes.size()) quickFilter(quick.field, quick.codes[size_t(row)]);
    });
    return list;
}

void EntityFormSet::reloadQuickFilter(QuickFilterList& quick) {
    // Clearing and filling a combo box moves its current index; the blocker keeps those changes
    // from reaching slots connected to the list.
    const QSignalBlocker quiet(quick.list);
    quick.list->clear();
    quick.codes.clear();
    xbase::Status st;
    for (const QStringList& cells : listRows(*quick.rows, quick.listFields, &st)) {
        // Codes and items are added in step, so that row n of the list stands for codes[n]. The
        // first listed field is the code: cells "A1" and "Paris" give the code "A1" and the item
        // "A1  Paris".
        quick.codes.push_back(cells.value(0));
        quick.list->addItem(cells.join(QStringLiteral("  ")));
    }
    if (!st) showError(st);
    // A combo box selects the first item added to it when it was empty; this undoes that, so the
    // list stays blank until the user chooses.
    quick.list->setCurrentIndex(-1);
}

// Through the list page's own steps and its one condition API, so that the
// condition boxes show the filter the list holds.
void EntityFormSet::quickFilter(const QString& field, const QString& code) {
    // Field indexes count from 0 and grid columns from 1, so field 2 is column 3. A result of 0 or
    // less means there is no such field, and the list is left as it was.
    const int column = rows().fieldIndex(field) + 1;
    if (column <= 0) return;
    if (!filterMode()) toggleFilterMode();
    grid().headerClick(column);
    const QString caption = grid().viewModel()->caption(column);
    // A code read from a fixed-width field may carry padding: "A1   " is used as "A1".
    const QString prefix = code.trimmed();
    filterPanel().setCondition(0, field, caption, {field.toStdString(), xbase::CompareOp::kEqual,
                                                   xbase::Value(prefix.toStdString()), {}});
    applyFilter();
    // The toggle above is skipped when filter mode is already on, so the lists are hidden here in
    // either case.
    for (const QuickFilterList& quick : m_quickFilters) quick.list->hide();
}

// ------------------------------------------------------------ addresses

bool EntityFormSet::openAddress(const std::optional<QUrl>& url, const QString& address,
                                const QString& invalid, const QString& failed) {
    // Two failures are told apart: no URL could be made from the text, or there is no opener or it
    // reported failure. Each shows one message, with the trimmed address in place of %1, and
    // returns false.
    if (!url) {
        context().dialogs().inform(MessageIcon::kExclamation, QStringLiteral("Gardalis"),
                                   invalid.arg(address.trimmed()));
        return false;
    }
    forms::ShellOpener* opener = context().shellOpener();
    if (opener && opener->open(*url)) return true;
    context().dialogs().inform(MessageIcon::kExclamation, QStringLiteral("Gardalis"), failed.arg(address.trimmed()));
    return false;
}

bool EntityFormSet::openMailAddress(const QString& address, const QUrlQuery& query) {
    std::optional<QUrl> url = forms::mailAddressUrl(address);
    // setQuery replaces the whole query part of a URL, so it is called only when the caller
    // supplies one.
    if (url && !query.isEmpty()) url->setQuery(query);
    return openAddress(url, address,
                       QStringLiteral("« %1 » n'est pas une adresse électronique valide : elle n'est pas ouverte."),
                       QStringLiteral("La messagerie n'a pas pu être ouverte pour « %1 »."));
}

bool EntityFormSet::openWebAddress(const QString& address) {
    return openAddress(
        forms::webAddressUrl(address), address,
        QStringLiteral("« %1 » n'est pas une adresse web (http ou https) valide : elle n'est pas ouverte."),
        QStringLiteral("Le navigateur n'a pas pu ouvrir « %1 »."));
}

// ------------------------------------------------------------ printing

report::ReportService* EntityFormSet::reportsOrSay() {
    // On null the user has already been told, so callers simply return.
    report::ReportService* reports = context().reports();
    if (!reports)
        context().dialogs().inform(MessageIcon::kExclamation, QStringLiteral("Gardalis"),
                                   QStringLiteral("L'impression n'est pas disponible : rien n'est imprimé."));
    return reports;
}

// The rows of the list: the main table in its order and under its filter.
void EntityFormSet::printList() {
    const QString prefix = definition().layoutPrefix;
    // A form without a layout prefix prints nothing and shows no message.
    if (prefix.isEmpty()) return;
    report::ReportService* reports = reportsOrSay();
    if (!reports) return;
    report::ViewRowSource rows(mainView());
    // The form adds its related tables before the engine receives the rows.
    offerRelatedTables(rows);
    // A cancelled choice prints nothing; a failure is said by the engine.
    static_cast<void>(reports->printList(prefix, rows));
}

// The card is the rows whose key is the one shown: the current record.
void EntityFormSet::printRecord() {
    const QString prefix = definition().layoutPrefix;
    if (prefix.isEmpty() || mainView().eof()) return;
    // The first field of the main table is taken as its key: its value selects the card and its
    // name, read below, says which field to match. A table whose first field is not unique would
    // put several rows on the card.
    auto key = mainView().get(0);
    if (!key) {
        showError(key.status());
        return;
    }
    report::ReportService* reports = reportsOrSay();
    if (!reports) return;
    // The source is built on the whole main view; the key field and key text given to printCard
    // are what limit it to the current record.
    report::ViewRowSource rows(mainView());
    offerRelatedTables(rows);
    const QString keyField = QString::fromStdString(mainView().description().field(0).name);
    // As for the list, the outcome is the engine's to tell.
    static_cast<void>(reports->printCard(prefix, rows, keyField, report::cellOf(*key), cardHeading()));
}

// ------------------------------------------------------------ hooks

void EntityFormSet::afterInit() {
    // soncompteur names the counter of the form opened last; this form
    // keeps its own in its definition.
    context().vars().soncompteur = definition().counter;
    // This also calls afterEntityFilterToggle, so a form's override runs once before
    // afterEntityInit and must not rely on anything set up there.
    afterFilterToggle(false);
    afterEntityInit();
}

// The lists are read again on coming back: a create-reference target or a
// pick-list dialog may have added a row.
bool EntityFormSet::beforeActivate() {
    for (const auto& lookup : m_lookups) lookup->reloadList();
    // Reading a list again also clears the choice it was showing.
    for (QuickFilterList& quick : m_quickFilters) reloadQuickFilter(quick);
    return true;
}

void EntityFormSet::afterRefresh() {
    // The lookups come first, so that the form's hook runs when they have already been updated for
    // the current row.
    for (const auto& lookup : m_lookups) lookup->showRelated();
    afterEntityRefresh();
}

void EntityFormSet::releasing() {
    // The pick lists go before the lookups because the handBack function set in addPickList holds
    // a plain pointer to its LookupField. The base class comes last, when nothing here refers to
    // its views any more.
    m_pickLists.clear();
    m_quickFilters.clear();
    m_lookups.clear();
    m_pricePairs.clear();
    RecordFormSet::releasing();
}

void EntityFormSet::afterFilterToggle(bool on) {
    // The quick lists and filter mode exclude each other: the lists are visible only while it is
    // off.
    for (const QuickFilterList& quick : m_quickFilters) quick.list->setVisible(!on);
    listPage().filterToggle->setToolTip(on ? kFilterOnTip : kFilterOffTip);
    afterEntityFilterToggle(on);
}

}  // namespace gardalis::recordform
