// The rooms form: its controls and weekly planning, the new room and its
// placeholder number, and the equipment grid with its user assignment.
#include <QComboBox>
#include <QHeaderView>
#include <QTest>

#include "tests/records/pretvrn_sallvrn_harness.h"

using namespace gardalis;
using namespace gardalis::test;
using forms::MessageIcon;
using records::SallvrnForm;

namespace {

// The pictures of the 66 boxes, "V" for green and "R" for red, in box order.
std::string planningPictures(const SallvrnForm& f) {
    // The result has one letter for each box, so position 0 stands for Check1 and position 65 for
    // Check66. Any picture other than vert.jpg is written as R.
    std::string out;
    for (const records::PlanningBox* box : f.planning) out += box->pictureName() == QLatin1String("vert.jpg") ? 'V' : 'R';
    return out;
}

// A real press and release at the centre goes through the widget's own event handling, so a box
// that ignores clicks in view mode is tested as the user meets it.
void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A missing value becomes an empty string here, so a test that expects QString() accepts both a
// blank cell and one without data.
QString cell(SallvrnForm& f, int row, int column, int role = Qt::DisplayRole) {
    return f.equipment()->index(row, column).data(role).toString();
}

}  // namespace

TEST(SallvrnTest, ControlsAsTheFormNamesThem) {
    RecordsHarness h;
    SallvrnForm* f = h.roomsForm();
    ASSERT_NE(f, nullptr);
    QWidget* w = f->window();
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Salles")));
    // The part before the slash is the page and the part after it the control. The captions hold
    // accents and are decoded as UTF-8 below.
    const std::pair<const char*, const char*> captions[] = {
        {"Page3/Label1", "Salle :"},          {"Page3/lblNumsalle", "Numéro :"},
        {"Page3/Lblsalle", "Nom de la salle :"}, {"Page3/lblBatiment", "Batiment :"},
        {"Page3/lblEtage", "Etage :"},         {"Page3/lblPlanning", "Planning à l'année :"},
        {"Page3/lblEquipement", "Equipement :"}, {"Page3/lblUtilisateur", "Utilisateur :"},
        {"Page3/lblJour1", "Lun"}, {"Page3/lblJour2", "Mar"}, {"Page3/lblJour3", "Mer"},
        {"Page3/lblJour4", "Jeu"}, {"Page3/lblJour5", "Ven"}, {"Page3/lblJour6", "Sam"},
        {"Page3/lblHeure8", "8"},  {"Page3/lblHeure19", "19"}};
    for (const auto& [path, text] : captions) {
        auto* l = child<QLabel>(w, QString::fromLatin1(path));
        // The label is dereferenced on the next line, so a missing one must end the test here.
        ASSERT_NE(l, nullptr) << path;
        EXPECT_EQ(l->text(), QString::fromUtf8(text)) << path;
    }
    // The caption label exists, as the table above found it, but it is hidden until the form is in
    // edit mode.
    EXPECT_TRUE(f->lblsalle->isHidden());
    EXPECT_EQ(f->recordPage().cmdNelleFiche->toolTip(), QStringLiteral("Nouvelle Fiche "));
    // QLineEdit drops what is typed past its maximum length, so these limits hold before any save.
    EXPECT_EQ(f->txtNumsalle->maxLength(), 6);
    EXPECT_EQ(f->txtDetsalle->maxLength(), 50);
    EXPECT_EQ(f->txtBatiment->maxLength(), 2);
    // The list: four columns only.
    EXPECT_EQ(f->grid().shownColumnCount(), 4);
    const QStringList list = texts({"N° de salle", "Désignation", "Bâtiment", "Etage"});
    // Captions of the list are numbered from 1 and the expected texts from 0, hence the shift by
    // one. The equipment headers further down are numbered from 0 on both sides.
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(f->grid().viewModel()->caption(c), list[c - 1]);
    // The fifth column is still in the model and merely hidden, so the count above must be that of
    // shown columns.
    EXPECT_TRUE(f->grid().isColumnHidden(5));
    // The equipment grid.
    const QStringList headers = texts({"Ref", "Désignation", "Type", "Nom", "Prénom", "Qualité ou classe", "Affecter"});
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(f->equipment()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
    EXPECT_EQ(f->grdMaterielvq->toolTip(), records::kMachineTip);
    // The row height and the width of the type column are both 32, which leaves a square cell for
    // the picture.
    EXPECT_EQ(f->grdMaterielvq->verticalHeader()->defaultSectionSize(), 32);
    EXPECT_EQ(f->grdMaterielvq->columnWidth(records::kTypeColumn), 32);
}

TEST(SallvrnTest, PlanningBoxesAndTheirFields) {
    // Hours 8 to 17 take ten boxes a day, so the box number is (day - 1) * 10 + hour - 7: day 4 at
    // 12 h gives 30 + 5 = 35. The boxes for 18 h come after these sixty, at 60 + day, so Saturday
    // is 66. A change in the numbering would bind boxes to the wrong hours.
    const struct {
        int day, hour;
        const char* field;
        const char* box;
    } cases[] = {{1, 8, "lun8", "Check1"},   {1, 17, "lun17", "Check10"}, {1, 18, "lun18", "Check61"},
                 {2, 8, "mar8", "Check11"},  {4, 12, "jeu12", "Check35"}, {6, 17, "sam17", "Check60"},
                 {6, 18, "sam18", "Check66"}};
    RecordsHarness h;
    SallvrnForm* f = h.roomsForm();
    for (const auto& s : cases) {
        EXPECT_EQ(records::planningField(s.day, s.hour), QString::fromLatin1(s.field));
        records::PlanningBox* box = child<records::PlanningBox>(f->window(), QStringLiteral("Page3/") + QString::fromLatin1(s.box));
        ASSERT_NE(box, nullptr) << s.box;
        // The box found by its name must be the very widget that planningBox returns, so both ways
        // in lead to the same field.
        EXPECT_EQ(box, f->planningBox(s.day, s.hour)) << s.box;
        EXPECT_TRUE(box->text().isEmpty());
        // The binding decides which field the box reads and writes, and it must agree with
        // planningField for the same day and hour.
        EXPECT_EQ(f->recordPage().binding(box)->info().name, std::string(s.field)) << s.box;
    }
    // Room B12: Monday 8 h and Saturday 18 h set.
    std::string expected(66, 'R');
    // Monday 8 h is Check1, at position 0, and Saturday 18 h is Check66, at position 65. The other
    // 64 boxes are red.
    expected[0] = expected[65] = 'V';
    EXPECT_EQ(planningPictures(*f), expected);
}

TEST(SallvrnTest, PlanningChangesOnlyInEditMode) {
    RecordsHarness h;
    SallvrnForm* f = h.roomsForm();
    records::PlanningBox* tuesday9 = f->planningBox(2, 9);
    click(tuesday9);
    // The form is still in view mode, so the click leaves the box as it was.
    EXPECT_EQ(tuesday9->pictureName(), QStringLiteral("rouge.jpg"));
    ASSERT_TRUE(f->modify());
    EXPECT_FALSE(f->lblsalle->isHidden());
    click(tuesday9);
    EXPECT_EQ(tuesday9->pictureName(), QStringLiteral("vert.jpg"));
    f->cancel();
    // Cancel puts back the stored planning, not just the mode: the box that had turned green is
    // red again.
    EXPECT_EQ(tuesday9->pictureName(), QStringLiteral("rouge.jpg"));
    EXPECT_TRUE(f->lblsalle->isHidden());
    ASSERT_TRUE(f->modify());
    click(tuesday9);
    // Monday 8 h is set in the stored room, so this click clears it. The save thus has to write
    // one change in each direction, T for mar9 and F for lun8.
    click(f->planningBox(1, 8));
    ASSERT_TRUE(f->save().saved);
    EXPECT_EQ(storedField(h.table("salles"), "numsalle", "B12", "mar9"), "T");
    EXPECT_EQ(storedField(h.table("salles"), "numsalle", "B12", "lun8"), "F");
    // A successful save ends edit mode, and the box is again deaf to clicks while it keeps the
    // saved picture.
    click(tuesday9);  // view mode again
    EXPECT_EQ(tuesday9->pictureName(), QStringLiteral("vert.jpg"));
}

TEST(SallvrnTest, ANewRoomNeedsItsNumber) {
    // The cases differ in the box that receives the number. The number box turns it into capitals,
    // so c3 is stored as C3, while the key box stores c4 as typed. A null typedNumber leaves the
    // placeholder untouched.
    struct Case {
        const char* name;
        const char* typedNumber;  // into txtNumsalle, or into the key box when `inKeyBox`
        bool inKeyBox;
        const char* storedNumber;  // nullptr: refused
    } cases[] = {
        {"left as it was", nullptr, false, nullptr},
        {"placeholder and more", "????A", false, nullptr},
        {"lower case in the number box", "c3", false, "C3"},
        {"lower case in the key box", "c4", true, "c4"},
    };
    for (const Case& c : cases) {
        // Each case has its own harness, because a room saved by one case would otherwise appear
        // in the numbers and the list expected by the next.
        RecordsHarness h;
        SallvrnForm* f = h.roomsForm();
        // A filter in force: the new room drops it.
        goToKey(*f, "A1");
        // The condition narrows the list to A1. If New kept it, the final check of the list would
        // find one room and not all of them.
        f->handConditions({{QStringLiteral("numsalle"), xbase::CompareOp::kEqual, std::string("A1")}});
        f->applyFilter();
        ASSERT_TRUE(f->newRecord()) << c.name;
        EXPECT_EQ(f->txtNumsalle->text(), QStringLiteral("????")) << c.name;
        EXPECT_EQ(f->txtDetsalle->text(), QStringLiteral("Saisissez un nom")) << c.name;
        // A new room starts with an empty planning and no equipment, though the form has just
        // shown an existing room.
        EXPECT_EQ(planningPictures(*f), std::string(66, 'R')) << c.name;
        EXPECT_EQ(f->equipment()->rowCount(), 0) << c.name;
        if (c.typedNumber) {
            QLineEdit* box = c.inKeyBox ? f->recordPage().txtref : f->txtNumsalle;
            // The box already holds the placeholder, so selecting it all makes the typed number
            // replace it. Without this the keys would be added to the four question marks.
            box->selectAll();
            QTest::keyClicks(box, QString::fromLatin1(c.typedNumber));
        }
        // The answer is prepared before the save, since the message comes up while save is still
        // running. A case that should succeed prepares none.
        if (!c.storedNumber) h.dialogs.answerMessage();
        const recordform::SaveOutcome outcome = f->save();
        EXPECT_EQ(outcome.saved, c.storedNumber != nullptr) << c.name;
        // These are the rooms in table order. A saved room is added at the end, and a refused one
        // leaves the three as they were.
        std::vector<std::string> numbers{"B12", "A1", "A10"};
        if (c.storedNumber) {
            numbers.push_back(c.storedNumber);
            EXPECT_EQ(storedField(h.table("salles"), "numsalle", c.storedNumber, "detsalle"), "Saisissez un nom");
        } else {
            ASSERT_EQ(h.dialogs.messages().size(), 1u) << c.name;
            EXPECT_EQ(h.dialogs.messages()[0].text, records::kNoRoomNumber) << c.name;
            EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Annulation")) << c.name;
            EXPECT_EQ(h.dialogs.messages()[0].icon, MessageIcon::kQuestion) << c.name;
        }
        EXPECT_EQ(stored(h.table("salles"), "numsalle"), numbers) << c.name;
        // The form returns to view mode even when the number is refused: the new room is given up,
        // not kept open for correction.
        EXPECT_EQ(f->mode(), recordform::Mode::kView) << c.name;
        // Every room is listed, in number order.
        std::vector<std::string> shown = numbers;
        // The list follows text order, not the order of the table: with C3 added it reads A1, A10,
        // B12, C3.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(listed(*f, 0), shown) << c.name;
    }
}

TEST(SallvrnTest, NewRightClickDoesNothing) {
    RecordsHarness h;
    SallvrnForm* f = h.roomsForm();
    // The argument is the position of the click. Here a right-click neither starts an edit nor
    // copies the current room, and the table keeps its three rows.
    f->copyRecord(QPoint(5, 5));
    EXPECT_EQ(f->mode(), recordform::Mode::kView);
    EXPECT_EQ(stored(h.table("salles"), "numsalle").size(), 3u);
}

TEST(SallvrnTest, TheEquipmentOfTheRoom) {
    RecordsHarness h;
    SallvrnForm* f = h.roomsForm();
    // The form opens on room B12, which holds two machines. Row 0 is the computer 0042, used by
    // 0007, and row 1 the printer 0043, which has no user.
    ASSERT_EQ(f->equipment()->rowCount(), 2);
    EXPECT_EQ(cell(*f, 0, records::kRefColumn), QStringLiteral("0042"));
    EXPECT_EQ(cell(*f, 0, records::kDesignColumn), QStringLiteral("Micro-ordinateur"));
    // The machine row stores only the user's number. Surname, first name and quality are looked up
    // from it, as the assignment test shows when the number changes.
    EXPECT_EQ(cell(*f, 0, records::kSurnameColumn), QStringLiteral("Martin"));
    EXPECT_EQ(cell(*f, 0, records::kFirstNameColumn), QStringLiteral("Anne"));
    EXPECT_EQ(cell(*f, 0, records::kQualityColumn), QStringLiteral("Comptable"));
    EXPECT_EQ(cell(*f, 0, records::kAssignColumn), QStringLiteral("0007"));
    EXPECT_EQ(f->equipment()->pictureOf(0), QStringLiteral("pc.gif"));
    EXPECT_EQ(f->equipment()->pictureOf(1), QStringLiteral("imp.gif"));
    EXPECT_FALSE(f->equipment()->index(0, records::kTypeColumn).data(Qt::DecorationRole).isNull());
    // The broken-down printer is red but for "Affecter"; the computer white.
    const QColor red(255, 0, 0), white(255, 255, 255);
    // The loop stops before column 6, "Affecter", which sets no background of its own. The check
    // after it wants an invalid value there, not white.
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(f->equipment()->index(1, c).data(Qt::BackgroundRole).value<QColor>(), red) << c;
        EXPECT_EQ(f->equipment()->index(0, c).data(Qt::BackgroundRole).value<QColor>(), white) << c;
    }
    EXPECT_FALSE(f->equipment()->index(1, records::kAssignColumn).data(Qt::BackgroundRole).isValid());
    // A type without a record: no designation, the picture of other machines.
    goToKey(*f, "A10");
    ASSERT_EQ(f->equipment()->rowCount(), 1);
    EXPECT_EQ(cell(*f, 0, records::kDesignColumn), QString());
    EXPECT_EQ(f->equipment()->pictureOf(0), QStringLiteral("autre.gif"));
    goToKey(*f, "A1");
    // Room A1 has no machine, so the row left from A10 must go when the room changes.
    EXPECT_EQ(f->equipment()->rowCount(), 0);
}

