// The window of the welcome screen and its controls, at their design
// geometry (631 x 454); the form fits them to the screen once.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QWidget>
#include <array>

#include "platform/forms/fitting.h"
#include "shell/alert_list.h"
#include "shell/named_forms.h"

namespace gardalis::forms {
class ShellOpener;
}

namespace gardalis::shell {

// The size the welcome screen is drawn at; it is fitted to the screen.
inline constexpr QSize kWelcomeDesignSize = forms::kFormDesignSize;
// Its controls lie above this line of the design, leaving room for the
// main window's title and menu bars at the bottom.
inline constexpr int kContentBottom = 396;

// A picture button of the welcome screen: a picture and no caption; the
// picture grows with the button up to twice its drawn size.
class PictureButton : public QPushButton {
    Q_OBJECT
public:
    PictureButton(const QString& name, const QString& picture, const QString& tooltip, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap m_picture;
};

// pointI: a circle that a click of the left button presses.
class PointShape : public QWidget {
    Q_OBJECT
public:
    explicit PointShape(QWidget* parent);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Hyperlink1: the hyperlink control of the screen, with no settings; the
// menu bar's "?" pad has it navigate to the help page.
class HyperlinkControl : public QObject {
    Q_OBJECT
public:
    HyperlinkControl(forms::ShellOpener* opener, QObject* parent);
    // False when the address could not be opened (or there is no opener).
    bool navigate(const QUrl& url);

private:
    forms::ShellOpener* m_opener;
};

// The ten picture buttons, Command7 to Command16, in order.
struct PictureButtonDef {
    const char* name;
    const char* picture;
    const char* tooltip;
    NamedForm form;
};
extern const std::array<PictureButtonDef, 10> kPictureButtons;

class MenuaccWindow : public QWidget {
    Q_OBJECT
public:
    explicit MenuaccWindow(forms::ShellOpener* opener);

    QLineEdit* folderBox = nullptr;     // Text1
    QPushButton* changeFolder = nullptr;  // Command1
    AlertList* machines = nullptr;      // grdMateriel
    AlertList* software = nullptr;      // grdLogiciel
    AlertList* contracts = nullptr;     // Grid1
    QPushButton* breakdownsOpen = nullptr;  // Command2
    QPushButton* contractsOpen = nullptr;   // Command3
    QPushButton* loansOpen = nullptr;       // Command4
    std::array<PictureButton*, 10> pictureButtons{};  // Command7 .. Command16
    PointShape* point = nullptr;        // pointI
    HyperlinkControl* hyperlink = nullptr;  // Hyperlink1

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildFolderRow();
    void buildLists();
    void buildPictureButtons();
    QWidget* label(const char* name, const QString& text, QRect geometry, bool heading);
    QPushButton* seeAllButton(const char* name, const char* tooltip, QRect geometry);
};

}  // namespace gardalis::shell
