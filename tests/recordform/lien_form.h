// LienForm: a second test form, built on the entity pattern alone, over a
// table `lien` whose rows point at rows of `essai` (the first test form),
// at a type and at a brand. It has a lookup on each, a drill-down label to
// the essai form, "+" buttons (the essai form to create a missing row, and
// the pick-list dialogs of types, brands and systems), a price pair, a
// quick filter on the type, and mail and web addresses.
#pragma once

#include <gtest/gtest.h>

#include "recordform/entity_form.h"
#include "recordform/picture_button.h"

namespace gardalis::test {

// Sets up a table of nine fields and an entity form that edits its rows. Opening the tables comes
// before building the page, because the page code binds controls to the main view and looks up the
// other views by alias. Building runs in three steps: create the controls, bind them to fields,
// then hand the same controls to lookups, price pair, pick lists and quick filter. The control and
// element pointers are the shared state, null until that build has run, and the button handlers
// read them at click time.
inline std::vector<xbase::FieldSpec> lienFields() {
    return {{"ref", 'C', 4},      {"design", 'C', 30},     {"refessai", 'C', 4},
            {"typemat", 'C', 4},  {"marque", 'C', 4},      {"pxfranc", 'N', 10, 2},
            {"pxeuro", 'N', 8, 2}, {"mail", 'C', 40},      {"web", 'C', 60}};
}

// Nine captions in the order of the nine fields of lienFields: "Prix F" is sixth here as pxfranc
// is sixth there. A field added or moved in one list needs the same change in the other.
inline QStringList lienCaptions() {
    return {QStringLiteral("Réf"),    QStringLiteral("Désignation"), QStringLiteral("Essai"),
            QStringLiteral("Type"),   QStringLiteral("Marque"),      QStringLiteral("Prix F"),
            QStringLiteral("Prix €"), QStringLiteral("Courriel"),    QStringLiteral("Site")};
}

class LienForm : public recordform::EntityFormSet {
public:
    // The rule is kept in m_rule because the price boxes do not exist yet; declareElements passes
    // it on once they do.
    explicit LienForm(core::AppContext& ctx, recordform::PriceRule rule = recordform::PriceRule::kFillIfEmpty)
        : EntityFormSet(ctx), m_rule(rule) {}

    // These pointers are null until buildRecordPage runs, and this class never deletes them. The
    // combos and the two address buttons are created with the page as parent, so Qt destroys them
    // with it.
    QLineEdit* txtDesign = nullptr;
    recordform::DrillLabel* lblEssai = nullptr;
    QLineEdit* txtRefessai = nullptr;
    QComboBox* cboEssai = nullptr;
    QLineEdit* txtDesignEssai = nullptr;
    QPushButton* cmdPlusEssai = nullptr;
    QLineEdit* txtTypemat = nullptr;
    QComboBox* cboType = nullptr;
    QLineEdit* txtDesignType = nullptr;
    QPushButton* cmdPlusType = nullptr;
    QLineEdit* txtMarque = nullptr;
    QComboBox* cboMarque = nullptr;
    QLineEdit* txtDetailMarque = nullptr;
    QPushButton* cmdPlusMarque = nullptr;
    QPushButton* cmdPlusSysex = nullptr;
    QLineEdit* txtPxfranc = nullptr;
    QLineEdit* txtPxeuro = nullptr;
    QLineEdit* txtMail = nullptr;
    QPushButton* cmdMail = nullptr;
    QLineEdit* txtWeb = nullptr;
    QPushButton* cmdWeb = nullptr;
    QComboBox* cboFiltreType = nullptr;

    // These are filled by declareElements, the last step of the page build. The "+" buttons use
    // the three pick lists without a null check, so a list must be declared before its button can
    // be pressed.
    recordform::LookupField* essai = nullptr;
    recordform::LookupField* type = nullptr;
    recordform::LookupField* marque = nullptr;
    recordform::ChoixTypes* choixtypes12 = nullptr;
    recordform::ChoixMarques* choixmarques12 = nullptr;
    recordform::DirecTable* directable13 = nullptr;

