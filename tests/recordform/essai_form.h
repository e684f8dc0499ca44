// EssaiForm: a record form made of the framework alone, over a small table
// `essai` with a field of every kind the program's tables use (text,
// number with and without decimals, date, logical, memo). Its record page
// has one control of every kind the edit mode switches.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "recordform/picture_button.h"
#include "recordform/record_form_set.h"
#include "core/context/app_context.h"

namespace gardalis::test {

// The fields of `essai`, in order.
inline std::vector<xbase::FieldSpec> essaiFields() {
    // Name, type, width and decimals. The order matters beyond the table itself: essaiCaptions
    // follows it, and rowBackground reads "dispo" by its position, index 6. A field put in before
    // it would shift both.
    return {{"ref", 'C', 4},    {"design", 'C', 30}, {"type", 'C', 4}, {"prix", 'N', 10, 2},
            {"qte", 'N', 5, 0}, {"dachat", 'D'},     {"dispo", 'L'},   {"notes", 'M'}};
}

// One caption for each field of essaiFields, in the same order; the two lists have to be changed
// together.
inline QStringList essaiCaptions() {
    return {QStringLiteral("Réf"),      QStringLiteral("Désignation"), QStringLiteral("Type"),
            QStringLiteral("Prix"),     QStringLiteral("Quantité"),    QStringLiteral("Achat"),
            QStringLiteral("Disponible"), QStringLiteral("Notes")};
}

// Fills in the hooks of RecordFormSet and records their calls, so that a test can check what the
// framework did. The table's name is a parameter, which lets the same form run over another table
// with the same fields.
class EssaiForm : public recordform::RecordFormSet {
public:
    explicit EssaiForm(core::AppContext& ctx, QString table = QStringLiteral("essai"))
        : RecordFormSet(ctx), m_table(std::move(table)) {}

    // The print hooks only count their calls here; nothing is printed.
    int listPrints = 0;
    int recordPrints = 0;
    // What the hooks saw, in order ("beforeSave", "afterSave:ok"...).
    QStringList hooks;
    // When true, beforeSave answers false. The call is still added to hooks, so a refused save
    // leaves its trace.
    bool refuseSave = false;
    // How the form's main view is opened.
    xbase::ViewOptions viewOptions;

    // The controls are null until buildRecordPage has run. Qt deletes them with the page they
    // belong to, so the form never deletes them itself.
    QLineEdit* txtDesign = nullptr;
    QComboBox* cboType = nullptr;
    QLineEdit* txtType = nullptr;
    QPushButton* cmdPlusType = nullptr;
    QLineEdit* txtPrix = nullptr;
    QSpinBox* spnQte = nullptr;
    QLineEdit* txtQte = nullptr;
    QLineEdit* txtDachat = nullptr;
    QCheckBox* chkDispo = nullptr;
    QTabWidget* pgfDetails = nullptr;
    QLineEdit* txtPage1 = nullptr;
    QPlainTextEdit* edtApercu = nullptr;
    QPlainTextEdit* edtNotes = nullptr;

protected:
    recordform::FormDefinition definition() const override {
        return {QStringLiteral("Fichier d'essai"), essaiCaptions(), QStringLiteral("nbmat")};
    }

    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override {
        // The name serves twice, as the file's base name and as the name given to the session.
        // viewOptions is read here, so a change made after the form is open has no effect on this
        // view.
        return session.open(context().dataFile(m_table.toStdString() + ".dbf"), m_table.toStdString(), viewOptions);
    }

    void buildRecordPage(recordform::RecordPage& page) override {
        using recordform::label;
        using recordform::textBox;
        label(&page, QStringLiteral("lblDesign"), QStringLiteral("Désignation :"), {8, 40, 90, 18});
        txtDesign = textBox(&page, QStringLiteral("txtDesign"), {100, 38, 300, 20});
        cboType = new QComboBox(&page);
        cboType->setObjectName(QStringLiteral("cboType"));
        cboType->setEditable(true);
        cboType->addItems({QStringLiteral("pc"), QStringLiteral("imp"), QStringLiteral("serv")});
        cboType->setGeometry(100, 62, 80, 20);
        txtType = textBox(&page, QStringLiteral("txtType"), {190, 62, 60, 20});
        txtType->setEnabled(false);  // stays read-only: the combo box edits the type
        cmdPlusType = new QPushButton(QStringLiteral("+"), &page);
        cmdPlusType->setObjectName(QStringLiteral("cmdPlusType"));
        cmdPlusType->setGeometry(256, 62, 20, 20);
        txtPrix = textBox(&page, QStringLiteral("txtPrix"), {100, 86, 100, 20});
        spnQte = new QSpinBox(&page);
        spnQte->setObjectName(QStringLiteral("spnQte"));
        spnQte->setGeometry(100, 110, 80, 20);
        // Shows the same field as the spin box beside it, and is disabled so that the quantity is
        // edited in one place only.
        txtQte = textBox(&page, QStringLiteral("txtQte"), {190, 110, 60, 20});
        txtQte->setEnabled(false);
        txtDachat = textBox(&page, QStringLiteral("txtDachat"), {100, 134, 100, 20});
        chkDispo = new QCheckBox(QStringLiteral("Disponible"), &page);
        chkDispo->setObjectName(QStringLiteral("chkDispo"));
        chkDispo->setGeometry(100, 158, 120, 20);
        // Has to come before bindAll, which binds edtNotes, a control made in buildDetails.
        buildDetails(page);
        bindAll(page);
    }

