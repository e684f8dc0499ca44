// The rooms form's record page: the room's boxes (its number in two boxes
// showing one value), the weekly planning as a grid of days by hours, and
// the equipment grid.
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include "core/context/app_context.h"
#include "recordform/key_lookup.h"
#include "recordform/picture_button.h"
#include "records/sallvrn_form.h"

namespace gardalis::records {

namespace {

using recordform::label;
using recordform::textBox;

// Field name prefixes, Monday first and without Sunday. planningField joins one to an hour, so the
// order must match kDayCaptions and the spelling must match the fields of salles.
const char* const kDays[kPlanningDays] = {"lun", "mar", "mer", "jeu", "ven", "sam"};
const char* const kDayCaptions[kPlanningDays] = {"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam"};

// Design positions of the planning grid.
constexpr int kPlanningLeft = 44;
constexpr int kPlanningTop = 100;
constexpr int kSlotWidth = 26;
constexpr int kSlotHeight = 20;
// Boxes are 20 high, so 2 stay free between rows: the first row starts at 100, the sixth at 100 +
// 5 * 22 = 210 and ends at 230, just above the equipment labels at 236.
constexpr int kDayStep = 22;

// The users "Affecter" offers, in the order of `users` (by quality).
std::vector<UserChoice> usersByQuality(xbase::View& users) {
    std::vector<UserChoice> out;
    xbase::Status st = users.forEachRow([&](const xbase::Row& r) -> xbase::Result<xbase::Visit> {
        // Values are trimmed because AssignDelegate looks up a trimmed code among these cells by
        // exact match.
        auto field = [&r](const char* f) { return QString::fromStdString(recordform::textOf(r, f)).trimmed(); };
        // UserChoice is filled by position, so this order must follow its members; "utilisateu" in
        // this table is the surname, not a code.
        out.push_back({field("matricule"), field("utilisateu"), field("prenom"), field("qualite")});
        return xbase::Visit::kContinue;
    });
    static_cast<void>(st);  // a list that cannot be read offers what was read
    return out;
}

}  // namespace

// Days count from 1 and the range is not checked here: planningField(2, 9) reads kDays[1] and
// gives "mar9".
QString planningField(int day, int hour) {
    return QString::fromLatin1(kDays[day - 1]) + QString::number(hour);
}

// The hours before the last take ten numbers a day, and the last hour's boxes follow them all.
// With hours 8 to 18, Monday 8 h is 1, Monday 17 h is 10, Tuesday 8 h is 11 and Saturday 17 h is
// 60; the 18 h boxes take 61 to 66. The number gives both the object name and the place in
// `planning`.
int planningBoxNumber(int day, int hour) {
    return hour == kLastHour ? 60 + day : 10 * (day - 1) + (hour - 7);
}

// ------------------------------------------------------------ planning box

PlanningBox::PlanningBox(QWidget* parent, int day, int hour) : QCheckBox(parent) {
    setObjectName(QStringLiteral("Check%1").arg(planningBoxNumber(day, hour)));
    setAccessibleName(QStringLiteral("%1 %2 h – %3 h").arg(QString::fromLatin1(kDayCaptions[day - 1])).arg(hour).arg(hour + 1));
    setToolTip(accessibleName());
}

QString PlanningBox::pictureName() const {
    return isChecked() ? QStringLiteral("vert.jpg") : QStringLiteral("rouge.jpg");
}

// The picture fills the box, so the whole rectangle takes clicks instead of the usual indicator.
// Outside edit mode no point counts as a hit, which stops the mouse from toggling the box while it
// stays enabled.
bool PlanningBox::hitButton(const QPoint& pos) const {
    return m_editable && rect().contains(pos);
}

// Keys need their own check, since the space bar toggles a check box without going through
// hitButton. An ignored event goes on to the parent widget.
void PlanningBox::keyPressEvent(QKeyEvent* event) {
    if (!m_editable) {
        event->ignore();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void PlanningBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap picture = roomPicture(pictureName());
    const QRect area = rect().adjusted(1, 1, -1, -1);
    // Plain green or red stands in when the picture cannot be loaded, so the state stays visible.
    if (picture.isNull()) painter.fillRect(area, isChecked() ? QColor(0, 160, 0) : QColor(200, 0, 0));
    else painter.drawPixmap(area, picture);
    // The base class does not paint here, so the keyboard focus has to be drawn by hand.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(area.adjusted(1, 1, -1, -1));
    }
}

// ------------------------------------------------------------ record page

void SallvrnForm::buildRecordPage(recordform::RecordPage& page) {
    page.label1->setText(QStringLiteral("Salle :"));
    buildRoomBoxes(page);
    buildPlanning(page);
    buildEquipment(page);
    // Binding comes after the three build steps because it takes the controls they create, the
    // planning boxes included.
    bindFields(page);
    keepNumbersTogether();
}

void SallvrnForm::buildRoomBoxes(recordform::RecordPage& page) {
    page.txtref->setMaxLength(6);
    label(&page, QStringLiteral("lblNumsalle"), QStringLiteral("Numéro :"), {160, 10, 60, 18});
    txtNumsalle = textBox(&page, QStringLiteral("txtNumsalle"), {222, 8, 70, 20});
    txtNumsalle->setMaxLength(6);
    lblsalle = label(&page, QStringLiteral("Lblsalle"), QStringLiteral("Nom de la salle :"), {304, 10, 110, 18});
    // Hidden until setRoomEditing shows it in edit mode.
    lblsalle->hide();
    txtDetsalle = textBox(&page, QStringLiteral("txtDetsalle"), {416, 8, 207, 20});
    txtDetsalle->setMaxLength(50);
    label(&page, QStringLiteral("lblBatiment"), QStringLiteral("Batiment :"), {8, 38, 70, 18});
    txtBatiment = textBox(&page, QStringLiteral("txtBatiment"), {80, 36, 40, 20});
    txtBatiment->setMaxLength(2);
    label(&page, QStringLiteral("lblEtage"), QStringLiteral("Etage :"), {160, 38, 60, 18});
    txtEtage = textBox(&page, QStringLiteral("txtEtage"), {222, 36, 50, 20});
}

// One row per day, one column per hour; the marks 8 to 19 stand on the
// boundaries, so each box lies between the hours it covers.
void SallvrnForm::buildPlanning(recordform::RecordPage& page) {
    label(&page, QStringLiteral("lblPlanning"), QStringLiteral("Planning à l'année :"), {8, 64, 160, 18});
    for (int hour = kFirstHour; hour <= kLastHour + 1; ++hour) {
        // A mark is 20 wide and starts 10 before its boundary, which centres it there: mark 8
        // starts at 34 and is centred on 44, mark 9 on 70. The loop runs one past kLastHour to
        // close the last slot.
        const int x = kPlanningLeft + (hour - kFirstHour) * kSlotWidth - 10;
        QLabel* mark = label(&page, QStringLiteral("lblHeure%1").arg(hour), QString::number(hour),
                             {x, kPlanningTop - 18, 20, 16});
        mark->setAlignment(Qt::AlignCenter);
    }
    for (int day = 1; day <= kPlanningDays; ++day) {
        const int y = kPlanningTop + (day - 1) * kDayStep;
        label(&page, QStringLiteral("lblJour%1").arg(day), QString::fromLatin1(kDayCaptions[day - 1]),
              {8, y + 1, 34, 18});
        for (int hour = kFirstHour; hour <= kLastHour; ++hour) {
            auto* box = new PlanningBox(&page, day, hour);
            // One pixel is left free on each side of the slot: the 9 h box starts at 44 + 26 + 1 =
            // 71, is 24 wide, and the next one starts at 97.
            box->setGeometry(kPlanningLeft + (hour - kFirstHour) * kSlotWidth + 1, y, kSlotWidth - 2, kSlotHeight);
            // Numbers start at 1 and the array at 0, so Monday 8 h goes to index 0.
            planning[size_t(planningBoxNumber(day, hour) - 1)] = box;
        }
    }
}

void SallvrnForm::buildEquipment(recordform::RecordPage& page) {
    label(&page, QStringLiteral("lblEquipement"), QStringLiteral("Equipement :"), {8, 236, 100, 18});
    label(&page, QStringLiteral("lblUtilisateur"), QStringLiteral("Utilisateur :"), {230, 236, 100, 18});
    grdMaterielvq = new QTableView(&page);
    grdMaterielvq->setObjectName(QStringLiteral("grdMaterielvq"));
    grdMaterielvq->setGeometry(8, 254, 615, 130);
    grdMaterielvq->verticalHeader()->hide();
    grdMaterielvq->horizontalHeader()->setMinimumSectionSize(16);  // the picture column is 32 wide
    grdMaterielvq->setSelectionMode(QAbstractItemView::SingleSelection);
    grdMaterielvq->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdMaterielvq->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdMaterielvq->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                   QAbstractItemView::EditKeyPressed);
    grdMaterielvq->setToolTip(kMachineTip);
    // Without mouse tracking, `entered` would fire only while a button is held, and the pointer
    // below would not follow the mouse.
    grdMaterielvq->setMouseTracking(true);
    // The views must already be open, as they are dereferenced here. The form owns the model, and
    // releasing() takes it off the grid before destroying it.
    m_equipment = std::make_unique<EquipmentModel>(*m_views.materiel, *m_views.types, *m_views.utilisat);
    grdMaterielvq->setModel(m_equipment.get());
    xbase::View* users = m_views.utilisat1;
    // The grid does not take ownership of a delegate, so it is given as the parent. The list of
    // users is read again each time a cell's editor is created.
    grdMaterielvq->setItemDelegateForColumn(
        kAssignColumn, new AssignDelegate([users] { return usersByQuality(*users); }, grdMaterielvq));
    grdMaterielvq->installEventFilter(this);
    // openMachine ignores the columns that lead nowhere, so a double click in "Affecter" just
    // starts its editor in edit mode.
    connect(grdMaterielvq, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { openMachine(i); });
    // The help pointer over the cells that open the machine.
    const QCursor help = recordform::helpPointer();
    connect(grdMaterielvq, &QAbstractItemView::entered, this, [this, help](const QModelIndex& i) {
        const int c = i.column();
        // These are the same columns as kOpening in openMachine; the two lists must change
        // together or the pointer will mislead.
        const bool opens = c == kRefColumn || c == kDesignColumn || c == kSurnameColumn || c == kFirstNameColumn;
        grdMaterielvq->viewport()->setCursor(opens ? help : QCursor(Qt::ArrowCursor));
    });
    connect(m_equipment.get(), &EquipmentModel::assignRefused, this, [this](const xbase::Status& st) { showError(st); });
}