    // The drill-down of the label "Fiche d'essai :": only when the code and
    // its designation are shown, so that the row exists.
    void openEssai() {
        // Both boxes are trimmed first, so a field padded with blanks counts as empty. An empty
        // code or an empty designation ends the call without opening anything.
        if (txtRefessai->text().trimmed().isEmpty() || txtDesignEssai->text().trimmed().isEmpty()) return;
        drillDown(QStringLiteral("essai"), QStringLiteral("ref"), txtRefessai->text());
    }

protected:
    recordform::FormDefinition definition() const override {
        // The captions follow the order of the table's fields. "nblog" is one of the seven counter
        // names that the harnesses write to compteurs.mem.
        return {QStringLiteral("Fiches liées"), lienCaptions(), QStringLiteral("nblog"), QStringLiteral("LIEN")};
    }

    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override {
        using xbase::Buffering;
        // The result is not tested here. If this table fails to open, the others are still tried,
        // and the failure reaches the caller through the last return.
        auto main = openTable(session, QStringLiteral("lien"), QStringLiteral("lien"));
        // The essai, types and marques tables are opened twice because an alias has its own
        // current row and order. The first alias serves the search by code and the second the
        // list, so moving through the list leaves the row found by code where it is.
        for (const auto& [table, alias, buffering] : std::vector<std::tuple<QString, QString, Buffering>>{
                 {QStringLiteral("essai"), QStringLiteral("essai1"), Buffering::kTable},
                 {QStringLiteral("essai"), QStringLiteral("essai2"), Buffering::kTable},
                 {QStringLiteral("types"), QStringLiteral("types"), Buffering::kTable},
                 {QStringLiteral("types"), QStringLiteral("types3"), Buffering::kNone},
                 {QStringLiteral("categori"), QStringLiteral("categori1"), Buffering::kNone},
                 {QStringLiteral("marques"), QStringLiteral("marques"), Buffering::kTable},
                 {QStringLiteral("marques"), QStringLiteral("marques4"), Buffering::kNone},
                 {QStringLiteral("sysex"), QStringLiteral("sysex"), Buffering::kNone}}) {
            auto opened = openTable(session, table, alias, buffering);
            // The first table that fails stops the opening, and its status replaces the main view
            // as the result.
            if (!opened) return opened.status();
        }
        // The orders can be set only once the aliases are open. The brand list is sorted by its
        // name, detail, while the essai and types lists are sorted by code.
        for (const auto& [alias, tag] : {std::pair{"essai2", "ref"}, std::pair{"types3", "type"},
                                         std::pair{"categori1", "categ"}, std::pair{"marques4", "detail"}}) {
            if (xbase::Status st = session.view(alias)->setOrder(tag); !st) return st;
        }
        return main;
    }

