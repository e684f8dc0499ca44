// What the probe forms ask of this machine: its system queries, where its
// drive C lies for the known programs' paths, and the version resource of
// an executable. The program gives the Linux answers; tests give fakes.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/system/path_resolver.h"
#include "platform/system/system_queries.h"
#include "platform/system/version_resource.h"

namespace gardalis::probe {

using VersionReader = std::function<std::optional<system::VersionInfo>(const QString& path)>;

struct ProbeServices {
    system::SystemQueries* system = nullptr;
    system::PathResolver paths;
    VersionReader readVersion;
};

// The services of this machine.
ProbeServices localProbeServices();

}  // namespace gardalis::probe
