#include "recordform/form_services.h"

#include "core/context/app_context.h"

namespace gardalis::recordform {

namespace {

constexpr const char* kServicesName = "gardalisRecordFormServices";

}  // namespace

// The set lives beside the context's form registry, which lasts as long as
// the context, so that it needs no slot of its own in the context.
FormServices& FormServices::of(core::AppContext& ctx) {
    forms::FormRegistry& registry = ctx.forms();
    auto* found = registry.findChild<FormServices*>(QString::fromLatin1(kServicesName),
                                                    Qt::FindDirectChildrenOnly);
    if (found) return *found;
    auto* made = new FormServices(&registry);
    made->setObjectName(QString::fromLatin1(kServicesName));
    return *made;
}

}  // namespace gardalis::recordform
