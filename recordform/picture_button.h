// Small helpers that make the named controls of the record form pages:
// picture buttons (an icon and a tooltip, which is also their accessible
// name, so that a screen reader can name them), labels and boxes placed at
// their design position.
#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QStyle>
#include <QToolButton>

namespace gardalis::recordform {

QToolButton* pictureButton(QWidget* parent, const QString& name, QStyle::StandardPixmap picture,
                           const QString& tip, const QRect& at);
QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& at);
QLineEdit* textBox(QWidget* parent, const QString& name, const QRect& at);
// A drop-down list of a record page, shown in edit mode only.
QComboBox* listBox(QWidget* parent, const QString& name, const QRect& at);
// A shape: a frame that keeps its font when the form is fitted.
QFrame* shape(QWidget* parent, const QString& name, const QRect& at);
// Sets a control's tooltip and, when it has no caption of its own, its
// accessible name with it.
void setTip(QWidget* control, const QString& tip);
// Gives every control under `root` that has a tooltip but no caption and
// no accessible name the tooltip as its accessible name.
void nameUncaptionedControls(QWidget& root);

}  // namespace gardalis::recordform
