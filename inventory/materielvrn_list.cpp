// The machines form's list page: the quick filters, the probe button, the
// fleet value, and the removal of the installation rows of the machines a
// list deletion removes.
#include <QScrollBar>

#include "core/context/app_context.h"
#include "core/context/errors.h"
#include "core/context/named_forms.h"
#include "inventory/materielvrn_form.h"
#include "inventory/view_text.h"

namespace gardalis::inventory {

void MaterielvrnForm::buildListPage(recordform::ListPage& page) {
    buildMachineList(page, m_list);
}

void MaterielvrnForm::makeQuickFilters() {
    m_list.listypes = addQuickFilter(QStringLiteral("Listypes"), {52, 8, 240, 22},
                                     QStringLiteral("Filtrer sur un type de matériel"), *m_views.types3,
                                     {QStringLiteral("type"), QStringLiteral("design")}, QStringLiteral("typemat"));
    m_list.combo1 = addQuickFilter(QStringLiteral("Combo1"), {52, 36, 240, 22}, QStringLiteral("Filtrer sur une salle"),
                                   *m_views.salles1, {QStringLiteral("numsalle"), QStringLiteral("detsalle")},
                                   QStringLiteral("numsalle"));
    for (QComboBox* list : {m_list.listypes, m_list.combo1}) list->setMaxVisibleItems(20);
    // After the pattern's own choice: the first columns are in view again.
    connect(m_list.combo1, &QComboBox::activated, this, [this] { grid().horizontalScrollBar()->setValue(0); });
    connect(m_list.command1, &QToolButton::clicked, this, [this] { probe(); });
}

// ------------------------------------------------------------ probe

void MaterielvrnForm::probe() {
    if (!mayChange()) return;
    // The probe comes with its own form; until then its name is said.
    core::openNamedForm(context(), core::kWaitscan);
}

// ------------------------------------------------------------ quick filters

void MaterielvrnForm::quickFilterOnType(const QString& code) {
    quickFilter(QStringLiteral("typemat"), code);
}

void MaterielvrnForm::quickFilterOnRoom(const QString& code) {
    quickFilter(QStringLiteral("numsalle"), code);
    grid().horizontalScrollBar()->setValue(0);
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
    xbase::Status st = main.setShowDeleted(true);
    if (st) st = main.forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
        if (row.deleted()) {
            auto key = row.text("refmat");
            if (!key) return key.status();
            machines.push_back(*key);
        }
        return xbase::Visit::kContinue;
    });
    if (xbase::Status back = main.setShowDeleted(shown); st) st = back;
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
    if (xbase::Status unfiltered = rows.clearFilter(); st) st = unfiltered;
    if (st) st = rows.commit();
    if (!st) {
        if (xbase::Status back = rows.revertAll(); !back) showError(back);
        context().dialogs().inform(
            forms::MessageIcon::kStop, core::kErrorTitle,
            QStringLiteral("Les logiciels installés sur les machines supprimées n'ont pas pu être retirés :\n%1")
                .arg(QString::fromStdString(st.message())));
    }
}

}  // namespace gardalis::inventory
