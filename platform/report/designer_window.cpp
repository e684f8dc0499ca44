/*
 * Holds the layout being edited together with its file path, undo stack, selection and armed tool.
 * A change goes through edit, which works on a copy and pushes a SnapshotCommand; the push runs
 * redo, which calls setLayout, and that emits layoutChanged to the views. Changes previewed with
 * showLive skip the stack until commitLive records them as one step. A toolbar action arms m_tool,
 * and placeItem turns it into an item and disarms it. newLayout and open replace the document and
 * empty the stack without asking, so the menu runs settleChanges before them.
 */
#include "platform/report/designer_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenuBar>
#include <QScrollArea>
#include <QToolBar>
#include <QUndoCommand>

#include "platform/forms/dialogs.h"
#include "platform/report/designer_canvas.h"
#include "platform/report/designer_fields.h"
#include "platform/report/designer_panel.h"
#include "platform/report/rep_file.h"

namespace gardalis::report {

namespace {

const QString kTitle = QStringLiteral("Paramétrage des documents");
const QString kFilter = QStringLiteral("Modèles d'état (*.rep *.REP)");

// One undoable step: the layout before and after it.
class SnapshotCommand : public QUndoCommand {
public:
    // Holds two full copies of the layout, so undoing needs no inverse for each kind of edit. The
    // selection is kept only to decide on merging; undo does not restore it.
    SnapshotCommand(DesignerWindow* window, Layout before, Layout after, const QString& text,
                    int mergeKey, Selection selection)
        : QUndoCommand(text),
          m_window(window),
          m_before(std::move(before)),
          m_after(std::move(after)),
          m_mergeKey(mergeKey),
          m_selection(selection) {}

    void undo() override { m_window->setLayout(m_before); }
    void redo() override { m_window->setLayout(m_after); }
    // An id of -1 tells QUndoStack not to merge the command, so edits with key 0 each stay a step
    // of their own.
    int id() const override { return m_mergeKey > 0 ? m_mergeKey : -1; }
    // The stack calls this only when both ids are equal, which the cast relies on. Taking over the
    // later m_after and keeping the first m_before folds the steps: 100 to 110, then 110 to 120,
    // is undone straight back to 100. The same property of another item has the same key, hence
    // the check of the selection.
    bool mergeWith(const QUndoCommand* other) override {
        auto next = static_cast<const SnapshotCommand*>(other);
        if (next->m_selection != m_selection) return false;
        m_after = next->m_after;
        return true;
    }

private:
    DesignerWindow* m_window;
    Layout m_before;
    Layout m_after;
    int m_mergeKey;
    Selection m_selection;
};

struct ToolDef {
    ItemKind kind;
    const char* name;
    const char* text;
};
// buildTools adds the actions in this order and setTool finds them by the same index.
constexpr ToolDef kToolDefs[] = {
    {ItemKind::kLabel, "OutilTexte", "Texte"},
    {ItemKind::kField, "OutilChamp", "Champ"},
    {ItemKind::kExpression, "OutilExpression", "Expression"},
    {ItemKind::kLine, "OutilTrait", "Trait"},
    {ItemKind::kBox, "OutilCadre", "Cadre"},
    {ItemKind::kPicture, "OutilImage", "Image"},
};

}  // namespace

// The starting document: a page header of 10 mm, a detail band of 6 mm and a page footer of 8 mm,
// with heights in tenths of a millimetre.
Layout blankLayout() {
    Layout l;
    l.bands = {Band{BandKind::kPageHeader, 100}, Band{BandKind::kDetail, 60},
               Band{BandKind::kPageFooter, 80}};
    return l;
}

// m_layout is set in the initialiser list because the panel reads the layout and the selection as
// soon as it is constructed.
DesignerWindow::DesignerWindow(forms::Dialogs& dialogs, QString folder, FieldCatalog catalog,
                               QWidget* parent)
    : QMainWindow(parent),
      m_dialogs(dialogs),
      m_folder(std::move(folder)),
      m_catalog(std::move(catalog)),
      m_layout(blankLayout()) {
    setObjectName(QStringLiteral("ConcepteurEtat"));
    // Closing only hides the window; the object lives on until its owner destroys it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_canvas = new DesignerCanvas(this);
    auto scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("Feuille"));
    scroll->setWidget(m_canvas);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setBackgroundRole(QPalette::Dark);
    setCentralWidget(scroll);
    m_panel = new DesignerPanel(this);
    addFixedDock(QStringLiteral("Propriétés"), "Proprietes", m_panel, Qt::RightDockWidgetArea);
    m_fieldList = new DesignerFieldList(this);
    addFixedDock(QStringLiteral("Champs"), "DockChamps", m_fieldList, Qt::LeftDockWidgetArea);
    buildActions();
    connect(&m_undo, &QUndoStack::cleanChanged, this, &DesignerWindow::updateTitle);
    resize(1100, 800);
    updateTitle();
}

