// The software form's tables, its list page (quick filters, probe button,
// grey rows, the memo column) and the removal of titles from the list.
#include "inventory/logivrn_form.h"

#include <QHeaderView>
#include <QScrollBar>

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "recordform/data_environment.h"
#include "recordform/key_lookup.h"
#include "recordform/picture_button.h"

namespace gardalis::inventory {

using namespace recordform;

namespace {

using forms::MessageIcon;

const QColor kLentOut(192, 192, 192);
const QColor kWhite(255, 255, 255);

// Field indexes start at 0, while grid columns have one more column in front, so the two kinds of
// constant differ by one: the type is caption 17 below and column 18, the memo caption 14 and
// column 15. kDispoField stays a field index because rowBackground looks it up in row.values.
constexpr int kDispoField = 19;        // dispo, the 20th field
constexpr int kTypeColumn = 18;        // the software type, shown fourth
constexpr int kDescriptionColumn = 15; // the memo
constexpr int kTypeShownAt = 4;

const QString kDeleteAllQuestion = QStringLiteral(
    "Etes vous certain de vouloir\nsupprimer l'ensemble des logiciels\nvisibles dans ce tableau,\n"
    "ainsi que leur affectation dans les machines ?");

// The captions pair with the fields by position, from 0: "Type de logiciel" stands at 17 and
// "Disponible" at 19. Inserting or moving one means adjusting the constants above as well.
QStringList softwareCaptions() {
    return {QStringLiteral("Ref"),         QStringLiteral("Désignation"),      QStringLiteral("Version"),
            QStringLiteral("Support"),     QStringLiteral("Qté"),              QStringLiteral("Marque"),
            QStringLiteral("N° Licence"),  QStringLiteral("Type Licence"),     QStringLiteral("Fournisseur"),
            QStringLiteral("Prix F"),      QStringLiteral("Prix Euro"),        QStringLiteral("Date d'achat"),
            QStringLiteral("Prix M.A.J. F"), QStringLiteral("Prix M.A.J. Euro"), QStringLiteral("Description"),
            QStringLiteral("Date M.A.J."), QStringLiteral("Protection"),       QStringLiteral("Type de logiciel"),
            QStringLiteral("Réseau"),      QStringLiteral("Disponible")};
}

// In the order the form opens them, the main table first.
constexpr ViewSpec<SoftwareViews> kViews[] = {
    {&SoftwareViews::logiciel, "logiciel", "logiciel", "type", kBuffered},
    {&SoftwareViews::marques, "marques", "marques", "", kBuffered},
    {&SoftwareViews::fourniss, "fourniss", "fourniss", "", kBuffered},
    {&SoftwareViews::types, "types", "types", "", kBuffered},
    {&SoftwareViews::instalog, "instalog", "instalog", "", kBuffered},
    {&SoftwareViews::materiel, "materiel", "materiel", "refmat", kUnbuffered},
    {&SoftwareViews::types1, "types1", "types", "type", kBuffered},
    {&SoftwareViews::fourniss1, "fourniss1", "fourniss", "", kBuffered},
    {&SoftwareViews::marques1, "marques1", "marques", "detail", kUnbuffered},
    {&SoftwareViews::categori, "categori", "categori", "", kUnbuffered},
    {&SoftwareViews::types2, "types2", "types", "type", kUnbuffered},
    {&SoftwareViews::marques2, "marques2", "marques", "detail", kBuffered},
    {&SoftwareViews::instalog1, "instalog1", "instalog", "", kBuffered},
};

}  // namespace

LogivrnForm::LogivrnForm(core::AppContext& ctx) : EntityFormSet(ctx) {}

LogivrnForm::~LogivrnForm() = default;

recordform::FormDefinition LogivrnForm::definition() const {
    recordform::FormDefinition d;
    d.caption = QString::fromUtf8(core::kLogivrn.caption);
    d.columnCaptions = softwareCaptions();
    d.counter = QStringLiteral("nblog");
    d.layoutPrefix = QStringLiteral("LOGI");
    return d;
}

xbase::Result<xbase::View*> LogivrnForm::openDataEnvironment(xbase::Session& session) {
    // Each kViews entry names the member of m_views that receives the view opened under its alias.
    // One table can so be open several times, as types is under types, types1 and types2. A failed
    // opening returns its error here, before m_views.logiciel is handed out.
    GARDALIS_RETURN_IF_ERROR(openViews(kViews, m_views, [&](const QString& table, const QString& alias,
                                                            xbase::Buffering buffering) {
        return openTable(session, table, alias, buffering);
    }));
    return m_views.logiciel;
}

QColor LogivrnForm::rowBackground(const grid::RowData& row) const {
    // Only a stored false greys the row. A row too short to hold the field, or a value that is not
    // a bool, falls through to white.
    if (size_t(kDispoField) < row.values.size()) {
        if (const bool* dispo = std::get_if<bool>(&row.values[kDispoField]); dispo && !*dispo) return kLentOut;
    }
    return kWhite;
}

// ------------------------------------------------------------ initialisation

// Access is this run's, held in memory: a file another run rewrote grants nothing.
bool LogivrnForm::beforeInit() {
    // The answer is kept for later: afterEntityInit enables the button by it and probeThisComputer
    // tests it again.
    m_probeAllowed = context().fullAccess();
    return true;
}

void LogivrnForm::afterEntityInit() {
    // command1 is used without a null test, so buildListControls must have run before this.
    command1->setEnabled(m_probeAllowed);
    QHeaderView* header = grid().horizontalHeader();
    // moveSection works on positions on screen, hence visualIndex for the start. The logical
    // column numbers do not change, so kDescriptionColumn still names the memo after the move.
    header->moveSection(header->visualIndex(kTypeColumn), kTypeShownAt);
    grid().setHeaderClickOverride(kDescriptionColumn, [this] {
        context().dialogs().inform(MessageIcon::kExclamation, QString(), kNoMemoSortHere);
    });
}

void LogivrnForm::buildListControls() {
    recordform::ListPage& page = listPage();
    // The choices come from types1, which must be open by now. isSoftwareType keeps the types of
    // other categories out of the list.
    listypes = addQuickFilter(QStringLiteral("Listypes"), {52, 34, 250, 22},
                              QStringLiteral("Filtrer sur un type de logiciel"), *m_views.types1,
                              {QStringLiteral("type"), QStringLiteral("design")}, QStringLiteral("type"),
                              typesOfKind(*m_views.types1, isSoftwareType));
    listypes->setMaxVisibleItems(20);
    combo1 = new QPushButton(QStringLiteral("Logiciels disponibles"), &page);
    combo1->setObjectName(QStringLiteral("Combo1"));
    combo1->setGeometry(312, 32, 160, 26);
    connect(combo1, &QPushButton::clicked, this, [this] { showAvailableOnly(); });
    command1 = recordform::pictureButton(&page, QStringLiteral("Command1"), QStyle::SP_ComputerIcon, kProbeTip,
                                         {595, 40, 28, 26});
    connect(command1, &QToolButton::clicked, this, [this] { probeThisComputer(); });
}

void LogivrnForm::afterEntityFilterToggle(bool on) {
    // The null test covers a toggle that arrives before buildListControls has made the button.
    if (combo1) combo1->setVisible(!on);
}

// ------------------------------------------------------------ list page

void LogivrnForm::showAvailableOnly() {
    // The + 1 turns a field index into a grid column: field 19 gives column 20. A field index of
    // -1 gives 0, and the method stops before it changes anything on the page.
    const int column = rows().fieldIndex(QStringLiteral("dispo")) + 1;
    if (column <= 0) return;
    // This is a toggle, so it must be skipped when filter mode is already on, or the call would
    // leave the mode instead of entering it.
    if (!filterMode()) toggleFilterMode();
    grid().headerClick(column);
    filterPanel().setCondition(0, QStringLiteral("dispo"), grid().viewModel()->caption(column),
                               {"dispo", xbase::CompareOp::kEqual, xbase::Value(true), {}});
    // The condition set above holds a typed true; this puts the matching word in the box of the
    // first condition. applyFilter follows once both are in place.
    listPage().conditions[0].value->setText(QStringLiteral("VRAI"));
    applyFilter();
    listypes->hide();
    combo1->hide();
    // Back to the first columns, which the sort on the last one scrolled away.
    grid().horizontalScrollBar()->setValue(grid().horizontalScrollBar()->minimum());
}

void LogivrnForm::probeThisComputer() {
    // The method is public and can be called without the button, so the disabled button alone
    // would not hold the rule.
    if (!m_probeAllowed) return;
    core::openNamedForm(context(), core::kEspiolog);
}

// ------------------------------------------------------------ removing titles

xbase::Status LogivrnForm::stageInstallationsRemoval(const std::string& reflog) {
    // The removal is staged in instalog1, apart from the instalog view that serves the record
    // page. It is written when a commit includes instalog1, and revertAll on that view drops it.
    return stageRemovalByKey(*m_views.instalog1, "ref_log", reflog);
}

bool LogivrnForm::hasInstallations(const std::string& reflog) {
    xbase::View& rows = *m_views.instalog1;
    const std::string key = fullWidth(rows, "ref_log", reflog);
    // A filter that cannot be set counts as "has rows", like the failed count below, so the user
    // is asked. The filter is still on instalog1 when the method returns.
    if (!rows.setFilter({{"ref_log", xbase::CompareOp::kEqual, key, {}}})) return true;
    auto n = rows.count();
    return !n || *n > 0;  // a count that fails asks rather than skips
}

// Every title the list shows goes, with its installation rows, in one
// commit: all of them or, when one cannot be written, none.
void LogivrnForm::deleteAllStep() {
    if (!deletionMode() || !mayChange()) return;
    const bool yes = context().dialogs().askYesNo(MessageIcon::kQuestion, QStringLiteral("Attention"),
                                                  kDeleteAllQuestion);
    if (yes) {
        xbase::View& titles = mainView();
        const xbase::RowId current = titles.rowId();
        // The rows are listed first and changed afterwards, because goTo and setDeleted would move
        // and alter the view while forEachRow is still walking it.
        std::vector<std::pair<xbase::RowId, std::string>> shown;
        xbase::Status st = titles.forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
            shown.emplace_back(row.id(), textOf(row, "reflog"));
            return xbase::Visit::kContinue;
        });
        // The loop condition tests st, so the first failure ends the staging and the commit below
        // is skipped.
        for (size_t i = 0; st && i < shown.size(); ++i) {
            st = stageInstallationsRemoval(shown[i].second);
            if (st) st = titles.goTo(shown[i].first);
            if (st) st = titles.setDeleted(true);
        }
        // Both views go into one commit; two separate commits could remove a title and keep its
        // installation rows.
        if (st) st = session().commit({&titles, m_views.instalog1});
        if (!st) {
            showError(st);
            // The two reverts are independent: a failure in the first is shown and the second
            // still runs, so that neither view keeps pending removals for a later commit.
            if (xbase::Status back = titles.revertAll(); !back) showError(back);
            if (xbase::Status back = m_views.instalog1->revertAll(); !back) showError(back);
        }
        // The loop moved the main view, so it is put back on the row it had at the start, unless
        // there was none.
        if (!current.isNone()) {
            if (xbase::Status back = titles.goTo(current); !back) showError(back);
        }
    }
    listPage().cmdSuptout->hide();
    // This runs after a "no" as well: titles the user had already marked one by one are still to
    // be committed.
    static_cast<void>(commitList());  // asks about the titles with installation rows left
}

