// The windows of the report service: the print preview and the designer.
// The program shows Qt's; tests put recording ones in their place.
#pragma once

#include <QString>

#include "platform/report/designer_window.h"
#include "platform/report/renderer.h"

namespace gardalis::forms {
class Dialogs;
}

namespace gardalis::report {

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the prepared report in a print preview until the user closes
    // it; printing from there asks for the printer first.
    virtual void preview(Renderer& renderer, const QString& title) = 0;
    // Shows the designer over the layouts of `folder` until it is closed.
    virtual void design(const QString& folder) = 0;
};

// Qt's print preview and our designer window, each shown modally.
class QtPresenter : public Presenter {
public:
    // `catalog` gives the designer the fields of a layout's table.
    explicit QtPresenter(forms::Dialogs& dialogs, DesignerWindow::FieldCatalog catalog = {})
        : m_dialogs(dialogs), m_catalog(std::move(catalog)) {}
    void preview(Renderer& renderer, const QString& title) override;
    void design(const QString& folder) override;

private:
    forms::Dialogs& m_dialogs;
    DesignerWindow::FieldCatalog m_catalog;
};

}  // namespace gardalis::report
