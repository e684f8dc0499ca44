/*
 * Builds a form whose rows show and edit the layout held by the designer window. Each row is
 * stored with the selections it applies to and a closure that loads its widget; refresh hides the
 * rows that do not apply and loads the others. In the other direction, a widget's signal goes
 * through changeItem, changeBand or changePage to DesignerWindow::edit, whose new layout is
 * announced by layoutChanged and so comes back to refresh. m_loading breaks that circle: while it
 * is set, values written into the widgets are not taken for edits. Lengths are stored in tenths of
 * a millimetre and shown in millimetres.
 */
#include "platform/report/designer_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace gardalis::report {

namespace {

// Merge keys: consecutive edits of one property of one selection fold
// into a single undo step.
enum Key { kNoMerge = 0, kX = 1, kY, kW, kH, kPen, kSize, kHeight, kMargin, kPageSize };

// Range and value are in millimetres with one decimal, which is the precision of the stored
// tenths. With keyboard tracking off, valueChanged waits until typing is finished, so entering 125
// does not pass through 1 and 12 as edits of their own.
QDoubleSpinBox* lengthBox(const char* name, double min = 0, double max = 1000) {
    auto box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setDecimals(1);
    box->setRange(min, max);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    return box;
}

// Rounds instead of truncating, so a product that lands just under a whole number does not lose a
// tenth: 12.7 mm gives 127. Also used for font sizes, which are kept in tenths of a point.
int tenths(double mm) {
    return int(std::lround(mm * 10));
}

}  // namespace

// The rows are built before the first refresh because fillFieldLists uses m_fieldBox and
// m_groupChoice, which buildContentRows and buildPageRows create. The build order is also the
// order of the rows on screen.
DesignerPanel::DesignerPanel(DesignerWindow* window) : QWidget(window), m_window(window) {
    setObjectName(QStringLiteral("PanneauProprietes"));
    m_form = new QFormLayout(this);
    buildPageRows();
    buildBandRows();
    buildGeometryRows();
    buildContentRows();
    buildLookRows();
    connect(window, &DesignerWindow::layoutChanged, this, &DesignerPanel::refresh);
    connect(window, &DesignerWindow::selectionChanged, this, &DesignerPanel::refresh);
    refresh();
}

// Registers the row for refresh as well as adding it to the form. The load closure may use item()
// or band() without a null check, provided shownFor limits the row to selections where they exist.
void DesignerPanel::addRow(const QString& label, QWidget* widget, std::vector<Shown> shownFor,
                           std::function<void()> load, std::vector<ItemKind> kinds) {
    m_form->addRow(label, widget);
    m_properties.push_back({widget, std::move(shownFor), std::move(kinds), std::move(load)});
}

// Null unless an item is selected. The pointer leads into the window's current layout, which an
// edit replaces, so fetch it again after each edit instead of keeping it.
const Item* DesignerPanel::item() const {
    const Selection& s = m_window->selection();
    if (!s.isItem()) return nullptr;
    return &m_window->layout().bands[size_t(s.band)].items[size_t(s.item)];
}

// Also gives the band when one of its items is selected; null when no band is.
const Band* DesignerPanel::band() const {
    const Selection& s = m_window->selection();
    return s.band >= 0 ? &m_window->layout().bands[size_t(s.band)] : nullptr;
}

// The narrowest selection wins: an item hides the rows of its band and of the page, and a band
// hides those of the page. For an item, a non-empty kinds list is checked first, then kItem
// accepts it whatever its kind, while kTextItem needs isTextItem to agree.
bool DesignerPanel::visibleFor(const Property& p) const {
    const Selection& s = m_window->selection();
    auto has = [&](Shown what) { return std::find(p.shownFor.begin(), p.shownFor.end(), what) != p.shownFor.end(); };
    if (const Item* it = item()) {
        if (!p.kinds.empty() && std::find(p.kinds.begin(), p.kinds.end(), it->kind) == p.kinds.end()) return false;
        return has(Shown::kItem) || (has(Shown::kTextItem) && isTextItem(it->kind));
    }
    if (s.band >= 0) {
        const Band* b = band();
        // Only group bands carry a grouping field worth showing, so they get the kGroupBand rows
        // on top of the ordinary band rows.
        const bool group = b->kind == BandKind::kGroupHeader || b->kind == BandKind::kGroupFooter;
        return has(Shown::kBand) || (group && has(Shown::kGroupBand));
    }
    return has(Shown::kPage);
}

