#include "recordform/copies.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/dialogs.h"

namespace gardalis::recordform {

const std::vector<CopiesBar>& copiesBars() {
    static const std::vector<CopiesBar> bars = {
        {QStringLiteral("1 exemplaire"), 1},     {QStringLiteral("4 exemplaires"), 4},
        {QStringLiteral("9 exemplaires"), 9},    {QStringLiteral("19 exemplaires"), 19},
        {QStringLiteral("49 exemplaires"), 49},  {QStringLiteral("99 exemplaires"), 99},
        {QStringLiteral("Autre"), 0},
    };
    return bars;
}

int QtCopiesChooser::chooseCopies(QWidget* parent, const QPoint& at) {
    QMenu menu(parent);
    menu.setObjectName(QStringLiteral("copie"));
    menu.setProperty(forms::kPromptProperty, true);
    for (const CopiesBar& bar : copiesBars()) menu.addAction(bar.caption)->setData(bar.copies);
    QAction* chosen = menu.exec(at);
    if (!chosen) return 0;
    if (const int copies = chosen->data().toInt(); copies > 0) return copies;
    CopiesForm form(parent);
    form.exec();
    return form.quantity();
}

CopiesForm::CopiesForm(QWidget* parent) : OkOnlyDialog(parent) {
    setObjectName(QStringLiteral("copies"));
    setProperty(forms::kPromptProperty, true);
    setWindowTitle(QStringLiteral("Saisissez la quantité :"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    m_spinner = new QSpinBox(this);
    m_spinner->setObjectName(QStringLiteral("Spinner1"));
    m_spinner->setRange(0, kMaxCopies);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_spinner);
    layout->addWidget(ok);
}

// Esc would reject the dialog: a pick-list dialog would leave its form
// disabled for good.
void OkOnlyDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// "Ok" accepts or hides, which is no close event.
void OkOnlyDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace gardalis::recordform
