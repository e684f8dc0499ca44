// The loans form's tables, its list page (the title and borrower cells,
// "Logiciels non rentrés") and the delete-all that gives the titles back.
#include "records/pretvrn_form.h"

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "recordform/data_environment.h"
#include "recordform/key_lookup.h"

namespace gardalis::records {

namespace {

using forms::MessageIcon;
using recordform::kBuffered;
using recordform::kUnbuffered;
using recordform::RelationSpec;
using recordform::ViewSpec;

// Grid columns 1 to 4 follow the order of the captions in definition(), "Départ" being column 1;
// moving a caption means changing these too.
constexpr int kSoftwareColumn = 2;
constexpr int kBorrowerColumn = 3;
constexpr int kDueColumn = 4;
// Design pixels, scaled before use: 82 + 209 + 226 + 82 gives 599 for the four columns.
constexpr int kSoftwareWidth = 209;
constexpr int kBorrowerWidth = 226;
constexpr int kCodeCellWidth = 40;
constexpr int kDateWidth = 82;  // the two dates, so that the four columns fit the list
constexpr int kStartColumn = 1;

const QString kDeleteAllQuestion = QStringLiteral(
    "Etes vous certain de vouloir\nsupprimer l'ensemble des enregistrements\ncorrespondant au filtre,\n"
    "et rendre disponible les logiciels qui ne l'étaient pas ?");

// In the order the form opens them, the main table first.
constexpr ViewSpec<LoanViews> kViews[] = {
    {&LoanViews::prets, "prets", "prets", "", kBuffered},
    {&LoanViews::logiciel, "logiciel", "logiciel", "reflog", kBuffered},
    {&LoanViews::utilisat, "utilisat", "utilisat", "matricule", kBuffered},
    {&LoanViews::logiciel1, "logiciel1", "logiciel", "", kBuffered},
    {&LoanViews::utilisat1, "utilisat1", "utilisat", "", kBuffered},
    {&LoanViews::logiciel3, "logiciel3", "logiciel", "reflog", kUnbuffered},
    {&LoanViews::utilisat3, "utilisat3", "utilisat", "matricule", kUnbuffered},
    {&LoanViews::logiciel4, "logiciel4", "logiciel", "reflog", kUnbuffered},
    {&LoanViews::utilisat4, "utilisat4", "utilisat", "matricule", kUnbuffered},
    {&LoanViews::logiciel5, "logiciel5", "logiciel", "reflog", kBuffered},
};

// The current loan's reflog leads to its row in logiciel and its matricule to its row in utilisat.
// The other aliases of those two tables take no part, so each can stand on a row of its own.
constexpr RelationSpec<LoanViews> kRelations[] = {
    {&LoanViews::prets, "reflog", &LoanViews::logiciel, "reflog"},
    {&LoanViews::prets, "matricule", &LoanViews::utilisat, "matricule"},
};

}  // namespace

PretvrnForm::PretvrnForm(core::AppContext& ctx) : EntityFormSet(ctx) {}

PretvrnForm::~PretvrnForm() = default;

recordform::FormDefinition PretvrnForm::definition() const {
    recordform::FormDefinition d;
    d.caption = QString::fromUtf8(core::kPretvrn.caption);
    d.columnCaptions = {QStringLiteral("Départ"), QStringLiteral("Logiciel"), QStringLiteral("Emprunteur"),
                        QStringLiteral("Retour")};
    d.layoutPrefix = QStringLiteral("PRET");
    return d;
}

// The views must be open before the filter and the cell readers below dereference them; an error
// in either of the first two steps returns early and leaves m_titles and m_borrowers unset.
xbase::Result<xbase::View*> PretvrnForm::openDataEnvironment(xbase::Session& session) {
    GARDALIS_RETURN_IF_ERROR(recordform::openAndRelate(
        kViews, kRelations, m_views, [&](const QString& table, const QString& alias, xbase::Buffering buffering) {
            return openTable(session, table, alias, buffering);
        }));
    // Only a title whose media are in can be lent.
    GARDALIS_RETURN_IF_ERROR(m_views.logiciel1->setFilter({{"dispo", xbase::CompareOp::kEqual, true, {}}}));
    // The list's cells read through logiciel4 and utilisat4, not through the related views, which
    // belong to the current loan.
    m_titles = std::make_unique<recordform::KeyedCells>(*m_views.logiciel4, "reflog", "titre");
    m_borrowers = std::make_unique<recordform::KeyedCells>(*m_views.utilisat4, "matricule", "utilisateu");
    return m_views.prets;
}

void PretvrnForm::offerRelatedTables(report::ViewRowSource& rows) {
    rows.addLookup(QStringLiteral("logiciel"), *m_views.logiciel, QStringLiteral("reflog"));
    rows.addLookup(QStringLiteral("utilisat"), *m_views.utilisat, QStringLiteral("matricule"));
}

// ------------------------------------------------------------ list page

void PretvrnForm::buildListPage(recordform::ListPage& page) {
    page.cmdFiltrer->hide();  // Enter in a value box filters; callers still press it
    // The page is the parent and owns the button; the public pointer only refers to it.
    cmdNotReturned = new QPushButton(kNotReturned, &page);
    cmdNotReturned->setObjectName(QStringLiteral("Command2"));
    cmdNotReturned->setGeometry(443, 32, 180, 26);
    connect(cmdNotReturned, &QPushButton::clicked, this, [this] { showNotReturned(); });
}

void PretvrnForm::afterEntityInit() {
    // Products are cut to whole pixels: at a scale of 1.25, 40 becomes 50, 209 becomes 261 and 82
    // becomes 102.
    const double scale = fitFactors().coefl;  // design widths, across
    const std::vector<int> codeWidth{int(kCodeCellWidth * scale)};
    // The callbacks look up m_titles and m_borrowers at the moment a cell is painted, and the
    // delegates belong to the grid. This is why releasing() takes them off the columns before it
    // frees the readers.
    auto* titles = new recordform::NestedCellDelegate([this](const QString& code) { return m_titles->cells(code); },
                                                      codeWidth, &grid());
    auto* borrowers = new recordform::NestedCellDelegate(
        [this](const QString& code) { return m_borrowers->cells(code); }, codeWidth, &grid());
    grid().setItemDelegateForColumn(kSoftwareColumn, titles);
    grid().setItemDelegateForColumn(kBorrowerColumn, borrowers);
    grid().setColumnWidth(kSoftwareColumn, int(kSoftwareWidth * scale));
    grid().setColumnWidth(kBorrowerColumn, int(kBorrowerWidth * scale));
    grid().setColumnWidth(kStartColumn, int(kDateWidth * scale));
    grid().setColumnWidth(kDueColumn, int(kDateWidth * scale));
    // The record page and the availability follow the list's current row.
    connect(grid().selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { refresh(); });
}

void PretvrnForm::afterEntityFilterToggle(bool on) {
    // The pointer is null until buildListPage has run. The button offers a way into filter mode,
    // so it shows only outside it.
    if (cmdNotReturned) cmdNotReturned->setVisible(!on);
}

void PretvrnForm::showNotReturned() {
    // Filter mode comes first, as the condition set below belongs to its panel.
    if (!filterMode()) toggleFilterMode();
    grid().headerClick(kDueColumn);
    const QDate shown = context().clock().today();
    // A Julian day is a plain day count, 2451545 for 1 January 2000, so it fits in 32 bits.
    const xbase::Date today = xbase::Date::fromJulianDay(int32_t(shown.toJulianDay()));
    // The panel displays the date condition alone, while the list gets two. Their closing 1 puts
    // both in one group, joined by "or": a loan due tomorrow is still listed when dispo is false
    // in its related logiciel row.
    filterPanel().setCondition(0, QStringLiteral("retour"), grid().viewModel()->caption(kDueColumn),
                               {"retour", xbase::CompareOp::kLessOrEqual, today, {}});
    // Due today or earlier, or the title still out: either will do.
    applyListFilter({{"retour", xbase::CompareOp::kLessOrEqual, today, {}, 1},
                     {"dispo", xbase::CompareOp::kEqual, false, "logiciel", 1}});
    cmdNotReturned->hide();
    refresh();
}

// ------------------------------------------------------------ delete-all

// Every loan the list shows goes in one commit, all or none; only then do
// their titles become available, so that a refused deletion gives back no
// title still out on loan.
void PretvrnForm::deleteAllStep() {
    // Outside deletion mode, or without the right to change, nothing happens at all: no question,
    // and the button stays as it was.
    if (!deletionMode() || !mayChange()) return;
    const bool yes =
        context().dialogs().askYesNo(MessageIcon::kQuestion, QStringLiteral("Attention"), kDeleteAllQuestion);
    if (yes) {
        // Marking records can change what rows() returns, so record numbers and titles are copied
        // first and list positions are not used again.
        std::vector<std::pair<uint32_t, std::string>> shown;  // taken before anything changes
        for (int r = 0; r < rows().rowCount(); ++r) {
            const grid::RowData row = rows().read(r);
            // Rows that could not be read, are already deleted or have no record number are passed
            // over.
            if (!row.status || row.deleted || row.recno == 0) continue;
            // The second value of a row is its reflog. If it is absent or not text, the loan is
            // still deleted, with an empty key for its title.
            const auto* reflog = row.values.size() > 1 ? std::get_if<std::string>(&row.values[1]) : nullptr;
            shown.emplace_back(row.recno, reflog ? *reflog : std::string());
        }
        xbase::View& loans = mainView();
        xbase::Status st;
        // The first failure ends the loop. With records 5, 8 and 12 and an error on 8, record 12
        // is not touched, the commit is skipped and revertAll drops the mark on 5.
        for (size_t i = 0; st && i < shown.size(); ++i) {
            st = loans.goTo(shown[i].first);
            if (st) st = loans.setDeleted(true);
        }
        if (st) st = loans.commit();
        if (!st) {
            showError(st);
            if (xbase::Status back = loans.revertAll(); !back) showError(back);
        } else {
            // The loans are gone by now, so an error on one title is shown and the remaining
            // titles are still handled.
            for (const auto& loan : shown) {
                if (xbase::Status given = setAvailable(loan.second, true); !given) showError(given);
            }
        }
        refresh();
    }
    // Reached after a "no" and after a failed deletion as well: once the question has been asked,
    // the list's deletion step ends here in every case.
    listPage().cmdSuptout->hide();
    static_cast<void>(commitList());  // its outcome reaches afterListCommit
}

xbase::Status PretvrnForm::setAvailable(const std::string& reflog, bool available) {
    xbase::View& titles = *m_views.logiciel3;
    // An unknown title counts as success. When one is found, the search has made it the current
    // row, which set() then writes; logiciel3 is unbuffered, so no commit follows.
    if (!recordform::findByKey(titles, "reflog", reflog)) return {};
    return titles.set("dispo", xbase::Value(available));
}

void PretvrnForm::releasing() {
    // Order matters: a paint after the resets would call a callback on an empty pointer.
    grid().setItemDelegateForColumn(kSoftwareColumn, nullptr);
    grid().setItemDelegateForColumn(kBorrowerColumn, nullptr);
    m_titles.reset();
    m_borrowers.reset();
    EntityFormSet::releasing();
}

}  // namespace gardalis::records