void DesignerPanel::refresh() {
    // setValue, setCurrentIndex and setChecked emit the same signals as a user's change. Without
    // this flag, showing another item would send its values back as edits while the rows are still
    // being loaded.
    m_loading = true;
    fillFieldLists();
    for (Property& p : m_properties) {
        const bool shown = visibleFor(p);
        m_form->setRowVisible(p.widget, shown);
        // Hidden rows must not be loaded: their closures would dereference a null item() or
        // band().
        if (shown) p.load();
    }
    m_loading = false;
}

void DesignerPanel::fillFieldLists() {
    QStringList names;
    for (const FieldDesc& f : m_window->fields()) names << f.name;
    for (QComboBox* box : {m_fieldBox, m_groupChoice}) {
        // Clearing the box loses its text, and adding entries to an empty box makes the first one
        // current. Putting the old text back keeps what was typed for a new group, and keeps a
        // blank box blank.
        const QString keep = box->currentText();
        box->clear();
        box->addItems(names);
        box->setCurrentText(keep);
    }
}

QString DesignerPanel::groupFieldChoice() const {
    return m_groupChoice->currentText().trimmed();
}

// Works on the copy of the layout that edit hands to the closure, so the item is found again by
// its indices and not through item(), which points into the layout before the change. Does nothing
// while the rows are loading or when no item is selected.
void DesignerPanel::changeItem(const QString& text, int key, const std::function<void(Item&)>& change) {
    const Selection s = m_window->selection();
    if (m_loading || !s.isItem()) return;
    m_window->edit(text, [&](Layout& l) { change(l.bands[size_t(s.band)].items[size_t(s.item)]); }, key);
}

// Same path as changeItem, but it needs only a band, so it would also apply to the band around a
// selected item.
void DesignerPanel::changeBand(const QString& text, int key, const std::function<void(Band&)>& change) {
    const Selection s = m_window->selection();
    if (m_loading || s.band < 0) return;
    m_window->edit(text, [&](Layout& l) { change(l.bands[size_t(s.band)]); }, key);
}

// Needs no selection: the closure gets the whole layout.
void DesignerPanel::changePage(const QString& text, int key, const std::function<void(Layout&)>& change) {
    if (m_loading) return;
    m_window->edit(text, change, key);
}

// -- rows

void DesignerPanel::buildPageRows() {
    const std::vector<Shown> page{Shown::kPage};
    auto name = new QLineEdit;
    name->setObjectName(QStringLiteral("NomModele"));
    addRow(QStringLiteral("Titre du modèle"), name, page, [=, this] { name->setText(m_window->layout().name); });
    // editingFinished comes on Enter or when the field loses focus. Leaving it unchanged adds no
    // undo step, since edit drops a change that gives an equal layout.
    connect(name, &QLineEdit::editingFinished, this, [=, this] {
        changePage(QStringLiteral("Titre du modèle"), kNoMerge, [&](Layout& l) { l.name = name->text(); });
    });
    auto table = new QLineEdit;
    table->setObjectName(QStringLiteral("TableModele"));
    addRow(QStringLiteral("Table"), table, page, [=, this] { table->setText(m_window->layout().table); });
    connect(table, &QLineEdit::editingFinished, this, [=, this] {
        // Trimmed because the table name serves as a lookup key: field names without a table
        // prefix are checked against this table in unknownFields.
        changePage(QStringLiteral("Table"), kNoMerge, [&](Layout& l) { l.table = table->text().trimmed(); });
    });
    auto paper = new QComboBox;
    paper->setObjectName(QStringLiteral("FormatPapier"));
    for (PaperSize s : {PaperSize::kA4, PaperSize::kA3, PaperSize::kA5, PaperSize::kLetter, PaperSize::kLegal})
        paper->addItem(paperName(s), int(s));
    addRow(QStringLiteral("Papier"), paper, page,
           [=, this] { paper->setCurrentIndex(paper->findData(int(m_window->layout().paper))); });
    // Connected after the box is filled: adding the first entry already changes the current index,
    // and m_loading is not set while the rows are built, so an earlier connection would make an
    // edit of it.
    connect(paper, &QComboBox::currentIndexChanged, this, [=, this] {
        changePage(QStringLiteral("Papier"), kPageSize, [&](Layout& l) { l.paper = PaperSize(paper->currentData().toInt()); });
    });
    auto orientation = new QComboBox;
    orientation->setObjectName(QStringLiteral("Orientation"));
    orientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Paysage")});
    addRow(QStringLiteral("Orientation"), orientation, page, [=, this] {
        orientation->setCurrentIndex(m_window->layout().orientation == Orientation::kPortrait ? 0 : 1);
    });
    connect(orientation, &QComboBox::currentIndexChanged, this, [=, this](int i) {
        // Shares its merge key with the paper size, so switching to A3 and then to landscape is
        // undone in one step.
        changePage(QStringLiteral("Orientation"), kPageSize,
                   [&](Layout& l) { l.orientation = i == 0 ? Orientation::kPortrait : Orientation::kLandscape; });
    });
    buildMarginRows();
    m_groupChoice = new QComboBox;
    m_groupChoice->setObjectName(QStringLiteral("ChoixGroupe"));
    m_groupChoice->setEditable(true);
    // Nothing to load, because this choice is not part of the layout. The window reads it through
    // groupFieldChoice when a group is added.
    addRow(QStringLiteral("Champ d'un nouveau groupe"), m_groupChoice, page, [] {});
}

