// Internals of the table code shared by its source files (table*.cpp): the
// layout of the header and the field descriptors, and the helpers of the
// field codec.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/bytes.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/memo.h"
#include "platform/xbase/table.h"

namespace gardalis::xbase::dbf {

// -- Table header (32 bytes)
constexpr size_t kHeaderSize = 32;
constexpr size_t kTypeOffset = 0;         // variant byte
constexpr size_t kDateOffset = 1;         // Y M D, one byte each
constexpr size_t kCountOffset = 4;        // LE32 record count
constexpr size_t kHeaderLenOffset = 8;    // LE16 offset of the first record
constexpr size_t kRecordLenOffset = 10;   // LE16 record length, deletion byte included
constexpr size_t kFlagsOffset = 28;       // table flags: 0x01 index, 0x02 memo
constexpr size_t kCodePageOffset = 29;    // code page mark
// -- Field descriptor (32 bytes each, from offset 32)
constexpr size_t kDescriptorSize = 32;
constexpr size_t kNameSize = 11;          // name, NUL-padded
constexpr size_t kFieldTypeOffset = 11;
constexpr size_t kDisplacementOffset = 12;  // LE32 place in the record (0x30 family)
constexpr size_t kWidthOffset = 16;
constexpr size_t kDecimalsOffset = 17;
constexpr size_t kFieldFlagsOffset = 18;
constexpr char kDescriptorEnd = 0x0D;
constexpr size_t kBacklinkSize = 263;     // 0x30 family: database container path, zero for free tables
constexpr char kEndOfFile = 0x1A;

constexpr uint8_t kFlagIndex = 0x01;
constexpr uint8_t kFlagMemo = 0x02;
constexpr uint8_t kFieldNullable = 0x02;
constexpr uint8_t kFieldAutoIncrement = 0x08;

// -- Locks. The family's record and header locks (see XBASE.md section 6),
// plus one byte of ours, outside both ranges, for shared/exclusive opens.
constexpr uint64_t kOpenSentinel = 0x7FFFFFFF;
constexpr uint64_t kIndexedLockBase = 0x7FFFFFFE;  // header lock; record n at base - n
constexpr uint64_t kPlainLockBase = 0x40000000;    // header lock; records from base + header
// The family's whole-file lock, just below (indexed) or above (plain) the header lock.
constexpr uint64_t kIndexedFileLockLength = 0x07FFFFFF;
constexpr uint64_t kPlainFileLockLength = 0x3FFFFFFD;
void familyFileLock(uint64_t headerLock, uint64_t* from, uint64_t* length);
// Takes the family's whole-file and header locks, without waiting: 1705 when
// another program holds either.
Status lockFamilyRanges(File& file, uint64_t headerLock, const std::string& path);

constexpr size_t kScanChunk = 256 * 1024;

// A memo field's block number: 4 bytes LE, or 10 digits right-aligned
// (blank for no memo) in the older variants.
void putMemoPointer(char* p, int width, uint32_t block);

inline bool hasBacklink(uint8_t type) {
    return type == kTypeFox || type == kTypeFoxAutoInc || type == kTypeFoxVarchar;
}
inline bool isFoxFamily(uint8_t type) { return hasBacklink(type) || type == kTypeFoxOld; }

bool knownType(uint8_t type);
Result<MemoKind> memoKindOf(uint8_t type);
const char* memoExtension(uint8_t type);
// Width of a memo pointer in the record for the table variant.
int memoPointerWidth(uint8_t type);
Date headerDate(uint8_t type, const char* p);
void putHeaderDate(uint8_t type, char* p);
bool validFieldName(std::string_view name);
// Resolves the default width of a field spec for the table variant.
Status normalizeSpec(FieldSpec& f, uint8_t type);
// One encode function for the header and descriptors of a table we write.
std::string encodeHeader(uint8_t type, uint8_t flags, uint8_t cpMark, uint32_t count,
                         const std::vector<FieldSpec>& fields, std::string_view backlink);
bool anyMemo(const std::vector<FieldSpec>& fields);

inline std::string rtrim(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return std::string(s.substr(0, n));
}

inline std::string fieldLabel(const FieldInfo& f) { return "« " + f.name + " »"; }

constexpr int64_t kUnreadablePointer = -1;  // not digits
constexpr int64_t kImpossiblePointer = -2;  // beyond any memo file

// Block number of a memo pointer: four bytes, or ten digits (blank: no memo).
inline int64_t memoPointer(const char* p, int width) {
    if (width == 4) return le32(p);
    uint32_t block = 0;
    for (int i = 0; i < width; ++i) {
        const char c = p[i];
        if (c == ' ' || c == '\0') continue;
        if (c < '0' || c > '9') return kUnreadablePointer;
        block = block * 10 + static_cast<uint32_t>(c - '0');
        if (block > 0x0FFFFFFF) return kImpossiblePointer;
    }
    return block;
}

// The tags of a fresh index file for a table's layout (one per field that
// can have one, named after it, a candidate on the first when keyed) and
// their keys, gathered record by record.
class IndexKeys {
public:
    IndexKeys(const Table& layout, bool keyedFirstField, uint32_t rows);
    void add(const Table& layout, const Record& rec);  // rec.recno set
    std::vector<TagBuild>& tags() { return m_tags; }
    // The field each tag keys.
    const std::vector<int>& fieldOf() const { return m_fieldOf; }

private:
    std::vector<TagBuild> m_tags;
    std::vector<int> m_fieldOf;
};

}  // namespace gardalis::xbase::dbf
