// The names of the stored formats: table type bytes, field types, memo
// block sizes and the extensions of the files, for the engine and its users.
#pragma once

#include <cstdint>

namespace gardalis::xbase {

// Table type bytes (header byte 0).
enum : uint8_t {
    kTypeFoxBase = 0x02,       // no memo, read only
    kTypeClassic = 0x03,       // no memo
    kTypeClassicMemo = 0x83,   // .dbt, dialect 1
    kTypeClassicMemo2 = 0x8B,  // .dbt, dialect 2
    kTypeFoxOld = 0xF5,        // .fpt, 10-digit memo pointers
    kTypeFox = 0x30,           // .fpt, 4-byte pointers, 263-byte backlink: what we write
    kTypeFoxAutoInc = 0x31,
    kTypeFoxVarchar = 0x32,
};

// Field types (descriptor byte 11), as FieldInfo::type holds them.
struct FieldType {
    static constexpr char kCharacter = 'C';
    static constexpr char kNumeric = 'N';
    static constexpr char kFloat = 'F';
    static constexpr char kDate = 'D';
    static constexpr char kLogical = 'L';
    static constexpr char kMemo = 'M';
    static constexpr char kGeneral = 'G';     // a memo of binary data
    static constexpr char kInteger = 'I';     // LE int32
    static constexpr char kCurrency = 'Y';    // LE int64, four decimals
    static constexpr char kDateTime = 'T';    // LE Julian day, LE milliseconds
    static constexpr char kDouble = 'B';      // LE double (classic tables: a binary memo)
    static constexpr char kVarchar = 'V';
    static constexpr char kVarbinary = 'Q';
    static constexpr char kBlob = 'W';
    static constexpr char kPicture = 'P';
    static constexpr char kNullFlags = '0';   // _NullFlags, a system field
};

// A stored L byte: T, t, Y and y are true; anything else (F, ?, blank) is false.
constexpr char kLogicalTrue = 'T';
constexpr char kLogicalFalse = 'F';
inline bool logicalTrue(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

// Memo block sizes: what we give a new memo file of blocks, and the fixed
// block of the classic .dbt files.
constexpr uint32_t kDefaultMemoBlockSize = 64;
constexpr uint32_t kDbtBlockSize = 512;

// File extensions, as we write them (an existing file is found whatever its case).
constexpr const char* kTableExtension = ".dbf";
constexpr const char* kMemoExtension = ".fpt";        // memo file of blocks
constexpr const char* kClassicMemoExtension = ".dbt";
constexpr const char* kIndexExtension = ".cdx";
constexpr const char* kMemVarsExtension = ".mem";
constexpr const char* kCommitJournalExtension = ".jnl";  // the rollback journal of a table's commits
constexpr const char* kSharedJournalExtension = ".mjn";  // a commit over several tables, until its commit point

// Files written beside the one they replace, until a rename puts them in place.
constexpr const char* kRewriteSuffix = ".tmp";      // a table or memo file being rewritten
constexpr const char* kJournalSuffix = ".journal";  // the renames of a rewrite, until all are done
constexpr const char* kReplacementSuffix = ".nouveau";  // an index or journal being written anew

}  // namespace gardalis::xbase
