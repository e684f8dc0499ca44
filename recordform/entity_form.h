// The pattern every entity record form follows: the data-folder check
// before its tables open, tables opened from the data folder, lookup
// fields, price pairs, the "+" buttons that create a missing reference,
// clickable labels that open the linked record, quick filters on the list
// page, print buttons that call the report engine by the form's layout
// prefix, and the opening of mail and web addresses. An entity form is an
// EntityFormSet that declares its elements; the pattern runs them.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <memory>
#include <vector>

#include "platform/report/report_service.h"
#include "platform/report/view_row_source.h"
#include "recordform/form_services.h"
#include "recordform/lookup_field.h"
#include "recordform/pick_list_dialogs.h"
#include "recordform/price_pair.h"
#include "recordform/record_form_set.h"

namespace gardalis::recordform {

// The help pointer of the program's pictures ("help.cur"), shown over
// whatever the user clicks to see more.
QCursor helpPointer();

// A label the user clicks to open the record it names: the help pointer
// and the tooltip "Cliquez pour en voir plus".
class DrillLabel : public QLabel {
    Q_OBJECT
public:
    DrillLabel(const QString& caption, QWidget* parent);

signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class EntityFormSet : public RecordFormSet {
    Q_OBJECT
public:
    using RecordFormSet::RecordFormSet;
    ~EntityFormSet() override;

    // -- the elements, for the form's own handlers and for tests
    const std::vector<std::unique_ptr<LookupField>>& lookups() const { return m_lookups; }

    // The drill-down of a clickable label or a related row: opens `module`
    // on the record whose `field` holds `key`; nothing when the key is blank.
    RecordFormSet* drillDown(const QString& module, const QString& field, const QString& key);
    // A quick filter's choice: the list shows the rows whose `field` begins
    // with `code`, and the quick-filter lists hide.
    void quickFilter(const QString& field, const QString& code);
    // The address of a box opened by the desktop: a mail address, or a web
    // address (http, https); anything else is refused with a message.
    // `query` (subject, body) goes with a mail address, encoded.
    bool openMailAddress(const QString& address, const QUrlQuery& query = {});
    bool openWebAddress(const QString& address);

protected:
    // Opens `table` ("fourniss") of the data folder under `alias`. A view
    // that keeps flags in another form's table locks its rows at commit
    // only, so that the commit can borrow a lock that form holds.
    xbase::Result<xbase::View*> openTable(xbase::Session& session, const QString& table,
                                          const QString& alias,
                                          xbase::Buffering buffering = xbase::Buffering::kTable,
                                          xbase::RowLocking locking = xbase::RowLocking::kOnFirstChange);

    LookupField* addLookup(LookupSetup setup);
    PricePair* addPricePair(QLineEdit* francs, QLineEdit* euros, PriceRule rule);
    // A "+" button, shown in edit mode only, running `create` when clicked.
    QPushButton* referenceButton(QWidget* parent, const QString& name, const QRect& geometry,
                                 std::function<void()> create);
    // The "+" button's click that opens another record form on its record
    // page, for the user to create the missing record there.
    void createReferenceIn(const QString& module, bool keptOnTop);
    // A pick-list dialog of this set; its "Ok" hands its code to `lookup`.
    template <class Dialog, class... Args>
    Dialog* addPickList(LookupField* lookup, Args&&... args) {
        auto dialog = std::make_unique<Dialog>(*this, std::forward<Args>(args)...);
        Dialog* made = dialog.get();
        if (lookup) made->handBack = [lookup](const QString& code) { lookup->takeCode(code); };
        m_pickLists.push_back(std::move(dialog));
        return made;
    }
    DrillLabel* drillLabel(QWidget* parent, const QString& name, const QString& caption,
                           const QRect& geometry, std::function<void()> open);
    // A quick-filter list of the list page over `rows`: choosing a code
    // filters the list on `field`.
    QComboBox* addQuickFilter(const QString& name, const QRect& geometry, const QString& tooltip,
                              xbase::View& rows, const QStringList& listFields, const QString& field);

    // -- what an entity form extends, after the pattern's own steps
    virtual void afterEntityInit() {}
    virtual void afterEntityRefresh() {}
    virtual void afterEntityFilterToggle(bool on) { static_cast<void>(on); }
    // The heading of every page of the card print (none by default).
    virtual QString cardHeading() const { return {}; }
    // The related tables a print offers its layouts (types.design...).
    virtual void offerRelatedTables(report::ViewRowSource& rows) { static_cast<void>(rows); }

    // The data folder must hold the machines table, whatever the form's own.
    bool checkDataFolder() final;
    void printList() final;
    void printRecord() final;
    void afterInit() final;
    bool beforeActivate() final;
    void afterRefresh() final;
    void afterFilterToggle(bool on) final;
    // The dialogs and lists go before the views they read close.
    void releasing() override;

private:
    struct QuickFilterList {
        QComboBox* list;
        QString field;
        std::vector<QString> codes;
        xbase::View* rows;
        QStringList listFields;
    };
    void reloadQuickFilter(QuickFilterList& quick);
    // Hands a well-formed address to the desktop; says why when it cannot.
    bool openAddress(const std::optional<QUrl>& url, const QString& address, const QString& invalid,
                     const QString& failed);
    report::ReportService* reportsOrSay();

    std::vector<std::unique_ptr<LookupField>> m_lookups;
    std::vector<std::unique_ptr<PricePair>> m_pricePairs;
    std::vector<std::unique_ptr<ChoixModif>> m_pickLists;
    std::vector<QuickFilterList> m_quickFilters;
};

inline const QString kWrongFolder = QStringLiteral("Mauvais répertoire !");
inline const QString kCreateReferenceTip = QStringLiteral("Cliquez ici pour créer une nouvelle référence");
inline const QString kDrillTip = QStringLiteral("Cliquez pour en voir plus");
inline const QString kFilterOnTip = QStringLiteral("Cliquez pour supprimer le filtre");
inline const QString kFilterOffTip = QStringLiteral("Cliquez pour filtrer");

}  // namespace gardalis::recordform
