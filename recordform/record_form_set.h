// formonglets: the record form set every record form is an instance of.
// It lists its main table on a list page (a filter of up to three
// conditions, list deletion) and shows one record at a time on a record
// page (navigation, edit mode, save, cancel, delete), fitted to the screen
// from a 631 x 454 design, in a data session of its own.
//
// Its operations are public and not virtual: each runs a before-hook that
// may refuse, the framework's steps, then an after-hook that learns the
// outcome. An instance supplies its table, captions and record page and
// overrides only the hooks it needs; the few steps some form replaces
// whole are protected virtual steps with a framework building block.
#pragma once

#include <QColor>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/context/record_target.h"
#include "grid/grid_host.h"
#include "grid/record_grid.h"
#include "platform/forms/fitting.h"
#include "platform/forms/form_registry.h"
#include "platform/xbase/session.h"
#include "recordform/edit_mode.h"
#include "recordform/filter_panel.h"
#include "recordform/list_page.h"
#include "recordform/opening.h"
#include "recordform/record_form_window.h"
#include "recordform/record_page.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::recordform {

// What an instance supplies besides its data environment and record page.
struct FormDefinition {
    QString caption;             // the form's own caption ("Fichier matériel")
    QStringList columnCaptions;  // list captions in field order
    QString counter;             // the counter its new records take ("nbmat"); empty: none
    QString layoutPrefix;        // its report layouts ("MAT": MAT*.rep); empty: it prints nothing
    // The plain record form: a window of its own with no far-from-origin
    // warning, no navigation keys, a green edit mode, text conditions that
    // filter as they are typed, and its own delete-all question.
    bool plain = false;
};

struct SaveContext {
    bool endsDeletion = false;  // the save that ends a record's deletion
};

struct SaveOutcome {
    bool saved = false;    // written, and the page back in view mode
    bool refused = false;  // a hook or the access state refused it; nothing tried
    int errorCode = 0;     // the engine's number when the write failed
    QString message;
    std::vector<xbase::RowId> failedRows;  // every row the commit refused (new rows too)
};

struct ListCommitOutcome {
    bool committed = false;
    int errorCode = 0;
    QString message;
};

struct Counts {
    int shown = 0;  // Text7: rows the filter lets through, deleted rows hidden
    int total = 0;  // Text8: rows of the table that are not deleted
    friend bool operator==(const Counts&, const Counts&) = default;
};

class RecordFormSet : public forms::Form, public core::RecordTarget, private grid::GridHost {
    Q_OBJECT
public:
    explicit RecordFormSet(core::AppContext& ctx);
    ~RecordFormSet() override;

    QWidget* window() const override;
    RecordFormWindow* formWindow() const { return m_window.get(); }
    core::AppContext& context() const { return m_ctx; }

    // -- the form
    void activate();
    void deactivate();
    void refresh();
    void refreshSet();
    // Command1: releases the set; refused in edit or deletion mode.
    bool close();
    void showListPage();
    void showRecordPage();

    // -- the list page
    void toggleFilterMode();            // Optiongroup1
    void applyFilter();                 // CmdFiltrer
    // The filter button's steps with conditions of the form's own beside
    // those of the condition boxes (which the boxes cannot say).
    void applyFilter(const xbase::Filter& ownConditions);
    void enterDeletionMode();           // CmdSuppr
    void deleteAllShown();              // CmdSuptout
    ListCommitOutcome commitList();     // Page1/CmdValid

    // -- the record page
    void goFirst();                     // BtnDeb
    void goPrevious();                  // BtnPrec
    void goNext();                      // BtnSuiv
    void goLast();                      // BtnFin
    bool modify();                      // CmdModif
    SaveOutcome save();                 // Page3/CmdValid
    SaveOutcome save(SaveContext& context);
    void cancel();                      // CmdAnnul
    void deleteRecord();                // CmdSupprFiche
    // CmdNelleFiche: a new row under the next reference, in edit mode;
    // false when none was made (nothing changed then).
    bool newRecord();
    // CmdNelleFiche's right-click: the copies chooser at `at`, then that
    // many copies of the current row, each under its own reference.
    void copyRecord(const QPoint& at);
    // The copies themselves (1 to 999); false when none were made.
    bool makeCopies(int copies);

    // -- what a form that opens this one steers (core::RecordTarget)
    void putRecordPageFirst() final;
    void setListPageEnabled(bool enabled) final;
    void handConditions(const std::vector<core::HandedCondition>& conditions) final;
    void pressFilter() final { applyFilter(); }
    void showFilterCover() final;
    void pressOpenItems() final { openItems(); }
    void hideNavigation() final;
    void setNewEnabled(bool enabled) final;
    // The whole opening of another form's call (openForm): its steps in
    // order, its hand-over values kept.
    void receiveOpening(const Opening& opening);
    const Opening& opening() const { return m_opening; }
    // Above the other windows.
    void keepOnTop();