TEST(SallvrnTest, PictureOfEachKindOfMachine) {
    // The whole type is compared after padding is dropped, and the case of the letters counts. So
    // "auto" has its picture while "autom" and "PC" fall back to autre.gif, as do a blank and an
    // empty type.
    const std::pair<const char*, const char*> cases[] = {
        {"pc  ", "pc.gif"},     {"pcx ", "pc.gif"},      {"ecr ", "ecran.gif"}, {"ec  ", "ecran.gif"},
        {"imp ", "imp.gif"},    {"i   ", "imp.gif"},     {"auto", "auto.gif"},  {"autom", "autre.gif"},
        {"tab ", "table.gif"},  {"sca ", "scanner.gif"}, {"mac ", "mac.gif"},   {"serv", "autre.gif"},
        {"PC  ", "autre.gif"},  {"    ", "autre.gif"},   {"", "autre.gif"}};
    for (const auto& [type, picture] : cases) {
        EXPECT_EQ(records::equipmentPicture(QString::fromLatin1(type)), QString::fromLatin1(picture)) << type;
        // A correct file name is not enough: the picture must also load, as a null one would leave
        // the cell empty.
        EXPECT_FALSE(records::roomPicture(QString::fromLatin1(picture)).isNull()) << picture;
    }
    EXPECT_FALSE(records::roomPicture(QStringLiteral("rouge.jpg")).isNull());
    EXPECT_FALSE(records::roomPicture(QStringLiteral("vert.jpg")).isNull());
}

