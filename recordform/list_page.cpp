/*
 * Builds the list page at fixed design coordinates: the filter toggle and three condition lines at
 * the top, the record grid in the middle, counts and buttons below. Widgets belong to the page or
 * to a child of it, so Qt deletes them with it. The page makes no filter itself; its value boxes
 * only turn focus and Enter into signals for whoever drives the conditions. Creation order
 * matters, since a widget made later lies above its siblings where they overlap.
 */
#include "recordform/list_page.h"

#include <QKeyEvent>

#include "platform/forms/fitting.h"
#include "recordform/filter_core.h"
#include "recordform/picture_button.h"

namespace gardalis::recordform {

namespace {

constexpr int kRowHeight = 22;    // design height of a condition's line
constexpr int kButtonRow = 390;   // design row of the page's buttons, under the list

// Starts hidden, which is why buildCondition's final loop leaves the operator boxes out.
QCheckBox* operatorBox(QWidget* parent, const char* name, const QString& caption, bool ticked, int x,
                       int top) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(ticked);
    box->setGeometry(x, top + 2, 34, 18);
    box->hide();
    return box;
}

// A double-click on a toggle acts as one click, as a user means it: the
// platform would deliver it as a second press, and the toggle would switch
// on and straight back off.
class OneClickForDoubleClick : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Swallows the second press only. The first press and release have already toggled the
        // button, and the second release finds it not pressed, so it does nothing.
        if (event->type() == QEvent::MouseButtonDblClick) return true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void ConditionValueEdit::focusInEvent(QFocusEvent* event) {
    // The base class goes first, so that the box has finished taking the focus when listeners
    // change ticks or enabled states.
    QLineEdit::focusInEvent(event);
    emit focused();
}

void ConditionValueEdit::keyPressEvent(QKeyEvent* event) {
    // Key_Return is the main key and Key_Enter the keypad's. Neither reaches QLineEdit, so
    // returnPressed is not emitted for them, and listeners must use entered. Accepting the event
    // keeps it from travelling on to the parent widgets.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit entered();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

ListPage::ListPage(grid::GridHost& host, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Page1"));
    optionGroup = new QFrame(this);
    optionGroup->setObjectName(QStringLiteral("Optiongroup1"));
    optionGroup->setProperty(forms::kKeepFontProperty, true);
    optionGroup->setGeometry(4, 4, 40, 40);
    filterToggle = pictureButton(optionGroup, QStringLiteral("Option1"), QStyle::SP_FileDialogListView,
                                 QStringLiteral("Cliquez ici pour filtrer"), {2, 2, 36, 36});
    filterToggle->setCheckable(true);
    // The event filter is a child of the toggle and is deleted with it.
    filterToggle->installEventFilter(new OneClickForDoubleClick(filterToggle));
    lblSelect = label(this, QStringLiteral("LBLSelect"), kSelectColumns, {52, 4, 230, 18});
    // The lines start at 4, 30 and 56: 22 high with a gap of 4. The last ends at 78, which leaves
    // it inside the top 84 covered by cacheFiltre and clear of the grid at 86. A taller line or a
    // fourth one would break both.
    buildCondition(0, 4, {"Check2", "Check3", "Check4"});
    buildCondition(1, 4 + kRowHeight + 4, {"Check1", "Check5", "Check6"});
    buildCondition(2, 4 + 2 * (kRowHeight + 4), {"Check7", "Check8", "Check9"});
    cmdFiltrer = new QPushButton(QStringLiteral("Filtrer"), this);
    cmdFiltrer->setObjectName(QStringLiteral("CmdFiltrer"));
    cmdFiltrer->setGeometry(548, 4, 75, 24);
    grid = new grid::RecordGrid(host, this);
    grid->setGeometry(4, 86, 619, 300);
    buildBottomRow();
    // Made last so that it lies over the whole filter area once shown; made earlier, the controls
    // would show through on top of it.
    cacheFiltre = shape(this, QStringLiteral("CacheFiltre"), {0, 0, 627, 84});
    cacheFiltre->setFrameShape(QFrame::NoFrame);
    // A plain child widget paints no background of its own; without this the conditions would stay
    // visible beneath the cover.
    cacheFiltre->setAutoFillBackground(true);
    // The cover must take the clicks itself, or they would reach the controls it hides.
    cacheFiltre->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    cacheFiltre->hide();
}

// The counts, the list-deletion buttons and the print button.
void ListPage::buildBottomRow() {
    text7 = textBox(this, QStringLiteral("Text7"), {4, kButtonRow + 2, 60, 20});
    // Room for the caption at every fitted font: it was cut at its last letter.
    label2 = label(this, QStringLiteral("Label2"), QStringLiteral("enregistrements sur"),
                   {68, kButtonRow + 4, 132, 16});
    text8 = textBox(this, QStringLiteral("Text8"), {202, kButtonRow + 2, 60, 20});
    for (QLineEdit* count : {text7, text8}) {
        count->setReadOnly(true);
        count->setAlignment(Qt::AlignRight);
        // Keeps the counts out of both the tab order and click focus, so they cannot take the
        // focus from a value box.
        count->setFocusPolicy(Qt::NoFocus);
    }
    cmdSuppr = pictureButton(this, QStringLiteral("CmdSuppr"), QStyle::SP_TrashIcon,
                             QStringLiteral("Supprimer des enregistrements"), {270, kButtonRow, 28, 26});
    cmdSuptout = pictureButton(this, QStringLiteral("CmdSuptout"), QStyle::SP_DialogDiscardButton,
                               QStringLiteral("Supprimer tous les enregistrements correspondant au filtre actif"),
                               {302, kButtonRow, 28, 26});
    cmdValid = pictureButton(this, QStringLiteral("CmdValid"), QStyle::SP_DialogApplyButton,
                             QStringLiteral("Valider"), {334, kButtonRow, 28, 26});
    command4 = label(this, QStringLiteral("Command4"),
                     QStringLiteral("Pour supprimer unitairement, cochez en noir chaque ligne à supprimer, "
                                    "puis cliquez sur Valider"),
                     {366, kButtonRow - 6, 224, 36});
    command4->setWordWrap(true);
    // The right edge falls at 595 + 28 = 623, in line with the grid (4 + 619) and the Filtrer
    // button (548 + 75).
    cmdImpr = pictureButton(this, QStringLiteral("CmdImpr"), QStyle::SP_DialogSaveButton,
                            QStringLiteral("Imprimer"), {595, kButtonRow, 28, 26});
    // The two later deletion controls and their instruction start hidden; CmdSuppr alone is in
    // view of the deletion buttons.
    for (QWidget* w : {static_cast<QWidget*>(cmdSuptout), static_cast<QWidget*>(cmdValid),
                       static_cast<QWidget*>(command4)})
        w->hide();
}

void ListPage::buildCondition(int index, int top, const std::array<const char*, 3>& checkNames) {
    ConditionControls& c = conditions[size_t(index)];
    // For index 1, n is 2: the caption is Text3, the value Text4, the frames Shape3 and Shape4,
    // and the phrase Text12. Phrases run 9, 12, 15, clear of the counts Text7 and Text8.
    const int n = index * 2;  // Text1/Text2, Text3/Text4, Text5/Text6
    // The frames are made before the controls they surround, so they lie beneath them. Each is 24
    // high from top - 1, leaving 2 between one line's frame and the next.
    c.captionFrame = shape(this, QStringLiteral("Shape%1").arg(n + 1), {48, top - 1, 266, kRowHeight + 2});
    c.valueFrame = shape(this, QStringLiteral("Shape%1").arg(n + 2), {318, top - 1, 226, kRowHeight + 2});
    c.caption = textBox(this, QStringLiteral("Text%1").arg(n + 1), {50, top + 1, 110, 20});
    c.caption->setEnabled(false);
    // phraseOf({}) reads the default ticks, ">" and "=". The boxes below must start with the same
    // ticks, or the phrase would contradict them until the first click.
    c.phrase = label(this, QStringLiteral("Text%1").arg(9 + 3 * index), phraseOf({}), {162, top + 2, 150, 18});
    c.greater = operatorBox(this, checkNames[0], QStringLiteral(">"), true, 320, top);
    c.equal = operatorBox(this, checkNames[1], QStringLiteral("="), true, 354, top);
    c.less = operatorBox(this, checkNames[2], QStringLiteral("<"), false, 388, top);
    c.value = new ConditionValueEdit(this);
    c.value->setObjectName(QStringLiteral("Text%1").arg(n + 2));
    c.value->setGeometry(424, top + 1, 118, 20);
    c.value->setFocusPolicy(Qt::ClickFocus);  // out of the tab order
    // A condition not chosen shows nothing: alone, its phrase and frame
    // would read as an empty box to fill.
    for (QWidget* w : {static_cast<QWidget*>(c.captionFrame), static_cast<QWidget*>(c.valueFrame),
                       static_cast<QWidget*>(c.caption), static_cast<QWidget*>(c.value),
                       static_cast<QWidget*>(c.phrase)})
        w->hide();
}

}  // namespace gardalis::recordform