    void printList() override { ++listPrints; }
    void printRecord() override { ++recordPrints; }

    QColor rowBackground(const grid::RowData& row) const override {
        // Index 6 is "dispo". A row with fewer than seven values, or with something other than a
        // logical there, gives a null pointer and is coloured like an unavailable one: white is
        // for true alone, pink for the rest.
        const auto* available = row.values.size() > 6 ? std::get_if<bool>(&row.values[6]) : nullptr;
        return available && *available ? QColor(255, 255, 255) : QColor(255, 200, 200);
    }

    bool beforeSave(recordform::SaveContext& context) override {
        // The entry is added before the answer is given, and a save that ends a deletion is told
        // apart from an ordinary one.
        hooks << (context.endsDeletion ? QStringLiteral("beforeSave:deletion") : QStringLiteral("beforeSave"));
        return !refuseSave;
    }
    void afterSave(const recordform::SaveContext&, const recordform::SaveOutcome& outcome) override {
        hooks << (outcome.saved ? QStringLiteral("afterSave:ok") : QStringLiteral("afterSave:failed"));
    }

private:
    void buildDetails(recordform::RecordPage& page) {
        pgfDetails = new QTabWidget(&page);
        pgfDetails->setObjectName(QStringLiteral("pgfDetails"));
        pgfDetails->setGeometry(8, 184, 612, 200);
        // The three pages are made without a parent; addTab below hands them to the tab widget,
        // which then owns them.
        auto* page1 = new QWidget;
        page1->setObjectName(QStringLiteral("Page1"));
        txtPage1 = recordform::textBox(page1, QStringLiteral("txtPage1"), {4, 4, 200, 20});
        edtApercu = new QPlainTextEdit(page1);
        edtApercu->setObjectName(QStringLiteral("edtApercu"));
        // Read-only by nature and not because of the mode. Neither this box nor txtPage1 is bound
        // to a field.
        edtApercu->setReadOnly(true);
        edtApercu->setGeometry(4, 28, 300, 100);
        auto* page2 = new QWidget;
        page2->setObjectName(QStringLiteral("Page2"));
        auto* page3 = new QWidget;
        page3->setObjectName(QStringLiteral("Page3"));
        edtNotes = new QPlainTextEdit(page3);
        edtNotes->setObjectName(QStringLiteral("edtNotes"));
        edtNotes->setGeometry(4, 4, 400, 150);
        pgfDetails->addTab(page1, QStringLiteral("Aperçu"));
        pgfDetails->addTab(page2, QStringLiteral("Vide"));
        pgfDetails->addTab(page3, QStringLiteral("Notes"));
    }

    void bindAll(recordform::RecordPage& page) {
        // "type" and "qte" appear twice, once for the control that edits the field and once for
        // the disabled box that shows it.
        const std::pair<QWidget*, const char*> bound[] = {
            {txtDesign, "design"}, {cboType, "type"}, {txtType, "type"},    {txtPrix, "prix"},
            {spnQte, "qte"},       {txtQte, "qte"},   {txtDachat, "dachat"}, {chkDispo, "dispo"},
            {edtNotes, "notes"}};
        for (const auto& [control, field] : bound) {
            xbase::Status st = page.bind(control, mainView(), QString::fromLatin1(field));
            // EXPECT and not ASSERT, so one failed binding is reported with its message and the
            // remaining controls are still bound.
            EXPECT_TRUE(st.isOk()) << st.message();
        }
    }

    QString m_table;
};

}  // namespace gardalis::test
