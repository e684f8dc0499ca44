// gardalis: the program. The folder that is current when it starts is its
// program folder, where it remembers its data folder.
#include <QApplication>

#include "inventory/inventory_forms.h"
#include "shell/gardavrn.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gardalis"));
    return gardalis::shell::gardavrn(app, gardalis::inventory::registerInventoryForms);
}
