// A label the user clicks to open the record it names (a drill-down):
// the help pointer, the tooltip "Cliquez pour en voir plus", a click and a
// double-click the form connects.
#pragma once

#include <QLabel>

namespace gardalis::inventory {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    ClickableLabel(QWidget* parent, const QString& name, const QString& text, const QRect& at,
                   const QString& tip = kMoreTip);

    static inline const QString kMoreTip = QStringLiteral("Cliquez pour en voir plus");

signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace gardalis::inventory
