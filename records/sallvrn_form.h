// sallvrn: the rooms (table salles). One record per room, its number typed
// by the user, its name, building and floor, and its weekly planning of 66
// one-hour slots (Monday to Saturday, 8 h to 19 h) shown as red and green
// toggles. Its record page lists the machines standing in the room, where
// edit mode lets the user assign a user to each (sallvrn_equipment.h).
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <array>
#include <memory>

#include "recordform/entity_form.h"
#include "records/sallvrn_equipment.h"

namespace gardalis::records {

// The form's views, by the aliases its tables open under.
struct RoomViews {
    xbase::View* salles = nullptr;     // main table, in record order
    xbase::View* materiel = nullptr;   // the room's machines, in room order; assignments buffered
    xbase::View* types = nullptr;      // each machine's type
    xbase::View* utilisat = nullptr;   // each machine's user
    xbase::View* utilisat1 = nullptr;  // the users offered for assignment, by quality
};

// A planning slot: a caption-less toggle showing "rouge.jpg" while its
// flag is clear and "vert.jpg" while it is set; a click toggles it only
// while the room is being changed.
class PlanningBox : public QCheckBox {
    Q_OBJECT
public:
    PlanningBox(QWidget* parent, int day, int hour);

    void setEditable(bool editable) { m_editable = editable; }
    bool editable() const { return m_editable; }
    // The picture shown now.
    QString pictureName() const;

protected:
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_editable = false;
};

// The slots of the planning: day 1 (Monday) to 6 (Saturday), hour 8 to 18.
inline constexpr int kPlanningDays = 6;
inline constexpr int kFirstHour = 8;
inline constexpr int kLastHour = 18;
inline constexpr int kPlanningSlots = kPlanningDays * (kLastHour - kFirstHour + 1);
// The field of a slot ("lun8") and the number of its box (Check1 ... Check66).
QString planningField(int day, int hour);
int planningBoxNumber(int day, int hour);

class SallvrnForm : public recordform::EntityFormSet {
    Q_OBJECT
public:
    explicit SallvrnForm(core::AppContext& ctx);
    ~SallvrnForm() override;

    const RoomViews& views() const { return m_views; }

    QLineEdit* txtNumsalle = nullptr;
    QLabel* lblsalle = nullptr;  // "Nom de la salle :", edit mode only
    QLineEdit* txtDetsalle = nullptr;
    QLineEdit* txtBatiment = nullptr;
    QLineEdit* txtEtage = nullptr;
    std::array<PlanningBox*, kPlanningSlots> planning{};  // Check1 ... Check66, by box number - 1
    QTableView* grdMaterielvq = nullptr;
    EquipmentModel* equipment() const { return m_equipment.get(); }

    PlanningBox* planningBox(int day, int hour) const {
        return planning[size_t(planningBoxNumber(day, hour) - 1)];
    }
    // A double-click in the equipment grid: that machine's record, on the
    // text columns only.
    void openMachine(const QModelIndex& index);

protected:
    recordform::FormDefinition definition() const override;
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override;
    void buildRecordPage(recordform::RecordPage& page) override;

    void afterEntityInit() override;
    void afterEntityRefresh() override;
    void afterModify() override;
    bool beforeSave(recordform::SaveContext& context) override;
    void afterSave(const recordform::SaveContext& context, const recordform::SaveOutcome& outcome) override;
    bool beforeCancel() override;
    void afterCancel() override;
    bool newRecordStep() override;
    void copiesStep(const QPoint& at) override { static_cast<void>(at); }  // a right-click on New does nothing
    void releasing() override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void buildRoomBoxes(recordform::RecordPage& page);
    void buildPlanning(recordform::RecordPage& page);
    void buildEquipment(recordform::RecordPage& page);
    void bindFields(recordform::RecordPage& page);
    // The number boxes show one value: what is typed in one shows in the other.
    void keepNumbersTogether();
    void setPlanningEditable(bool editable);
    // Edit mode of the room's own controls beside the framework's.
    void setRoomEditing(bool editing);
    // The machines of the room shown (a room changed, or the buffer dropped).
    void showEquipment();
    void sizeEquipment();
    // Drops the assignments not yet written and takes the grid out of edit mode.
    void dropAssignments();

    RoomViews m_views;
    std::unique_ptr<EquipmentModel> m_equipment;
    std::string m_shownRoom;  // the room whose machines the grid lists
    bool m_equipmentShown = false;
};

inline const QString kNoRoomNumber = QStringLiteral("Vous n'avez pas saisi de référence");
inline const QString kRoomPlaceholder = QStringLiteral("????");
inline const QString kRoomNamePlaceholder = QStringLiteral("Saisissez un nom");
inline const QString kMachineTip = QStringLiteral("Double Cliquez sur une machine pour atteindre sa fiche détaillée");

}  // namespace gardalis::records
