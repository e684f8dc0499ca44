// Stand-ins for the record forms of the other subsystems that the
// inventory forms open (rooms, contracts, suppliers, users, software,
// breakdowns): each a plain record form over its table that keeps how it
// was opened, and for the breakdowns form what the machines form steered
// of it.
#pragma once

#include <QStringList>

#include "core/context/app_context.h"
#include "core/context/breakdown_target.h"
#include "core/context/named_forms.h"
#include "recordform/record_form_set.h"

namespace gardalis::test {

// The table behind each stand-in.
inline const char* standInTable(const QString& module) {
    if (module == QStringLiteral("sallvrn")) return "salles";
    if (module == QStringLiteral("contrvrn")) return "ctrmaint";
    if (module == QStringLiteral("fournvrn")) return "fourniss";
    if (module == QStringLiteral("utilivrn")) return "utilisat";
    if (module == QStringLiteral("logivrn")) return "logiciel";
    return "panne";
}

class StandInForm : public recordform::RecordFormSet {
public:
    StandInForm(core::AppContext& ctx, const core::NamedForm& form, QString counter = {})
        : RecordFormSet(ctx), m_form(form), m_counter(std::move(counter)) {}

    // The keys of the rows its list shows (its first field).
    QStringList shownKeys() {
        QStringList keys;
        for (int r = 0; r < rows().rowCount(); ++r) {
            grid::RowData row = rows().read(r);
            const auto* text = row.values.empty() ? nullptr : std::get_if<std::string>(&row.values[0]);
            keys << (text ? QString::fromStdString(*text).trimmed() : QString());
        }
        return keys;
    }

protected:
    recordform::FormDefinition definition() const override {
        return {QString::fromUtf8(m_form.caption), {}, m_counter, {}};
    }
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override {
        const std::string table = standInTable(QString::fromUtf8(m_form.module));
        return session.open(context().dataFile(table + ".dbf"), table);
    }
    void buildRecordPage(recordform::RecordPage&) override {}
    void printList() override {}
    void printRecord() override {}

private:
    core::NamedForm m_form;
    QString m_counter;
};

class StandInBreakdowns : public StandInForm, public core::BreakdownTarget {
public:
    explicit StandInBreakdowns(core::AppContext& ctx) : StandInForm(ctx, core::kPanvrn, QStringLiteral("nbpan")) {}

    // What was steered, in order ("machine 0042", "fault En panne"...).
    QStringList steps;

    void chooseMachine(const QString& refmat) override { steps << QStringLiteral("machine ") + refmat; }
    void setFault(const QString& text) override { steps << QStringLiteral("fault ") + text; }
    void setComponent(const QString& refmat) override { steps << QStringLiteral("component [") + refmat + QLatin1Char(']'); }
    void pressSave() override { steps << QStringLiteral("save"); }
};

}  // namespace gardalis::test
