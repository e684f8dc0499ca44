// The look of a record page in view mode and in edit mode, switched by the
// kind of each control: text boxes become editable with a border and an
// orange background, edit boxes editable, combo boxes, spinners and the
// buttons captioned "+" or beginning with "Ajou" appear. A control the
// form disabled keeps its look in both modes.
#pragma once

#include <QColor>
#include <QWidget>

namespace gardalis::recordform {

enum class Mode { kView, kEdit };

// Applies the mode to the controls placed on `page` and on pages 1 to 3
// of a page frame placed on it (edit boxes of such a frame: on its third
// page only).
void applyMode(QWidget& page, Mode mode, const QColor& editBackground);

// Whether the control's own enabled flag is set (not its page's).
bool ownEnabled(const QWidget& control);

inline const QColor kEditBackground(255, 128, 0);
// The plain record form's.
inline const QColor kPlainEditBackground(0, 128, 64);

}  // namespace gardalis::recordform