void DesignerPanel::buildMarginRows() {
    struct MarginRow {
        const char* name;
        const char* label;
        int Layout::*member;
    };
    static const MarginRow margins[] = {{"MargeGauche", "Marge gauche", &Layout::marginLeft},
                                        {"MargeHaut", "Marge haute", &Layout::marginTop},
                                        {"MargeDroite", "Marge droite", &Layout::marginRight},
                                        {"MargeBas", "Marge basse", &Layout::marginBottom}};
    for (const MarginRow& m : margins) {
        auto box = lengthBox(m.name, 0, 100);
        auto member = m.member;
        // One merge key per margin, so that changes to two different margins stay separate undo
        // steps. kMargin is 8, which gives 8, 108, 208 and 308; steps of 1 would make the second
        // margin collide with kPageSize, which is 9.
        const int key = kMargin + int(&m - margins) * 100;
        addRow(QString::fromUtf8(m.label), box, {Shown::kPage},
               [=, this] { box->setValue(m_window->layout().*member / 10.0); });
        connect(box, &QDoubleSpinBox::valueChanged, this, [=, this](double v) {
            changePage(QStringLiteral("Marges"), key, [&](Layout& l) { l.*member = tenths(v); });
        });
    }
}

void DesignerPanel::buildBandRows() {
    auto height = lengthBox("HauteurBande");
    addRow(QStringLiteral("Hauteur de la bande"), height, {Shown::kBand},
           [=, this] { height->setValue(band()->height / 10.0); });
    connect(height, &QDoubleSpinBox::valueChanged, this, [=, this](double v) {
        changeBand(QStringLiteral("Hauteur d'une bande"), kHeight, [&](Band& b) { b.height = tenths(v); });
    });
    // A label and not an input: the grouping field is set when the band is added and is only shown
    // here.
    auto group = new QLabel;
    group->setObjectName(QStringLiteral("ChampGroupe"));
    addRow(QStringLiteral("Regroupement sur"), group, {Shown::kGroupBand}, [=, this] { group->setText(band()->groupField); });
}

