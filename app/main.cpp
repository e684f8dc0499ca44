// gardalis: the program. The folder that is current when it starts is its
// program folder, where it remembers its data folder.
#include <QApplication>

#include "inventory/inventory_forms.h"
#include "probe/probe_forms.h"
#include "records/records_forms.h"
#include "shell/gardavrn.h"

namespace {

void registerForms(gardalis::core::AppContext& ctx) {
    gardalis::inventory::registerInventoryForms(ctx);
    gardalis::records::registerRecordsForms(ctx);
    gardalis::probe::registerProbeForms(ctx);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gardalis"));
    return gardalis::shell::gardavrn(app, registerForms);
}
