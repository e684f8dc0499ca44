// The rooms form's tables, its new room with the placeholder number, and
// its save and cancel, which also take the planning and the equipment grid
// in and out of edit mode.
#include "records/sallvrn_form.h"

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "recordform/data_environment.h"
#include "recordform/key_lookup.h"

namespace gardalis::records {

namespace {

using forms::MessageIcon;
using recordform::kBuffered;
using recordform::kUnbuffered;
using recordform::ViewSpec;

constexpr int kListedColumns = 4;

// In the order the form opens them, the main table first.
constexpr ViewSpec<RoomViews> kViews[] = {
    {&RoomViews::salles, "salles", "salles", "", kBuffered},
    {&RoomViews::materiel, "materiel", "materiel", "numsalle", kBuffered},
    {&RoomViews::types, "types", "types", "type", kUnbuffered},
    {&RoomViews::utilisat, "utilisat", "utilisat", "matricule", kUnbuffered},
    {&RoomViews::utilisat1, "utilisat1", "utilisat", "qualite", kBuffered},
};

}  // namespace

SallvrnForm::SallvrnForm(core::AppContext& ctx) : EntityFormSet(ctx) {}

SallvrnForm::~SallvrnForm() = default;

recordform::FormDefinition SallvrnForm::definition() const {
    recordform::FormDefinition d;
    d.caption = QString::fromUtf8(core::kSallvrn.caption);
    d.columnCaptions = {QStringLiteral("N° de salle"), QStringLiteral("Désignation"), QStringLiteral("Bâtiment"),
                        QStringLiteral("Etage")};
    d.layoutPrefix = QStringLiteral("SAL");
    return d;
}

xbase::Result<xbase::View*> SallvrnForm::openDataEnvironment(xbase::Session& session) {
    GARDALIS_RETURN_IF_ERROR(recordform::openViews(
        kViews, m_views, [&](const QString& table, const QString& alias, xbase::Buffering buffering) {
            return openTable(session, table, alias, buffering);
        }));
    return m_views.salles;
}

void SallvrnForm::afterEntityInit() {
    // Design widths, grown with the fitted fonts; the picture column stays 32.
    const int widths[] = {40, 130, 32, 110, 100, 110, 60};
    for (int c = 0; c < int(std::size(widths)); ++c)
        grdMaterielvq->setColumnWidth(c, c == kTypeColumn ? widths[c] : int(widths[c] * fitFactors().coefl));
    grid().setColumnCount(kListedColumns);
    recordPage().cmdNelleFiche->setToolTip(QStringLiteral("Nouvelle Fiche "));
}

// Every refresh, so every activation: the planning flags are never listed.
void SallvrnForm::afterEntityRefresh() {
    grid().setColumnCount(kListedColumns);
    showEquipment();
    sizeEquipment();
}

// ------------------------------------------------------------ edit mode

void SallvrnForm::setRoomEditing(bool editing) {
    setPlanningEditable(editing);
    if (m_equipment) m_equipment->setEditing(editing);
    lblsalle->setVisible(editing);
}

void SallvrnForm::afterModify() {
    setRoomEditing(mode() == recordform::Mode::kEdit);
}

void SallvrnForm::dropAssignments() {
    if (xbase::Status st = m_views.materiel->revertAll(); !st) showError(st);
    if (m_equipment) m_equipment->setEditing(false);
    m_equipmentShown = false;  // read again: the rows as stored, any open cell closed
}

// New rooms are typed by the user: no counter, the placeholder number that
// the save refuses, the list unfiltered in room-number order.
bool SallvrnForm::newRecordStep() {
    xbase::Status st = rows().clearFilter();
    if (st) st = mainView().setOrder("numsalle");
    if (st) st = mainView().refreshRows();
    if (st) st = mainView().bottom();
    if (!st) showError(st);
    recordPage().txtref->setFocus();
    if (!frameworkNewRow(kRoomPlaceholder)) return false;
    st = mainView().set("detsalle", xbase::Value(kRoomNamePlaceholder.toStdString()));
    if (st) st = recordPage().load(mainView());
    if (!st) showError(st);
    refresh();
    return true;
}

// A number still beginning with the placeholder ends the edit; otherwise
// the assignments are written first, then the room.
bool SallvrnForm::beforeSave(recordform::SaveContext& context) {
    if (context.endsDeletion) {
        dropAssignments();
        return true;
    }
    if (txtNumsalle->text().startsWith(kRoomPlaceholder)) {
        this->context().dialogs().inform(MessageIcon::kQuestion, QStringLiteral("Annulation"), kNoRoomNumber);
        cancel();
        return false;
    }
    // What the user typed is checked before anything is written, so that a
    // refused box writes no assignment either.
    if (auto refusal = recordPage().write(mainView())) {
        this->context().dialogs().inform(MessageIcon::kExclamation, QStringLiteral("Erreur"),
                                         QString::fromStdString(refusal->status.message()));
        if (refusal->control) refusal->control->setFocus();
        return false;
    }
    if (xbase::Status st = m_views.materiel->commit(); !st) {
        showError(st);
        return false;  // nothing of the room is written either; the page stays in edit mode
    }
    return true;
}

void SallvrnForm::afterSave(const recordform::SaveContext& context, const recordform::SaveOutcome& outcome) {
    if (context.endsDeletion || !outcome.saved) return;
    setRoomEditing(false);
    m_equipmentShown = false;
    refresh();
}

bool SallvrnForm::beforeCancel() {
    setPlanningEditable(false);
    dropAssignments();
    return true;
}

void SallvrnForm::afterCancel() {
    setRoomEditing(false);
    refresh();
}

void SallvrnForm::releasing() {
    if (grdMaterielvq) grdMaterielvq->setModel(nullptr);
    m_equipment.reset();
    EntityFormSet::releasing();
}

// ------------------------------------------------------------ equipment

// Rows are matched on the whole room number: a blank number lists the
// machines without a room.
void SallvrnForm::showEquipment() {
    if (!m_equipment) return;
    const std::string room = mainView().eof() ? std::string() : recordform::textOf(mainView(), "numsalle");
    const bool placeholder = mainView().rowId().isNew() && QString::fromStdString(room).startsWith(kRoomPlaceholder);
    const std::string key = recordform::fullWidth(*m_views.materiel, "numsalle", room);
    if (m_equipmentShown && key == m_shownRoom) return;
    // A new room lists nothing until it is saved under its number.
    const xbase::Condition condition =
        mainView().eof() || placeholder
            ? xbase::Condition{"numsalle", xbase::CompareOp::kNotEqual, std::string(), {}}  // finds no row
            : xbase::Condition{"numsalle", xbase::CompareOp::kEqual, key, {}};
    xbase::Status st = m_views.materiel->setFilter({condition});
    if (st) st = m_equipment->reload();
    if (!st) showError(st);
    m_shownRoom = key;
    m_equipmentShown = st.isOk();
}

void SallvrnForm::sizeEquipment() {
    if (!grdMaterielvq) return;
    grdMaterielvq->verticalHeader()->setDefaultSectionSize(32);
    grdMaterielvq->setColumnWidth(kTypeColumn, 32);
}

void SallvrnForm::openMachine(const QModelIndex& index) {
    static constexpr int kOpening[] = {kRefColumn, kDesignColumn, kSurnameColumn, kFirstNameColumn};
    if (!index.isValid() || !m_equipment ||
        std::find(std::begin(kOpening), std::end(kOpening), index.column()) == std::end(kOpening))
        return;
    const xbase::RowHandle machine = m_equipment->rowAt(index.row());
    if (!machine) return;
    drillDown(QString::fromUtf8(core::kMaterielvrn.module), QStringLiteral("refmat"),
              QString::fromStdString(recordform::textOf(*machine, "refmat")));
}

}  // namespace gardalis::records