DesignerWindow::~DesignerWindow() = default;

// Without dock features the pane cannot be closed, moved or floated, so no menu entry is needed to
// bring it back.
void DesignerWindow::addFixedDock(const QString& title, const char* name, QWidget* content, Qt::DockWidgetArea area) {
    auto dock = new QDockWidget(title, this);
    dock->setObjectName(QLatin1String(name));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setWidget(content);
    addDockWidget(area, dock);
}

QAction* DesignerWindow::addCommand(QMenu* menu, const char* name, const QString& text, QKeySequence key,
                                    const std::function<void()>& run) {
    auto a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(key);
    connect(a, &QAction::triggered, this, run);
    return a;
}

void DesignerWindow::buildActions() {
    buildFileMenu();
    QMenu* editMenu = menuBar()->addMenu(QStringLiteral("&Edition"));
    // The stack's own actions enable and disable themselves as steps become available.
    QAction* undo = m_undo.createUndoAction(this, QStringLiteral("Annuler"));
    undo->setObjectName(QStringLiteral("ActionAnnuler"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = m_undo.createRedoAction(this, QStringLiteral("Rétablir"));
    redo->setObjectName(QStringLiteral("ActionRetablir"));
    redo->setShortcut(QKeySequence::Redo);
    editMenu->addAction(undo);
    editMenu->addAction(redo);
    editMenu->addSeparator();
    addCommand(editMenu, "ActionSupprimer", QStringLiteral("&Supprimer"), QKeySequence::Delete,
               [this] { removeSelected(); });
    buildBandMenu();
    QToolBar* bar = addToolBar(QStringLiteral("Éléments"));
    bar->setObjectName(QStringLiteral("BarreElements"));
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    buildTools(bar);
}

void DesignerWindow::buildFileMenu() {
    auto add = [this](QMenu* menu, const char* name, const QString& text, QKeySequence key,
                      const std::function<void()>& run) { return addCommand(menu, name, text, key, run); };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Fichier"));
    add(file, "ActionNouveau", QStringLiteral("&Nouveau"), QKeySequence::New, [this] {
        if (settleChanges()) newLayout();
    });
    add(file, "ActionOuvrir", QStringLiteral("&Ouvrir..."), QKeySequence::Open, [this] {
        // Asked before the file dialog; cancelling that dialog afterwards leaves the current
        // layout open.
        if (!settleChanges()) return;
        const QString p = m_dialogs.openFile(QStringLiteral("Ouvrir un modèle d'état"), kFilter, m_folder);
        if (!p.isEmpty()) open(p);
    });
    add(file, "ActionEnregistrer", QStringLiteral("&Enregistrer"), QKeySequence::Save, [this] { save(); });
    add(file, "ActionEnregistrerSous", QStringLiteral("Enregistrer &sous..."), QKeySequence::SaveAs,
        [this] { saveAs(); });
    file->addSeparator();
    add(file, "ActionFermer", QStringLiteral("&Fermer"), QKeySequence::Close, [this] { close(); });
}

void DesignerWindow::buildBandMenu() {
    QMenu* bands = menuBar()->addMenu(QStringLiteral("&Bandes"));
    for (BandKind kind : {BandKind::kTitle, BandKind::kPageHeader, BandKind::kDetail,
                          BandKind::kPageFooter, BandKind::kSummary}) {
        // The entry stays enabled when the layout already has such a band; addBand then does
        // nothing.
        auto a = bands->addAction(QStringLiteral("Ajouter : ") + bandCaption(Band{kind}));
        connect(a, &QAction::triggered, this, [this, kind] { addBand(kind); });
    }
    auto group = bands->addAction(QStringLiteral("Ajouter un groupe sur le champ choisi"));
    group->setObjectName(QStringLiteral("ActionGroupe"));
    connect(group, &QAction::triggered, this, [this] {
        const QString field = m_panel->groupFieldChoice();
        if (field.isEmpty()) return;
        // Header and footer are two edits and so two undo steps. If one of them already exists for
        // the field, only the other is added.
        addBand(BandKind::kGroupHeader, field);
        addBand(BandKind::kGroupFooter, field);
    });
}

void DesignerWindow::buildTools(QToolBar* bar) {
    m_tools = new QActionGroup(this);
    // Allows at most one armed tool, and lets a click on the armed one release it.
    m_tools->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const ToolDef& t : kToolDefs) {
        auto a = bar->addAction(QString::fromUtf8(t.text));
        a->setObjectName(QLatin1String(t.name));
        a->setCheckable(true);
        a->setToolTip(QStringLiteral("Cliquez ensuite sur une bande pour y placer : ") + a->text());
        m_tools->addAction(a);
        const ItemKind kind = t.kind;
        connect(a, &QAction::toggled, this, [this, kind](bool on) {
            // Switching tools toggles one action on and another off. The test keeps the one going
            // off from clearing a tool that has just been armed, whichever signal comes first.
            if (on) m_tool = kind;
            else if (m_tool == kind) m_tool.reset();
        });
    }
}

void DesignerWindow::updateTitle() {
    const QString name = m_path.isEmpty() ? QStringLiteral("sans nom") : QFileInfo(m_path).fileName();
    setWindowTitle(kTitle + QStringLiteral(" — ") + name + (isModified() ? QStringLiteral(" *") : QString()));
}

// -- document

void DesignerWindow::newLayout() {
    m_path.clear();
    // The old steps hold snapshots of the previous document, and undoing one would bring that
    // document back under the new name.
    m_undo.clear();
    m_selection = {};
    setLayout(blankLayout());
    updateTitle();
}

bool DesignerWindow::open(const QString& path) {
    QString error;
    // Loaded before anything is changed, so a file that cannot be read leaves the current
    // document, its path and its undo history as they were.
    auto l = loadLayout(path, &error);
    if (!l) {
        m_dialogs.inform(forms::MessageIcon::kStop, kTitle, error);
        return false;
    }
    m_path = path;
    m_undo.clear();
    // Reset before setLayout, whose signal makes the panel look up the selected band and item in
    // the new layout.
    m_selection = {};
    setLayout(*l);
    updateTitle();
    return true;
}

bool DesignerWindow::save() {
    if (m_path.isEmpty()) return saveAs();
    QString error;
    if (!saveLayout(m_layout, m_path, &error)) {
        m_dialogs.inform(forms::MessageIcon::kStop, kTitle, error);
        return false;
    }
    // Marks the current step as the saved state, so undoing back to it later counts as unmodified
    // again.
    m_undo.setClean();
    // Called directly as well, because after saveAs the path may have changed while the clean
    // state has not, and then cleanChanged is not emitted.
    updateTitle();
    return true;
}

bool DesignerWindow::saveAs() {
    QString p = m_dialogs.saveFile(QStringLiteral("Enregistrer le modèle d'état"), kFilter,
                                   m_path.isEmpty() ? m_folder : m_path);
    if (p.isEmpty()) return false;
    // Adds the extension whatever else the name ends in: "facture" becomes "facture.rep", while
    // "FACTURE.REP" stays as it is.
    if (!p.endsWith(QStringLiteral(".rep"), Qt::CaseInsensitive)) p += QStringLiteral(".rep");
    const QString old = m_path;
    // save writes to m_path, so the new path is set first. As it is not empty, save does not call
    // back here; if writing fails, the old path returns.
    m_path = p;
    if (save()) return true;
    m_path = old;
    updateTitle();
    return false;
}

// True means the caller may go on: nothing was modified, the user declined to save, or saving
// worked. A failed save or a cancelled file dialog gives false, and the document stays open.
bool DesignerWindow::settleChanges() {
    if (!isModified()) return true;
    const QString name = m_path.isEmpty() ? QStringLiteral("sans nom") : QFileInfo(m_path).fileName();
    if (!m_dialogs.askYesNo(forms::MessageIcon::kQuestion, kTitle,
                            QStringLiteral("Enregistrer les modifications du modèle « %1 » ?").arg(name)))
        return true;
    return save();
}

void DesignerWindow::closeEvent(QCloseEvent* event) {
    if (!settleChanges()) {
        event->ignore();
        return;
    }
    event->accept();
    // Sent only for a close that goes through, not for one stopped by settleChanges.
    emit closed();
}

// -- edits

void DesignerWindow::edit(const QString& text, const std::function<void(Layout&)>& change, int mergeKey) {
    Layout after = m_layout;
    change(after);
    // A change without effect is dropped here, since pushing it would add an empty step and
    // discard the steps that could be redone.
    if (after == m_layout) return;
    // The stack owns the command and runs its redo at once, so m_layout already holds the change
    // when edit returns.
    m_undo.push(new SnapshotCommand(this, m_layout, std::move(after), text, mergeKey, m_selection));
}

// Fits the selection to the new layout before the signal, because listeners index with it. If the
// selected band is gone, nothing stays selected; if only the item is gone, its band does. With
// item 2 selected, undoing down to two items leaves the band.
void DesignerWindow::setLayout(const Layout& layout) {
    m_layout = layout;
    const int bands = int(m_layout.bands.size());
    if (m_selection.band >= bands) m_selection = {};
    if (m_selection.isItem() && m_selection.item >= int(m_layout.bands[size_t(m_selection.band)].items.size()))
        m_selection.item = -1;
    emit layoutChanged();
}

// Neither records a step nor checks the selection, so the layout passed in must still contain the
// selected band and item.
void DesignerWindow::showLive(const Layout& layout) {
    m_layout = layout;
    emit layoutChanged();
}

// Needs the layout from before the first showLive. The push sets the current layout once more, and
// key 0 keeps the step apart from its neighbours.
void DesignerWindow::commitLive(const Layout& before, const QString& text) {
    if (before == m_layout) return;
    m_undo.push(new SnapshotCommand(this, before, m_layout, text, 0, m_selection));
}

void DesignerWindow::select(Selection selection) {
    if (selection == m_selection) return;
    m_selection = selection;
    emit selectionChanged();
}

// Only changes the buttons; their toggled handlers set or reset m_tool, so toolbar and state stay
// in agreement.
void DesignerWindow::setTool(std::optional<ItemKind> kind) {
    for (QAction* a : m_tools->actions()) a->setChecked(false);
    if (!kind) return;
    for (size_t i = 0; i < std::size(kToolDefs); ++i)
        if (kToolDefs[i].kind == *kind) m_tools->actions().at(qsizetype(i))->setChecked(true);
}

// Asks the catalog once per table and keeps the answer, even an empty one. Keys are trimmed and
// lower-cased, so " Client" and "client" share an entry; a blank name or a missing catalog gives
// an empty list.
const std::vector<FieldDesc>& DesignerWindow::fieldsOf(const QString& table) const {
    const QString key = table.trimmed().toLower();
    auto it = m_knownFields.find(key);
    if (it == m_knownFields.end())
        it = m_knownFields.emplace(key, m_catalog && !key.isEmpty() ? m_catalog(key) : std::vector<FieldDesc>{}).first;
    return it->second;
}

QStringList DesignerWindow::unknownFields(const Item& item) const {
    QStringList unknown;
    if (item.kind != ItemKind::kField && item.kind != ItemKind::kExpression) return unknown;
    forEachNode(item.expr, [&](const Expr& e) {
        if (e.kind != ExprKind::kField && e.kind != ExprKind::kSum) return;
        // A prefix up to the first dot names the table: "client.nom" looks for "nom" in "client",
        // while "nom" alone is looked up in the layout's table.
        const qsizetype dot = e.text.indexOf(QLatin1Char('.'));
        const QString table = dot < 0 ? m_layout.table : e.text.left(dot);
        const QString name = dot < 0 ? e.text : e.text.mid(dot + 1);
        const std::vector<FieldDesc>& known = fieldsOf(table);
        // With no known fields for the table there is nothing to compare with, so the name is not
        // reported. A name used twice is listed once.
        if (known.empty() || unknown.contains(e.text)) return;
        auto same = [&](const FieldDesc& f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; };
        if (std::none_of(known.begin(), known.end(), same)) unknown << e.text;
    });
    return unknown;
}

Item DesignerWindow::newItem(ItemKind kind, int x, int y) {
    Item item;
    item.kind = kind;
    // Sizes are in tenths of a millimetre, so the default is 30 by 6 mm; some kinds replace it
    // below.
    item.x = x, item.y = y, item.w = 300, item.h = 60;
    switch (kind) {
        case ItemKind::kLabel:
            item.text = QStringLiteral("Texte");
            break;
        case ItemKind::kField: {
            const auto all = fields();
            const QString first = all.empty() ? QStringLiteral("champ") : all.front().name;
            // The field picked in the list comes first, then the first one of the table, then a
            // placeholder name, so the item has a name in any case.
            item.expr = Expr::field(m_fieldChoice.isEmpty() ? first : m_fieldChoice);
            break;
        }
        case ItemKind::kExpression:
            item.w = 400;
            // The result is dereferenced without a check, so this literal has to remain an
            // expression that parseExpr accepts.
            item.expr = *parseExpr(QStringLiteral("concat(\"Page \", page())"), nullptr);
            break;
        case ItemKind::kLine:
            item.w = 500, item.h = 0;
            break;
        case ItemKind::kBox:
            item.w = 400, item.h = 200;
            break;
        case ItemKind::kPicture:
            item.w = 300, item.h = 200;
            break;
    }
    return item;
}

void DesignerWindow::placeItem(int band, int x, int y) {
    if (!m_tool || band < 0 || band >= int(m_layout.bands.size())) return;
    Item item = newItem(*m_tool, x, y);
    if (item.kind == ItemKind::kPicture) {
        const QString file = m_dialogs.openFile(QStringLiteral("Choisissez une image"),
                                                QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif)"),
                                                m_folder);
        // Cancelling adds nothing and leaves the tool armed for another click.
        if (file.isEmpty()) return;
        const QDir base(m_path.isEmpty() ? m_folder : QFileInfo(m_path).absolutePath());
        const QString relative = base.relativeFilePath(file);
        // Pictures below the layout's folder are stored relative to it, so both can be moved
        // together. From "/etats", "/etats/img/logo.png" becomes "img/logo.png"; "/logo.png" would
        // need "..", so its full path is kept.
        item.text = relative.startsWith(QStringLiteral("..")) ? file : relative;
    }
    edit(QStringLiteral("Ajout d'un élément"), [&](Layout& l) { l.bands[size_t(band)].items.push_back(item); });
    // Must follow the edit: the new item is then the last of its band, and its index is the size
    // less one.
    select({band, int(m_layout.bands[size_t(band)].items.size()) - 1});
    setTool(std::nullopt);
}

