// utilivrn, the users form ("Utilisateurs"): one record per person who
// uses the fleet's machines, named by a personnel number that machines,
// breakdowns and loans refer to. A new person keeps the placeholder until
// saved, when the number is made from the names.
#pragma once

#include <QLabel>
#include <QLineEdit>

#include "recordform/entity_form.h"

namespace gardalis::records {

struct UserCard {
    QLabel* lbl1 = nullptr;  // "M., Mme, Melle :", edit mode only
    QLabel* lbl2 = nullptr;  // "Nom :"
    QLabel* lbl3 = nullptr;  // "Prénom :"
    QLineEdit* txtSexe = nullptr;
    QLineEdit* txtUtilisateu = nullptr;
    QLineEdit* txtPrenom = nullptr;
    QLineEdit* txtAdresse = nullptr;
    QLineEdit* txtCodepost = nullptr;
    QLineEdit* txtVille = nullptr;
    QLineEdit* txtBoitepost = nullptr;
    QLineEdit* txtTelephone = nullptr;
    QLineEdit* txtPortable = nullptr;
    recordform::DrillLabel* lblEmail = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* txtQualite = nullptr;
    QObject* hyperlink1 = nullptr;
};

void buildUserCard(QWidget* page, UserCard& card);

// The personnel number made from the names: the first three characters
// of the surname and the first of the first name, blanks around them
// dropped, in lower case.
QString derivedMatricule(const QString& surname, const QString& firstName);

class UtilivrnForm : public recordform::EntityFormSet {
    Q_OBJECT
public:
    explicit UtilivrnForm(core::AppContext& ctx);
    ~UtilivrnForm() override;

    UserCard& card() { return m_card; }
    void writeMail();  // "Email :"

protected:
    recordform::FormDefinition definition() const override;
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override;
    void buildRecordPage(recordform::RecordPage& page) override;

    void afterEntityInit() override;
    void afterModify() override;
    bool newRecordStep() override;
    void copiesStep(const QPoint&) override {}  // no copies of a person
    bool beforeSave(recordform::SaveContext& context) override;
    void afterSave(const recordform::SaveContext& context, const recordform::SaveOutcome& outcome) override;
    void afterCancel() override;

private:
    void bindCard();
    void showNameLabels(bool shown);
    // The placeholder as the key field holds it.
    QString placeholder();

    UserCard m_card;
};

inline const QString kNoUserName =
    QStringLiteral("Saisissez un nom ou un matricule : cette personne n'est pas enregistrée.");

}  // namespace gardalis::records