void SallvrnForm::bindFields(recordform::RecordPage& page) {
    std::vector<std::pair<QWidget*, QString>> bound = {{txtNumsalle, QStringLiteral("numsalle")},
                                                       {txtDetsalle, QStringLiteral("detsalle")},
                                                       {txtBatiment, QStringLiteral("batiment")},
                                                       {txtEtage, QStringLiteral("etage")}};
    for (int day = 1; day <= kPlanningDays; ++day)
        for (int hour = kFirstHour; hour <= kLastHour; ++hour) bound.push_back({planningBox(day, hour), planningField(day, hour)});
    for (const auto& [control, field] : bound) {
        // A field that fails to bind is reported and the loop goes on, so the other controls still
        // work.
        if (xbase::Status st = page.bind(control, mainView(), field); !st) showError(st);
    }
}

// The number typed in one box shows in the other, and only the box typed
// in last is written: the save's check and the stored number agree. Typed
// in txtNumsalle, letters are upper case.
void SallvrnForm::keepNumbersTogether() {
    QLineEdit* key = recordPage().txtref;
    // textEdited comes from the user's typing and not from setText, so the two handlers can fill
    // each other's box without calling each other in a loop.
    connect(txtNumsalle, &QLineEdit::textEdited, this, [this, key](const QString& typed) {
        // setText sends the cursor to the end; saving its place lets the user type in the middle
        // of the number.
        const int at = txtNumsalle->cursorPosition();
        txtNumsalle->setText(typed.toUpper());
        txtNumsalle->setCursorPosition(at);
        key->setText(txtNumsalle->text());
        // The flags are set after both texts, so that this box is left as the one to write. A box
        // whose binding failed has none, hence the test.
        if (recordform::FieldBinding* b = recordPage().binding(key)) b->setDirty(false);
        if (recordform::FieldBinding* b = recordPage().binding(txtNumsalle)) b->setDirty(true);
    });
    connect(key, &QLineEdit::textEdited, this, [this, key](const QString& typed) {
        txtNumsalle->setText(typed);
        if (recordform::FieldBinding* b = recordPage().binding(txtNumsalle)) b->setDirty(false);
        if (recordform::FieldBinding* b = recordPage().binding(key)) b->setDirty(true);
    });
}

void SallvrnForm::setPlanningEditable(bool editable) {
    // Slots that hold no box yet are null and are skipped.
    for (PlanningBox* box : planning) {
        if (box) box->setEditable(editable);
    }
}

// Del in an "Affecter" cell, in edit mode only: the machine has no user.
bool SallvrnForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grdMaterielvq && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // With no current cell the index is invalid and its column is -1, so nothing is assigned.
        const QModelIndex current = grdMaterielvq->currentIndex();
        if (m_equipment && m_equipment->editing() && current.column() == kAssignColumn)
            m_equipment->assign(current.row(), QString());
        // Del is consumed in the whole grid, even where it clears nothing.
        return true;
    }
    return EntityFormSet::eventFilter(watched, event);
}

}  // namespace gardalis::records
