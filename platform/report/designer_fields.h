// The designer's list of the fields of the layout's table. Picking a field
// makes it the one the next field item takes; a double-click (or Enter)
// gives it to the selected field item, or, when none is selected, arms the
// field tool so that the next click on a band places it.
#pragma once

#include <QWidget>

class QLabel;
class QListWidget;

namespace gardalis::report {

class DesignerWindow;

class DesignerFieldList : public QWidget {
    Q_OBJECT
public:
    explicit DesignerFieldList(DesignerWindow* window);

    QListWidget* list() const { return m_list; }

private:
    void refresh();
    void pick(const QString& name);

    DesignerWindow* m_window;
    QLabel* m_note;
    QListWidget* m_list;
    QString m_shownTable;
};

}  // namespace gardalis::report
