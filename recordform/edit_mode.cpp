/*
 * Switches the controls of a record page between view mode and edit mode. applyMode walks the
 * page's direct children and hands each widget to applyControl, which picks the treatment by
 * widget class; a tab widget sends its first three pages back through the same function. No state
 * is kept here: the result depends on the mode passed in and on the widget's class, caption and
 * own enabled flag, so applying a mode twice gives the same look.
 */
#include "recordform/edit_mode.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

namespace gardalis::recordform {

namespace {

// A page frame on the record page: its pages 1, 2 and 3 are switched.
constexpr int kInnerPages = 3;
constexpr int kEditBoxPage = 2;  // edit boxes change on the third page only

void applyTextBox(QLineEdit& box, Mode mode, const QColor& editBackground) {
    const bool edit = mode == Mode::kEdit;
    box.setReadOnly(!edit);
    box.setFrame(edit);
    QPalette p = box.palette();
    p.setColor(QPalette::Base, edit ? editBackground : QColor(Qt::transparent));
    box.setPalette(p);
    box.setAutoFillBackground(edit);
}

void applyEditBox(QWidget& box, Mode mode) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(&box)) plain->setReadOnly(mode == Mode::kView);
    if (auto* rich = qobject_cast<QTextEdit*>(&box)) rich->setReadOnly(mode == Mode::kView);
}

// A check box bound to a field takes no input in view mode, so that a
// click there does not change a row outside edit mode.
void applyCheckBox(QCheckBox& box, Mode mode) {
    const bool edit = mode == Mode::kEdit;
    box.setAttribute(Qt::WA_TransparentForMouseEvents, !edit);
    // Without focus the space bar cannot toggle the box either. Disabling the box instead would
    // set the flag that ownEnabled reads, and the next switch to edit mode would skip it.
    box.setFocusPolicy(edit ? Qt::StrongFocus : Qt::NoFocus);
}

bool isAddButton(const QAbstractButton& button) {
    // The match is case-sensitive: "Ajouter" counts, "ajouter" does not. Buttons that do not match
    // are left alone in both modes.
    const QString text = button.text();
    return text == QStringLiteral("+") || text.startsWith(QStringLiteral("Ajou"));
}

void applyControl(QWidget& control, Mode mode, bool editBoxes, const QColor& editBackground);

void applyInnerPages(QTabWidget& frame, Mode mode, const QColor& editBackground) {
    for (int i = 0; i < frame.count() && i < kInnerPages; ++i) {
        QWidget* page = frame.widget(i);
        if (!page) continue;
        // Only direct children are visited, so a control placed inside a group box on the page is
        // not switched.
        for (QObject* child : page->children())
            if (auto* w = qobject_cast<QWidget*>(child)) applyControl(*w, mode, i == kEditBoxPage, editBackground);
    }
}

// The order of the casts matters for QCheckBox, which is also a QAbstractButton: tested after it,
// a check box would be handled by its caption and never locked.
void applyControl(QWidget& control, Mode mode, bool editBoxes, const QColor& editBackground) {
    const bool edit = mode == Mode::kEdit;
    if (auto* combo = qobject_cast<QComboBox*>(&control)) {
        combo->setVisible(edit);
    } else if (auto* box = qobject_cast<QLineEdit*>(&control)) {
        if (ownEnabled(*box)) applyTextBox(*box, mode, editBackground);
    } else if (qobject_cast<QPlainTextEdit*>(&control) || qobject_cast<QTextEdit*>(&control)) {
        if (editBoxes && ownEnabled(control)) applyEditBox(control, mode);
    } else if (qobject_cast<QAbstractSpinBox*>(&control)) {
        control.setVisible(edit);
    } else if (auto* check = qobject_cast<QCheckBox*>(&control)) {
        if (ownEnabled(*check)) applyCheckBox(*check, mode);
    } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        if (isAddButton(*button)) button->setVisible(edit);
    } else if (auto* frame = qobject_cast<QTabWidget*>(&control)) {
        applyInnerPages(*frame, mode, editBackground);
    }
}

}  // namespace

bool ownEnabled(const QWidget& control) {
    // setEnabled(false) on the control itself sets this attribute, whereas isEnabled() is also
    // false when only a parent is disabled.
    return !control.testAttribute(Qt::WA_ForceDisabled);
}

void applyMode(QWidget& page, Mode mode, const QColor& editBackground) {
    for (QObject* child : page.children())
        if (auto* w = qobject_cast<QWidget*>(child)) applyControl(*w, mode, true, editBackground);
}

}  // namespace gardalis::recordform