// Asked per deleted title before the list's commit, the rows the user
// lets go are written with the titles: all of them or none. Titles without
// installation rows are not asked about: either answer would change
// nothing.
xbase::Status LogivrnForm::stageWithListDeletion(std::vector<xbase::View*>& views) {
    // The view joins the commit before any question is asked, so rows staged below are covered
    // whatever the answers are.
    views.push_back(m_views.instalog1);
    std::vector<std::pair<std::string, std::string>> deleted;  // reflog, titre
    GARDALIS_RETURN_IF_ERROR(deletedTitles(deleted));
    for (const auto& [reflog, titre] : deleted) {
        if (!hasInstallations(reflog)) continue;
        const QString question = QStringLiteral("Voulez-vous enlever %1 des machines\ndans lequel il était affecté ?")
                                     .arg(QString::fromStdString(titre).trimmed());
        // A "no" leaves the installation rows of this title alone and does not stop its deletion;
        // the loop goes on to the next title.
        if (context().dialogs().askYesNo(MessageIcon::kQuestion, QString(), question))
            GARDALIS_RETURN_IF_ERROR(stageInstallationsRemoval(reflog));
    }
    return {};
}

// Every title of the list marked deleted: those of this deletion, pending,
// and any deleted earlier and not packed away yet.
xbase::Status LogivrnForm::deletedTitles(std::vector<std::pair<std::string, std::string>>& deleted) {
    xbase::View& titles = mainView();
    // The list's own setting is remembered, since deleted rows must be visible for the walk below
    // and the view is shared with the list.
    const bool shown = titles.showDeleted();
    xbase::Status st = titles.setShowDeleted(true);
    if (st) {
        st = titles.forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
            if (row.deleted()) deleted.emplace_back(textOf(row, "reflog"), textOf(row, "titre"));
            return xbase::Visit::kContinue;
        });
    }
    // The setting is restored even when the walk failed. The first error wins: the result of
    // restoring is taken over only when st was still good.
    if (xbase::Status back = titles.setShowDeleted(shown); st) st = back;
    return st;
}

// The grid lets go of the model before the model is freed, and both happen before the base class
// releases its part. The grid pointer is tested because the record page may not have been built.
void LogivrnForm::releasing() {
    if (grdInstallations) grdInstallations->setModel(nullptr);
    m_installations.reset();
    EntityFormSet::releasing();
}

}  // namespace gardalis::inventory
