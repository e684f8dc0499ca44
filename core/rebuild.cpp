#include "core/rebuild.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "core/counters.h"
#include "core/datafolder.h"
#include "core/definitions.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/memvars.h"
#include "platform/xbase/order.h"
#include "platform/xbase/table.h"

namespace gardalis::core {
namespace {

using xbase::Code;
using xbase::FileSystem;
using xbase::Result;
using xbase::Status;
using xbase::Table;

constexpr const char* kIndexExtension = ".cdx";
constexpr std::string_view kUtilisateuName = "utilisateu";
constexpr std::string_view kNumsalleName = "numsalle";
constexpr std::string_view kDiversName = "divers";
constexpr std::string_view kPxrepfName = "pxrepf";
constexpr std::string_view kPxrepeName = "pxrepe";

// The two migration messages.
const RebuildMessage kUtilisateuMessage{"Mise à jour du champ 'utilisateu'", "Gardalis",
                                        MessageIcon::kInformation};
const RebuildMessage kPxrepMessage{"Ajout du champ pxrep", "", MessageIcon::kExclamation};

void inform(const RebuildHooks& hooks, const RebuildMessage& message) {
    if (hooks.inform) hooks.inform(message);
}

// A field of the current layout, as the migrations add it.
Result<xbase::FieldSpec> currentSpec(const TableDef& def, std::string_view field) {
    const xbase::FieldSpec* spec = def.findField(field);
    if (!spec)
        return Status{Code::kNotFound, "Le champ « " + std::string(field) +
                                           " » manque à la définition de la table « " + def.name +
                                           " »"};
    return *spec;
}

// The table file in `dir` whatever the case of its name, else the file the
// user picks in its place.
Result<std::string> locateTable(FileSystem& fs, const std::string& dir, const TableDef& def,
                                const RebuildHooks& hooks) {
    auto found = xbase::findFileAnyCase(fs, xbase::joinPath(dir, def.fileName()));
    if (found) return *found;
    std::string picked = hooks.locate ? hooks.locate(def.fileName()) : std::string();
    if (picked.empty())
        return Status{Code::kNotFound, "La table « " + def.fileName() + " » est absente du dossier « " +
                                           dir + " » et aucun fichier n'a été choisi à sa place"};
    return picked;
}

// Removes the compound index file beside the table, whatever the case of
// its name (every spelling of it, so that no stale copy is left to be
// found by a case-blind lookup).
Status removeIndexFiles(FileSystem& fs, const std::string& tablePath) {
    const std::string wanted = xbase::lowerAscii(xbase::baseName(xbase::withExtension(tablePath, kIndexExtension)));
    std::string dir = xbase::dirName(tablePath);
    auto names = fs.list(dir.empty() ? "." : dir);
    if (!names) return names.status();
    for (const std::string& name : *names) {
        if (xbase::lowerAscii(name) != wanted) continue;
        GARDALIS_RETURN_IF_ERROR(fs.remove(xbase::joinPath(dir, name)));
    }
    return {};
}

// numsalle becomes C(6). Already C(6), the rewrite would copy every value
// unchanged into the same layout (the pack has just compacted the memo
// file), so it is left out: same files, one rewrite fewer per run.
Status makeNumsalleChar(Table& t) {
    int i = t.fieldIndex(kNumsalleName);
    if (i >= 0) {
        const xbase::FieldInfo& f = t.field(i);
        if (f.type == 'C' && f.width == kNumsalleWidth && f.decimals == 0) return {};
    }
    return t.alterToChar(kNumsalleName, kNumsalleWidth);  // names the table when the field is missing
}

// Older panne tables lack the two repair prices; they are added before the
// pack, after the user has seen the message.
Status upgradePanne(Table& t, const TableDef& def, const RebuildHooks& hooks) {
    if (t.fieldCount() != kPanneFieldsBeforePrices) return {};
    auto francs = currentSpec(def, kPxrepfName);
    if (!francs) return francs.status();
    auto euros = currentSpec(def, kPxrepeName);
    if (!euros) return euros.status();
    inform(hooks, kPxrepMessage);
    GARDALIS_RETURN_IF_ERROR(t.addField(*francs));
    return t.addField(*euros);
}

// After the pack: refconfig renamed utilisateu, divers added to a 19-field
// table, numsalle made C(6) at every run.
Status upgradeMateriel(Table& t, const TableDef& def, const RebuildHooks& hooks) {
    for (int i = 0; i < t.fieldCount(); ++i) {
        if (t.field(i).name != kOldUtilisateuName) continue;
        inform(hooks, kUtilisateuMessage);
        GARDALIS_RETURN_IF_ERROR(t.renameField(kOldUtilisateuName, kUtilisateuName));
    }
    if (t.fieldCount() == kMaterielFieldsBeforeDivers) {
        auto divers = currentSpec(def, kDiversName);
        if (!divers) return divers.status();
        GARDALIS_RETURN_IF_ERROR(t.addField(*divers));
    }
    return makeNumsalleChar(t);
}

// The first field's value of the last entry of the first field's tag, as
// stored (text of the field's width); blank text for an empty table.
// Read from the tag just built: one branch of the tree and one record.
Result<std::string> counterValue(Table& t) {
    if (t.fieldCount() == 0) return Status{Code::kDamaged, "La table « " + t.path() + " » n'a aucun champ"};
    const xbase::FieldInfo& first = t.field(0);
    if (t.recordCount() == 0) return std::string(static_cast<size_t>(first.width), ' ');
    xbase::Order* order = nullptr;
    if (t.index())
        for (xbase::Order* o : t.index()->orders())
            if (o->field() == 0) order = o;
    if (!order)
        return Status{Code::kNotFound, "Aucun index sur le champ « " + first.name + " » de la table « " +
                                           t.path() + " » : le compteur ne peut pas être lu"};
    // A key longer than any key of the tag stands after all of them.
    const std::string pastEnd(static_cast<size_t>(order->keyLength()) + 1, '\xFF');
    std::optional<uint32_t> last;
    GARDALIS_RETURN_IF_ERROR(order->walk(pastEnd, UINT32_MAX, false, [&](const xbase::OrderEntry& e) {
        last = e.recno;
        return false;
    }));
    if (!last)
        return Status{Code::kDamaged, "L'index « " + first.name + " » de la table « " + t.path() +
                                          " » est vide alors que la table a des enregistrements"};
    xbase::Record rec;
    GARDALIS_RETURN_IF_ERROR(t.readRecord(*last, rec));
    return xbase::decodeText(t.codePage(), t.rawField(rec, 0));
}

// One turn: the table is held exclusively from its open to its close, and
// its index file is touched only once it is held. Returns the counter's
// value (empty for a table without a counter).
Result<std::string> rebuildTable(FileSystem& fs, const std::string& dir, const TableDef& def,
                                 const RebuildHooks& hooks) {
    auto path = locateTable(fs, dir, def, hooks);
    if (!path) return path.status();
    auto opened = Table::open(fs, *path, {xbase::Access::kExclusive, false, false});
    if (!opened) return opened.status();
    Table& t = **opened;

    // Gone before any rewrite: once the record numbers change, an old
    // index file left beside the table would point at the wrong rows.
    GARDALIS_RETURN_IF_ERROR(removeIndexFiles(fs, t.path()));
    if (def.name == "panne") GARDALIS_RETURN_IF_ERROR(upgradePanne(t, def, hooks));
    GARDALIS_RETURN_IF_ERROR(t.pack());
    if (def.name == "materiel") GARDALIS_RETURN_IF_ERROR(upgradeMateriel(t, def, hooks));
    if (def.name == "salles") GARDALIS_RETURN_IF_ERROR(makeNumsalleChar(t));

    // One tag per non-memo field, candidate on the key; sets the header's
    // index flag. Duplicate key values are refused (1884) naming the value.
    GARDALIS_RETURN_IF_ERROR(t.buildIndex(def.keyed));
    if (def.counter.empty()) return std::string();
    return counterValue(t);
}

Status turnFailed(const TableDef& def, const Status& st) {
    return {st.code(), "Réindexation de la table « " + def.name + " » impossible : " + st.message()};
}

// Replaces compteurs.mem (under the name it has, whatever its case), under
// the lock that a workstation taking a new reference holds.
Status writeCounters(FileSystem& fs, const std::string& dir, const std::vector<CounterValue>& values) {
    const std::string path = countersFileOf(fs, dir);
    std::vector<xbase::MemVar> vars;
    for (const CounterValue& c : values) vars.push_back(xbase::MemVar::ofText(c.name, c.value));
    auto lock = CountersLock::acquire(fs, path);
    Status st = lock ? xbase::writeMemVars(fs, path, vars) : lock.status();
    if (!st)
        return {st.code(), "Les compteurs n'ont pas pu être écrits dans « " + path + " » : " + st.message()};
    return {};
}

}  // namespace

RebuildReport rebuildDataFolder(FileSystem& fs, const std::string& dir, const RebuildHooks& hooks) {
    RebuildReport report;
    std::vector<CounterValue> values;
    for (const TableDef& def : allTables()) {
        auto counter = rebuildTable(fs, dir, def, hooks);
        if (!counter) {
            report.failures.push_back(turnFailed(def, counter.status()));
            continue;
        }
        if (!def.counter.empty()) values.push_back({def.counter, std::move(*counter)});
    }
    // A run that did not go through keeps the previous counters.
    if (!report.failures.empty()) return report;
    Status written = writeCounters(fs, dir, values);
    if (!written) {
        report.failures.push_back(written);
        return report;
    }
    report.counters = std::move(values);
    return report;
}

}  // namespace gardalis::core
