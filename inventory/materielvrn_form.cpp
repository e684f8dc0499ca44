/*
 * Opens the tables behind the machines form, ties them to the current machine and keeps the card
 * in step with it. openDataEnvironment() works from two lists, one of views and one of relations,
 * and leaves the opened views in m_views, which the refresh and the related grids read. The
 * relations start at materiel, so the description boxes and grids depend on which machine is
 * current there. Signals are connected once at initialisation, while the refresh refills what
 * depends on the machine.
 */
#include "inventory/materielvrn_form.h"

#include "core/context/app_context.h"
#include "recordform/data_environment.h"
#include "recordform/view_text.h"

namespace gardalis::inventory {

using namespace recordform;

namespace {

using xbase::Buffering;
using xbase::CompareOp;

// The form's private set of views: the main table first.
constexpr Buffering kTable = kBuffered;
// The views opened this way take no part in kRelations, so moving or filtering one leaves the rows
// related to the current machine where they are.
constexpr Buffering kNone = kUnbuffered;
// One table may be opened under several aliases, each with its own current row and filter:
// fourniss holds the machine's supplier while fourniss1 holds that of its maintenance contract.
// For a view that is a child in kRelations, the fourth value is the child field named there, so
// the two must change together.
const ViewSpec<MachineViews> kViews[] = {
    {&MachineViews::materiel, "materiel", "materiel", "typemat", kTable},
    {&MachineViews::types, "types", "types", "type", kTable},
    {&MachineViews::marques, "marques", "marques", "marque", kTable},
    {&MachineViews::fourniss, "fourniss", "fourniss", "reffour", kTable},
    {&MachineViews::ctrmaint, "ctrmaint", "ctrmaint", "numcontrt", kTable},
    {&MachineViews::fourniss1, "fourniss1", "fourniss", "reffour", kTable},
    {&MachineViews::salles, "salles", "salles", "numsalle", kTable},
    {&MachineViews::utilisat, "utilisat", "utilisat", "matricule", kTable},
    {&MachineViews::composan, "composan", "composan", "refpc", kTable},
    {&MachineViews::types2, "types2", "types", "type", kTable},
    {&MachineViews::instalog, "instalog", "instalog", "ref_matos", kTable},
    {&MachineViews::logiciel, "logiciel", "logiciel", "reflog", kTable},
    {&MachineViews::instalog1, "instalog1", "instalog", "", kTable},
    {&MachineViews::types3, "types3", "types", "type", kNone},
    {&MachineViews::categori1, "categori1", "categori", "", kNone},
    {&MachineViews::marques4, "marques4", "marques", "detail", kNone},
    {&MachineViews::fourniss2, "fourniss2", "fourniss", "", kNone},
    {&MachineViews::ctrmaint1, "ctrmaint1", "ctrmaint", "", kNone},
    {&MachineViews::salles1, "salles1", "salles", "numsalle", kNone},
    {&MachineViews::utilisat1, "utilisat1", "utilisat", "", kTable},
    {&MachineViews::sysex, "sysex", "sysex", "", kNone},
};

// Relations chain: a machine's refmaint finds the ctrmaint row, whose numfour then finds the
// contract's supplier in fourniss1. Those on refmat can match several rows, and stepping through
// instalog or composan brings logiciel or types2 along, which is how the grids get titles and type
// names.
const RelationSpec<MachineViews> kRelations[] = {
    {&MachineViews::materiel, "typemat", &MachineViews::types, "type"},
    {&MachineViews::materiel, "marque", &MachineViews::marques, "marque"},
    {&MachineViews::materiel, "reffour", &MachineViews::fourniss, "reffour"},
    {&MachineViews::materiel, "refmaint", &MachineViews::ctrmaint, "numcontrt"},
    {&MachineViews::ctrmaint, "numfour", &MachineViews::fourniss1, "reffour"},
    {&MachineViews::materiel, "numsalle", &MachineViews::salles, "numsalle"},
    {&MachineViews::materiel, "utilisateu", &MachineViews::utilisat, "matricule"},
    {&MachineViews::materiel, "refmat", &MachineViews::composan, "refpc"},
    {&MachineViews::composan, "typemat", &MachineViews::types2, "type"},
    {&MachineViews::materiel, "refmat", &MachineViews::instalog, "ref_matos"},
    {&MachineViews::instalog, "ref_log", &MachineViews::logiciel, "reflog"},
};

const QColor kBrokenDown(255, 128, 128);
const QColor kWhite(255, 255, 255);

}  // namespace

MaterielvrnForm::MaterielvrnForm(core::AppContext& ctx) : EntityFormSet(ctx) {}

MaterielvrnForm::~MaterielvrnForm() = default;

recordform::FormDefinition MaterielvrnForm::definition() const {
    return {QStringLiteral("Fichier matériel"),
            {QStringLiteral("Référence"), QStringLiteral("Type"), QStringLiteral("Identification"),
             QStringLiteral("Marque"), QStringLiteral("N° de série"), QStringLiteral("Ref Fournisseur"),
             QStringLiteral("Date d'achat"), QStringLiteral("Prix d'achat"), QStringLiteral("Prix en Euro"),
             QStringLiteral("Amortissement"), QStringLiteral("Fin de garantie"),
             QStringLiteral("Contrat de maintenance"), QStringLiteral("Salle"), QString(), QStringLiteral("Panne"),
             QStringLiteral("Ram"), QStringLiteral("Type de Ram"), QStringLiteral("Nb de barettes"),
             QStringLiteral("Syst d'expl"), QStringLiteral("Divers"), QStringLiteral("IP")},
            QStringLiteral("nbmat"),
            QStringLiteral("MAT")};
}

// ------------------------------------------------------------ data

xbase::Result<xbase::View*> MaterielvrnForm::openDataEnvironment(xbase::Session& session) {
    // An error returns here, before the filter below dereferences types3, which is null until the
    // views are open.
    GARDALIS_RETURN_IF_ERROR(openAndRelate(
        kViews, kRelations, m_views,
        [&](const QString& table, const QString& alias, Buffering b) { return openTable(session, table, alias, b); }));
    // Machine types only: a component or a software type is never a machine's.
    GARDALIS_RETURN_IF_ERROR(m_views.types3->setFilter(
        {{"categ", CompareOp::kNotEqual, std::string("comp"), {}},
         {"categ", CompareOp::kNotEqual, std::string("logi"), {}}}));
    return m_views.materiel;
}

QColor MaterielvrnForm::rowBackground(const grid::RowData& row) const {
    // Position from zero among the headings in definition(): the untitled column after "Salle" is
    // 13, so "Panne" is 14. A column added or removed before it shifts this number.
    constexpr size_t kPanne = 14;
    // A row too short, or a value that is not a bool, gives a null pointer and so the white
    // background.
    const auto* broken = row.values.size() > kPanne ? std::get_if<bool>(&row.values[kPanne]) : nullptr;
    return broken && *broken ? kBrokenDown : kWhite;
}

// False also before the views are open. addSoftware() and addComponent() stop when this is true,
// and ask for the machine to be saved first.
bool MaterielvrnForm::neverSaved() const {
    return m_views.materiel && m_views.materiel->rowId().isNew();
}

// ------------------------------------------------------------ initialisation and refresh

bool MaterielvrnForm::beforeInit() {
    // The probe records a new machine: it needs the right to change data,
    // as this run's access state says (not a file anyone may edit).
    m_list.command1->setEnabled(context().fullAccess());
    return true;
}

void MaterielvrnForm::afterEntityInit() {
    applyEditAdditions(false);
    // Connected here and not in the refresh: connecting a lambda again adds a second connection,
    // and one click would then run its action twice.
    connectButtons();
    connectCard();
    connectLinks();
    // No change of page has been signalled yet, so the tab already shown is coloured by a direct
    // call.
    colourInnerTabs(m_card.pageframe->currentIndex());
}

// The lookups must have run for the current machine by now, since found() decides whether the
// contract's supplier is shown. Without a contract the box is emptied, or the supplier of the
// machine shown before would remain.
void MaterielvrnForm::afterEntityRefresh() {
    applyConfigurationState();
    // The contract's supplier, through the contract the lookup found.
    m_card.adm.txtNomfour2->setText(m_lookups.contract->found() ? currentText(*m_views.fourniss1, "nomfour")
                                                                : QString());
    // Reads the child rows related to the current machine, so materiel must already be on it.
    // addSoftware() relies on this step: its refresh() brings in the rows written by the
    // assignment dialog.
    loadRelatedGrids();
    applyBreakdownState();
    applyAddButtons();
    updateFleetValue();
}

}  // namespace gardalis::inventory