TEST(SallvrnTest, AssignmentsAreWrittenWithTheRoom) {
    RecordsHarness h;
    SallvrnForm* f = h.roomsForm();
    // Outside edit mode nothing changes.
    EXPECT_FALSE(f->equipment()->assign(1, QStringLiteral("0008")));
    EXPECT_FALSE(f->equipment()->flags(f->equipment()->index(1, records::kAssignColumn)) & Qt::ItemIsEditable);
    ASSERT_TRUE(f->modify());
    EXPECT_TRUE(f->equipment()->flags(f->equipment()->index(1, records::kAssignColumn)) & Qt::ItemIsEditable);
    EXPECT_FALSE(f->equipment()->flags(f->equipment()->index(1, records::kRefColumn)) & Qt::ItemIsEditable);
    // This goes through setData, the way an item view hands over an edited value. Further down
    // assign is called directly, and both must have the same effect.
    ASSERT_TRUE(f->equipment()->setData(f->equipment()->index(1, records::kAssignColumn), QStringLiteral("0008"), Qt::EditRole));
    // The user's name and quality follow the number at once, before anything is saved.
    EXPECT_EQ(cell(*f, 1, records::kSurnameColumn), QStringLiteral("Durand"));
    EXPECT_EQ(cell(*f, 1, records::kQualityColumn), QStringLiteral("Assistant"));
    f->cancel();
    EXPECT_EQ(cell(*f, 1, records::kSurnameColumn), QString());
    // The assignment was held in the grid alone, so cancelling has nothing to undo in the machines
    // table.
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0043", "utilisateu"), "");
    // Del in the cell of the computer, a user for the printer, then Valider.
    ASSERT_TRUE(f->modify());
    // Del acts on the current cell, so the "Affecter" cell of the computer has to be made current
    // first.
    f->grdMaterielvq->setCurrentIndex(f->equipment()->index(0, records::kAssignColumn));
    QTest::keyClick(f->grdMaterielvq, Qt::Key_Delete);
    ASSERT_TRUE(f->equipment()->assign(1, QStringLiteral("0008")));
    // Both changes are still pending. The table keeps its old value until the save writes the two
    // machines together.
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0043", "utilisateu"), "");
    ASSERT_TRUE(f->save().saved);
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0042", "utilisateu"), "");
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0043", "utilisateu"), "0008");
    // In view mode Del changes nothing.
    f->grdMaterielvq->setCurrentIndex(f->equipment()->index(1, records::kAssignColumn));
    QTest::keyClick(f->grdMaterielvq, Qt::Key_Delete);
    EXPECT_EQ(cell(*f, 1, records::kAssignColumn), QStringLiteral("0008"));
}

