// formulaire: the plain record form, a list page and a record page in a
// window of its own, as a configuration of the record form set: its list
// is Grid1, and it never covers its filter controls; its New numbers after the highest
// reference and offers to copy the row shown; it makes no copies by
// right-click; it shows no tooltips.
#pragma once

#include "recordform/record_form_set.h"

namespace gardalis::recordform {

class PlainRecordForm : public RecordFormSet {
    Q_OBJECT
public:
    using RecordFormSet::RecordFormSet;

protected:
    // What the subclass supplies; the caption defaults to "Sans nom".
    virtual FormDefinition plainDefinition() const = 0;
    virtual void afterPlainInit() {}

    FormDefinition definition() const final;
    bool newRecordStep() final { return frameworkPlainNew(); }
    void copiesStep(const QPoint&) final {}
    void afterInit() final;
};

inline const QString kPlainDeletionHint = QStringLiteral("Cochez en noir chaque ligne à supprimer");

}  // namespace gardalis::recordform