void DesignerPanel::buildGeometryRows() {
    struct GeometryRow {
        const char* name;
        const char* label;
        int Item::*member;
        int key;
    };
    static const GeometryRow rows[] = {{"PositionX", "Gauche", &Item::x, kX},
                                       {"PositionY", "Haut", &Item::y, kY},
                                       {"Largeur", "Largeur", &Item::w, kW},
                                       {"Hauteur", "Hauteur", &Item::h, kH}};
    for (const GeometryRow& r : rows) {
        // A line's width and height may be negative: it slopes up or left.
        const bool size = r.member == &Item::w || r.member == &Item::h;
        // The row serves every item kind, so the box has to allow the negative sizes of a line;
        // the limit for the other kinds is applied when the value is stored. Positions start at 0,
        // the edge of the band.
        auto box = lengthBox(r.name, size ? -1000 : 0, 1000);
        auto member = r.member;
        addRow(QString::fromUtf8(r.label), box, {Shown::kItem}, [=, this] { box->setValue(item()->*member / 10.0); });
        connect(box, &QDoubleSpinBox::valueChanged, this, [=, this](double v) {
            changeItem(QStringLiteral("Position d'un élément"), r.key, [&](Item& it) {
                const int t = tenths(v);
                // Keeps the other kinds at least 1 mm wide and high. A width of 0.4 mm is 4
                // tenths: a line keeps 4, a frame gets 10. Positions are stored as they are.
                it.*member = size && it.kind != ItemKind::kLine ? std::max(10, t) : t;
            });
        });
    }
}

void DesignerPanel::buildContentRows() {
    auto text = new QLineEdit;
    text->setObjectName(QStringLiteral("TexteElement"));
    addRow(QStringLiteral("Texte"), text, {Shown::kItem}, [=, this] { text->setText(item()->text); },
           {ItemKind::kLabel, ItemKind::kPicture});
    connect(text, &QLineEdit::editingFinished, this, [=, this] {
        changeItem(QStringLiteral("Texte"), kNoMerge, [&](Item& it) {
            // A picture always names a file.
            if (it.kind == ItemKind::kLabel || !text->text().trimmed().isEmpty()) it.text = text->text();
        });
    });
    m_fieldBox = new QComboBox;
    m_fieldBox->setObjectName(QStringLiteral("ChampElement"));
    m_fieldBox->setEditable(true);
    addRow(QStringLiteral("Champ"), m_fieldBox, {Shown::kItem}, [=, this] { m_fieldBox->setCurrentText(item()->expr.text); },
           {ItemKind::kField});
    // Shared by picking from the list and by typing. A blank name is ignored, so a field item
    // keeps its previous field.
    auto applyField = [=, this] {
        const QString name = m_fieldBox->currentText().trimmed();
        if (name.isEmpty()) return;
        changeItem(QStringLiteral("Champ"), kNoMerge, [&](Item& it) { it.expr = Expr::field(name); });
    };
    // activated is sent only for the user's own choice, so refilling the list in fillFieldLists
    // does not reach applyField.
    connect(m_fieldBox, &QComboBox::activated, this, applyField);
    connect(m_fieldBox->lineEdit(), &QLineEdit::editingFinished, this, applyField);
    buildUnknownRow();
    auto expr = new QLineEdit;
    expr->setObjectName(QStringLiteral("ExpressionElement"));
    m_exprError = new QLabel;
    m_exprError->setObjectName(QStringLiteral("ErreurExpression"));
    m_exprError->setWordWrap(true);
    m_exprError->setStyleSheet(QStringLiteral("color: #b00020"));
    addRow(QStringLiteral("Expression"), expr, {Shown::kItem}, [=, this] {
        // Shows the text written from the stored expression, not what was typed, so a successful
        // edit may come back in another spelling. Any error about an earlier text is cleared with
        // it.
        expr->setText(writeExpr(item()->expr));
        m_exprError->clear();
    }, {ItemKind::kExpression});
    addRow(QString(), m_exprError, {Shown::kItem}, [] {}, {ItemKind::kExpression});
    // Text that does not parse leaves the item untouched: the typed text stays in the box with the
    // reason below it until the next refresh.
    connect(expr, &QLineEdit::editingFinished, this, [=, this] {
        QString why;
        auto parsed = parseExpr(expr->text(), &why);
        m_exprError->setText(parsed ? QString() : why);
        if (parsed) changeItem(QStringLiteral("Expression"), kNoMerge, [&](Item& it) { it.expr = *parsed; });
    });
}

