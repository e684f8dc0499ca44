// The designer's properties panel: the page's settings when nothing is
// selected, a band's height, or the selected item's place, size, content
// and look. Every change is one undoable edit of the window.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "platform/report/designer_window.h"

class QComboBox;
class QFormLayout;
class QLabel;

namespace gardalis::report {

class DesignerPanel : public QWidget {
    Q_OBJECT
public:
    explicit DesignerPanel(DesignerWindow* window);

    // The field chosen for a new group.
    QString groupFieldChoice() const;

private:
    enum class Shown { kPage, kBand, kItem, kTextItem, kGroupBand };
    struct Property {
        QWidget* widget;
        std::vector<Shown> shownFor;
        std::vector<ItemKind> kinds;  // items only: empty for every kind
        std::function<void()> load;
    };

    void refresh();
    bool visibleFor(const Property& p) const;
    void addRow(const QString& label, QWidget* widget, std::vector<Shown> shownFor,
                std::function<void()> load, std::vector<ItemKind> kinds = {});
    // Applies a change to the selected item (or band, or page) as one edit.
    void changeItem(const QString& text, int key, const std::function<void(Item&)>& change);
    void changeBand(const QString& text, int key, const std::function<void(Band&)>& change);
    void changePage(const QString& text, int key, const std::function<void(Layout&)>& change);
    const Item* item() const;
    const Band* band() const;

    void buildPageRows();
    void buildMarginRows();
    void buildFlagRows();
    void buildBandRows();
    void buildGeometryRows();
    void buildContentRows();
    void buildUnknownRow();
    void buildLookRows();
    void fillFieldLists();

    DesignerWindow* m_window;
    QFormLayout* m_form;
    std::vector<Property> m_properties;
    QComboBox* m_fieldBox = nullptr;
    QComboBox* m_groupChoice = nullptr;
    QLabel* m_exprError = nullptr;
    bool m_loading = false;
};

}  // namespace gardalis::report
