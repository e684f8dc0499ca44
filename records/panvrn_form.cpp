/*
 * Opens the breakdown form's set of views and keeps the repair totals and urgency statistics in
 * step with the rows listed. A table describes the views, and one loop opens them into m_views,
 * from which the other methods take them. Each refresh updates the machine, the urgency box and
 * the totals, but the rows are read again only when their generation has changed. The statistics
 * window is created after the form's initialisation, fed by updateTotals, and closed before the
 * views are released.
 */
#include "records/panvrn_form.h"

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "recordform/data_environment.h"
#include "recordform/view_text.h"

namespace gardalis::records {

namespace {

using recordform::ViewSpec;
using xbase::Buffering;

// The form's private set of views: the main table first. The flags are
// kept in rows the machines form may hold: their views lock at commit.
constexpr Buffering kTable = Buffering::kTable;
constexpr Buffering kNone = Buffering::kNone;
// Each line gives the member to fill, the alias, the table, the order and the buffering. A table
// opened under several aliases has a separate view for each use, so moving or reordering one does
// not disturb the others.
const ViewSpec<BreakdownViews> kViews[] = {
    {&BreakdownViews::panne, "panne", "panne", "refmatos", kTable},
    {&BreakdownViews::materiel, "materiel", "materiel", "refmat", kTable},
    {&BreakdownViews::utilisat, "utilisat", "utilisat", "matricule", kNone},
    {&BreakdownViews::types1, "types1", "types", "type", kNone},
    {&BreakdownViews::composan, "composan", "composan", "", kTable},
    {&BreakdownViews::types, "types", "types", "type", kNone},
    {&BreakdownViews::utilisat1, "utilisat1", "utilisat", "", kNone},
    {&BreakdownViews::materiel1, "materiel1", "materiel", "", kTable},
    {&BreakdownViews::composan1, "composan1", "composan", "", kTable},
    {&BreakdownViews::materiel2, "materiel2", "materiel", "refmat", kNone},
    {&BreakdownViews::utilisat2, "utilisat2", "utilisat", "matricule", kNone},
};

bool keepsFlags(const QString& table) {
    return table == QStringLiteral("materiel") || table == QStringLiteral("composan");
}

}  // namespace

PanvrnForm::PanvrnForm(core::AppContext& ctx) : EntityFormSet(ctx) {}

PanvrnForm::~PanvrnForm() = default;

recordform::FormDefinition PanvrnForm::definition() const {
    return {QStringLiteral("Pannes"),
            {QStringLiteral("N° de panne"), QStringLiteral("Date Panne"), QStringLiteral("Machine"),
             QStringLiteral("Utilisateur"), QStringLiteral("Panne"), QStringLiteral("Date Intervention"),
             QStringLiteral("Intervention"), QStringLiteral("Urgence"), QStringLiteral("Coût en F"),
             QStringLiteral("Coût en €")},
            QStringLiteral("nbpan"),
            QStringLiteral("PAN")};
}

xbase::Result<xbase::View*> PanvrnForm::openDataEnvironment(xbase::Session& session) {
    GARDALIS_RETURN_IF_ERROR(recordform::openViews(
        kViews, m_views, [&](const QString& table, const QString& alias, Buffering buffering) {
            // Both conditions count. The buffered materiel views lock at commit; materiel2, which
            // is unbuffered, and panne, which holds no flags, lock on first change.
            const bool flags = buffering == kTable && keepsFlags(table);
            return openTable(session, table, alias, buffering,
                             flags ? xbase::RowLocking::kAtCommit : xbase::RowLocking::kOnFirstChange);
        }));
    return m_views.panne;
}

void PanvrnForm::offerRelatedTables(report::ViewRowSource& rows) {
    // The lookups have views of their own, so finding a name for a cell or a print does not move
    // the machine or user shown on the card.
    rows.addLookup(QStringLiteral("materiel"), *m_views.materiel2, QStringLiteral("refmatos"));
    rows.addLookup(QStringLiteral("utilisat"), *m_views.utilisat2, QStringLiteral("matricule"));
}

void PanvrnForm::releasing() {
    // The window is closed and destroyed first, and the view pointers are cleared last, so none
    // outlives the release.
    if (m_statistics) m_statistics->closeWithForm();
    m_statistics.reset();
    EntityFormSet::releasing();
    m_views = {};
}

// ------------------------------------------------------------ initialisation and refresh

void PanvrnForm::afterEntityInit() {
    m_statistics = std::make_unique<StatisticsWindow>();
    connectList();
    connectCard();
}

void PanvrnForm::afterEntityRefresh() {
    showMachine();
    syncUrgencyBox();
    updateTotals();
}

// The totals and the statistics of the rows listed, made again whenever the
// list takes its rows again (a move between them changes neither).
void PanvrnForm::updateTotals() {
    if (!m_statsRows || *m_statsRows != rows().generation()) {
        // Noted before the reading, so a reading that fails is not tried again, nor its error
        // shown again, until the list takes new rows.
        m_statsRows = rows().generation();
        std::vector<ListedBreakdown> listed;
        xbase::Status st = mainView().forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
            auto level = row.decimal("niveaudurg");
            auto francs = row.decimal("pxrepf");
            if (!level) return level.status();
            if (!francs) return francs.status();
            // The level is brought to no decimals so that its units are the level itself. One that
            // cannot be rescaled counts as 0.
            auto whole = level->rescaled(0);
            listed.push_back({whole ? int(whole->units()) : 0, *francs});
            return xbase::Visit::kContinue;
        });
        // A failed reading passes its status on here, and the statistics are then emptied rather
        // than left with the sums of part of the rows.
        auto stats = st ? urgencyStats(listed) : xbase::Result<UrgencyStats>(st);
        m_stats = stats ? *stats : UrgencyStats();
        if (!stats) showError(stats.status());
    }
    // Amounts are brought to two decimals, so 12.5 reads 12.50; one that cannot be rescaled shows
    // "?".
    auto amount = [](const xbase::Decimal& d) {
        auto cents = d.rescaled(2);
        return cents ? QString::fromStdString(cents->toString()) : QStringLiteral("?");
    };
    m_list.text10->setText(amount(m_stats.francs) + QStringLiteral(" F"));
    m_list.text11->setText(amount(m_stats.euros) + QStringLiteral(" €"));
    if (m_statistics) m_statistics->show(m_stats);
}

}  // namespace gardalis::records