// Names the item reads that its table does not have, in red below them.
void DesignerPanel::buildUnknownRow() {
    auto unknown = new QLabel;
    unknown->setObjectName(QStringLiteral("ChampsInconnus"));
    // Kept to one line: a second word-wrapped label in the form makes Qt 6.4's
    // form layout read freed memory while it lays the rows out.
    unknown->setStyleSheet(QStringLiteral("color: #b00020"));
    // Computed again at each refresh, so the message follows changes to the item and to the
    // layout's table alike.
    addRow(QString(), unknown, {Shown::kItem}, [=, this] {
        const QStringList names = m_window->unknownFields(*item());
        unknown->setText(names.isEmpty() ? QString()
                                         : QStringLiteral("Champ absent de sa table : %1").arg(names.join(QStringLiteral(", "))));
    }, {ItemKind::kField, ItemKind::kExpression});
}

void DesignerPanel::buildLookRows() {
    auto size = new QDoubleSpinBox;
    size->setObjectName(QStringLiteral("TaillePolice"));
    size->setDecimals(1);
    size->setRange(0, 200);
    // Shown in place of the number at the box's minimum, 0, which stands for the size set by the
    // layout.
    size->setSpecialValueText(QStringLiteral("celle du modèle"));
    size->setSuffix(QStringLiteral(" pt"));
    size->setKeyboardTracking(false);
    addRow(QStringLiteral("Taille du texte"), size, {Shown::kTextItem}, [=, this] { size->setValue(item()->font.size / 10.0); });
    connect(size, &QDoubleSpinBox::valueChanged, this, [=, this](double v) {
        // Sizes below 1 pt fall back to 0, the layout's own size: 0.5 is stored as 0, 11.5 as 115.
        changeItem(QStringLiteral("Taille du texte"), kSize, [&](Item& it) { it.font.size = v < 1 ? 0 : tenths(v); });
    });
    buildFlagRows();
    auto align = new QComboBox;
    align->setObjectName(QStringLiteral("Alignement"));
    align->addItems({QStringLiteral("À gauche"), QStringLiteral("Centré"), QStringLiteral("À droite")});
    // The position in the list is used as the HAlign value both here and when storing, so the
    // entries must keep the order of that enum.
    addRow(QStringLiteral("Alignement"), align, {Shown::kTextItem}, [=, this] { align->setCurrentIndex(int(item()->align)); });
    connect(align, &QComboBox::currentIndexChanged, this, [=, this](int i) {
        changeItem(QStringLiteral("Alignement"), kNoMerge, [&](Item& it) { it.align = HAlign(i); });
    });
    auto pen = lengthBox("EpaisseurTrait", 0, 10);
    addRow(QStringLiteral("Épaisseur du trait"), pen, {Shown::kItem}, [=, this] { pen->setValue(item()->pen / 10.0); },
           {ItemKind::kLine, ItemKind::kBox});
    connect(pen, &QDoubleSpinBox::valueChanged, this, [=, this](double v) {
        changeItem(QStringLiteral("Épaisseur du trait"), kPen, [&](Item& it) { it.pen = tenths(v); });
    });
}

void DesignerPanel::buildFlagRows() {
    struct Flag {
        const char* name;
        const char* label;
        // Returns a reference, so one accessor serves both to read the flag and to set it.
        std::function<bool&(Item&)> of;
    };
    const Flag flags[] = {{"Gras", "Gras", [](Item& i) -> bool& { return i.font.bold; }},
                          {"Italique", "Italique", [](Item& i) -> bool& { return i.font.italic; }},
                          {"Souligne", "Souligné", [](Item& i) -> bool& { return i.font.underline; }},
                          {"Extensible", "Hauteur selon le texte", [](Item& i) -> bool& { return i.grow; }}};
    for (const Flag& f : flags) {
        auto box = new QCheckBox;
        box->setObjectName(QLatin1String(f.name));
        auto of = f.of;
        addRow(QString::fromUtf8(f.label), box, {Shown::kTextItem},
               [=, this] {
                   // The accessor takes a modifiable item while item() gives a const one, so the
                   // flag is read from a copy.
                   Item shown = *item();
                   box->setChecked(of(shown));
               });
        // The closure copies the Flag it needs, because the flags array is gone once buildFlagRows
        // returns.
        connect(box, &QCheckBox::toggled, this, [=, this](bool on) {
            changeItem(QString::fromUtf8(f.label), kNoMerge, [&](Item& it) { of(it) = on; });
        });
    }
}

}  // namespace gardalis::report