    // -- state
    Mode mode() const { return m_mode; }
    bool filterMode() const { return m_filter && m_filter->filterMode(); }
    bool deletionMode() const { return m_deletionMode; }
    // The counts the list page shows, those still to come (a large table
    // is counted after the list's first screen) counted now.
    Counts counts();
    xbase::View& mainView() { return *m_main; }
    xbase::Session& session() { return m_session; }
    grid::RowSource& rows() { return *m_rows; }
    grid::RecordGrid& grid() { return *m_listPage->grid; }
    ListPage& listPage() { return *m_listPage; }
    RecordPage& recordPage() { return *m_recordPage; }
    FilterPanel& filterPanel() { return *m_filter; }
    const forms::ScaleFactors& fitFactors() const { return m_fit; }

signals:
    void modeChanged(gardalis::recordform::Mode mode);
    void countsChanged(gardalis::recordform::Counts counts);

protected:
    // -- what every instance supplies
    virtual FormDefinition definition() const = 0;
    // Opens the form's tables in its session; the main view is returned.
    virtual xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) = 0;
    // Places the form's own controls on the list page (before the screen
    // fitting, like the record page's).
    virtual void buildListPage(ListPage& page) { static_cast<void>(page); }
    // Places and binds the form's own controls on the record page.
    virtual void buildRecordPage(RecordPage& page) = 0;
    virtual void printList() = 0;
    virtual void printRecord() = 0;
    // The list page's open-items button (Command2) of the forms that have one.
    virtual void openItems() {}
    // The background of a list row (the list's colour rule).
    virtual QColor rowBackground(const grid::RowData& row) const;

    // Before the tables open: false stops the opening (the user was told why).
    virtual bool checkDataFolder() { return true; }

    // -- hooks: before-hooks may refuse, after-hooks learn what happened
    virtual bool beforeInit() { return true; }
    virtual void afterInit() {}
    virtual bool beforeActivate() { return true; }
    virtual bool beforeRefresh() { return true; }
    virtual void afterRefresh() {}
    virtual void afterRelease() {}
    virtual void afterFilterToggle(bool on) { static_cast<void>(on); }
    virtual void afterDeleteAll(bool confirmed) { static_cast<void>(confirmed); }
    virtual void afterListCommit(const ListCommitOutcome&) {}
    virtual bool beforeModify() { return true; }
    virtual void afterModify() {}
    virtual bool beforeSave(SaveContext&) { return true; }
    // Once the page's values are in the buffer: the changes of other views
    // that go with the save (flags kept in another table), staged there and
    // their views named in `views`, written in the record's own commit. A
    // failure writes nothing and every staged change is dropped.
    virtual xbase::Status stageWithSave(std::vector<xbase::View*>& views) {
        static_cast<void>(views);
        return {};
    }
    virtual void afterSave(const SaveContext&, const SaveOutcome&) {}
    virtual bool beforeCancel() { return true; }
    virtual void afterCancel() {}
    virtual bool beforeDeleteRecord() { return true; }
    // After the deletion's confirmation: the changes of other views that go
    // with the record (its rows in another table), staged there and their
    // views named in `views`, written in the record's own commit. A failure
    // keeps the record and every staged change is dropped.
    virtual xbase::Status stageWithDeletion(std::vector<xbase::View*>& views) {
        static_cast<void>(views);
        return {};
    }
    virtual void afterDeleteRecord() {}
    virtual bool beforeNew() { return true; }
    virtual void afterNew(bool made) { static_cast<void>(made); }

    // -- steps some forms replace whole, and their building blocks
    virtual void initialiseStep() { frameworkInitialise(); }
    virtual void listPageActivationStep() { frameworkListPageActivation(); }
    virtual void deleteAllStep() { frameworkDeleteAll(); }
    virtual bool newRecordStep() { return frameworkNewRecord(); }
    // Replaced by nothing in the forms that make no copies.
    virtual void copiesStep(const QPoint& at) { frameworkCopies(at); }
    void frameworkInitialise();
    void frameworkListPageActivation();
    void frameworkDeleteAll();
    bool frameworkNewRecord();
    // The plain form's New: the list unfiltered in the order of its first
    // field, the reference after the highest, and the question whether the
    // row shown is copied (its memo fields left out).
    bool frameworkPlainNew();
    void frameworkCopies(const QPoint& at);
    // The list filtered on `filter` (a form's own quick filter) with the
    // filter button's steps: the wait message, the first row, the counts.
    void applyListFilter(const xbase::Filter& filter);
    // New of the forms whose key is typed or has none: one new row, its
    // first field holding `key` (a placeholder; null: blank), in edit mode,
    // no counter read.
    bool frameworkNewRow(const QString& key);

    // -- forms::Form
    void opened() override;
    void activated() override;
    void deactivated() override;
    void releasing() override;

    // Commits `views` in this form's session. A row that another record
    // form of this run holds locked in its edit mode is not another
    // workstation's: that form lends its lock for the commit, which writes
    // only the fields these views changed, and takes it back.
    xbase::Status commitViews(const std::vector<xbase::View*>& views);

    // Shows an engine failure as the run's error handler words it.
    void showError(const xbase::Status& status);
    // Whether this run may change data; says so when it may not.
    bool mayChange();

