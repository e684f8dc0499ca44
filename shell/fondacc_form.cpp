/*
 * Provides a coloured background window that fills the form area and leads on to the welcome
 * screen. The shared hauteur and largeur hold the size the controls were last scaled to: opened
 * sets them to the initial size, then fit scales from them to the present size and updates them.
 */
#include "shell/fondacc_form.h"

#include <QPalette>
#include <QResizeEvent>

#include "core/context/app_context.h"
#include "platform/forms/fitting.h"

namespace gardalis::shell {

using core::AppContext;

namespace {

const QString kWelcomeScreen = QStringLiteral("menuacc");

}  // namespace

class FondaccWindow : public QWidget {
public:
    explicit FondaccWindow(FondaccForm& form)
        : QWidget(nullptr, Qt::FramelessWindowHint), m_form(form) {
        setObjectName(QStringLiteral("fondacc"));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, kFondaccColour);
        setPalette(p);
        // Qt holds back the resize event of a window not yet shown. That matters here, since fit
        // uses the form's m_window, which is not set until this constructor has returned.
        resize(FondaccForm::kDesignSize);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        m_form.fit();
    }

private:
    FondaccForm& m_form;
};

FondaccForm::FondaccForm(AppContext& ctx)
    : m_ctx(ctx), m_window(std::make_unique<FondaccWindow>(*this)) {}

FondaccForm::~FondaccForm() = default;

QWidget* FondaccForm::window() const {
    return m_window.get();
}

void FondaccForm::opened() {
    m_ctx.vars().hauteur = m_window->height();
    m_ctx.vars().largeur = m_window->width();
    // The room it is shown in, as the forms over it are fitted.
    m_window->resize(m_ctx.screen().formArea(insideMainWindow()));
    fit();
}

void FondaccForm::fit() {
    core::SharedVariables& vars = m_ctx.vars();
    // The test avoids a division by zero. If largeur is 800 and the window is now 1200 wide, the
    // factor is 1.5; largeur then becomes 1200, so a repeated call scales by 1 and changes
    // nothing.
    if (vars.hauteur > 0 && vars.largeur > 0) {
        const forms::ScaleFactors factors{double(m_window->width()) / vars.largeur,
                                          double(m_window->height()) / vars.hauteur};
        // Shapes, page frames and option groups keep their font size.
        forms::scaleControls(*m_window, factors, forms::keepsFontByDefault);
    }
    m_window->move(0, 0);
    vars.hauteur = m_window->height();
    vars.largeur = m_window->width();
}

void FondaccForm::activated() {
    // The filter is reset to a single space, not to an empty text, each time this form is
    // activated.
    m_ctx.vars().filtre = QStringLiteral(" ");
    if (registry() && registry()->isRegistered(kWelcomeScreen)) registry()->open(kWelcomeScreen);
}

}  // namespace gardalis::shell
