/*
 * Registers a factory for each probe and import form under its module name and supplies the
 * machine services some of them need. The factories keep references to the context and the
 * services, so both must live as long as a form can still be created.
 */
#include "probe/probe_forms.h"

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "platform/system/linux_system.h"
#include "probe/espiolog_form.h"
#include "probe/import_forms.h"
#include "probe/system_info_forms.h"

namespace gardalis::probe {

ProbeServices localProbeServices() {
    // Static because the returned structure holds only a pointer to it; a local object would be
    // gone on return. Repeated calls share this one instance.
    static system::LinuxSystem here;
    return {&here, system::PathResolver::fromEnvironment(), [](const QString& path) {
                return system::readVersionResourceOfFile(path.toStdString());
            }};
}

void registerProbeForms(core::AppContext& ctx, ProbeServices& services) {
    forms::FormRegistry& r = ctx.forms();
    r.registerForm(QString::fromUtf8(core::kWaitscan.module),
                   [&ctx] { return std::make_unique<WaitscanForm>(ctx); });
    r.registerForm(QString::fromLatin1(kTovaneModule),
                   [&ctx, &services] { return std::make_unique<TovaneForm>(ctx, services); });
    r.registerForm(QString::fromUtf8(core::kEspiolog.module),
                   [&ctx, &services] { return std::make_unique<EspiologForm>(ctx, services); });
    r.registerForm(QString::fromUtf8(core::kParc.module),
                   [&ctx] { return std::make_unique<ParcForm>(ctx); });
    r.registerForm(QString::fromUtf8(core::kLogscan.module),
                   [&ctx] { return std::make_unique<LogscanForm>(ctx); });
}

void registerProbeForms(core::AppContext& ctx) {
    // The services of this machine live as long as the program.
    static ProbeServices services = localProbeServices();
    // Passing the static object matters: the factories capture the services by reference, and a
    // temporary would leave them dangling.
    registerProbeForms(ctx, services);
}

}  // namespace gardalis::probe
