// The copies chooser of the New button's right-click: the shortcut menu
// `copie` at the mouse pointer and, for "Autre", the quantity form
// `copies`. Both are prompts of the form, not forms: they do not take the
// activation from it.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QSpinBox>
#include <vector>

namespace gardalis::recordform {

// The most copies one run makes (the quantity form's spinner stops there).
inline constexpr int kMaxCopies = 999;

struct CopiesBar {
    QString caption;
    int copies = 0;  // 0: "Autre", which asks the quantity
};
// "1 exemplaire" ... "99 exemplaires", "Autre".
const std::vector<CopiesBar>& copiesBars();

// A dialog that only its "Ok" closes: Esc and the window's close do
// nothing, so that nothing is left waiting on an answer never given.
class OkOnlyDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

class CopiesChooser {
public:
    virtual ~CopiesChooser() = default;
    // How many copies to make: 0 when the menu is dismissed or the quantity
    // form answered 0.
    virtual int chooseCopies(QWidget* parent, const QPoint& at) = 0;
};

// The menu and the quantity form on the screen.
class QtCopiesChooser : public CopiesChooser {
public:
    int chooseCopies(QWidget* parent, const QPoint& at) override;
};

// The quantity form: modal, centred, kept on top, no close box; "Ok" is
// the only way out (Esc and the window's close do nothing).
class CopiesForm : public OkOnlyDialog {
    Q_OBJECT
public:
    explicit CopiesForm(QWidget* parent = nullptr);
    QSpinBox* spinner() const { return m_spinner; }
    int quantity() const { return m_spinner->value(); }

private:
    QSpinBox* m_spinner;
};

}  // namespace gardalis::recordform
