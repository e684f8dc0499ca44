/*
 * Builds a new data folder in four steps, each run only if the one before held: tables, category
 * rows, indexes, counters. The indexes come after the rows, so a single build covers the four
 * categories along with the empty tables. The steps that make table and index files note each path
 * in a shared list, from which a failed run takes its files back. The counters come last, so no
 * later step can fail once they are written.
 */
#include "core/datafolder.h"

#include "core/definitions.h"
#include "platform/xbase/memvars.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_index.h"

namespace gardalis::core {
namespace {

using xbase::Code;
using xbase::FileSystem;
using xbase::Status;

// Extension of the memo file of a 0x30 table.
constexpr const char* kMemoExtension = ".fpt";

Status createTables(FileSystem& fs, const std::string& dir, std::vector<std::string>& made) {
    for (const TableDef& t : allTables()) {
        const std::string path = xbase::joinPath(dir, t.fileName());
        xbase::CreateOptions options;
        options.typeByte = xbase::kTypeFox;
        options.codePage = xbase::CodePage::k1252;
        GARDALIS_RETURN_IF_ERROR(xbase::Table::create(fs, path, t.fields, options));
        made.push_back(path);
        // The memo file comes with the table but is a separate file, so it is listed by itself or
        // a failed run would leave it behind.
        if (t.hasMemo) made.push_back(xbase::withExtension(path, kMemoExtension));
    }
    return {};
}

Status fillCategories(FileSystem& fs, const std::string& dir) {
    // Not null, since "categori" is one of the built-in definitions; renaming it there would break
    // this step.
    const TableDef* def = findTable("categori");
    auto table = xbase::Table::open(fs, xbase::joinPath(dir, def->fileName()),
                                    {xbase::Access::kExclusive, false});
    if (!table) return table.status();
    const int code = (*table)->fieldIndex("categ");
    const int designation = (*table)->fieldIndex("design");
    for (const Category& c : initialCategories()) {
        xbase::Record rec = (*table)->blankRecord();
        GARDALIS_RETURN_IF_ERROR((*table)->setValue(rec, code, c.code));
        GARDALIS_RETURN_IF_ERROR((*table)->setValue(rec, designation, c.designation));
        GARDALIS_RETURN_IF_ERROR((*table)->appendRecord(rec));
    }
    return {};
}

// Each counter is the blank value of its table's first field: as many
// spaces as the field is wide.
Status writeBlankCounters(FileSystem& fs, const std::string& dir) {
    // The counted fields are all 4 wide, so each counter is written as four spaces, which
    // nextReference takes as blank and answers with "0001".
    std::vector<xbase::MemVar> vars;
    for (const CounterDef& c : counters())
        vars.push_back(
            xbase::MemVar::ofText(c.name, std::string(static_cast<size_t>(c.width), ' ')));
    return xbase::writeMemVars(fs, xbase::joinPath(dir, kCountersFileName), vars);
}

// One tag per non-memo field, a candidate tag on the key of keyed tables.
Status buildIndexes(FileSystem& fs, const std::string& dir, std::vector<std::string>& made) {
    for (const TableDef& t : allTables()) {
        const std::string path = xbase::joinPath(dir, t.fileName());
        auto table = xbase::Table::open(fs, path, {xbase::Access::kExclusive, false, false});
        if (!table) return table.status();
        // Listed before the build, so that an index file left half written by a failing build is
        // discarded too.
        made.push_back(xbase::indexPathOf(path));
        GARDALIS_RETURN_IF_ERROR((*table)->buildIndex(t.keyed));
    }
    return {};
}

}  // namespace

// The codes fill the four characters of categ exactly, and the longest designation, 17 characters,
// fits the 30 of design.
const std::vector<Category>& initialCategories() {
    static const std::vector<Category> categories = {
        {"micr", "Micro-ordinateurs"},
        {"mach", "Machines"},
        {"comp", "Composants"},
        {"logi", "Logiciels"},
    };
    return categories;
}

std::vector<std::string> existingTables(FileSystem& fs, const std::string& dir) {
    std::vector<std::string> found;
    for (const TableDef& t : allTables()) {
        auto path = xbase::findFileAnyCase(fs, xbase::joinPath(dir, t.fileName()));
        if (path) found.push_back(*path);
    }
    return found;
}

Status createDataFolder(FileSystem& fs, const std::string& dir) {
    auto existing = existingTables(fs, dir);
    if (!existing.empty())
        return {Code::kInvalidArgument, "Le dossier « " + dir + " » contient déjà la table « " +
                                            xbase::baseName(existing.front()) +
                                            " » : aucun fichier n'a été écrit."};

    // Filled only after the check above found no table, so the clean-up is not aimed at a table
    // that was there before.
    std::vector<std::string> made;
    Status st = createTables(fs, dir, made);
    if (st) st = fillCategories(fs, dir);
    if (st) st = buildIndexes(fs, dir, made);
    if (st) st = writeBlankCounters(fs, dir);
    if (!st) {
        // A half-made data folder would pass for a real one: take it back.
        for (const std::string& path : made) fs.discard(path);
        // Later steps are skipped once `st` is false, so this is the code of the first failure.
        return {st.code(),
                "Création du dossier de données « " + dir + " » impossible : " + st.message()};
    }
    return {};
}

}  // namespace gardalis::core