void DesignerWindow::addBand(BandKind kind, const QString& groupField) {
    const bool group = kind == BandKind::kGroupHeader || kind == BandKind::kGroupFooter;
    for (const Band& b : m_layout.bands)
        if (b.kind == kind && (!group || b.groupField.compare(groupField, Qt::CaseInsensitive) == 0)) return;
    edit(QStringLiteral("Ajout d'une bande"), [&](Layout& l) {
        l.bands.push_back(Band{kind, 80, group ? groupField : QString()});
        // The new band is appended at the end, and sortBands then puts it in its place among the
        // others.
        sortBands(l);
    });
}

void DesignerWindow::removeSelected() {
    const Selection s = m_selection;
    if (s.band < 0) return;
    // Cleared before the edit, whose signal would otherwise show the wrong element: after item 1
    // of three is erased, index 1 is the former item 2. The copy in s still says what to remove.
    m_selection = {};
    if (s.isItem()) {
        edit(QStringLiteral("Suppression d'un élément"), [&](Layout& l) {
            auto& items = l.bands[size_t(s.band)].items;
            items.erase(items.begin() + s.item);
        });
    } else {
        edit(QStringLiteral("Suppression d'une bande"),
             [&](Layout& l) { l.bands.erase(l.bands.begin() + s.band); });
    }
    emit selectionChanged();
}

}  // namespace gardalis::report
