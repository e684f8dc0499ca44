// The pick-list dialogs of a record form set, with which a user editing a
// record keeps the small code tables (types and categories, brands, the
// value lists of systems and memory types) and picks a code from them.
// Each is a window of its set, made hidden with it and shown by a "+"
// button; while it shows, the set's FormMatos takes no input. Its lists
// write every change at once through unbuffered views, so neither the
// form's Valider nor its Annuler touches what they wrote. "Ok" is the only
// way out: Esc and the window's close do nothing.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>

#include "recordform/copies.h"
#include "recordform/pick_list_grid.h"

namespace gardalis::recordform {

class RecordFormSet;

// choixmodif: the bare dialog window.
class ChoixModif : public OkOnlyDialog {
    Q_OBJECT
public:
    ChoixModif(RecordFormSet& host, const QString& name);
    ~ChoixModif() override;

    RecordFormSet& host() const { return m_host; }
    // Kept above the other windows (set before it first shows).
    void setKeptOnTop(bool on);
    // The "+" button's click: the dialog shows and FormMatos takes no input.
    void showOver();
    // Command1 "Ok": the lists read-only, the dialog hidden, FormMatos
    // enabled again, then the instance's hand-back of the chosen code.
    void ok();
    // The instance's extension of "Ok" (none: nothing is handed back).
    std::function<void(const QString& code)> handBack;

protected:
    // The lists made read-only, the "Modifier" toggle released.
    virtual void endEditing() {}
    // The code of the current row of the dialog's main list.
    virtual QString chosenCode() { return {}; }
    // Whether the run may change data; says so when it may not.
    bool mayChange();
    // A change the tables refused, and why.
    void refused(const QString& why);

private:
    RecordFormSet& m_host;
};

// The widgets of a hint line and of the "Modifier" toggle, shared by the
// dialogs that have them.
struct PickListHints {
    QLabel* label1 = nullptr;   // the editing hint
    QLabel* label2 = nullptr;   // the choosing hint
    QPushButton* check1 = nullptr;  // "Modifier", stays pressed
};

// directable: the frame of a one-list dialog; the instance gives the list.
class DirecTable : public ChoixModif {
    Q_OBJECT
public:
    DirecTable(RecordFormSet& host, const QString& name);

    // The instance's list over `view`: its columns, and whether moving down
    // from its last row while editable adds a row.
    PickListGrid* setList(const QString& gridName, xbase::View& view,
                          std::vector<PickListModel::Column> columns, bool appending);
    PickListGrid* list() const { return m_list; }
    PickListModel* model() const { return m_model.get(); }

    // Check1: the list editable with its delete marks, or read-only.
    void setEditing(bool on);
    bool editing() const;
    // Command2: editing, the current cell on the first column of a new row.
    void newRow();
    // Whether a double-click on a row chooses it (runs "Ok").
    bool choosesOnDoubleClick = true;

    QFrame* shape2;
    QLabel* label3;
    PickListHints hints;
    QLabel* label4 = nullptr;  // an extra hint an instance may add
    QPushButton* command2;
    QPushButton* command1;

protected:
    void endEditing() override { setEditing(false); }
    QString chosenCode() override;

private:
    std::unique_ptr<PickListModel> m_model;
    PickListGrid* m_list = nullptr;
};

// choixmarques: the brands dialog.
class ChoixMarques : public DirecTable {
    Q_OBJECT
public:
    ChoixMarques(RecordFormSet& host, const QString& name, xbase::View& brands);
};

// choixtypes: the types and categories dialog.
class ChoixTypes : public ChoixModif {
    Q_OBJECT
public:
    ChoixTypes(RecordFormSet& host, const QString& name, xbase::View& types, xbase::View& categories);

    // The category of a new type ("logi", "comp"); empty: none.
    QString defaultCategory;
    // The machines form's dialog chooses by double-click only while
    // "Modifier" is released.
    bool choosesOnlyWhileViewing = false;

    void setEditing(bool on);  // Check1, for both lists
    bool editing() const;
    void newType();            // Command2
    void newCategory();        // Command3
    // A double-click on a cell of the types list.
    void chooseAt(const QModelIndex& index);
    // The category check of a types row: its code in lower case, looked up
    // among the categories whatever their case; one not found is said and
    // a category with that code begun.
    void checkCategory(int row);

    PickListGrid* grdTypes3;
    PickListGrid* grdCategori1;
    PickListModel& typesModel() { return *m_types; }
    PickListModel& categoriesModel() { return *m_categories; }
    QPushButton* command1;
    QPushButton* command2;
    QPushButton* command3;
    PickListHints hints;

protected:
    void endEditing() override { setEditing(false); }
    QString chosenCode() override;

private:
    void buildLists(xbase::View& types, xbase::View& categories);
    void buildControls();
    void typesCellLeft(const QModelIndex& left);
    int findCategory(const QString& code);

    std::unique_ptr<PickListModel> m_types;
    std::unique_ptr<PickListModel> m_categories;
    bool m_checking = false;
};

inline const QString kNoSuchCategory = QStringLiteral("Cette catégorie n'existe pas, vous devez la créer");
inline const QString kEditingHint = QStringLiteral(
    "Cliquez pour modifier un élément de tableau. Pour en supprimer un, cochez en noir la petite case "
    "située à gauche de la ligne concernée.");
inline const QString kChoosingTypeHint = QStringLiteral(
    "Sélectionnez un type disponible. Si celui-ci n'existe pas, cliquez sur nouveau type.");

}  // namespace gardalis::recordform
