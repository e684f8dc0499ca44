// A table shaped like `materiel` (its 20 fields, a memo text on one row in
// ten) and the same rows in SQLite, for the scan benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xbase/table.h"

namespace gardalis::bench {

const std::vector<xbase::FieldSpec>& materielFields();

// The files of one generated data set.
struct MaterielFiles {
    uint32_t rows = 0;
    std::string table;   // materiel.dbf, with its .fpt
    std::string sqlite;  // the same rows in table `materiel`
    uint64_t tableBytes = 0;
    uint64_t memoBytes = 0;
};

// Writes `rows` rows into `dir` (table and SQLite database), or reuses the
// files a previous run left there.
MaterielFiles materielFiles(const std::string& dir, uint32_t rows);

// Rows whose memo field holds a text.
uint32_t memoRows(uint32_t rows);

// What a scan saw, to check it against the data set.
struct ScanCount {
    uint64_t rows = 0;
    uint64_t memos = 0;      // rows with a memo text
    uint64_t memoBytes = 0;  // of the memo texts read (0 when they are not)
};

// Every row of the table through Table::scanRows.
ScanCount scanTable(const std::string& path, const xbase::ScanOptions& options);
// SELECT `columns` FROM materiel, every column read by its type.
ScanCount scanSqlite(const std::string& path, const std::string& columns);
// The columns of materiel but its memo field, for SQLite.
std::string columnsWithoutMemo();

// Stops the benchmark with a message.
[[noreturn]] void fail(const std::string& what);

}  // namespace gardalis::bench