    void buildRecordPage(recordform::RecordPage& page) override {
        using recordform::label;
        using recordform::textBox;
        // Boxes stand 24 pixels apart from top to bottom: 38, 62, 86, 110, 134, 158, 182. A label
        // starts 2 pixels lower than its box, as 40 does beside 38.
        label(&page, QStringLiteral("lblDesign"), QStringLiteral("Désignation :"), {8, 40, 90, 18});
        txtDesign = textBox(&page, QStringLiteral("txtDesign"), {100, 38, 300, 20});
        lblEssai = drillLabel(&page, QStringLiteral("lblEssai"), QStringLiteral("Fiche d'essai :"),
                              {8, 64, 90, 18}, [this] { openEssai(); });
        txtRefessai = textBox(&page, QStringLiteral("txtRefessai"), {100, 62, 50, 20});
        cboEssai = combo(page, QStringLiteral("cboEssai"), {156, 62, 150, 20});
        txtDesignEssai = textBox(&page, QStringLiteral("txtDesignEssai"), {312, 62, 200, 20});
        // This button names the module essai, so a form must be registered under that name. The
        // other "+" buttons show a dialog that belongs to this form.
        cmdPlusEssai = referenceButton(&page, QStringLiteral("cmdPlusEssai"), {518, 62, 20, 20},
                                       [this] { createReferenceIn(QStringLiteral("essai"), true); });
        label(&page, QStringLiteral("lblType"), QStringLiteral("Type :"), {8, 88, 90, 18});
        txtTypemat = textBox(&page, QStringLiteral("txtTypemat"), {100, 86, 50, 20});
        // The box is hidden but still needed: it is bound to typemat and is the code control of
        // the type lookup, while the user sees the combo and the designation. The brand box below
        // works in the same way.
        txtTypemat->hide();
        cboType = combo(page, QStringLiteral("cboType"), {156, 86, 150, 20});
        txtDesignType = textBox(&page, QStringLiteral("txtDesignType"), {312, 86, 200, 20});
        // The lambda captures the form, not the pick list, since choixtypes12 is still null at
        // this point.
        cmdPlusType = referenceButton(&page, QStringLiteral("cmdPlusType"), {518, 86, 20, 20},
                                      [this] { choixtypes12->showOver(); });
        label(&page, QStringLiteral("lblMarque"), QStringLiteral("Marque :"), {8, 112, 90, 18});
        txtMarque = textBox(&page, QStringLiteral("txtMarque"), {100, 110, 50, 20});
        txtMarque->hide();
        cboMarque = combo(page, QStringLiteral("cboMarque"), {156, 110, 150, 20});
        txtDetailMarque = textBox(&page, QStringLiteral("txtDetailMarque"), {312, 110, 200, 20});
        cmdPlusMarque = referenceButton(&page, QStringLiteral("cmdPlusMarque"), {518, 110, 20, 20},
                                        [this] { choixmarques12->showOver(); });
        cmdPlusSysex = referenceButton(&page, QStringLiteral("cmdPlusSysex"), {544, 110, 20, 20},
                                       [this] { directable13->showOver(); });
        txtPxfranc = textBox(&page, QStringLiteral("txtPxfranc"), {100, 134, 100, 20});
        txtPxeuro = textBox(&page, QStringLiteral("txtPxeuro"), {210, 134, 100, 20});
        txtMail = textBox(&page, QStringLiteral("txtMail"), {100, 158, 250, 20});
        // The address is read when the button is pressed, so text typed and not yet saved is used.
        cmdMail = button(page, QStringLiteral("cmdMail"), QStringLiteral("Écrire"), {356, 158, 60, 20},
                         [this] { openMailAddress(txtMail->text()); });
        txtWeb = textBox(&page, QStringLiteral("txtWeb"), {100, 182, 250, 20});
        cmdWeb = button(page, QStringLiteral("cmdWeb"), QStringLiteral("Voir"), {356, 182, 60, 20},
                        [this] { openWebAddress(txtWeb->text()); });
        // Both calls copy the control pointers, so they must follow the creation of the controls
        // above.
        bindAll(page);
        declareElements();
    }

    // Command2 of the list page: the rows that have a price in francs.
    void openItems() override {
        // The conditions must be set before the filter is pressed. The comparison is strict: of
        // the prices in lienRows, 100 and 50 pass and the four zeros do not.
        handConditions({{QStringLiteral("pxfranc"), xbase::CompareOp::kGreater, xbase::Decimal()}});
        pressFilter();
    }

private:
    static QComboBox* combo(recordform::RecordPage& page, const QString& name, const QRect& at) {
        auto* box = new QComboBox(&page);
        // The object name is what lets a test find the combo by its path with control().
        box->setObjectName(name);
        box->setGeometry(at);
        return box;
    }

