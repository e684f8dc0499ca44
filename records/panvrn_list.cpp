// The breakdowns form's list page: the machine and user cells, the memo
// columns that sort nothing, the quick filters on the repair date, the
// statistics window, and the flags of the breakdowns a list deletion
// removes.
#include <set>

#include "core/context/app_context.h"
#include "core/context/errors.h"
#include "records/panvrn_form.h"
#include "recordform/nested_cell.h"
#include "recordform/view_text.h"

namespace gardalis::records {

namespace {

using recordform::currentText;
using recordform::positionOn;

constexpr int kMachineColumn = 3;
constexpr int kUserColumn = 4;
constexpr int kFaultColumn = 5;
constexpr int kRepairDateColumn = 6;
constexpr int kInterventionColumn = 7;
constexpr int kLinkColumnWidth = 230;
constexpr int kCodeWidth = 40;

}  // namespace

void PanvrnForm::buildListPage(recordform::ListPage& page) {
    buildBreakdownList(page, m_list);
}

void PanvrnForm::connectList() {
    // The machine's and the user's code and name, side by side.
    auto cellsOf = [this](xbase::View* BreakdownViews::*view, const char* key, const char* name) {
        return [this, view, key, name](const QString& code) {
            xbase::View* v = m_views.*view;
            return v && positionOn(*v, key, code) ? QStringList{code, currentText(*v, name)} : QStringList();
        };
    };
    const double scale = fitFactors().ratio();
    const std::vector<int> codeWidth{int(qRound(kCodeWidth * scale))};
    grid().setItemDelegateForColumn(
        kMachineColumn, new recordform::NestedCellDelegate(cellsOf(&BreakdownViews::materiel2, "refmat", "designmat"),
                                                           codeWidth, &grid()));
    grid().setItemDelegateForColumn(
        kUserColumn, new recordform::NestedCellDelegate(cellsOf(&BreakdownViews::utilisat2, "matricule", "utilisateu"),
                                                        codeWidth, &grid()));
    for (int column : {kMachineColumn, kUserColumn}) grid().setColumnWidth(column, qRound(kLinkColumnWidth * scale));
    // The memo columns sort nothing and take no condition, with this form's own words.
    for (int column : {kFaultColumn, kInterventionColumn})
        grid().setHeaderClickOverride(column, [this] {
            context().dialogs().inform(forms::MessageIcon::kExclamation, QString(),
                                       QStringLiteral("Pas de tri possible sur un champ memo"));
        });
    connect(m_list.command1, &QPushButton::clicked, this, [this] { showOpenBreakdowns(); });
    connect(m_list.command2, &QPushButton::clicked, this, [this] { showRepairedBreakdowns(); });
    connect(m_list.command3, &QToolButton::clicked, this, [this] { showStatistics(); });
}

void PanvrnForm::afterEntityFilterToggle(bool on) {
    m_list.command1->setVisible(!on);
    m_list.command2->setVisible(!on);
}

// ------------------------------------------------------------ quick filters

void PanvrnForm::showOpenBreakdowns() {
    quickFilterOnRepair(xbase::CompareOp::kEqual);
}

void PanvrnForm::showRepairedBreakdowns() {
    quickFilterOnRepair(xbase::CompareOp::kNotEqual);
}

// Through the list page's own steps, so that the condition boxes show the
// filter: the toggle on, the repair date's header, its condition, the filter.
void PanvrnForm::quickFilterOnRepair(xbase::CompareOp op) {
    if (!filterMode()) toggleFilterMode();
    grid().headerClick(kRepairDateColumn);
    const QString field = QStringLiteral("dateinterv");
    filterPanel().setCondition(0, field, grid().viewModel()->caption(kRepairDateColumn),
                               {field.toStdString(), op, xbase::Value(xbase::Date()), {}});
    applyFilter();
    m_list.command1->hide();
    m_list.command2->hide();
}

void PanvrnForm::showStatistics() {
    if (!m_statistics) return;
    m_statistics->show(m_stats);
    m_statistics->showOnTop(context().screen().fullScreenSize());
}

// ------------------------------------------------------------ flags of deleted breakdowns

// Every breakdown of the list marked deleted, of this deletion or of an
// earlier one not yet packed away, clears its machine's flags. The machines
// are taken first, then the flags changed, then written in one commit: a
// failure changes no flag and says so.
void PanvrnForm::afterListCommit(const recordform::ListCommitOutcome& outcome) {
    if (!outcome.committed) return;
    xbase::View& main = mainView();
    std::set<std::string> machines;
    const bool shown = main.showDeleted();
    xbase::Status st = main.setShowDeleted(true);
    if (st) st = main.forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
        if (!row.deleted()) return xbase::Visit::kContinue;
        auto machine = row.text("refmatos");
        if (!machine) return machine.status();
        if (!trimmedKey(*machine).empty()) machines.insert(trimmedKey(*machine));
        return xbase::Visit::kContinue;
    });
    if (xbase::Status back = main.setShowDeleted(shown); st) st = back;
    for (auto it = machines.begin(); st && it != machines.end(); ++it)
        st = clearBreakdownFlags(*m_views.materiel1, *m_views.composan1, *it);
    if (st) st = commitViews({m_views.materiel1, m_views.composan1});
    if (st) return;
    for (xbase::View* view : {m_views.materiel1, m_views.composan1}) {
        if (xbase::Status back = view->revertAll(); !back) showError(back);
    }
    context().dialogs().inform(
        forms::MessageIcon::kStop, core::kErrorTitle,
        QStringLiteral("Les machines des pannes supprimées n'ont pas pu être marquées comme n'étant plus en "
                       "panne :\n%1")
            .arg(QString::fromStdString(st.message())));
}

}  // namespace gardalis::records
