/*
 * Carries a request from one form to another. The builder functions fill an Opening, openForm
 * opens the named form, and receiveOpening on the target turns the protocol and flags into steps
 * in a fixed order. Conditions are converted on the target's side because padding a text key needs
 * the width of the target's own field.
 */
#include "recordform/opening.h"

#include <QTabBar>

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "recordform/record_form_set.h"

namespace gardalis::recordform {

namespace {

bool isBlankText(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

Opening Opening::plain(const QString& module) {
    Opening o;
    o.module = module;
    return o;
}

// The kept key is the first condition's, and only when it is a text; with a numeric key or no
// condition, filtre stays empty.
Opening Opening::drillDown(const QString& module, std::vector<KeyCondition> conditions) {
    Opening o = plain(module);
    o.protocol = OpeningProtocol::kDrillDown;
    o.conditions = std::move(conditions);
    if (!o.conditions.empty()) {
        if (const auto* text = std::get_if<std::string>(&o.conditions.front().key))
            o.filtre = QString::fromStdString(*text);
    }
    return o;
}

// Built through drillDown to get the same conditions and kept key; only the protocol differs.
Opening Opening::filteredList(const QString& module, std::vector<KeyCondition> conditions) {
    Opening o = drillDown(module, std::move(conditions));
    o.protocol = OpeningProtocol::kFilteredList;
    return o;
}

Opening Opening::ownFilter(const QString& module) {
    Opening o = plain(module);
    o.protocol = OpeningProtocol::kOwnFilter;
    o.coverFilter = true;
    return o;
}

Opening Opening::createReference(const QString& module, bool keptOnTop) {
    Opening o = plain(module);
    o.protocol = OpeningProtocol::kCreateReference;
    o.keptOnTop = keptOnTop;
    return o;
}

Opening Opening::newRecord(const QString& module) {
    Opening o = plain(module);
    o.protocol = OpeningProtocol::kNewRecord;
    return o;
}

RecordFormSet* openForm(core::AppContext& ctx, const Opening& opening) {
    // The key is kept before the opening, as callers always did.
    ctx.vars().filtre = opening.filtre;
    // A form this build does not have yet is named, not silently missing.
    if (!ctx.forms().isRegistered(opening.module)) {
        ctx.dialogs().inform(forms::MessageIcon::kInformation, QStringLiteral("Gardalis"),
                             core::notAvailableText(opening.module));
        return nullptr;
    }
    auto* target = dynamic_cast<RecordFormSet*>(ctx.forms().open(opening.module));
    // Null covers both a form that did not open and one that is not a RecordFormSet; neither gets
    // the steps.
    if (!target) return nullptr;
    target->receiveOpening(opening);
    return target;
}

// ------------------------------------------------------------ the target's side

std::vector<core::HandedCondition> RecordFormSet::keyConditions(const std::vector<KeyCondition>& keys) {
    std::vector<core::HandedCondition> out;
    for (const KeyCondition& k : keys) {
        core::HandedCondition c{k.field, xbase::CompareOp::kEqual, k.key};
        const int index = m_rows->fieldIndex(k.field);
        // Points into `c`, so the changes below alter the condition itself. A key that is not
        // text, or whose field the target's rows lack, is handed over as it came.
        auto* text = std::get_if<std::string>(&c.value);
        if (text && index >= 0) {
            if (isBlankText(*text)) {
                // Every text begins with the empty text: this finds no row.
                c.op = xbase::CompareOp::kNotEqual;
                text->clear();
            } else {
                const size_t width = size_t(m_rows->fields()[size_t(index)].width);
                // In a field 4 wide, "A1" becomes "A1  ", which "A10 " does not begin with. A key
                // already as long as the field, or longer, is left alone.
                if (text->size() < width) text->resize(width, ' ');
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

void RecordFormSet::receiveOpening(const Opening& opening) {
    if (!m_main) return;
    // Kept before the first step, so that the steps below can rely on it.
    m_opening = opening;
    const bool drill = opening.protocol == OpeningProtocol::kDrillDown;
    const bool keyed = drill || opening.protocol == OpeningProtocol::kFilteredList;
    if (drill || opening.protocol == OpeningProtocol::kCreateReference ||
        opening.protocol == OpeningProtocol::kNewRecord)
        putRecordPageFirst();
    if (drill) setListPageEnabled(false);
    if (keyed) {
        handConditions(keyConditions(opening.conditions));
        // The conditions must be in place before the filter is pressed. With filterPresses at 0
        // they are handed over without being applied.
        for (int i = 0; i < opening.filterPresses; ++i) pressFilter();
    }
    if (opening.protocol == OpeningProtocol::kOwnFilter) pressOpenItems();
    if (drill) hideNavigation();
    // New is disabled by default for both keyed protocols; the caller must set newEnabled to keep
    // it.
    if (keyed && !opening.newEnabled) setNewEnabled(false);
    if (opening.coverFilter) showFilterCover();
    if (opening.keptOnTop) keepOnTop();
    // Begun after the record page was put first and the window flag settled, and before the
    // optional refresh, which closes the sequence.
    if (opening.protocol == OpeningProtocol::kNewRecord) newRecord();
    if (opening.refreshAfter) refresh();
}

// A window flag changed on a shown window makes it anew: it is shown again
// at once. Activation is the form registry's, so that brings no churn.
void RecordFormSet::keepOnTop() {
    // Read before the flag changes, since changing it hides the window. A window still hidden is
    // left for its opener to show.
    const bool shown = m_window->isVisible();
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (shown) m_window->show();
}

}  // namespace gardalis::recordform
