// The menu bar of the main window: ten pads with their popups and one
// submenu, installed once after the start-up. While a record form is the
// active form (its form is named "FormMatos") every pad but "Edition" and
// "Divers" is unavailable, and so is "Editer document". Around the report
// designer and the preview the bar is put aside for a reduced one and
// brought back afterwards; it is never replaced, since a main window
// deletes a menu bar it is given another for.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QMenu>
#include <QShortcut>
#include <map>
#include <vector>

#include "platform/report/report_service.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

class MenuBar : public QObject, public report::ReportHost {
    Q_OBJECT
public:
    // Fills the window's menu bar; the bar's contents go with this object.
    MenuBar(core::AppContext& ctx, QMainWindow& window);
    ~MenuBar() override;

    // A pad ("padfichier"), a bar by its command ("lancerindexation") or
    // the submenu's bar ("importerdepuiskavrel"); null for another name.
    QAction* pad(const QString& name) const;
    QAction* bar(const QString& name) const;
    QMenu* popup(const QString& padName) const;
    // The keyboard shortcut of a pad; null for "Fournisseurs", which has none.
    QShortcut* shortcut(const QString& padName) const;
    // Pads in their order, left to right.
    const std::vector<QAction*>& pads() const { return m_pads; }

    // The availability of the pads and of "Editer document", from the
    // active form now.
    void refreshAvailability();
    // The reduced bar in place of this one while the report engine's
    // windows are open (calls nest); the bar comes back whole, rules
    // included, at the last leave.
    void enterReport() override;
    void leaveReport() override;
    bool reduced() const { return m_reportDepth > 0; }
    const std::vector<QAction*>& reducedPads() const { return m_reducedPads; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void buildFileAndEdition();
    void buildRecordFormPads();
    void buildDivers();
    QMenu* addPad(const char* name, const char* prompt, Qt::Key key, bool dims);
    QAction* addBar(QMenu* menu, const char* name, const QString& prompt, std::function<void()> run);
    void addShortcut(QAction* pad, Qt::Key key);
    void openPad(QAction* pad);
    void buildReducedBar();

    core::AppContext& m_ctx;
    QMainWindow& m_window;
    QPointer<QMenuBar> m_bar;
    std::vector<QAction*> m_pads;
    std::vector<QAction*> m_dimming;  // pads unavailable over a record form
    std::map<QString, QAction*> m_bars;
    std::map<QAction*, QShortcut*> m_shortcuts;
    std::vector<QAction*> m_reducedPads;
    QList<QAction*> m_saved;  // the pads while the reduced bar stands
    int m_reportDepth = 0;
};

}  // namespace gardalis::shell
