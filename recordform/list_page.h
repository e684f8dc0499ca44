// Page1, the list page ("Mode Tableau"): the grid Tableau1, the filter
// toggle and the controls of the three filter conditions, the filter
// button, the counts, the list-deletion buttons and the print button.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <array>

#include "grid/record_grid.h"

namespace gardalis::recordform {

// A value box of a filter condition: tells when it takes the focus and
// when the user presses Enter in it.
class ConditionValueEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void focused();
    void entered();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The controls of one condition.
struct ConditionControls {
    QLineEdit* caption = nullptr;          // Text1, Text3, Text5
    ConditionValueEdit* value = nullptr;   // Text2, Text4, Text6
    QLabel* phrase = nullptr;              // Text9, Text12, Text15
    QCheckBox* greater = nullptr;          // ">"
    QCheckBox* equal = nullptr;            // "="
    QCheckBox* less = nullptr;             // "<"
    QFrame* captionFrame = nullptr;        // Shape1, Shape3, Shape5
    QFrame* valueFrame = nullptr;          // Shape2, Shape4, Shape6
};

class ListPage : public QWidget {
    Q_OBJECT
public:
    ListPage(grid::GridHost& host, QWidget* parent = nullptr);

    grid::RecordGrid* grid;
    QFrame* optionGroup;       // Optiongroup1
    QToolButton* filterToggle; // its one button
    QLabel* lblSelect;
    std::array<ConditionControls, 3> conditions;
    QPushButton* cmdFiltrer;
    QLineEdit* text7;
    QLabel* label2;
    QLineEdit* text8;
    QToolButton* cmdSuppr;
    QToolButton* cmdSuptout;
    QToolButton* cmdValid;
    QLabel* command4;
    QToolButton* cmdImpr;
    QFrame* cacheFiltre;

private:
    void buildCondition(int index, int top, const std::array<const char*, 3>& checkNames);
    void buildBottomRow();
};

inline const QString kSelectColumns = QStringLiteral("Sélectionnez les colonnes à filtrer");
inline const QString kPrintListTip = QStringLiteral("Imprimer tous les éléments affichés");

}  // namespace gardalis::recordform
