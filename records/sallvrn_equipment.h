// The rooms form's equipment grid: the machines standing in the room shown
// (reference, type designation, a picture of the kind of machine, the
// assigned user's surname, first name and quality) and, in edit mode, the
// column "Affecter" whose drop-down of users writes the machine's user in
// the buffer of materiel, written when the room is saved. Cells of a
// broken-down machine are red but for "Affecter".
#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

#include "recordform/view_rows_model.h"

namespace gardalis::records {

// The picture of a type code, by the first letters of the code as stored
// (letter case counting): "pc.gif", "ecran.gif", ... "autre.gif".
QString equipmentPicture(const QString& typeCode);
// A picture of the rooms form ("vert.jpg", "pc.gif"); null when missing.
QPixmap roomPicture(const QString& file);

enum EquipmentColumn {
    kRefColumn = 0,
    kDesignColumn,
    kTypeColumn,
    kSurnameColumn,
    kFirstNameColumn,
    kQualityColumn,
    kAssignColumn,
};

class EquipmentModel : public recordform::ViewRowsModel {
    Q_OBJECT
public:
    // `machines` lists the room's machines; `types` (tag type) and `users`
    // (tag matricule) give each its type and its user.
    EquipmentModel(xbase::View& machines, xbase::View& types, xbase::View& users, QObject* parent = nullptr);

    // "Affecter" accepts input in edit mode only.
    void setEditing(bool editing) { m_editing = editing; }
    bool editing() const { return m_editing; }
    // The user of a listed machine, in the buffer: false when refused (said
    // through assignRefused) or outside edit mode.
    bool assign(int row, const QString& matricule);
    // The type picture's file of a listed machine.
    QString pictureOf(int row) const;

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void assignRefused(const xbase::Status& status);

private:
    xbase::View& m_types;
    bool m_editing = false;
};

// The users a machine may be assigned to, as "Affecter" offers them: the
// code first (the value taken), then the surname, first name and quality.
struct UserChoice {
    QString matricule;
    QString surname;
    QString firstName;
    QString quality;
};

// The drop-down of "Affecter": a combo box whose popup shows the four
// columns; choosing a line writes its code at once.
class AssignDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    AssignDelegate(std::function<std::vector<UserChoice>()> users, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<std::vector<UserChoice>()> m_users;
};

}  // namespace gardalis::records
