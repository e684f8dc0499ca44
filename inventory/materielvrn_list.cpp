// The machines form's list page: the quick filters, the probe button, the
// fleet value, and the removal of the installation rows of the machines a
// list deletion removes.
#include <QScrollBar>

#include "core/context/app_context.h"
#include "core/context/errors.h"
#include "core/context/named_forms.h"
#include "recordform/key_lookup.h"
#include "inventory/materielvrn_form.h"
#include "recordform/view_text.h"

namespace gardalis::inventory {

using namespace recordform;

void MaterielvrnForm::buildListPage(recordform::ListPage& page) {
    buildMachineList(page, m_list);
}

void MaterielvrnForm::makeQuickFilters() {
    // Under the filter hint (LBLSelect), which shows from the opening on.
    m_list.listypes = addQuickFilter(QStringLiteral("Listypes"), {52, 26, 240, 22},
                                     QStringLiteral("Filtrer sur un type de matériel"), *m_views.types3,
                                     {QStringLiteral("type"), QStringLiteral("design")}, QStringLiteral("typemat"),
                                     typesOfKind(*m_views.types3, isMachineType));
    m_list.combo1 = addQuickFilter(QStringLiteral("Combo1"), {52, 52, 240, 22}, QStringLiteral("Filtrer sur une salle"),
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

// The installation rows of every machine the list shows deleted go in the
// machines' own commit: all of them or none.
xbase::Status MaterielvrnForm::stageWithListDeletion(std::vector<xbase::View*>& views) {
    views.push_back(m_views.instalog1);
    std::vector<std::string> machines;
    GARDALIS_RETURN_IF_ERROR(deletedMachinesShown(machines));
    for (const std::string& machine : machines)
        GARDALIS_RETURN_IF_ERROR(stageRemovalByKey(*m_views.instalog1, "ref_matos", machine));
    return {};
}

// Every machine of the list marked deleted: those of this deletion, still
// pending, and any deleted earlier and not packed away yet.
xbase::Status MaterielvrnForm::deletedMachinesShown(std::vector<std::string>& machines) {
    xbase::View& main = mainView();
    const bool shown = main.showDeleted();
    xbase::Status st = main.setShowDeleted(true);
    if (st) st = main.forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
        if (row.deleted()) machines.push_back(textOf(row, "refmat"));
        return xbase::Visit::kContinue;
    });
    if (xbase::Status back = main.setShowDeleted(shown); st) st = back;
    return st;
}

}  // namespace gardalis::inventory
