/*
 * Supplies the rows, pictures and user drop-down of the rooms form's equipment grid. The model
 * reads machines from one view and looks up each one's type and user by key in two others, so
 * these views must outlive it. In edit mode, AssignDelegate opens a combo box on the "Affecter"
 * cell; a choice or Del marks the editor as chosen, and the commit then goes through setModelData
 * and setData to assign. That call puts the code in the machines view's buffer and announces the
 * whole row as changed, while saving or reverting the buffer is left to the form.
 */
#include "records/sallvrn_equipment.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPixmapCache>
#include <QStandardItemModel>
#include <QTableView>

#include "recordform/key_lookup.h"

// Resources of a static library are registered by name, outside any namespace.
static void registerRoomPictures() {
    Q_INIT_RESOURCE(records_pictures);
}

namespace gardalis::records {

namespace {

using recordform::RowsColumn;

const QColor kBrokenDown(255, 0, 0);
const QColor kWhite(255, 255, 255);
constexpr int kPictureSize = 32;
// Set just before a commit and cleared by setModelData, this property tells a deliberate choice
// from a line that is merely displayed.
const char* const kChosen = "gardalisChosen";  // the editor's line was chosen by the user

QString text(const xbase::Row& row, const char* field) {
    // A value that cannot be read shows as an empty cell.
    auto value = row.text(field);
    return value ? QString::fromStdString(*value).trimmed() : QString();
}

std::vector<RowsColumn> equipmentColumns(xbase::View& types, xbase::View& users) {
    // The lookup runs when a cell is read, not here, so a changed key shows its new text at the
    // next read. The lambdas keep a reference to the view.
    auto typeField = [&types](const char* field) {
        return [&types, field](const xbase::Row& r) {
            return QString::fromStdString(recordform::textByKey(types, "type", recordform::textOf(r, "typemat"), field))
                .trimmed();
        };
    };
    // The same field name has two meanings: in a machine "utilisateu" holds the user's code,
    // matched against "matricule", while in the users table it holds the surname.
    auto userField = [&users](const char* field) {
        return [&users, field](const xbase::Row& r) {
            return QString::fromStdString(
                       recordform::textByKey(users, "matricule", recordform::textOf(r, "utilisateu"), field))
                .trimmed();
        };
    };
    // The order must follow EquipmentColumn, whose values serve as column numbers. "Type" has no
    // text because data() gives it a picture.
    return {{QStringLiteral("Ref"), [](const xbase::Row& r) { return text(r, "refmat"); }},
            {QStringLiteral("Désignation"), typeField("design")},
            {QStringLiteral("Type"), [](const xbase::Row&) { return QString(); }},
            {QStringLiteral("Nom"), userField("utilisateu")},
            {QStringLiteral("Prénom"), userField("prenom")},
            {QStringLiteral("Qualité ou classe"), userField("qualite")},
            {QStringLiteral("Affecter"), [](const xbase::Row& r) { return text(r, "utilisateu"); }}};
}

}  // namespace

// Compared as stored, trailing blanks included: only "auto" is a whole code.
QString equipmentPicture(const QString& typeCode) {
    struct Rule {
        const char* begins;
        const char* picture;
    };
    // The order of the tests decides: "imac" begins with "i" and gets imp.gif before the "mac"
    // rule is reached. Letter case counts, so "PC" falls through to autre.gif.
    static const Rule kBefore[] = {{"pc", "pc.gif"}, {"ec", "ecran.gif"}, {"i", "imp.gif"}};
    static const Rule kAfter[] = {{"tab", "table.gif"}, {"sca", "scanner.gif"}, {"mac", "mac.gif"}};
    for (const Rule& r : kBefore)
        if (typeCode.startsWith(QLatin1String(r.begins))) return QLatin1String(r.picture);
    // Padding is trimmed for this whole-code test: "auto  " gets auto.gif, but "auto1" matches no
    // rule and ends as autre.gif.
    if (typeCode.trimmed() == QLatin1String("auto")) return QStringLiteral("auto.gif");
    for (const Rule& r : kAfter)
        if (typeCode.startsWith(QLatin1String(r.begins))) return QLatin1String(r.picture);
    return QStringLiteral("autre.gif");
}

QPixmap roomPicture(const QString& file) {
    // The static initialiser registers the resources once, at the first call and before any path
    // is looked up.
    static const bool registered = [] {
        registerRoomPictures();
        return true;
    }();
    static_cast<void>(registered);
    const QString path = QStringLiteral(":/pictures/") + file;
    QPixmap pixmap;
    // The cache is shared by the application and may drop entries, so a miss loads the file again.
    // A picture that fails to load is not stored and is tried again at the next call.
    if (QPixmapCache::find(path, &pixmap)) return pixmap;
    pixmap = QPixmap(path);
    if (!pixmap.isNull()) QPixmapCache::insert(path, pixmap);
    return pixmap;
}

// ------------------------------------------------------------ model

EquipmentModel::EquipmentModel(xbase::View& machines, xbase::View& types, xbase::View& users, QObject* parent)
    : ViewRowsModel(machines, equipmentColumns(types, users), false, parent), m_types(types) {
    setRowColour([](const xbase::Row& r) { return recordform::flagOf(r, "panne") ? kBrokenDown : kWhite; });
}

// A type code without a record of types gets the picture of other machines.
QString EquipmentModel::pictureOf(int row) const {
    const xbase::RowHandle machine = rowAt(row);
    // A row without a machine gives an empty code, hence autre.gif.
    if (!machine) return equipmentPicture(QString());
    // The code is taken from the types record found, not from the machine, so an unknown code
    // beginning with "pc" does not get pc.gif.
    const xbase::RowHandle type = recordform::findByKey(m_types, "type", recordform::textOf(*machine, "typemat"));
    return equipmentPicture(type ? QString::fromStdString(recordform::textOf(*type, "type")) : QString());
}

QVariant EquipmentModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.column() == kTypeColumn && role == Qt::DecorationRole) {
        const QPixmap picture = roomPicture(pictureOf(index.row()));
        // Scaled to fit 28 by 28, which leaves a margin in the 32 pixel cell; the proportions are
        // kept.
        return picture.isNull() ? QVariant() : QVariant(picture.scaled(kPictureSize - 4, kPictureSize - 4,
                                                                        Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // The picture has no text, so assistive tools are given its file name.
    if (index.column() == kTypeColumn && role == Qt::AccessibleTextRole) return pictureOf(index.row());
    if (index.column() == kAssignColumn && role == Qt::BackgroundRole) return {};  // never coloured
    // Editing starts from the displayed text; setEditorData reads this role to find the current
    // user's line.
    if (role == Qt::EditRole) return ViewRowsModel::data(index, Qt::DisplayRole);
    return ViewRowsModel::data(index, role);
}

Qt::ItemFlags EquipmentModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = ViewRowsModel::flags(index);
    // Without this flag the grid opens no editor, so "Affecter" stays read-only outside edit mode.
    if (m_editing && index.column() == kAssignColumn) f |= Qt::ItemIsEditable;
    return f;
}

bool EquipmentModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (index.column() != kAssignColumn || role != Qt::EditRole) return ViewRowsModel::setData(index, value, role);
    return assign(index.row(), value.toString());
}

