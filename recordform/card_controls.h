// Controls the record pages are made of, each under its object name at
// its design place: boxes that only show, list-only drop-down lists and
// plain buttons.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace gardalis::recordform {

// A box that only shows (a description of a lookup): disabled, so it
// stays read-only in edit mode.
QLineEdit* shownBox(QWidget* parent, const QString& name, const QRect& at);
// A list-only drop-down list.
QComboBox* dropDown(QWidget* parent, const QString& name, const QRect& at, int rowsShown = 20);
QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& at,
                    const QString& tip = {});

}  // namespace gardalis::recordform