TEST(SallvrnTest, AssignmentsStayWrittenWhenTheRoomIsRefused) {
    RecordsHarness h;
    SallvrnForm* f = h.roomsForm();
    ASSERT_TRUE(f->modify());
    // The assignment is made before the number is spoiled, so that the refused save has a pending
    // change to write.
    ASSERT_TRUE(f->equipment()->assign(1, QStringLiteral("0008")));
    f->txtNumsalle->selectAll();
    // A1 belongs to another room, so the save of B12 under that number is refused as a duplicate.
    QTest::keyClicks(f->txtNumsalle, QStringLiteral("A1"));
    h.dialogs.answerMessage();
    EXPECT_FALSE(f->save().saved);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].text, QStringLiteral("Erreur, référence en double !"));
    // The machines are written before the room and are not taken back when the room is refused.
    // Moving the assignment step after the duplicate check would change this result.
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0043", "utilisateu"), "0008");
    EXPECT_EQ(stored(h.table("salles"), "numsalle"), (std::vector<std::string>{"B12", "A1", "A10"}));
    f->cancel();
}

TEST(SallvrnTest, ADoubleClickOpensTheMachineFromTextCellsOnly) {
    // The type picture, the quality and "Affecter" do not open the machine. The other four columns
    // do.
    const std::pair<int, bool> cases[] = {{records::kRefColumn, true},     {records::kDesignColumn, true},
                                          {records::kTypeColumn, false},   {records::kSurnameColumn, true},
                                          {records::kFirstNameColumn, true}, {records::kQualityColumn, false},
                                          {records::kAssignColumn, false}};
    for (const auto& [column, opens] : cases) {
        // A new harness for each column keeps a machines form opened by one case from being found
        // in the next.
        RecordsHarness h;
        SallvrnForm* f = h.roomsForm();
        f->openMachine(f->equipment()->index(0, column));
        StandInForm* machines = h.standIn("materielvrn");
        EXPECT_EQ(machines != nullptr, opens) << column;
        // For the columns that open nothing the pointer is null, and the checks below would
        // dereference it.
        if (!machines) continue;
        EXPECT_EQ(machines->shownKeys(), texts({"0042"}));
        // The form was opened for one machine, so moving to the next one and creating another are
        // both unavailable.
        EXPECT_TRUE(machines->recordPage().btnSuiv->isHidden());
        EXPECT_FALSE(machines->recordPage().cmdNelleFiche->isEnabled());
    }
}

