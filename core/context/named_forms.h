// The forms that one part of the program opens in another by their module
// names: the record forms, the probe, the import forms and the software
// assignment dialog. Each part of the program registers its own; a form
// that this build does not have yet gets a message naming it.
#pragma once

#include <QString>

namespace gardalis::forms {
class Form;
}

namespace gardalis::core {

class AppContext;

struct NamedForm {
    const char* module;   // "panvrn"
    const char* caption;  // "Pannes"
};

inline constexpr NamedForm kSallvrn{"sallvrn", "Salles"};
inline constexpr NamedForm kMaterielvrn{"materielvrn", "Fichier matériel"};
inline constexpr NamedForm kCompvrn{"compvrn", "Composants"};
inline constexpr NamedForm kPanvrn{"panvrn", "Pannes"};
inline constexpr NamedForm kLogivrn{"logivrn", "Logiciels"};
inline constexpr NamedForm kPretvrn{"pretvrn", "Prêts"};
inline constexpr NamedForm kFournvrn{"fournvrn", "Fournisseurs"};
inline constexpr NamedForm kContrvrn{"contrvrn", "Contrats de maintenance"};
inline constexpr NamedForm kUtilivrn{"utilivrn", "Utilisateurs"};
inline constexpr NamedForm kReseau{"reseau", "Connections réseau"};
inline constexpr NamedForm kWaitscan{"waitscan", "Recherche des informations machine"};
inline constexpr NamedForm kEspiolog{"espiolog", "Recherche d'applications sur cette machine"};
inline constexpr NamedForm kParc{"parc", "Fichier des PC récupérés par Tovanes"};
inline constexpr NamedForm kLogscan{"logscan", "Informations sur les logiciels récupérés par Kavrels"};
inline constexpr NamedForm kChoixlog{"choixlog", "Logiciels"};

// What a form this build does not have yet says.
QString notAvailableText(const NamedForm& form);
// The same for a module named alone (its caption when it is one of the above).
QString notAvailableText(const QString& module);

// Opens the form by its module name. A form not registered gets the
// message above (information icon, "Gardalis") and null; so does a form
// that did not open (its own failure, which it has shown).
forms::Form* openNamedForm(AppContext& ctx, const NamedForm& form);

}  // namespace gardalis::core