bool EquipmentModel::assign(int row, const QString& matricule) {
    const xbase::RowId id = idAt(row);
    // Outside edit mode, or on a row without a record, the call fails without a signal.
    if (!m_editing || id.isNone()) return false;
    // set() acts on the view's current row, so the view is first moved to the machine. An empty
    // code is written as it is and leaves the machine without a user.
    xbase::Status st = view().goTo(id);
    if (st) st = view().set("utilisateu", xbase::Value(matricule.toStdString()));
    if (!st) {
        emit assignRefused(st);
        return false;
    }
    // The surname, first name and quality are looked up from the code, so the whole row is
    // repainted and not just the one cell.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

// ------------------------------------------------------------ the drop-down

AssignDelegate::AssignDelegate(std::function<std::vector<UserChoice>()> users, QObject* parent)
    : QStyledItemDelegate(parent), m_users(std::move(users)) {}

QWidget* AssignDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("Combo1"));
    auto* users = new QStandardItemModel(combo);
    // A delegate built without a function offers an empty list.
    for (const UserChoice& u : m_users ? m_users() : std::vector<UserChoice>{}) {
        QList<QStandardItem*> line;
        for (const QString& cell : {u.matricule, u.surname, u.firstName, u.quality}) line << new QStandardItem(cell);
        users->appendRow(line);
    }
    auto* popup = new QTableView(combo);
    popup->horizontalHeader()->hide();
    popup->verticalHeader()->hide();
    popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    popup->setShowGrid(false);
    // The model goes in before the popup's widths are set, because a table has no columns to size
    // until it has a model. The combo box shows column 0, the code, which is the value later
    // written.
    combo->setModel(users);
    combo->setView(popup);
    const int widths[] = {40, 150, 80, 100};
    for (int c = 0; c < 4; ++c) popup->setColumnWidth(c, widths[c]);
    popup->setMinimumWidth(40 + 150 + 80 + 100 + 20);
    // createEditor is const, but filtering events and emitting signals need a non-const delegate.
    combo->installEventFilter(const_cast<AssignDelegate*>(this));
    auto* self = const_cast<AssignDelegate*>(this);
    // `activated` comes from a user's choice and not from setCurrentIndex, so filling the editor
    // does not commit. The mark must precede commitData, which leads to setModelData.
    connect(combo, &QComboBox::activated, self, [self, combo] {
        combo->setProperty(kChosen, true);
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    return combo;
}

void AssignDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) return;
    const QSignalBlocker quiet(combo);
    // A code missing from the list gives -1, and the box then shows no choice.
    combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString().trimmed()));
}

// Only a line the user chose, or Del, is written: a code missing from the
// list is never blanked by leaving the cell.
void AssignDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || !combo->property(kChosen).toBool()) return;
    // Cleared at once, so that a second commit as the editor closes writes nothing more.
    combo->setProperty(kChosen, false);
    // Index -1 is what Del leaves, and it is passed on as an empty code.
    model->setData(index, combo->currentIndex() >= 0 ? combo->currentText() : QString(), Qt::EditRole);
}

bool AssignDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* combo = qobject_cast<QComboBox*>(watched);
    if (combo && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Del empties the choice first, then marks and commits it, so setModelData sees -1 and
        // removes the user.
        combo->setCurrentIndex(-1);
        combo->setProperty(kChosen, true);
        emit commitData(combo);
        emit closeEditor(combo);
        return true;
    }
    // Other keys and loss of focus keep the standard handling, such as Escape closing the editor.
    return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace gardalis::records
