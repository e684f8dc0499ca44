// The controls the record pages of the entity forms are made of, each
// under its object name at its design place: disabled description boxes,
// list-only drop-down lists, the "+" buttons that create a missing
// reference, plain buttons and spinners.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "recordform/entity_form.h"

namespace gardalis::recordform {

// A box that only shows (a description of a lookup): disabled, so it
// stays read-only in edit mode.
QLineEdit* shownBox(QWidget* parent, const QString& name, const QRect& at);
// A list-only drop-down list (an editable one takes typed values too).
QComboBox* dropDown(QWidget* parent, const QString& name, const QRect& at, bool editable = false,
                    int rowsShown = 20);
// A "+" button, shown in edit mode.
QPushButton* plusButton(QWidget* parent, const QString& name, const QRect& at);
QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& at,
                    const QString& tip = {});
QSpinBox* spinner(QWidget* parent, const QString& name, const QRect& at);
// A clickable label: the help pointer and its tooltip.
DrillLabel* drillLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& at,
                                   const QString& tip = kDrillTip);

}  // namespace gardalis::recordform