TEST(SallvrnTest, ADrillDownOnARoomFindsThatRoomAlone) {
    RecordsHarness h;
    auto* f = dynamic_cast<SallvrnForm*>(recordform::openForm(
        h.ctx, recordform::Opening::drillDown(QStringLiteral("sallvrn"), {{QStringLiteral("numsalle"), xbase::Value(std::string("A1"))}})));
    ASSERT_NE(f, nullptr);
    // The condition must match the whole number: A10 begins with A1 but is not found.
    EXPECT_EQ(listed(*f, 0), (std::vector<std::string>{"A1"}));
    EXPECT_EQ(f->txtDetsalle->text(), QStringLiteral("Accueil"));
    // Back from another form, still four columns.
    f->activate();
    EXPECT_EQ(f->grid().shownColumnCount(), 4);
}

TEST(SallvrnTest, PrintsByItsPrefix) {
    RecordsHarness h;
    SallvrnForm* f = h.roomsForm();
    QTest::mouseClick(f->listPage().cmdImpr, Qt::LeftButton);
    QTest::mouseClick(f->recordPage().cmdImpr, Qt::LeftButton);
    ASSERT_EQ(h.reports.calls.size(), 2u);
    EXPECT_EQ(h.reports.calls[0].prefix, QStringLiteral("SAL"));
    // The print button of the list covers the three rooms, while that of the card selects one room
    // by its key, here B12.
    EXPECT_EQ(h.reports.calls[0].rows, 3);
    EXPECT_EQ(h.reports.calls[1].keyField, QStringLiteral("numsalle"));
    EXPECT_EQ(h.reports.calls[1].key.trimmed(), QStringLiteral("B12"));
}