    QPushButton* button(recordform::RecordPage& page, const QString& name, const QString& text,
                        const QRect& at, std::function<void()> run) {
        auto* b = new QPushButton(text, &page);
        b->setObjectName(name);
        b->setGeometry(at);
        // The form is the context object of the connection, so Qt drops the handler when the form
        // is destroyed.
        connect(b, &QPushButton::clicked, this, std::move(run));
        return b;
    }

    // Eight of the nine fields are bound here; ref is not, as the record page has its own txtref
    // for it. A failed binding is reported and the loop goes on, so one run shows all the
    // failures.
    void bindAll(recordform::RecordPage& page) {
        const std::pair<QWidget*, const char*> bound[] = {
            {txtDesign, "design"}, {txtRefessai, "refessai"}, {txtTypemat, "typemat"},
            {txtMarque, "marque"}, {txtPxfranc, "pxfranc"},   {txtPxeuro, "pxeuro"},
            {txtMail, "mail"},     {txtWeb, "web"}};
        for (const auto& [control, field] : bound) {
            xbase::Status st = page.bind(control, mainView(), QString::fromLatin1(field));
            EXPECT_TRUE(st.isOk()) << st.message();
        }
    }

    void declareElements() {
        xbase::Session& s = session();
        // The arguments are the code box, the combo and the designation box, then the view and
        // field searched with the fields shown, then the view and columns of the list.
        essai = addLookup({txtRefessai, cboEssai, {txtDesignEssai}, s.view("essai1"), QStringLiteral("ref"),
                           {QStringLiteral("design")}, s.view("essai2"),
                           {QStringLiteral("ref"), QStringLiteral("design")}});
        type = addLookup({txtTypemat, cboType, {txtDesignType}, s.view("types"), QStringLiteral("type"),
                          {QStringLiteral("design")}, s.view("types3"),
                          {QStringLiteral("type"), QStringLiteral("design")}});
        marque = addLookup({txtMarque, cboMarque, {txtDetailMarque}, s.view("marques"),
                            QStringLiteral("marque"), {QStringLiteral("detail")}, s.view("marques4"),
                            {QStringLiteral("marque"), QStringLiteral("detail")}});
        addPricePair(txtPxfranc, txtPxeuro, m_rule);
        // The type lookup must already exist, since its pointer is passed by value. The view
        // types3 is shared by that lookup, this pick list and the quick filter, so its order
        // serves all three.
        choixtypes12 = addPickList<recordform::ChoixTypes>(type, QStringLiteral("Choixtypes12"), *s.view("types3"),
                                                           *s.view("categori1"));
        choixtypes12->defaultCategory = QStringLiteral("comp");
        choixmarques12 =
            addPickList<recordform::ChoixMarques>(marque, QStringLiteral("Choixmarques12"), *s.view("marques4"));
        // This list has no lookup to receive a choice, which is why choosing by double click is
        // turned off below.
        directable13 = addPickList<recordform::DirecTable>(nullptr, QStringLiteral("Directable13"));
        directable13->setWindowTitle(QStringLiteral("Systèmes d'exploitation et types de mémoires"));
        directable13->label3->setText(QStringLiteral("Systèmes d'exploitation et mémoires"));
        directable13->command2->setText(QStringLiteral("Nouveau"));
        directable13->choosesOnDoubleClick = false;
        directable13->setList(QStringLiteral("grdSysex"), *s.view("sysex"),
                              {{QStringLiteral("sysex"), QStringLiteral("Systèmes d'exploitation")},
                               {QStringLiteral("typram"), QStringLiteral("Types de mémoires")}},
                              /*appending=*/false);
        // The list shows the types, and the last argument names the field of the main table that
        // the chosen code filters.
        cboFiltreType = addQuickFilter(QStringLiteral("cboFiltreType"), {400, 8, 150, 20},
                                       QStringLiteral("Filtrer sur le type"), *s.view("types3"),
                                       {QStringLiteral("type"), QStringLiteral("design")},
                                       QStringLiteral("typemat"));
    }

    recordform::PriceRule m_rule;
};

}  // namespace gardalis::test
