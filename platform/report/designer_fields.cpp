/*
 * Lists the fields of the layout's table and passes the user's choice to the designer window.
 * refresh fills the list at the start and again when the table changes; the current row sets the
 * window's field choice, and activating a row calls pick. pick either changes the selected field
 * item or arms the field tool, which the canvas then uses when a band's body is pressed.
 */
#include "platform/report/designer_fields.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/report/designer_window.h"

namespace gardalis::report {

namespace {

QString typeCaption(FieldType type) {
    switch (type) {
        case FieldType::kNumber:
            return QStringLiteral("numérique");
        case FieldType::kDate:
            return QStringLiteral("date");
        case FieldType::kLogical:
            return QStringLiteral("logique");
        case FieldType::kMemo:
            return QStringLiteral("mémo");
        case FieldType::kText:
            break;
    }
    return QStringLiteral("caractère");
}

}  // namespace

DesignerFieldList::DesignerFieldList(DesignerWindow* window) : QWidget(window), m_window(window) {
    setObjectName(QStringLiteral("ListeChamps"));
    auto box = new QVBoxLayout(this);
    m_note = new QLabel;
    m_note->setObjectName(QStringLiteral("NoteChamps"));
    m_note->setWordWrap(true);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("Champs"));
    box->addWidget(m_note);
    box->addWidget(m_list, 1);
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        // The current row is null when the list is emptied.
        if (current) m_window->setFieldChoice(current->data(Qt::UserRole).toString());
    });
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* entry) { pick(entry->data(Qt::UserRole).toString()); });
    connect(window, &DesignerWindow::layoutChanged, this, &DesignerFieldList::refresh);
    refresh();
}

void DesignerFieldList::refresh() {
    const QString table = m_window->layout().table;
    // layoutChanged may also come for edits that leave the table alone; returning keeps the
    // current row and the choice. An empty list goes through again, so the note below is set even
    // without fields.
    if (table == m_shownTable && m_list->count() > 0) return;
    m_shownTable = table;
    m_list->clear();
    // A choice left from the previous table would name a field the new one may lack.
    m_window->setFieldChoice({});
    const std::vector<FieldDesc>& fields = m_window->fields();
    for (const FieldDesc& f : fields) {
        auto entry = new QListWidgetItem(f.name + QStringLiteral("  (") + typeCaption(f.type) + QLatin1Char(')'));
        // Kept apart, since the shown text also carries the type.
        entry->setData(Qt::UserRole, f.name);
        m_list->addItem(entry);
    }
    if (table.isEmpty())
        m_note->setText(QStringLiteral("Indiquez la table du modèle (propriétés de la page) pour voir ses champs."));
    else if (fields.empty())
        m_note->setText(QStringLiteral("La table « %1 » est inconnue : aucun champ n'est proposé.").arg(table));
    else
        m_note->setText(QStringLiteral("Champs de la table « %1 » : double-cliquez sur un champ pour le placer.")
                            .arg(table));
}

void DesignerFieldList::pick(const QString& name) {
    m_window->setFieldChoice(name);
    // A copy, so both uses below see the same item whatever the edit does to the selection.
    const Selection s = m_window->selection();
    if (s.isItem() && m_window->layout().bands[size_t(s.band)].items[size_t(s.item)].kind == ItemKind::kField) {
        m_window->edit(QStringLiteral("Champ"),
                       [&](Layout& l) { l.bands[size_t(s.band)].items[size_t(s.item)].expr = Expr::field(name); });
        return;
    }
    m_window->setTool(ItemKind::kField);
}

}  // namespace gardalis::report
