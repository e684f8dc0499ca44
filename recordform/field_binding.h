// A record-page control bound to a field of the form's main view: it
// shows the current row's value, notes whether the user changed it, and
// writes back only what the user changed (a value the user did not touch
// is never written, even when the control could not show it exactly).
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "platform/xbase/session.h"

namespace gardalis::recordform {

class FieldBinding {
public:
    // `control`: a QLineEdit, QPlainTextEdit, QTextEdit, QCheckBox,
    // QComboBox or QSpinBox; `field` the index of its field.
    FieldBinding(QWidget* control, int field, const xbase::FieldInfo& info);

    QWidget* control() const { return m_control; }
    int field() const { return m_field; }
    const xbase::FieldInfo& info() const { return m_info; }
    bool dirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }

    // Shows a value (a blank one when the view has no current row).
    void show(const xbase::Value& value);
    // The values a spinner steps through for the user; a stored value
    // outside them widens the range while it is shown, so that showing it
    // never clips it (a spinner that clipped would write back a value the
    // user never chose).
    void setUserRange(int lowest, int highest);
    // How a text box shows a stored text and stores what it shows (a
    // telephone stored as its digits, a name stored in capitals); either
    // may be empty (the text as it is).
    struct TextForm {
        std::function<QString(const QString& stored)> shown;
        std::function<QString(const QString& typed)> stored;
    };
    void setTextForm(TextForm form) { m_textForm = std::move(form); }
    // The value the user typed, or the French message of why it is none.
    xbase::Result<xbase::Value> typedValue() const;

private:
    void watchUserChanges();
    QString controlText() const;

    QPointer<QWidget> m_control;
    int m_field;
    xbase::FieldInfo m_info;
    bool m_dirty = false;
    bool m_showing = false;  // changes made while showing a value are not the user's
    std::optional<std::pair<int, int>> m_userRange;
    TextForm m_textForm;
};

}  // namespace gardalis::recordform
