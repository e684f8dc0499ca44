// A new, empty data folder: the fifteen tables, the four categories the
// system relies on and blank reference counters.
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/file.h"
#include "platform/xbase/status.h"

namespace gardalis::core {

// Settings file of the reference counters, in the data folder.
inline constexpr const char* kCountersFileName = "compteurs.mem";

struct Category {
    std::string code;         // categori.categ
    std::string designation;  // categori.design
};
// The categories a new data folder starts with: "micr", "mach", "comp", "logi".
const std::vector<Category>& initialCategories();

// The table files of `dir` that a new data folder would overwrite (found
// whatever the case of their names); empty when there are none.
std::vector<std::string> existingTables(xbase::FileSystem& fs, const std::string& dir);

// Fills the existing folder `dir` with the fifteen empty tables (type 0x30,
// Windows-1252, memo files for the memo tables), the initial categories and
// a compteurs.mem of blank counters. Refused with kInvalidArgument, writing
// nothing, when `dir` already holds one of the tables; on any other failure
// the files made so far are removed again.
xbase::Status createDataFolder(xbase::FileSystem& fs, const std::string& dir);

}  // namespace gardalis::core
