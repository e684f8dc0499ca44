// The fifteen tables of a data folder: names, fields in order, keys, memo
// files and reference counters. The index rebuild, the record forms and
// gardalis-newdata all take the layout from here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/table.h"

namespace gardalis::core {

struct TableDef {
    std::string name;                      // file name without extension ("materiel")
    std::vector<xbase::FieldSpec> fields;  // in order; the order is part of the format
    bool keyed = false;                    // the first field's tag is a candidate key
    bool hasMemo = false;                  // a memo file lies beside the table
    std::string counter;                   // "nbmat"..., empty when the table has none
    bool counterNumbersRows = false;       // the counter numbers new rows (not nbutil, nbres)

    // The key field's name (the first field), empty for the five unkeyed tables.
    std::string_view keyField() const;
    // Index of a field by (lower-case) name, or -1.
    int fieldIndex(std::string_view field) const;
    const xbase::FieldSpec* findField(std::string_view field) const;
    std::string fileName() const { return name + ".dbf"; }
};

// The fifteen tables, in the order of the index rebuild.
const std::vector<TableDef>& allTables();
// The table of that name (ASCII case ignored), or null.
const TableDef* findTable(std::string_view name);
// Names in the order of the index rebuild.
std::vector<std::string> rebuildOrder();

// A reference counter of compteurs.mem: the table's first-field value,
// stored as text of the field's width.
struct CounterDef {
    std::string name;   // "nbmat"
    std::string table;  // "materiel"
    std::string field;  // the table's first field
    int width = 0;      // width of that field: a blank counter is this many spaces
    bool numbersRows = false;
};
// The seven counters, in the order of the index rebuild.
std::vector<CounterDef> counters();

// Facts of the schema upkeep of older tables.
constexpr int kMaterielFieldsBeforeDivers = 19;  // materiel gains `divers` at 19 fields
constexpr int kPanneFieldsBeforePrices = 8;      // panne gains pxrepf, pxrepe at 8 fields
constexpr int kNumsalleWidth = 6;                // numsalle is made C(6) at every rebuild
constexpr std::string_view kOldUtilisateuName = "refconfig";

}  // namespace gardalis::core