TEST(SallvrnTest, AffecterOffersTheUsersByQualityAndTakesOnlyAChoice) {
    RecordsHarness h;
    SallvrnForm* f = h.roomsForm();
    f->window()->show();
    ASSERT_TRUE(f->modify());
    const QModelIndex computer = f->equipment()->index(0, records::kAssignColumn);
    // The editor exists only while the cell is being edited, so it is looked up after each
    // opening. An earlier combo pointer must not be reused once the cell has been left.
    auto openEditor = [&] {
        f->grdMaterielvq->setCurrentIndex(computer);
        f->grdMaterielvq->edit(computer);
        return f->grdMaterielvq->findChild<QComboBox*>(QStringLiteral("Combo1"));
    };
    QComboBox* combo = openEditor();
    ASSERT_NE(combo, nullptr);
    // Every user, by quality: the assistant before the accountant, four columns.
    ASSERT_EQ(combo->count(), 2);
    // "Assistant" sorts before "Comptable", so 0008 comes before 0007 although its number is
    // higher.
    EXPECT_EQ(combo->itemText(0), QStringLiteral("0008"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("0007"));
    EXPECT_EQ(combo->model()->columnCount(), 4);
    EXPECT_EQ(combo->model()->index(0, 3).data().toString(), QStringLiteral("Assistant"));
    // The list opens on the user the machine has now, 0007 at position 1, not on its first entry.
    EXPECT_EQ(combo->currentIndex(), 1);  // the machine's user
    // Leaving the cell without a choice changes nothing.
    f->grdMaterielvq->setCurrentIndex(f->equipment()->index(1, records::kRefColumn));
    runEvents();
    EXPECT_EQ(cell(*f, 0, records::kAssignColumn), QStringLiteral("0007"));
    combo = openEditor();
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(0);
    // In Qt setCurrentIndex does not emit activated, which is kept for a choice by the user. The
    // test emits it so that the editor takes the entry as chosen.
    emit combo->activated(0);
    runEvents();
    EXPECT_EQ(cell(*f, 0, records::kAssignColumn), QStringLiteral("0008"));
    EXPECT_EQ(cell(*f, 0, records::kSurnameColumn), QStringLiteral("Durand"));
    f->cancel();
    EXPECT_EQ(cell(*f, 0, records::kAssignColumn), QStringLiteral("0007"));
}

TEST(SallvrnTest, ABoxThatCannotBeReadWritesNoAssignment) {
    RecordsHarness h;
    SallvrnForm* f = h.roomsForm();
    ASSERT_TRUE(f->modify());
    ASSERT_TRUE(f->equipment()->assign(1, QStringLiteral("0008")));
    f->txtEtage->selectAll();
    // The floor is a number, so "deux" cannot be read from its box.
    QTest::keyClicks(f->txtEtage, QStringLiteral("deux"));
    h.dialogs.answerMessage();
    EXPECT_FALSE(f->save().saved);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_TRUE(h.dialogs.messages()[0].text.startsWith(QStringLiteral("« deux » n'est pas un nombre")));
    // Unlike a refused number for a new room, this leaves the form in edit mode with the typed
    // text still there to correct.
    EXPECT_EQ(f->mode(), recordform::Mode::kEdit);
    // The boxes are read before the assignments are written, so a failure at this step stops both.
    // The duplicate number tested earlier is found only after the machines have been written.
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0043", "utilisateu"), "");
    EXPECT_EQ(storedField(h.table("salles"), "numsalle", "B12", "etage"), "1");
    f->cancel();
}
