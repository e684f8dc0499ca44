// Screen fitting: the controls placed directly on a form are moved and
// sized by the horizontal and vertical factors of a fitting, and their font
// sizes multiplied by the mean of the two, unless the form says a kind of
// control keeps its font.
#pragma once

#include <QSize>
#include <QWidget>
#include <functional>

namespace gardalis::forms {

struct ScaleFactors {
    double coefl = 1.0;  // horizontal
    double coefh = 1.0;  // vertical
    double ratio() const { return (coefl + coefh) / 2.0; }
};

// The size the record forms and the welcome screen are drawn at.
inline constexpr QSize kFormDesignSize{631, 454};

// A record form fits the controls placed on it (pass 1), then those on its
// pages (pass 2); the welcome screen fits its controls as pages are.
enum class FitPass { kForm, kPages };

// Pixels added to the height of the room before it is divided by the
// design height: small corrections by width for title bars and page tabs.
int heightCorrection(int width, FitPass pass);
// coefl = width / 631, coefh = (height + correction) / 454.
ScaleFactors fitFactors(QSize room, FitPass pass);

// True for a control whose font is not scaled.
using KeepsFont = std::function<bool(const QWidget&)>;

// Set to true on a control whose font a fitting leaves alone (a shape, an
// option group...).
inline constexpr const char* kKeepFontProperty = "gardalisKeepFont";
// Page frames and the controls marked with kKeepFontProperty.
bool keepsFontByDefault(const QWidget& control);

// Multiplies the control's font size by `ratio`, whether the font is given
// in points or in pixels (a pixel font has no point size to scale).
void scaleFont(QWidget& control, double ratio);

// Visits the direct child widgets of `form` in their creation order.
void scaleControls(QWidget& form, const ScaleFactors& factors,
                   const KeepsFont& keepsFont = keepsFontByDefault);

}  // namespace gardalis::forms
