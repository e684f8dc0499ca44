// The layout designer: the bands of a layout one under the other on a
// page-wide sheet, items placed and sized with the mouse on a millimetre
// grid, a properties panel, undo and redo, open and save of .rep files.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/report/layout.h"
#include "platform/report/row_source.h"

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;

namespace gardalis::forms {
class Dialogs;
}

namespace gardalis::report {

class DesignerCanvas;
class DesignerFieldList;
class DesignerPanel;

// What is selected: a band, or an item of a band.
struct Selection {
    int band = -1;
    int item = -1;
    bool isItem() const { return band >= 0 && item >= 0; }
    friend bool operator==(const Selection&, const Selection&) = default;
};

class DesignerWindow : public QMainWindow {
    Q_OBJECT
public:
    // The fields the designer offers for a layout's table (may be empty).
    using FieldCatalog = std::function<std::vector<FieldDesc>(const QString& table)>;

    DesignerWindow(forms::Dialogs& dialogs, QString folder, FieldCatalog catalog = {},
                   QWidget* parent = nullptr);
    ~DesignerWindow() override;

    // -- the document
    const Layout& layout() const { return m_layout; }
    const QString& path() const { return m_path; }
    bool isModified() const { return !m_undo.isClean(); }
    QUndoStack& undoStack() { return m_undo; }
    void newLayout();
    bool open(const QString& path);   // false: a message said why
    bool save();                      // asks for a name when the layout has none
    bool saveAs();
    // An edit of the layout, undoable under `text`; `mergeKey` > 0 folds
    // consecutive edits of the same kind into one step (a drag, typing).
    void edit(const QString& text, const std::function<void(Layout&)>& change, int mergeKey = 0);
    // Puts a whole layout in place (what undo and redo do).
    void setLayout(const Layout& layout);
    // A drag in progress: the layout shown changes, nothing is undoable yet;
    // commitLive() then makes the whole drag one step from `before`.
    void showLive(const Layout& layout);
    void commitLive(const Layout& before, const QString& text);

    // -- selection and tools
    const Selection& selection() const { return m_selection; }
    void select(Selection selection);
    // The kind of item the next click on a band places, if any.
    std::optional<ItemKind> tool() const { return m_tool; }
    void setTool(std::optional<ItemKind> kind);
    // Places a new item of the current tool at (x, y) of a band (tenths of a mm).
    void placeItem(int band, int x, int y);
    void addBand(BandKind kind, const QString& groupField = {});
    void removeSelected();
    // The fields of the layout's table, and of any table by name (through
    // the catalog; empty for a table it does not know).
    std::vector<FieldDesc> fields() const { return fieldsOf(m_layout.table); }
    const std::vector<FieldDesc>& fieldsOf(const QString& table) const;
    // The field names an item reads that their table does not have: plain
    // names against the layout's table, "prefix.field" against the table
    // named by the prefix when the catalog knows it. Nothing is flagged
    // against a table the catalog does not know.
    QStringList unknownFields(const Item& item) const;
    // The field the next field item placed takes (picked in the field list).
    const QString& fieldChoice() const { return m_fieldChoice; }
    void setFieldChoice(const QString& name) { m_fieldChoice = name; }
    DesignerCanvas* canvas() const { return m_canvas; }
    DesignerPanel* panel() const { return m_panel; }
    DesignerFieldList* fieldList() const { return m_fieldList; }

signals:
    void layoutChanged();
    void selectionChanged();
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // A dock that stays where it is put.
    void addFixedDock(const QString& title, const char* name, QWidget* content, Qt::DockWidgetArea area);
    void buildActions();
    void buildFileMenu();
    void buildBandMenu();
    void buildTools(QToolBar* bar);
    QAction* addCommand(QMenu* menu, const char* name, const QString& text, QKeySequence key,
                        const std::function<void()>& run);
    void updateTitle();
    // Whether unsaved changes may go (saved, or the user let them go).
    bool settleChanges();
    Item newItem(ItemKind kind, int x, int y);

    forms::Dialogs& m_dialogs;
    QString m_folder;
    FieldCatalog m_catalog;
    Layout m_layout;
    QString m_path;
    QUndoStack m_undo;
    Selection m_selection;
    std::optional<ItemKind> m_tool;
    DesignerCanvas* m_canvas = nullptr;
    DesignerPanel* m_panel = nullptr;
    DesignerFieldList* m_fieldList = nullptr;
    QActionGroup* m_tools = nullptr;
    QString m_fieldChoice;
    mutable std::map<QString, std::vector<FieldDesc>> m_knownFields;  // by table, lower case
};

// A fresh layout: A4 portrait, a page header, a detail band, a page footer.
Layout blankLayout();

}  // namespace gardalis::report