private:
    // grid::GridHost
    forms::Dialogs& dialogs() override;
    void setSelectedField(const QString& field) override;
    void refreshForm() override { refresh(); }
    void refreshFormSet() override { refreshSet(); }
    bool filterModeOn() const override { return filterMode(); }
    void chooseFilterCondition(const QString& field, const QString& caption) override;
    bool recordPageEnabled() const override;
    void openRecordPage() override { showRecordPage(); }
    void reportError(const xbase::Status& status) override { showError(status); }

    bool openData();
    void buildWindow();
    void connectControls();
    void connectListControls();
    void connectRecordControls();
    void fitToScreen();
    void gateByAccess();
    void applyButtonStates();
    bool handleKey(QKeyEvent* event);
    void pageChanged(int index);
    void recordPageActivation();
    void colourTabs(int shown);
    // Takes the rows again after the order, the filter or the data changed.
    void reloadRows();
    // The counts are made at once when the list's rows are counted, else
    // once the list counted them (after its first screen).
    void recount(bool total);
    void finishCounts();
    void showCounts();
    void goToRow(int row);
    // Edit mode for a change of the current row (locked first), or for new rows.
    enum class EditEntry { kModify, kNewRows };
    bool enterEditMode(EditEntry entry);
    void showModeControls(Mode mode);
    void leaveEditMode();
    void connectNewControls();
    // Key conditions as the filter takes them: text keys at full width.
    std::vector<core::HandedCondition> keyConditions(const std::vector<KeyCondition>& keys);
    // The reference of the next new row; none when it could not be taken.
    std::optional<QString> takeReference();
    // Appends one row under `reference`, filled from `copy` when given.
    xbase::Status appendRow(const QString& reference, const xbase::NamedValues* copy);
    // After the new rows: the record page shows the last, in edit mode.
    void showNewRows();
    // Drops a run of new rows that could not be completed.
    void dropNewRows();
    // The row that was shown before the new rows were dropped.
    void showRowBeforeNew();
    SaveOutcome frameworkSave(const SaveContext& context);
    // Writes the main view's pending rows, with those of `with`, in one commit.
    SaveOutcome commitMain(const std::vector<xbase::View*>& with = {});
    void leaveDeletionMode();
    void giveBackCloseBox();
    void placeAfterListCommit(uint32_t remembered, int rememberedRow, const std::vector<uint32_t>& before);
    std::vector<uint32_t> shownRowsToDelete();
    void markAndCommit(const std::vector<uint32_t>& rows);

    core::AppContext& m_ctx;
    xbase::Session m_session;
    xbase::View* m_main = nullptr;
    std::unique_ptr<grid::RowSource> m_rows;
    std::unique_ptr<RecordFormWindow> m_window;
    ListPage* m_listPage = nullptr;
    RecordPage* m_recordPage = nullptr;
    std::unique_ptr<FilterPanel> m_filter;
    FormDefinition m_definition;
    forms::ScaleFactors m_fit;
    Mode m_mode = Mode::kView;
    bool m_deletionMode = false;
    Counts m_counts;
    bool m_countsDue = false;  // recount() waits for the list's count
    bool m_totalDue = false;
    bool m_refreshing = false;
    // The row shown before New or copies, shown again when they are dropped.
    std::optional<xbase::RowId> m_rowBeforeNew;
    bool m_activatedBefore = false;
    Opening m_opening;  // how the form was opened; plain when from the menu
};

// Registers an instance under its module name, so that it opens by name
// (several at once).
template <class Form, class... Args>
void registerRecordForm(forms::FormRegistry& registry, const QString& module, core::AppContext& ctx,
                        Args&... args) {
    registry.registerForm(module, [&ctx, &args...] { return std::make_unique<Form>(ctx, args...); });
}

inline const QString kNoAccess = QStringLiteral("Vous n'avez pas accès à cette rubrique !");
inline const QString kLockedElsewhere =
    QStringLiteral("Cette fiche est en cours de modification sur un autre poste.");
inline const QString kFilterWait = QStringLiteral("Lancement du filtre... Veuillez patienter...");
inline const QString kPlainDeleteAllQuestion = QStringLiteral(
    "Etes vous certain de vouloir supprimer l'ensemble des enregistrements correspondant au filtre ?");

}  // namespace gardalis::recordform
