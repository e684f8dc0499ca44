// The machines form's list page: the quick filters, the probe button, the
// fleet value, and the removal of the installation rows of the machines a
// list deletion removes.
#include <QScrollBar>

#include "core/context/app_context.h"
#include "core/context/errors.h"
#include "inventory/links.h"
#include "inventory/materielvrn_form.h"
#include "recordform/form_services.h"
#include "recordform/picture_button.h"

namespace gardalis::inventory {

namespace {

constexpr int kTypeColumn = 2;   // typemat
constexpr int kRoomColumn = 13;  // numsalle

const std::vector<ListColumn> kTypeColumns = {{QStringLiteral("type"), 60}, {QStringLiteral("design"), 200}};
const std::vector<ListColumn> kRoomColumns = {{QStringLiteral("numsalle"), 60}, {QStringLiteral("detsalle"), 200}};

const QString kFilterTip = QStringLiteral("Cliquez pour filtrer");
const QString kUnfilterTip = QStringLiteral("Cliquez pour supprimer le filtre");

}  // namespace

void MaterielvrnForm::buildListPage(recordform::ListPage& page) {
    buildMachineList(page, m_list);
    setUpList(m_list.listypes, kTypeColumns, 1, false);
    setUpList(m_list.combo1, kRoomColumns, 1, false);
}

void MaterielvrnForm::connectListControls() {
    connect(m_list.command1, &QToolButton::clicked, this, [this] { probe(); });
    connect(m_list.listypes, &QComboBox::activated, this,
            [this](int row) { quickFilterOnType(listCodes(m_list.listypes).value(row)); });
    connect(m_list.combo1, &QComboBox::activated, this,
            [this](int row) { quickFilterOnRoom(listCodes(m_list.combo1).value(row)); });
}

void MaterielvrnForm::reloadQuickFilters() {
    for (auto [list, view, columns] : {std::tuple{m_list.listypes, m_views.types3, &kTypeColumns},
                                       std::tuple{m_list.combo1, m_views.salles1, &kRoomColumns}}) {
        if (xbase::Status st = fillList(list, *view, *columns); !st) showError(st);
        list->setCurrentIndex(-1);
    }
}

// ------------------------------------------------------------ probe

void MaterielvrnForm::probe() {
    if (!mayChange()) return;
    // The probe comes with its own form; until then its name is said.
    core::openNamedForm(context(), core::kWaitscan);
}

// ------------------------------------------------------------ quick filters

void MaterielvrnForm::quickFilterOnType(const QString& code) {
    quickFilter(kTypeColumn, code);
}

void MaterielvrnForm::quickFilterOnRoom(const QString& code) {
    quickFilter(kRoomColumn, code);
    // The first columns are in view again after the room's column.
    grid().horizontalScrollBar()->setValue(0);
}

// Through the filter controls, as the user would: the column's header
// sorts and takes condition 1, the code goes into its value box (a prefix,
// as typed), the filter button runs.
void MaterielvrnForm::quickFilter(int column, const QString& code) {
    if (code.isEmpty()) return;
    if (filterMode()) toggleFilterMode();
    toggleFilterMode();
    grid().headerClick(column);
    const QString field = grid().fieldName(column);
    filterPanel().setCondition(0, field, grid().viewModel()->caption(column),
                               {field.toStdString(), xbase::CompareOp::kEqual, code.trimmed().toStdString(), {}});
    applyFilter();
    m_list.listypes->hide();
    m_list.combo1->hide();
}

void MaterielvrnForm::afterFilterToggle(bool on) {
    m_list.listypes->setVisible(!on);
    m_list.combo1->setVisible(!on);
    m_list.listypes->setCurrentIndex(-1);
    m_list.combo1->setCurrentIndex(-1);
    recordform::setTip(listPage().filterToggle, on ? kUnfilterTip : kFilterTip);
}

// ------------------------------------------------------------ fleet value

// The machines the list shows, summed once per row set: the list's own
// rows, whatever other forms counted meanwhile.
void MaterielvrnForm::updateFleetValue() {
    if (rows().generation() != m_fleetRows) {
        m_fleetRows = rows().generation();
        m_fleet = {};
        if (rows().rowCount() > 0) {
            auto francs = mainView().sum("pxmat");
            auto value = francs ? fleetValueOf(*francs) : xbase::Result<FleetValue>(francs.status());
            if (value) m_fleet = *value;
            else showError(value.status());
        }
    }
    m_list.text10->setText(wholeAmountText(m_fleet.francs) + QStringLiteral(" F"));
    m_list.text11->setText(wholeAmountText(m_fleet.euros) + QStringLiteral(" €"));
}

// ------------------------------------------------------------ installation rows of deleted machines

void MaterielvrnForm::afterListCommit(const recordform::ListCommitOutcome& outcome) {
    if (!outcome.committed) return;
    removeInstallations(deletedMachinesShown());
}

// Every machine of the list marked deleted, those of this deletion and any
// deleted earlier and not yet packed away.
std::vector<std::string> MaterielvrnForm::deletedMachinesShown() {
    std::vector<std::string> machines;
    xbase::View& main = mainView();
    const bool shown = main.showDeleted();
    main.setShowDeleted(true);
    const int key = main.table().fieldIndex("refmat");
    xbase::Value value;
    xbase::Status st = main.forEachRow([&](uint32_t, const xbase::Record& rec) {
        if (rec.deleted() && main.table().valueInto(rec, key, value))
            machines.push_back(std::get<std::string>(value));
        return true;
    });
    main.setShowDeleted(shown);
    if (!st) showError(st);
    return machines;
}

// All the rows marked first, then one commit: a failure leaves every row
// as it was, and says so.
void MaterielvrnForm::removeInstallations(const std::vector<std::string>& machines) {
    if (machines.empty()) return;
    xbase::View& rows = *m_views.instalog1;
    xbase::Status st;
    for (const std::string& machine : machines) {
        st = rows.setFilter({{"ref_matos", xbase::CompareOp::kEqual, machine, {}}});
        for (st = st ? rows.top() : st; st && !rows.eof(); st = rows.next())
            if (!rows.deleted()) st = rows.setDeleted(true);
        if (!st) break;
    }
    rows.clearFilter();
    if (st) st = rows.commit();
    if (!st) {
        if (xbase::Status back = rows.revertAll(); !back) showError(back);
        context().dialogs().inform(
            forms::MessageIcon::kStop, core::kErrorTitle,
            QStringLiteral("Les logiciels installés sur les machines supprimées n'ont pas pu être retirés :\n%1")
                .arg(QString::fromStdString(st.message())));
    }
}

// ------------------------------------------------------------ printing

void MaterielvrnForm::printList() {
    if (recordform::FormReports* reports = recordform::FormServices::of(context()).reports())
        reports->printList(definition().layoutPrefix, mainView());
}

}  // namespace gardalis::inventory
