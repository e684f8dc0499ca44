/*
 * Builds child controls with an object name and a fixed position, and gives controls without a
 * caption an accessible name taken from their tooltip. setTip does this for one control as the tip
 * is set, and pictureButton relies on it; nameUncaptionedControls does it afterwards for a whole
 * tree of widgets whose tips were set by other means.
 */
#include "recordform/picture_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <map>

#include "platform/forms/fitting.h"

namespace gardalis::recordform {

namespace {

// One icon per picture, made once: every form has the same buttons.
QIcon picture(QStyle::StandardPixmap which) {
    // The style is asked at a picture's first use, so the application object must exist by then;
    // the icon obtained is kept for later calls.
    static std::map<QStyle::StandardPixmap, QIcon> icons;
    auto it = icons.find(which);
    if (it == icons.end()) it = icons.emplace(which, QApplication::style()->standardIcon(which)).first;
    return it->second;
}

// Only buttons and labels can count as captioned. A line edit, a combo box or a button showing
// just an icon does not, so its tooltip may name it.
bool hasCaption(const QWidget& control) {
    if (auto* button = qobject_cast<const QAbstractButton*>(&control)) return !button->text().isEmpty();
    if (auto* text = qobject_cast<const QLabel*>(&control)) return !text->text().isEmpty();
    return false;
}

}  // namespace

QToolButton* pictureButton(QWidget* parent, const QString& name, QStyle::StandardPixmap image,
                           const QString& tip, const QRect& at) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(picture(image));
    button->setAutoRaise(false);
    button->setGeometry(at);
    setTip(button, tip);
    return button;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& at) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(at);
    return l;
}

QLineEdit* textBox(QWidget* parent, const QString& name, const QRect& at) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(at);
    return box;
}

QComboBox* listBox(QWidget* parent, const QString& name, const QRect& at) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(at);
    box->hide();  // edit mode shows the lists
    return box;
}

QFrame* shape(QWidget* parent, const QString& name, const QRect& at) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::Box);
    frame->setProperty(forms::kKeepFontProperty, true);
    frame->setGeometry(at);
    // Without this the frame would take the clicks meant for controls it overlaps.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    return frame;
}

void setTip(QWidget* control, const QString& tip) {
    control->setToolTip(tip);
    // Unlike nameUncaptionedControls, this replaces an accessible name already set, and an empty
    // tip clears it.
    if (!hasCaption(*control)) control->setAccessibleName(tip);
}

void nameUncaptionedControls(QWidget& root) {
    // The search goes down through all levels but leaves out the root itself. It has to run while
    // the tooltips are still set, as they are the source of the names.
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (w->accessibleName().isEmpty() && !w->toolTip().isEmpty() && !hasCaption(*w))
            w->setAccessibleName(w->toolTip());
    }
}

}  // namespace gardalis::recordform
