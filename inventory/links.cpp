/*
 * Opens a record form by name and then takes it through one of three set-ups: a locked single
 * record, a filtered list, or a record page for a new reference. Each returns the opened form, or
 * null before any step has run.
 */
#include "inventory/links.h"

#include "core/context/app_context.h"
#include "recordform/record_form_set.h"

namespace gardalis::inventory {

xbase::Value fullWidthKey(const QString& key, int width) {
    std::string text = key.toStdString();
    // A key of 2 characters at width 5 gets 3 spaces; one already at or over the width is left as
    // it is.
    if (int(text.size()) < width) text.append(size_t(width) - text.size(), ' ');
    return xbase::Value(text);
}

recordform::RecordFormSet* openRecordForm(core::AppContext& ctx, const core::NamedForm& form) {
    // Null both when nothing opened and when the opened form is not a RecordFormSet.
    return dynamic_cast<recordform::RecordFormSet*>(core::openNamedForm(ctx, form));
}

recordform::RecordFormSet* drillDown(core::AppContext& ctx, const core::NamedForm& form,
                                     const std::vector<core::HandedCondition>& conditions) {
    recordform::RecordFormSet* target = openRecordForm(ctx, form);
    if (!target) return nullptr;
    target->putRecordPageFirst();
    target->setListPageEnabled(false);
    // The conditions must be handed over before the filter is pressed, since it searches on them.
    target->handConditions(conditions);
    target->pressFilter();
    target->hideNavigation();
    target->setNewEnabled(false);
    return target;
}

recordform::RecordFormSet* filteredList(core::AppContext& ctx, const core::NamedForm& form,
                                        const std::vector<core::HandedCondition>& conditions) {
    recordform::RecordFormSet* target = openRecordForm(ctx, form);
    if (!target) return nullptr;
    target->setNewEnabled(false);
    target->handConditions(conditions);
    target->pressFilter();
    return target;
}

recordform::RecordFormSet* createReference(core::AppContext& ctx, const core::NamedForm& form,
                                           bool keptOnTop) {
    recordform::RecordFormSet* target = openRecordForm(ctx, form);
    if (!target) return nullptr;
    target->putRecordPageFirst();
    if (keptOnTop && target->window()) target->window()->raise();
    return target;
}

}  // namespace gardalis::inventory
