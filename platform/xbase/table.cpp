#include "platform/xbase/table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <ctime>

#include "platform/xbase/cdx.h"
#include "platform/xbase/field_scan.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/memo.h"
#include "platform/xbase/order.h"
#include "platform/xbase/table_index.h"

namespace gardalis::xbase {
namespace {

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

// -- Locks. The family's record and header locks (see XBASE.md section 6),
// plus one byte of ours, outside both ranges, for shared/exclusive opens.
constexpr uint64_t kOpenSentinel = 0x7FFFFFFF;
constexpr uint64_t kIndexedLockBase = 0x7FFFFFFE;  // header lock; record n at base - n
constexpr uint64_t kPlainLockBase = 0x40000000;    // header lock; records from base + header

constexpr size_t kScanChunk = 256 * 1024;

uint16_t le16(const char* p) {
    return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) |
                                 static_cast<unsigned char>(p[1]) << 8);
}
uint32_t le32(const char* p) {
    return uint32_t(static_cast<unsigned char>(p[0])) |
           uint32_t(static_cast<unsigned char>(p[1])) << 8 |
           uint32_t(static_cast<unsigned char>(p[2])) << 16 |
           uint32_t(static_cast<unsigned char>(p[3])) << 24;
}
void putLe16(char* p, uint32_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
}
void putLe32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A memo field's block number: 4 bytes LE, or 10 digits right-aligned
// (blank for no memo) in the older variants.
void putMemoPointer(char* p, int width, uint32_t block) {
    if (width == 4) {
        putLe32(p, block);
        return;
    }
    std::string digits = block ? std::to_string(block) : std::string();
    std::string text(static_cast<size_t>(width) - digits.size(), ' ');
    text += digits;
    std::memcpy(p, text.data(), static_cast<size_t>(width));
}

bool hasBacklink(uint8_t type) { return type == 0x30 || type == 0x31 || type == 0x32; }
bool isFoxFamily(uint8_t type) { return hasBacklink(type) || type == kTypeFoxOld; }

bool knownType(uint8_t type) {
    switch (type) {
        case 0x02:  // FoxBASE
        case 0x03:
        case 0x83:
        case 0x8B:
        case 0xF5:
        case 0x30:
        case 0x31:
        case 0x32:
            return true;
        default:
            return false;
    }
}

Result<MemoKind> memoKindOf(uint8_t type) {
    switch (type) {
        case 0x83: return MemoKind::kDbt1;
        case 0x8B: return MemoKind::kDbt2;
        case 0xF5:
        case 0x30:
        case 0x31:
        case 0x32: return MemoKind::kBlocks;
        default: return Status{Code::kUnsupported, "Type de table sans fichier mémo"};
    }
}

const char* memoExtension(uint8_t type) { return (type == 0x83 || type == 0x8B) ? ".dbt" : ".fpt"; }

// Width of a memo pointer in the record for the table variant.
int memoPointerWidth(uint8_t type) { return hasBacklink(type) ? 4 : 10; }

Date headerDate(uint8_t type, const char* p) {
    int y = static_cast<unsigned char>(p[0]);
    int m = static_cast<unsigned char>(p[1]);
    int d = static_cast<unsigned char>(p[2]);
    (void)type;
    int year = y >= 100 ? 1900 + y : (y < 80 ? 2000 + y : 1900 + y);
    auto date = Date::fromYmd(year, m, d);
    return date ? *date : Date();
}

void putHeaderDate(uint8_t type, char* p) {
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    int year = tm.tm_year + 1900;
    // The 0x30 family and 0xF5 store the year modulo 100; classic writers year - 1900.
    p[0] = static_cast<char>(isFoxFamily(type) ? year % 100 : year - 1900);
    p[1] = static_cast<char>(tm.tm_mon + 1);
    p[2] = static_cast<char>(tm.tm_mday);
}

std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

bool validFieldName(std::string_view name) {
    if (name.empty() || name.size() > 10) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_';
        if (!ok) return false;
    }
    return !(name[0] >= '0' && name[0] <= '9');
}

// Resolves the default width of a field spec for the table variant.
Status normalizeSpec(FieldSpec& f, uint8_t type) {
    if (!validFieldName(f.name))
        return {Code::kInvalidArgument, "Nom de champ impossible : « " + f.name + " »"};
    switch (f.type) {
        case 'C':
            if (f.width < 1 || f.width > 254)
                return {Code::kInvalidArgument, "Largeur impossible pour le champ " + f.name};
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            if (f.width < 1 || f.width > 20 || f.decimals < 0 ||
                (f.decimals > 0 && f.decimals > f.width - 2) || f.decimals > 15)
                return {Code::kInvalidArgument, "Largeur impossible pour le champ " + f.name};
            break;
        case 'D': f.width = 8; f.decimals = 0; break;
        case 'L': f.width = 1; f.decimals = 0; break;
        case 'M': f.width = memoPointerWidth(type); f.decimals = 0; break;
        default:
            return {Code::kUnsupported,
                    std::string("Type de champ non pris en charge à la création : ") + f.type};
    }
    return {};
}

// One encode function for the header and descriptors of a table we write.
std::string encodeHeader(uint8_t type, uint8_t flags, uint8_t cpMark, uint32_t count,
                         const std::vector<FieldSpec>& fields, std::string_view backlink) {
    size_t headerLength = kHeaderSize + kDescriptorSize * fields.size() + 1 +
                          (hasBacklink(type) ? kBacklinkSize : 0);
    std::string h(headerLength, '\0');
    h[kTypeOffset] = static_cast<char>(type);
    putHeaderDate(type, &h[kDateOffset]);
    putLe32(&h[kCountOffset], count);
    putLe16(&h[kHeaderLenOffset], static_cast<uint32_t>(headerLength));
    uint32_t recordLength = 1;
    for (const auto& f : fields) recordLength += static_cast<uint32_t>(f.width);
    putLe16(&h[kRecordLenOffset], recordLength);
    h[kFlagsOffset] = static_cast<char>(flags);
    h[kCodePageOffset] = static_cast<char>(cpMark);
    uint32_t displacement = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        char* d = &h[kHeaderSize + i * kDescriptorSize];
        std::string name = upperAscii(fields[i].name);
        std::memcpy(d, name.data(), std::min(name.size(), kNameSize - 1));
        d[kFieldTypeOffset] = fields[i].type;
        if (isFoxFamily(type)) putLe32(d + kDisplacementOffset, displacement);
        d[kWidthOffset] = static_cast<char>(fields[i].width);
        d[kDecimalsOffset] = static_cast<char>(fields[i].decimals);
        displacement += static_cast<uint32_t>(fields[i].width);
    }
    h[kHeaderSize + fields.size() * kDescriptorSize] = kDescriptorEnd;
    if (hasBacklink(type) && backlink.size() == kBacklinkSize)
        std::memcpy(&h[kHeaderSize + fields.size() * kDescriptorSize + 1], backlink.data(),
                    kBacklinkSize);
    return h;
}

bool anyMemo(const std::vector<FieldSpec>& fields) {
    return std::any_of(fields.begin(), fields.end(), [](const FieldSpec& f) { return f.type == 'M'; });
}

std::string rtrim(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return std::string(s.substr(0, n));
}

std::string fieldLabel(const FieldInfo& f) { return "« " + f.name + " »"; }

}  // namespace

std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

bool FieldInfo::isWritable() const {
    switch (type) {
        case 'C':
        case 'N':
        case 'F':
        case 'D':
        case 'L':
            return true;
        case 'M':
            return width == 4 || width == 10;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- open

Table::Table(FileSystem& fs, std::string path, OpenOptions options)
    : m_fs(fs), m_path(std::move(path)), m_options(options) {}

Table::~Table() = default;

Status Table::damaged(const std::string& what) const {
    return {Code::kDamaged, "Table « " + m_path + " » endommagée : " + what};
}

Result<std::unique_ptr<Table>> Table::open(FileSystem& fs, const std::string& path,
                                           const OpenOptions& options) {
    auto found = findFileAnyCase(fs, path);
    if (!found) return Status{Code::kNotFound, "Table introuvable : « " + path + " »"};
    OpenOptions opts = options;
    if (opts.readOnly) opts.access = Access::kShared;
    std::unique_ptr<Table> t(new Table(fs, *found, opts));
    // A rewrite interrupted by a crash is finished before anything is read.
    std::string journal = t->m_path + ".journal";
    if (opts.readOnly && fs.exists(journal)) {
        // Until a writer finishes it, the table and its memo file may be of two layouts.
        auto f = fs.open(t->m_path, OpenMode::kRead);
        if (!f) return f.status();
        if (!(*f)->lock(kOpenSentinel, 1, LockKind::kShared))
            return Status{Code::kAccessDenied,
                          "Accès refusé : la table « " + t->m_path + " » est en cours de réécriture"};
        return Status{Code::kCrashRecovery, "La réécriture de la table « " + t->m_path +
                                                " » a été interrompue : ouvrez-la en écriture pour la terminer"};
    }
    if (!opts.readOnly && fs.exists(journal)) {
        auto f = fs.open(t->m_path, OpenMode::kReadWrite);
        if (!f) return f.status();
        if (!(*f)->lock(kOpenSentinel, 1, LockKind::kExclusive))
            return Status{Code::kAccessDenied,
                          "Accès refusé : la table « " + t->m_path + " » est en cours de réécriture"};
        GARDALIS_RETURN_IF_ERROR(recoverReplacement(fs, journal));
    }
    GARDALIS_RETURN_IF_ERROR(t->load());
    if (opts.openIndex) {
        // A missing or unreadable index does not stop the table from opening.
        bool flagged = isFoxFamily(t->m_type) && (t->m_tableFlags & kFlagIndex);
        auto index = openTableIndex(*t);
        if (index) t->m_index = std::move(*index);
        else if (flagged || index.status().code() != Code::kNotFound) t->m_indexStatus = index.status();
    }
    return t;
}

Status Table::load() {
    auto f = m_fs.open(m_path, m_options.readOnly ? OpenMode::kRead : OpenMode::kReadWrite);
    if (!f) {
        if (f.status().code() == Code::kAccessDenied)
            return {Code::kAccessDenied, "Accès refusé : la table « " + m_path +
                                             " » ne peut pas être ouverte en écriture"};
        return f.status();
    }
    m_file = std::move(*f);
    GARDALIS_RETURN_IF_ERROR(takeOpenLock());
    auto size = m_file->size();
    if (!size) return size.status();
    std::string head(std::min<uint64_t>(*size, kHeaderSize), '\0');
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(0, head.data(), head.size()));
    if (head.size() < kHeaderSize) return damaged("en-tête incomplet");
    uint32_t headerLength = le16(&head[kHeaderLenOffset]);
    if (headerLength < kHeaderSize + 1 || headerLength > *size)
        return damaged("la longueur d'en-tête (" + std::to_string(headerLength) +
                       ") ne correspond pas à la taille du fichier");
    head.resize(headerLength);
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(0, head.data(), headerLength));
    GARDALIS_RETURN_IF_ERROR(parseHeader(head, *size));
    updateMap();
    return openMemo();
}

Status Table::takeOpenLock() {
    LockKind kind = m_options.access == Access::kExclusive ? LockKind::kExclusive : LockKind::kShared;
    Status st = m_file->lock(kOpenSentinel, 1, kind);
    if (st.code() == Code::kLocked) {
        return {Code::kAccessDenied,
                m_options.access == Access::kExclusive
                    ? "Accès refusé : la table « " + m_path + " » est ouverte par un autre utilisateur"
                    : "Accès refusé : la table « " + m_path +
                          " » est utilisée en exclusivité par un autre utilisateur"};
    }
    return st;
}

Status Table::parseHeader(const std::string& head, uint64_t fileSize) {
    m_type = static_cast<uint8_t>(head[kTypeOffset]);
    if (!knownType(m_type)) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02X", m_type);
        return {Code::kUnsupported, "Table « " + m_path + " » d'un type inconnu (" + buf + ")"};
    }
    m_lastUpdate = headerDate(m_type, &head[kDateOffset]);
    uint32_t count = le32(&head[kCountOffset]);
    m_headerLength = le16(&head[kHeaderLenOffset]);
    m_recordLength = le16(&head[kRecordLenOffset]);
    m_tableFlags = static_cast<uint8_t>(head[kFlagsOffset]);
    m_codePageMark = static_cast<uint8_t>(head[kCodePageOffset]);
    auto cp = m_codePageMark == 0 && m_options.unmarkedCodePage
                  ? Result<CodePage>(*m_options.unmarkedCodePage)
                  : codePageFromMark(m_codePageMark, m_path);
    if (!cp) return cp.status();
    m_codePage = *cp;

    m_fields.clear();
    m_nullFlagsOffset = -1;
    m_nullFlagsWidth = 0;
    size_t pos = kHeaderSize;
    uint32_t offset = 1;
    bool ended = false;
    while (pos < m_headerLength) {
        if (head[pos] == kDescriptorEnd) {
            ended = true;
            break;
        }
        if (pos + kDescriptorSize > m_headerLength) break;
        const char* d = &head[pos];
        FieldInfo f;
        size_t nameLen = 0;
        while (nameLen < kNameSize && d[nameLen] != '\0') ++nameLen;
        f.name = lowerAscii(std::string_view(d, nameLen));
        f.type = d[kFieldTypeOffset];
        f.width = static_cast<unsigned char>(d[kWidthOffset]);
        f.decimals = static_cast<unsigned char>(d[kDecimalsOffset]);
        f.flags = static_cast<uint8_t>(d[kFieldFlagsOffset]);
        if (!isFoxFamily(m_type)) f.flags = 0;  // classic tables: garbage or zero there
        f.offset = offset;
        if (f.width == 0) return damaged("le champ « " + f.name + " » a une largeur nulle");
        offset += static_cast<uint32_t>(f.width);
        pos += kDescriptorSize;
        if (f.type == '0') {  // _NullFlags: a system field, not shown
            m_nullFlagsOffset = static_cast<int>(f.offset);
            m_nullFlagsWidth = f.width;
            continue;
        }
        if (f.name.empty()) return damaged("un champ n'a pas de nom");
        if ((f.type == 'M' || f.type == 'G') && f.width != 4 && f.width != 10)
            return damaged("le champ mémo « " + f.name + " » a une largeur impossible");
        m_fields.push_back(std::move(f));
    }
    if (!ended) return damaged("la liste des champs n'a pas de marque de fin");
    if (m_fields.empty()) return damaged("aucun champ");
    if (offset != m_recordLength)
        return damaged("la longueur d'enregistrement (" + std::to_string(m_recordLength) +
                       ") ne correspond pas aux champs (" + std::to_string(offset) + ")");
    if (uint64_t(m_headerLength) + uint64_t(count) * m_recordLength > fileSize)
        return damaged("le nombre d'enregistrements (" + std::to_string(count) +
                       ") dépasse la taille du fichier");
    // Null and length bits are handed out in field order.
    if (m_nullFlagsOffset >= 0) {
        int bit = 0;
        for (auto& f : m_fields) {
            if (f.flags & kFieldNullable) f.nullBit = bit++;
            if (f.type == 'V' || f.type == 'Q') f.lengthBit = bit++;
        }
        if (bit > m_nullFlagsWidth * 8) return damaged("le champ _NullFlags est trop court");
    }
    buildPlan();
    m_recordCount = count;
    m_headerBytes = head;
    return {};
}

std::string Table::memoPath() const { return m_memo ? m_memo->path() : std::string(); }

Status Table::openMemo() {
    m_memo.reset();
    bool needs = std::any_of(m_fields.begin(), m_fields.end(), [](const FieldInfo& f) {
        return f.isMemo() || (f.type == 'B' && f.width == 10);
    });
    if (!needs) return {};
    auto kind = memoKindOf(m_type);
    if (!kind) return damaged("des champs mémo dans une table sans fichier mémo");
    auto found = findFileAnyCase(m_fs, withExtension(m_path, memoExtension(m_type)));
    if (!found)
        return {Code::kNotFound, "Fichier mémo introuvable pour la table « " + m_path + " »"};
    auto memo = MemoFile::open(m_fs, *found, *kind, !m_options.readOnly);
    if (!memo) return memo.status();
    m_memo = std::move(*memo);
    return {};
}

Status Table::create(FileSystem& fs, const std::string& path, const std::vector<FieldSpec>& fields,
                     const CreateOptions& options) {
    uint8_t type = options.typeByte;
    if (type != kTypeFox && type != kTypeFoxOld && type != kTypeClassic && type != kTypeClassicMemo)
        return {Code::kUnsupported, "Type de table non pris en charge à la création"};
    std::vector<FieldSpec> specs = fields;
    if (specs.empty() || specs.size() > 255)
        return {Code::kInvalidArgument, "Nombre de champs impossible"};
    for (auto& f : specs) GARDALIS_RETURN_IF_ERROR(normalizeSpec(f, type));
    for (size_t i = 0; i < specs.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (lowerAscii(specs[i].name) == lowerAscii(specs[j].name))
                return {Code::kInvalidArgument, "Champ en double : « " + specs[i].name + " »"};
    bool memo = anyMemo(specs);
    if (memo && type == kTypeClassic) type = kTypeClassicMemo;
    uint8_t flags = (isFoxFamily(type) && memo) ? kFlagMemo : 0;
    if (!isFoxFamily(type)) flags = 0;
    std::string image = encodeHeader(type, flags, markOf(options.codePage), 0, specs,
                                     std::string(kBacklinkSize, '\0'));
    image.push_back(kEndOfFile);

    std::string memoPath;
    if (memo) {
        memoPath = withExtension(path, memoExtension(type));
        auto existing = findFileAnyCase(fs, memoPath);
        if (existing) return {Code::kInvalidArgument, "Le fichier « " + *existing + " » existe déjà"};
    }
    auto f = fs.open(path, OpenMode::kCreateNew);
    if (!f) {
        if (fs.exists(path)) return {Code::kInvalidArgument, "La table « " + path + " » existe déjà"};
        return f.status();
    }
    Status st = (*f)->write(0, image);
    if (st) st = (*f)->sync();
    if (st && memo) {
        MemoKind kind = type == kTypeClassicMemo ? MemoKind::kDbt1 : MemoKind::kBlocks;
        uint32_t bs = kind == MemoKind::kDbt1 ? 512 : options.memoBlockSize;
        auto m = fs.open(memoPath, OpenMode::kCreateNew);
        if (!m) st = m.status();
        else {
            st = (*m)->write(0, MemoFile::emptyImage(kind, bs));
            if (st) st = (*m)->sync();
        }
        if (!st) fs.discard(memoPath);
    }
    if (!st) {
        f->reset();
        fs.discard(path);
    }
    return st;
}

// ---------------------------------------------------------------- records

int Table::fieldIndex(std::string_view name) const {
    std::string lower = lowerAscii(name);
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == lower) return static_cast<int>(i);
    return -1;
}

Status Table::refresh() {
    char b[4];
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(kCountOffset, b, 4));
    uint32_t count = le32(b);
    auto size = m_file->size();
    if (!size) return size.status();
    if (uint64_t(m_headerLength) + uint64_t(count) * m_recordLength > *size)
        return damaged("le nombre d'enregistrements (" + std::to_string(count) +
                       ") dépasse la taille du fichier");
    m_recordCount = count;
    if (count > m_mappedRecords) updateMap();
    return {};
}

void Table::updateMap() {
    // A scan reads records in place: a larger mapping would unmap them. The
    // records appended meanwhile are read, not mapped, until it ends.
    if (m_scanDepth > 0) return;
    m_map = m_file->map(uint64_t(m_headerLength) + uint64_t(m_recordCount) * m_recordLength);
    m_mappedRecords = m_map ? m_recordCount : 0;
}

Status Table::readRecord(uint32_t recno, Record& out) {
    if (recno == 0 || recno > m_recordCount) {
        GARDALIS_RETURN_IF_ERROR(refresh());
        if (recno == 0 || recno > m_recordCount)
            return {Code::kRecordOutOfRange, "Enregistrement " + std::to_string(recno) +
                                                 " hors limites dans « " + m_path + " » (" +
                                                 std::to_string(m_recordCount) + " enregistrements)"};
    }
    out.recno = recno;
    out.pendingMemos.clear();
    uint64_t at = m_headerLength + uint64_t(recno - 1) * m_recordLength;
    if (recno <= m_mappedRecords) {
        out.bytes.assign(m_map + at, m_recordLength);
        return {};
    }
    out.bytes.resize(m_recordLength);
    return m_file->readExact(at, out.bytes.data(), m_recordLength);
}

Result<bool> Table::isDeleted(uint32_t recno) {
    if (recno == 0 || recno > m_recordCount) {
        Record r;
        GARDALIS_RETURN_IF_ERROR(readRecord(recno, r));
        return r.deleted();
    }
    uint64_t at = m_headerLength + uint64_t(recno - 1) * m_recordLength;
    if (recno <= m_mappedRecords) return m_map[at] == '*';
    char mark;
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(at, &mark, 1));
    return mark == '*';
}

Record Table::blankRecord() const {
    Record r;
    r.bytes.assign(m_recordLength, ' ');
    for (const auto& f : m_fields) {
        char* p = &r.bytes[f.offset];
        switch (f.type) {
            case 'N':
            case 'F': {
                auto zero = Decimal().format(f.width, f.decimals);
                if (zero) std::memcpy(p, zero->data(), static_cast<size_t>(f.width));
                break;
            }
            case 'L': *p = 'F'; break;
            case 'M':
            case 'G':
            case 'W':
                if (f.width == 4) std::memset(p, 0, 4);
                break;
            case 'I':
            case 'Y':
            case 'T':
            case 'B':
                if (!(f.type == 'B' && f.width == 10)) std::memset(p, 0, static_cast<size_t>(f.width));
                break;
            case 'Q':
                std::memset(p, 0, static_cast<size_t>(f.width));
                break;
            default: break;
        }
    }
    if (m_nullFlagsOffset >= 0)
        std::memset(&r.bytes[static_cast<size_t>(m_nullFlagsOffset)], 0,
                    static_cast<size_t>(m_nullFlagsWidth));
    return r;
}

Status Table::requireWritable(const char* what) const {
    if (m_options.readOnly)
        return {Code::kAccessDenied,
                std::string("Accès refusé : ") + what + " impossible, table « " + m_path +
                    " » ouverte en lecture seule"};
    return {};
}

Status Table::requireExclusive(const char* what) const {
    GARDALIS_RETURN_IF_ERROR(requireWritable(what));
    if (m_options.access != Access::kExclusive)
        return {Code::kAccessDenied, std::string("Accès refusé : ") + what +
                                         " demande la table « " + m_path + " » en exclusivité"};
    return {};
}

Status Table::writePendingMemos(Record& rec) {
    for (auto& pm : rec.pendingMemos) {
        const FieldInfo& f = m_fields[static_cast<size_t>(pm.field)];
        if (!m_memo) return damaged("pas de fichier mémo");
        char* p = &rec.bytes[f.offset];
        uint32_t old = 0;
        if (f.width == 4) {
            old = le32(p);
        } else {
            auto d = Decimal::parse(std::string_view(p, static_cast<size_t>(f.width)));
            if (d && d->scale() == 0 && d->units() > 0 && d->units() <= 0xFFFFFFFF)
                old = static_cast<uint32_t>(d->units());
        }
        auto block = m_memo->write(pm.bytes, old, f.type == 'G' ? 2 : 1);
        if (!block) return block.status();
        putMemoPointer(p, f.width, *block);
    }
    rec.pendingMemos.clear();
    return {};
}

Status Table::writeRecord(Record& rec) {
    GARDALIS_RETURN_IF_ERROR(requireWritable("l'écriture"));
    if (rec.bytes.size() != m_recordLength)
        return {Code::kInvalidArgument, "Enregistrement d'une autre table"};
    if (rec.recno == 0 || rec.recno > m_recordCount) {
        GARDALIS_RETURN_IF_ERROR(refresh());
        if (rec.recno == 0 || rec.recno > m_recordCount)
            return {Code::kRecordOutOfRange, "Enregistrement " + std::to_string(rec.recno) +
                                                 " hors limites dans « " + m_path + " »"};
    }
    if (!m_index) {
        GARDALIS_RETURN_IF_ERROR(writePendingMemos(rec));
        return m_file->write(m_headerLength + uint64_t(rec.recno - 1) * m_recordLength, rec.bytes);
    }
    // Index changes are made under the header lock, so two users never
    // interleave their updates of one tag.
    GARDALIS_RETURN_IF_ERROR(lockHeader());
    Record before;
    Status st = readRecord(rec.recno, before);
    if (st) st = m_index->reload();
    if (st) st = m_index->checkCandidates(&before, rec);
    if (st) st = writePendingMemos(rec);
    if (st) st = m_file->write(m_headerLength + uint64_t(rec.recno - 1) * m_recordLength, rec.bytes);
    if (st) st = m_index->apply(&before, rec);
    Status un = unlockHeader();
    return st ? un : st;
}

void Table::setIndex(std::unique_ptr<TableIndex> index) { m_index = std::move(index); }

Status Table::checkKeys(const Record& rec) {
    if (!m_index) return {};
    GARDALIS_RETURN_IF_ERROR(m_index->reload());
    if (rec.recno == 0 || rec.recno > m_recordCount) {
        GARDALIS_RETURN_IF_ERROR(refresh());
    }
    if (rec.recno == 0 || rec.recno > m_recordCount) {
        Record probe = rec;
        probe.recno = m_recordCount + 1;  // the number an append would give it
        return m_index->checkCandidates(nullptr, probe);
    }
    Record before;
    GARDALIS_RETURN_IF_ERROR(readRecord(rec.recno, before));
    return m_index->checkCandidates(&before, rec);
}

Status Table::writeHeaderCount(uint32_t count) {
    char h[8];
    h[0] = static_cast<char>(m_type);
    putHeaderDate(m_type, h + 1);
    putLe32(h + 4, count);
    return m_file->write(0, h, 8);
}

Status Table::appendRecord(Record& rec) {
    GARDALIS_RETURN_IF_ERROR(requireWritable("l'ajout"));
    if (rec.bytes.size() != m_recordLength)
        return {Code::kInvalidArgument, "Enregistrement d'une autre table"};
    GARDALIS_RETURN_IF_ERROR(lockHeader());
    Status st = refresh();
    uint32_t recno = m_recordCount + 1;
    if (st && m_index) {
        st = m_index->reload();
        Record probe = rec;
        probe.recno = recno;
        if (st) st = m_index->checkCandidates(nullptr, probe);
    }
    if (st) st = writePendingMemos(rec);
    if (st) {
        std::string image = rec.bytes;
        image.push_back(kEndOfFile);
        st = m_file->write(m_headerLength + uint64_t(recno - 1) * m_recordLength, image);
        // The count goes last: a reader never sees a record that is not written.
        if (st) st = writeHeaderCount(recno);
        if (st) {
            m_recordCount = recno;
            rec.recno = recno;
            if (m_index) st = m_index->apply(nullptr, rec);
        }
    }
    Status un = unlockHeader();
    return st ? un : st;
}

Status Table::setDeleted(uint32_t recno, bool deleted) {
    GARDALIS_RETURN_IF_ERROR(requireWritable("la suppression"));
    if (recno == 0 || recno > m_recordCount) {
        GARDALIS_RETURN_IF_ERROR(refresh());
        if (recno == 0 || recno > m_recordCount)
            return {Code::kRecordOutOfRange, "Enregistrement " + std::to_string(recno) +
                                                 " hors limites dans « " + m_path + " »"};
    }
    char mark = deleted ? '*' : ' ';
    GARDALIS_RETURN_IF_ERROR(
        m_file->write(m_headerLength + uint64_t(recno - 1) * m_recordLength, &mark, 1));
    if (m_current.recno == recno && !m_current.bytes.empty()) m_current.bytes[0] = mark;
    return {};
}

uint32_t Table::scanChunkRecords() const {
    return std::max<uint32_t>(1, static_cast<uint32_t>(kScanChunk / m_recordLength));
}

// Chunks read into a buffer of ours where the table is not mapped.
Status Table::readScanChunk(uint32_t first, uint32_t count, std::string& chunk) {
    chunk.resize(size_t(count) * m_recordLength);
    return m_file->readExact(m_headerLength + uint64_t(first - 1) * m_recordLength, chunk.data(), chunk.size());
}

const char* Table::mappedChunk(uint32_t first, uint32_t count) {
    if (!m_map || first + count - 1 > m_mappedRecords) return nullptr;
    const uint64_t at = m_headerLength + uint64_t(first - 1) * m_recordLength;
    m_file->willRead(at, uint64_t(count) * m_recordLength);
    return m_map + at;
}

void Table::doneWithChunk(uint32_t first, uint32_t count) {
    m_file->doneReading(m_headerLength + uint64_t(first - 1) * m_recordLength, uint64_t(count) * m_recordLength);
}

Status Table::scan(const std::function<bool(const Record&)>& visit) {
    Record rec;
    return scanInPlace([&](const RecordView& view) {
        rec.recno = view.recno;
        rec.bytes.assign(view.bytes);
        return visit(rec);
    });
}

// ---------------------------------------------------------------- values

std::string_view Table::rawField(const Record& rec, int field) const {
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    return std::string_view(rec.bytes).substr(f.offset, static_cast<size_t>(f.width));
}

std::string_view Table::rawField(const RecordView& rec, int field) const {
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    return rec.bytes.substr(f.offset, static_cast<size_t>(f.width));
}

namespace {

constexpr int64_t kUnreadablePointer = -1;  // not digits
constexpr int64_t kImpossiblePointer = -2;  // beyond any memo file

// Block number of a memo pointer: four bytes, or ten digits (blank: no memo).
int64_t memoPointer(const char* p, int width) {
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

}  // namespace

Result<std::string> Table::memoBytes(const Record& rec, int field) {
    for (const auto& pm : rec.pendingMemos)
        if (pm.field == field) return pm.bytes;
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    const int64_t pointer = memoPointer(rec.bytes.data() + f.offset, f.width);
    if (pointer == kUnreadablePointer)
        return damaged("pointeur mémo illisible dans le champ " + fieldLabel(f) + ", enregistrement " +
                       std::to_string(rec.recno));
    if (pointer == kImpossiblePointer) return damaged("pointeur mémo impossible dans le champ " + fieldLabel(f));
    const auto block = static_cast<uint32_t>(pointer);
    if (block == 0) return std::string();
    if (!m_memo) return damaged("pas de fichier mémo");
    auto data = m_memo->read(block);
    if (!data)
        return Status{data.status().code(), data.status().message() + " (champ " + fieldLabel(f) +
                                                ", enregistrement " + std::to_string(rec.recno) + ")"};
    return data;
}

Result<Value> Table::value(const Record& rec, int field) {
    Value v;
    GARDALIS_RETURN_IF_ERROR(valueInto(rec, field, v));
    return v;
}

namespace {

// How decodeRow reads a field (FieldPlan::kind), decided once per table.
enum DecodeKind : uint8_t {
    kDecodeGeneral,   // through valueInto
    kDecodeText,      // C, in the code page
    kDecodeRawText,   // binary C: the bytes as stored
    kDecodeNumber,    // N, F
    kDecodeDate,      // D of 8 characters
    kDecodeLogical,   // L
    kDecodeInteger,   // I
    kDecodeCurrency,  // Y
    kDecodeDateTime,  // T
    kDecodeDouble,    // B of 8 bytes
    kDecodeMemo,      // M G W P: left alone when the memo texts are not asked for
};

}  // namespace

void Table::buildPlan() {
    m_utf8Forms = utf8Forms(m_codePage);
    m_plan.clear();
    m_plan.reserve(m_fields.size());
    for (const FieldInfo& f : m_fields) {
        FieldPlan p;
        p.offset = f.offset;
        p.width = static_cast<uint32_t>(f.width);
        p.decimals = static_cast<uint8_t>(f.decimals);
        if (f.nullBit >= 0) {
            p.nullByte = static_cast<uint32_t>(m_nullFlagsOffset) + static_cast<uint32_t>(f.nullBit / 8);
            p.nullMask = static_cast<uint8_t>(1u << (f.nullBit % 8));
        }
        if (p.width <= kShortText) p.window = fieldscan::TextMaps::windowOf(f.offset, static_cast<size_t>(f.width));
        switch (f.type) {
            case 'C': p.kind = f.isBinary() ? kDecodeRawText : kDecodeText; break;
            case 'N':
            case 'F':
                p.kind = kDecodeNumber;
                p.shortNumber = f.width <= 16 && f.decimals < f.width;
                break;
            case 'D': p.kind = f.width == 8 ? kDecodeDate : kDecodeGeneral; break;
            case 'L': p.kind = kDecodeLogical; break;
            case 'I': p.kind = f.width >= 4 ? kDecodeInteger : kDecodeGeneral; break;
            case 'Y': p.kind = f.width >= 8 ? kDecodeCurrency : kDecodeGeneral; break;
            case 'T': p.kind = f.width >= 8 ? kDecodeDateTime : kDecodeGeneral; break;
            case 'B': p.kind = f.width == 8 ? kDecodeDouble : kDecodeMemo; break;  // else a classic binary memo
            default: p.kind = f.isMemo() ? kDecodeMemo : kDecodeGeneral; break;
        }
        p.index = static_cast<uint32_t>(m_plan.size());
        m_plan.push_back(p);
    }
    // Texts first, then numbers, then the rest: decodeFlat reads each group
    // in a loop of its own, without a choice to make for each field.
    auto group = [](const FieldPlan& p) {
        return p.kind == kDecodeText || p.kind == kDecodeRawText ? 0 : p.kind == kDecodeNumber ? 1 : 2;
    };
    m_scratch.declined.reserve(m_plan.size());
    std::stable_sort(m_plan.begin(), m_plan.end(),
                     [&](const FieldPlan& a, const FieldPlan& b) { return group(a) < group(b); });
    m_textsEnd = static_cast<size_t>(
        std::find_if(m_plan.begin(), m_plan.end(), [&](const FieldPlan& p) { return group(p) > 0; }) -
        m_plan.begin());
    m_numbersEnd = static_cast<size_t>(
        std::find_if(m_plan.begin(), m_plan.end(), [&](const FieldPlan& p) { return group(p) > 1; }) -
        m_plan.begin());
}

Status Table::decodeRow(const Record& rec, std::vector<Value>& out, bool memoTexts) {
    if (rec.bytes.size() != m_recordLength)
        return {Code::kInvalidArgument, "Enregistrement d'une autre table"};
    GARDALIS_RETURN_IF_ERROR(decodeFlatBytes(rec.bytes.data(), rec.recno, &rec, m_scratch.row, memoTexts, m_scratch));
    valuesOf(m_scratch.row, out);
    return {};
}

Status Table::decodeRow(const RecordView& rec, std::vector<Value>& out, bool memoTexts) {
    if (rec.bytes.size() != m_recordLength)
        return {Code::kInvalidArgument, "Enregistrement d'une autre table"};
    GARDALIS_RETURN_IF_ERROR(decodeFlatBytes(rec.bytes.data(), rec.recno, nullptr, m_scratch.row, memoTexts, m_scratch));
    valuesOf(m_scratch.row, out);
    return {};
}

void Table::valuesOf(const FlatRow& row, std::vector<Value>& out) {
    out.resize(static_cast<size_t>(row.size()));
    for (int i = 0; i < row.size(); ++i)
        if (row.kind(i) != FlatRow::Kind::kMemoRef) row.valueInto(i, out[static_cast<size_t>(i)]);
}

Status Table::decodeFlat(const Record& rec, FlatRow& out, bool memoTexts) {
    if (rec.bytes.size() != m_recordLength)
        return {Code::kInvalidArgument, "Enregistrement d'une autre table"};
    return decodeFlatBytes(rec.bytes.data(), rec.recno, &rec, out, memoTexts, m_scratch);
}

Status Table::decodeFlat(const RecordView& rec, FlatRow& out, bool memoTexts) {
    if (rec.bytes.size() != m_recordLength)
        return {Code::kInvalidArgument, "Enregistrement d'une autre table"};
    return decodeFlatBytes(rec.bytes.data(), rec.recno, nullptr, out, memoTexts, m_scratch);
}

Status Table::decodeFlatBytes(const char* bytes, uint32_t recno, const Record* rec, FlatRow& out,
                              bool memoTexts, RowScratch& scratch) {
    using Kind = FlatRow::Kind;
    // Held in locals: the stores into the cells could otherwise alias them.
    const FieldPlan* const plan = m_plan.data();
    const size_t count = m_plan.size();
    const CodePage codePage = m_codePage;
    const size_t length = m_recordLength;
    // The record between padding (the words read around its fields stay
    // inside), then room for its texts converted (three bytes at most for
    // one) and the slack of decodeTextTo.
    constexpr size_t kPad = fieldscan::kReachBack;
    const size_t room = kPad + length + kPad + 3 * length + 32;
    if (out.m_buffer.size() < room) out.m_buffer.resize(room, '\0');
    char* buffer = out.m_buffer.data();
    fieldscan::copyRecord(buffer + kPad, bytes, length);
    const char* const row = buffer + kPad;  // read there: in this cache line now, padded
    size_t used = kPad + length + kPad;
    out.m_recno = recno;
    out.m_deleted = bytes[0] == '*';
    out.m_cells.resize(count);
    FlatRow::Cell* const cells = out.m_cells.data();
    // The fields the fast readers decline are read by valueInto once the
    // others are done (it may move the buffer that `row` points into).
    std::vector<uint32_t>& declined = scratch.declined;
    declined.clear();
    const bool nullable = m_nullFlagsOffset >= 0;
    auto isNull = [&](const FieldPlan& f) {
        return nullable && f.nullMask != 0 && (static_cast<unsigned char>(row[f.nullByte]) & f.nullMask) != 0;
    };
    // The usual cases, without a status each: the same values as valueInto.
    if (m_textsEnd > 0) scratch.textMaps.make(row, length);
    for (size_t i = 0; i < m_textsEnd; ++i) {
        const FieldPlan& f = plan[i];
        FlatRow::Cell& c = cells[f.index];
        if (isNull(f)) {
            c.kind = Kind::kNull;
            continue;
        }
        const char* p = row + f.offset;
        const fieldscan::TextExtent e = f.width <= kShortText ? scratch.textMaps.extent(f.window)
                                                              : scratch.textMaps.extent(f.offset, f.width);
        c.kind = Kind::kText;
        c.b = static_cast<uint32_t>(e.length);
        if (f.kind == kDecodeRawText || e.ascii) {
            c.a = static_cast<int64_t>(kPad + f.offset);  // as stored, in the record's copy
        } else {
            c.a = static_cast<int64_t>(used);
            const size_t written = f.width <= kShortText
                                       ? fieldscan::convertRuns(m_utf8Forms, p, e.length, e.high, buffer + used)
                                       : decodeTextTo(codePage, p, e.length, buffer + used);
            c.b = static_cast<uint32_t>(written);
            used += written;
        }
    }
    for (size_t i = m_textsEnd; i < m_numbersEnd; ++i) {
        const FieldPlan& f = plan[i];
        FlatRow::Cell& c = cells[f.index];
        const char* p = row + f.offset;
        int64_t units = 0;
        const bool read = f.shortNumber ? fieldscan::shortDecimal(p, f.width, f.decimals, &units)
                                        : fieldscan::plainDecimal(p, f.width, f.decimals, &units);
        if (!read || isNull(f)) {
            declined.push_back(static_cast<uint32_t>(i));
            continue;
        }
        c.kind = Kind::kDecimal;
        c.a = units;
        c.b = f.decimals;
    }
    for (size_t i = m_numbersEnd; i < count; ++i) {
        const FieldPlan& f = plan[i];
        FlatRow::Cell& c = cells[f.index];
        const char* p = row + f.offset;
        if (isNull(f)) {
            c.kind = Kind::kNull;
            continue;
        }
        switch (f.kind) {
            case kDecodeDate: {
                int32_t jdn = 0;
                if (fieldscan::load64(p) != fieldscan::kEightBlanks && !fieldscan::julianDay(p, &jdn)) break;
                c.kind = Kind::kDate;
                c.a = jdn;
                continue;
            }
            case kDecodeLogical:
                c.kind = Kind::kLogical;
                c.a = (p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y');
                continue;
            case kDecodeInteger:
                c.kind = Kind::kInteger;
                c.a = static_cast<int32_t>(le32(p));
                continue;
            case kDecodeCurrency:
                c.kind = Kind::kDecimal;
                c.a = static_cast<int64_t>(uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32);
                c.b = 4;
                continue;
            case kDecodeDateTime: {
                const auto jdn = static_cast<int32_t>(le32(p));
                c.kind = Kind::kDateTime;
                c.a = jdn > 0 ? jdn : 0;
                c.b = le32(p + 4);
                continue;
            }
            case kDecodeDouble:
                c.kind = Kind::kDouble;
                std::memcpy(&c.a, p, 8);
                continue;
            case kDecodeMemo: {
                if (memoTexts) break;
                // A pointer we cannot read counts as a memo: reading it reports the damage.
                const int64_t pointer = memoPointer(p, static_cast<int>(f.width));
                c.kind = Kind::kMemoRef;
                c.a = pointer < 0 ? int64_t(UINT32_MAX) : pointer;
                continue;
            }
            default:
                break;
        }
        declined.push_back(static_cast<uint32_t>(i));
    }
    return declined.empty() ? Status{} : decodeSlowCells(bytes, recno, rec, out, used, scratch);
}

// The fields of a row the fast readers declined (memo texts, unusual
// numbers and dates, NULL numbers, other types), read by valueInto: a view
// is copied into a record once for the row.
Status Table::decodeSlowCells(const char* bytes, uint32_t recno, const Record* rec, FlatRow& out, size_t used,
                              RowScratch& scratch) {
    using Kind = FlatRow::Kind;
    for (uint32_t i : scratch.declined) {
        const FieldPlan& f = m_plan[i];
        FlatRow::Cell& c = out.m_cells[f.index];
        if (!rec) {
            scratch.viewCopy.recno = recno;
            scratch.viewCopy.bytes.assign(bytes, m_recordLength);
            scratch.viewCopy.pendingMemos.clear();
            rec = &scratch.viewCopy;
        }
        Value& v = scratch.value;
        GARDALIS_RETURN_IF_ERROR(valueInto(*rec, static_cast<int>(f.index), v));
        if (const auto* s = std::get_if<std::string>(&v)) {
            if (out.m_buffer.size() < used + s->size()) out.m_buffer.resize(used + s->size() + 4 * m_recordLength);
            std::memcpy(out.m_buffer.data() + used, s->data(), s->size());
            c.kind = Kind::kText;
            c.a = static_cast<int64_t>(used);
            c.b = static_cast<uint32_t>(s->size());
            used += s->size();
        } else if (const auto* d = std::get_if<Decimal>(&v)) {
            c.kind = Kind::kDecimal;
            c.a = d->units();
            c.b = static_cast<uint32_t>(d->scale());
        } else if (const auto* date = std::get_if<Date>(&v)) {
            c.kind = Kind::kDate;
            c.a = date->julianDay();
        } else if (const auto* b = std::get_if<bool>(&v)) {
            c.kind = Kind::kLogical;
            c.a = *b;
        } else if (const auto* n = std::get_if<int32_t>(&v)) {
            c.kind = Kind::kInteger;
            c.a = *n;
        } else if (const auto* x = std::get_if<double>(&v)) {
            c.kind = Kind::kDouble;
            std::memcpy(&c.a, x, 8);
        } else if (const auto* t = std::get_if<DateTime>(&v)) {
            c.kind = Kind::kDateTime;
            c.a = t->date.julianDay();
            c.b = static_cast<uint32_t>(t->milliseconds);
        } else {
            c.kind = Kind::kNull;
        }
    }
    return {};
}

Status Table::valueInto(const Record& rec, int field, Value& out) {
    if (field < 0 || field >= fieldCount())
        return {Code::kNotFound, "Champ " + std::to_string(field + 1) + " inexistant dans « " + m_path + " »"};
    if (rec.bytes.size() != m_recordLength)
        return {Code::kInvalidArgument, "Enregistrement d'une autre table"};
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    if (f.nullBit >= 0) {
        auto byte = static_cast<unsigned char>(
            rec.bytes[static_cast<size_t>(m_nullFlagsOffset) + static_cast<size_t>(f.nullBit / 8)]);
        if (byte & (1u << (f.nullBit % 8))) {
            out = std::monostate{};
            return {};
        }
    }
    // The record's size was checked: the field lies inside it.
    std::string_view raw(rec.bytes.data() + f.offset, static_cast<size_t>(f.width));
    auto text = [&]() -> std::string& {
        if (!std::holds_alternative<std::string>(out)) out = std::string();
        auto& s = std::get<std::string>(out);
        s.clear();
        return s;
    };
    switch (f.type) {
        case 'C': {
            size_t n = raw.size();
            // Padding eight spaces at a time first: wide text fields are mostly padding.
            for (uint64_t w; n >= 8 && (std::memcpy(&w, raw.data() + n - 8, 8), w == 0x2020202020202020u);) n -= 8;
            while (n > 0 && (raw[n - 1] == ' ' || raw[n - 1] == '\0')) --n;
            auto& s = text();
            if (f.isBinary()) s.assign(raw.substr(0, n));
            else decodeText(m_codePage, raw.substr(0, n), s);
            return {};
        }
        case 'V':
        case 'Q': {
            size_t n = raw.size();
            if (f.lengthBit >= 0) {
                auto byte = static_cast<unsigned char>(
                    rec.bytes[static_cast<size_t>(m_nullFlagsOffset) + static_cast<size_t>(f.lengthBit / 8)]);
                if (byte & (1u << (f.lengthBit % 8))) n = std::min<size_t>(static_cast<unsigned char>(raw.back()), n - 1);
            }
            auto& s = text();
            if (f.type == 'Q' || f.isBinary()) s.assign(raw.substr(0, n));
            else decodeText(m_codePage, rtrim(raw.substr(0, n)), s);
            return {};
        }
        case 'N':
        case 'F': {
            auto d = Decimal::parse(raw);
            if (!d) {
                // Some writers use exponent notation in F fields.
                std::string t(raw);
                char* end = nullptr;
                double x = std::strtod(t.c_str(), &end);
                bool ok = end && end != t.c_str();
                while (ok && *end == ' ') ++end;
                if (!ok || *end != '\0')
                    return {Code::kDamaged, "Valeur numérique illisible « " + rtrim(raw) +
                                                " » dans le champ " + fieldLabel(f) +
                                                ", enregistrement " + std::to_string(rec.recno) +
                                                " de « " + m_path + " »"};
                double scaled = x;
                for (int i = 0; i < f.decimals && i <= Decimal::kMaxScale; ++i) scaled *= 10;
                // Beyond 64-bit units (or NaN, or more decimals than a Decimal holds): refused.
                if (!(scaled > -9.2e18 && scaled < 9.2e18) || f.decimals > Decimal::kMaxScale)
                    return {Code::kDamaged, "Valeur numérique hors limites « " + rtrim(raw) +
                                                " » dans le champ " + fieldLabel(f) +
                                                ", enregistrement " + std::to_string(rec.recno) +
                                                " de « " + m_path + " »"};
                d = Decimal::fromUnits(static_cast<int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5),
                                       f.decimals);
            }
            if (d->scale() >= f.decimals) {  // as stored by the usual writers: nothing to rescale
                out = *d;
                return {};
            }
            auto r = d->rescaled(f.decimals);
            out = r ? *r : *d;
            return {};
        }
        case 'D': {
            auto d = Date::parseDbf(raw);
            if (!d) {
                if (raw == "00000000") {
                    out = Date();
                    return {};
                }
                return {Code::kDamaged, "Date illisible « " + std::string(raw) + " » dans le champ " +
                                            fieldLabel(f) + ", enregistrement " +
                                            std::to_string(rec.recno) + " de « " + m_path + " »"};
            }
            out = *d;
            return {};
        }
        case 'L': {
            char c = raw[0];
            out = (c == 'T' || c == 't' || c == 'Y' || c == 'y');
            return {};
        }
        case 'I':
            if (raw.size() < 4) return damaged("champ entier trop court");
            out = static_cast<int32_t>(le32(raw.data()));
            return {};
        case 'Y': {
            if (raw.size() < 8) return damaged("champ monétaire trop court");
            uint64_t u = uint64_t(le32(raw.data())) | uint64_t(le32(raw.data() + 4)) << 32;
            out = Decimal::fromUnits(static_cast<int64_t>(u), 4);
            return {};
        }
        case 'T': {
            if (raw.size() < 8) return damaged("champ date-heure trop court");
            int32_t jdn = static_cast<int32_t>(le32(raw.data()));
            DateTime t;
            t.date = jdn > 0 ? Date::fromJulianDay(jdn) : Date();
            t.milliseconds = static_cast<int32_t>(le32(raw.data() + 4));
            out = t;
            return {};
        }
        case 'B':
            if (f.width == 8) {
                double d;
                std::memcpy(&d, raw.data(), 8);
                out = d;
                return {};
            }
            [[fallthrough]];  // classic B: a binary memo
        case 'M':
        case 'G':
        case 'W':
        case 'P': {
            auto data = memoBytes(rec, field);
            if (!data) return data.status();
            auto& s = text();
            if (f.type == 'M' && !f.isBinary()) decodeText(m_codePage, *data, s);
            else s = std::move(*data);
            return {};
        }
        default: {
            auto& s = text();
            s.assign(raw);
            return {};
        }
    }
}

Status Table::setValue(Record& rec, int field, const Value& v) {
    if (field < 0 || field >= fieldCount())
        return {Code::kNotFound, "Champ " + std::to_string(field + 1) + " inexistant dans « " + m_path + " »"};
    if (rec.bytes.size() != m_recordLength)
        return {Code::kInvalidArgument, "Enregistrement d'une autre table"};
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    if (!f.isWritable())
        return {Code::kUnsupported, "Le champ " + fieldLabel(f) + " (type " + std::string(1, f.type) +
                                        ") se lit mais ne s'écrit pas"};
    char* p = &rec.bytes[f.offset];
    auto width = static_cast<size_t>(f.width);
    auto mismatch = [&]() {
        return Status{Code::kInvalidArgument,
                      "Valeur d'un autre type pour le champ " + fieldLabel(f) + " (type " +
                          std::string(1, f.type) + ")"};
    };
    if (f.nullBit >= 0) {
        auto& byte = rec.bytes[static_cast<size_t>(m_nullFlagsOffset) + static_cast<size_t>(f.nullBit / 8)];
        byte = static_cast<char>(static_cast<unsigned char>(byte) & ~(1u << (f.nullBit % 8)));
    }
    // Text of a C or M field in the code page (binary fields: as given).
    auto storedText = [&](std::string& bytes) -> Status {
        if (std::holds_alternative<std::monostate>(v)) return {};
        const auto* s = std::get_if<std::string>(&v);
        if (!s) return mismatch();
        if (f.isBinary()) {
            bytes = *s;
            return {};
        }
        Status st = encodeText(m_codePage, *s, bytes);
        if (!st) return {st.code(), st.message() + " (champ " + fieldLabel(f) + ")"};
        return {};
    };
    switch (f.type) {
        case 'C': {
            std::string bytes;
            GARDALIS_RETURN_IF_ERROR(storedText(bytes));
            if (bytes.size() > width)
                return {Code::kDoesNotFit, "Le texte « " + std::get<std::string>(v) +
                                               " » est trop long pour le champ " + fieldLabel(f) +
                                               " (" + std::to_string(width) + " caractères au plus)"};
            bytes.resize(width, ' ');
            std::memcpy(p, bytes.data(), width);
            return {};
        }
        case 'N':
        case 'F': {
            Decimal d;
            if (std::holds_alternative<std::monostate>(v)) d = Decimal();
            else if (const auto* x = std::get_if<Decimal>(&v)) d = *x;
            else if (const auto* i = std::get_if<int32_t>(&v)) d = Decimal::fromInt(*i);
            else return mismatch();
            auto text = d.format(f.width, f.decimals);
            if (!text)
                return {Code::kDoesNotFit, text.status().message() + " (champ " + fieldLabel(f) + ")"};
            std::memcpy(p, text->data(), width);
            return {};
        }
        case 'D': {
            Date d;
            if (std::holds_alternative<std::monostate>(v)) d = Date();
            else if (const auto* x = std::get_if<Date>(&v)) d = *x;
            else return mismatch();
            std::string t = d.toDbf();
            std::memcpy(p, t.data(), 8);
            return {};
        }
        case 'L': {
            bool b = false;
            if (std::holds_alternative<std::monostate>(v)) b = false;
            else if (const auto* x = std::get_if<bool>(&v)) b = *x;
            else return mismatch();
            *p = b ? 'T' : 'F';
            return {};
        }
        case 'M': {
            if (!m_memo) return damaged("pas de fichier mémo");
            std::string bytes;
            GARDALIS_RETURN_IF_ERROR(storedText(bytes));
            for (auto& pm : rec.pendingMemos)
                if (pm.field == field) {
                    pm.bytes = std::move(bytes);
                    return {};
                }
            rec.pendingMemos.push_back({field, std::move(bytes)});
            return {};
        }
        default:
            return mismatch();
    }
}

// ---------------------------------------------------------------- current record

Status Table::goTo(uint32_t recno) {
    Record r;
    GARDALIS_RETURN_IF_ERROR(readRecord(recno, r));
    m_current = std::move(r);
    m_eof = false;
    return {};
}

Status Table::goTop() {
    GARDALIS_RETURN_IF_ERROR(refresh());
    m_current = Record();
    m_eof = true;
    for (uint32_t n = 1; n <= m_recordCount; ++n) {
        Record r;
        GARDALIS_RETURN_IF_ERROR(readRecord(n, r));
        if (m_showDeleted || !r.deleted()) {
            m_current = std::move(r);
            m_eof = false;
            return {};
        }
    }
    return {};
}

Status Table::skip() {
    if (m_eof) return {};
    GARDALIS_RETURN_IF_ERROR(refresh());
    for (uint32_t n = m_current.recno + 1; n <= m_recordCount; ++n) {
        Record r;
        GARDALIS_RETURN_IF_ERROR(readRecord(n, r));
        if (m_showDeleted || !r.deleted()) {
            m_current = std::move(r);
            return {};
        }
    }
    m_current = Record();
    m_eof = true;
    return {};
}

Result<Value> Table::get(std::string_view name) {
    int i = fieldIndex(name);
    if (i < 0)
        return Status{Code::kNotFound, "Champ « " + std::string(name) + " » inexistant dans « " + m_path + " »"};
    return get(i);
}

Status Table::set(int field, const Value& v) {
    if (m_current.recno == 0)
        return {Code::kRecordOutOfRange, "Aucun enregistrement courant dans « " + m_path + " »"};
    Record r = m_current;
    GARDALIS_RETURN_IF_ERROR(setValue(r, field, v));
    GARDALIS_RETURN_IF_ERROR(writeRecord(r));
    m_current = std::move(r);
    return {};
}

Status Table::set(std::string_view name, const Value& v) {
    int i = fieldIndex(name);
    if (i < 0)
        return {Code::kNotFound, "Champ « " + std::string(name) + " » inexistant dans « " + m_path + " »"};
    return set(i, v);
}

Status Table::appendBlank() {
    Record r = blankRecord();
    GARDALIS_RETURN_IF_ERROR(appendRecord(r));
    m_current = std::move(r);
    m_eof = false;
    return {};
}

Status Table::markDeleted(bool deleted) {
    if (m_current.recno == 0)
        return {Code::kRecordOutOfRange, "Aucun enregistrement courant dans « " + m_path + " »"};
    return setDeleted(m_current.recno, deleted);
}

// ---------------------------------------------------------------- locks

uint64_t Table::headerLockOffset() const {
    return (m_tableFlags & kFlagIndex) ? kIndexedLockBase : kPlainLockBase;
}

uint64_t Table::recordLockOffset(uint32_t recno) const {
    if (m_tableFlags & kFlagIndex) return kIndexedLockBase - recno;
    return kPlainLockBase + m_headerLength + uint64_t(recno - 1) * m_recordLength;
}

Status Table::lockRecord(uint32_t recno) {
    GARDALIS_RETURN_IF_ERROR(requireWritable("le verrouillage"));
    Status st = m_file->lock(recordLockOffset(recno), 1, LockKind::kExclusive, false);
    if (st.code() == Code::kLocked)
        return {Code::kLocked, "L'enregistrement " + std::to_string(recno) + " de « " + m_path +
                                   " » est en cours de modification par un autre utilisateur"};
    return st;
}

Status Table::unlockRecord(uint32_t recno) { return m_file->unlock(recordLockOffset(recno), 1); }

Status Table::lockHeader() {
    if (m_headerLockDepth > 0) {
        ++m_headerLockDepth;
        return {};
    }
    GARDALIS_RETURN_IF_ERROR(m_file->lock(headerLockOffset(), 1, LockKind::kExclusive, true));
    m_headerLockDepth = 1;
    return {};
}

Status Table::unlockHeader() {
    if (m_headerLockDepth == 0) return {};
    if (--m_headerLockDepth > 0) return {};
    return m_file->unlock(headerLockOffset(), 1);
}

// ---------------------------------------------------------------- rewrites

std::vector<FieldSpec> Table::fieldSpecs() const {
    std::vector<FieldSpec> specs;
    for (const auto& f : m_fields) specs.push_back({f.name, f.type, f.width, f.decimals});
    return specs;
}

namespace {

// Text of a value for a conversion to C(n).
std::string conversionText(const Value& v) {
    if (const auto* d = std::get_if<Date>(&v)) return d->isEmpty() ? std::string() : d->toDbf();
    return toDisplayText(v);
}

}  // namespace

Status Table::pack() {
    return rewrite(fieldSpecs(), true);
}

Status Table::addField(const FieldSpec& spec) {
    if (fieldIndex(spec.name) >= 0)
        return {Code::kInvalidArgument, "Le champ « " + spec.name + " » existe déjà dans « " + m_path + " »"};
    auto specs = fieldSpecs();
    specs.push_back(spec);
    return rewrite(specs, false);
}

Status Table::renameField(std::string_view from, std::string_view to) {
    int i = fieldIndex(from);
    if (i < 0)
        return {Code::kNotFound, "Champ « " + std::string(from) + " » inexistant dans « " + m_path + " »"};
    if (fieldIndex(to) >= 0 && fieldIndex(to) != i)
        return {Code::kInvalidArgument, "Le champ « " + std::string(to) + " » existe déjà dans « " + m_path + " »"};
    auto specs = fieldSpecs();
    specs[static_cast<size_t>(i)].name = lowerAscii(to);
    return rewrite(specs, false);
}

Status Table::alterToChar(std::string_view name, int width) {
    int i = fieldIndex(name);
    if (i < 0)
        return {Code::kNotFound, "Champ « " + std::string(name) + " » inexistant dans « " + m_path + " »"};
    auto specs = fieldSpecs();
    specs[static_cast<size_t>(i)].type = 'C';
    specs[static_cast<size_t>(i)].width = width;
    specs[static_cast<size_t>(i)].decimals = 0;
    return rewrite(specs, false);
}

// Copies field `j` of `src` into field `i` of `dst` (a record of `shape`),
// converting between types; memo values are copied into `memo`.
Status Table::copyConverted(const Record& src, int j, Table& shape, Record& dst, int i,
                            MemoFile* memo) {
    const FieldInfo& from = m_fields[static_cast<size_t>(j)];
    const FieldInfo& to = shape.m_fields[static_cast<size_t>(i)];
    auto width = static_cast<size_t>(to.width);
    if (from.isMemo() && to.isMemo()) {
        auto data = memoBytes(src, j);
        if (!data) return data.status();
        auto block = memo->write(*data, 0, from.type == 'G' ? 2 : 1);
        if (!block) return block.status();
        putMemoPointer(&dst.bytes[to.offset], to.width, *block);
        return {};
    }
    if (from.type == to.type && from.width == to.width && from.decimals == to.decimals) {
        std::memcpy(&dst.bytes[to.offset], &src.bytes[from.offset], width);
        return {};
    }
    if (to.type == 'C') {
        // Stored bytes as they are for texts and memos, the value's text otherwise.
        std::string bytes;
        if (from.type == 'C') {
            bytes = rtrim(rawField(src, j));
        } else if (from.isMemo()) {
            auto data = memoBytes(src, j);
            if (!data) return data.status();
            bytes = std::move(*data);
        } else {
            auto v = value(src, j);
            if (!v) return v.status();
            GARDALIS_RETURN_IF_ERROR(encodeText(m_codePage, conversionText(*v), bytes));
        }
        if (bytes.size() > width) bytes.resize(width);
        bytes.resize(width, ' ');
        std::memcpy(&dst.bytes[to.offset], bytes.data(), width);
        return {};
    }
    if (to.isMemo()) return {};  // nothing sensible to carry over
    auto v = value(src, j);
    if (!v) return v.status();
    return shape.setValue(dst, i, *v);
}

// Rewrites the whole table (and its memo file) into temporary files, then
// puts them in place together through a journal (crash-safe). Fields of
// the new layout take the values of the old fields at the same place (the
// changes only add fields at the end, rename or retype); a field of
// another type or width is converted (to C: its text, cut to the width).
Status Table::rewrite(const std::vector<FieldSpec>& newFieldsIn, bool dropDeleted) {
    GARDALIS_RETURN_IF_ERROR(requireExclusive("la réécriture"));
    if (m_nullFlagsOffset >= 0)
        return {Code::kUnsupported, "Réécriture impossible : la table « " + m_path +
                                        " » a des champs pouvant être NULL"};
    uint8_t newType = m_type;
    std::vector<FieldSpec> newFields = newFieldsIn;
    bool memo = anyMemo(newFields);
    if (memo && newType == kTypeClassic) newType = kTypeFoxOld;  // a memo file of blocks, 10-digit pointers
    for (auto& f : newFields) {
        // Memo pointers keep the width of the variant; other fields keep their place.
        GARDALIS_RETURN_IF_ERROR(normalizeSpec(f, newType));
    }
    std::vector<int> source(newFields.size(), -1);
    for (size_t i = 0; i < newFields.size() && i < m_fields.size(); ++i) source[i] = static_cast<int>(i);

    uint8_t flags = m_tableFlags;
    if (isFoxFamily(newType)) flags = memo ? (flags | kFlagMemo) : (flags & ~kFlagMemo);
    std::string backlink;
    if (hasBacklink(m_type)) {
        size_t at = kHeaderSize + kDescriptorSize * (m_fields.size() + (m_nullFlagsOffset >= 0 ? 1 : 0)) + 1;
        if (at + kBacklinkSize <= m_headerBytes.size()) backlink = m_headerBytes.substr(at, kBacklinkSize);
    }
    if (backlink.empty()) backlink.assign(kBacklinkSize, '\0');

    std::string tmpPath = m_path + ".tmp";
    std::string finalMemo;
    std::string tmpMemo;
    std::unique_ptr<MemoFile> newMemo;
    if (memo) {
        auto existing = findFileAnyCase(m_fs, withExtension(m_path, memoExtension(newType)));
        finalMemo = existing ? *existing : withExtension(m_path, memoExtension(newType));
        tmpMemo = finalMemo + ".tmp";
        MemoKind kind = *memoKindOf(newType);
        uint32_t bs = m_memo && m_memo->kind() == kind ? m_memo->blockSize() : (kind == MemoKind::kBlocks ? 64 : 512);
        auto mf = m_fs.open(tmpMemo, OpenMode::kCreate);
        if (!mf) return mf.status();
        Status started = (*mf)->write(0, MemoFile::emptyImage(kind, bs));
        auto adopted = started ? MemoFile::adopt(std::move(*mf), kind) : Result<std::unique_ptr<MemoFile>>(started);
        if (!adopted) {
            mf->reset();
            m_fs.discard(tmpMemo);
            return adopted.status();
        }
        newMemo = std::move(*adopted);
        newMemo->beginBulk();
    }
    auto tf = m_fs.open(tmpPath, OpenMode::kCreate);
    if (!tf) {
        newMemo.reset();
        if (!tmpMemo.empty()) m_fs.discard(tmpMemo);
        return tf.status();
    }
    std::unique_ptr<File> out = std::move(*tf);

    // A scratch description of the new layout, to encode values into it.
    std::string header = encodeHeader(newType, flags, m_codePageMark, 0, newFields, backlink);
    std::unique_ptr<Table> shape(new Table(m_fs, tmpPath, OpenOptions{Access::kExclusive, false}));
    GARDALIS_RETURN_IF_ERROR(shape->parseHeader(header, ~uint64_t(0) >> 1));
    shape->m_codePage = m_codePage;
    shape->m_utf8Forms = m_utf8Forms;

    uint32_t count = 0;
    uint64_t pos = header.size();
    std::string buffer;
    Status failed;
    Status scanned = scan([&](const Record& src) {
        if (dropDeleted && src.deleted()) return true;
        Record dst = shape->blankRecord();
        dst.bytes[0] = src.bytes[0];
        for (size_t i = 0; i < newFields.size() && failed.isOk(); ++i) {
            if (source[i] >= 0) failed = copyConverted(src, source[i], *shape, dst, static_cast<int>(i), newMemo.get());
        }
        if (!failed) return false;
        buffer += dst.bytes;
        ++count;
        if (buffer.size() >= kScanChunk) {
            failed = out->write(pos, buffer);
            pos += buffer.size();
            buffer.clear();
        }
        return failed.isOk();
    });
    if (failed.isOk()) failed = scanned;
    if (failed.isOk()) {
        buffer.push_back(kEndOfFile);
        failed = out->write(pos, buffer);
    }
    if (failed.isOk()) {
        header = encodeHeader(newType, flags, m_codePageMark, count, newFields, backlink);
        failed = out->write(0, header);
    }
    if (failed.isOk()) failed = out->sync();
    if (failed.isOk() && newMemo) {
        failed = newMemo->finishBulk();
        if (failed.isOk()) failed = newMemo->file().sync();
    }
    // Hold the new file exclusively before it takes the table's name.
    if (failed.isOk()) failed = out->lock(kOpenSentinel, 1, LockKind::kExclusive);
    if (!failed.isOk()) {
        out.reset();
        newMemo.reset();
        m_fs.discard(tmpPath);
        if (!tmpMemo.empty()) m_fs.discard(tmpMemo);
        return failed;
    }
    std::vector<std::pair<std::string, std::string>> renames{{tmpPath, m_path}};
    if (newMemo) renames.emplace_back(tmpMemo, finalMemo);
    std::string journal = m_path + ".journal";
    Status st = replaceFiles(m_fs, journal, renames);
    if (!st && !m_fs.exists(journal)) {
        // Not committed: the old files stay in use.
        out.reset();
        newMemo.reset();
        m_fs.discard(tmpPath);
        if (!tmpMemo.empty()) m_fs.discard(tmpMemo);
        return st;
    }
    m_memo.reset();
    GARDALIS_RETURN_IF_ERROR(reopenAfterRewrite(std::move(out)));
    if (!st) {
        // Committed with a rename left undone (finished at the next open):
        // go on with the new files, so that no later change is lost.
        m_memo = std::move(newMemo);
        return st;
    }
    newMemo.reset();
    return openMemo();
}

Status Table::reopenAfterRewrite(std::unique_ptr<File> newFile) {
    m_map = nullptr;  // the old file's mapping goes with it
    m_mappedRecords = 0;
    m_file = std::move(newFile);
    auto size = m_file->size();
    if (!size) return size.status();
    std::string head(kHeaderSize, '\0');
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(0, head.data(), kHeaderSize));
    uint32_t headerLength = le16(&head[kHeaderLenOffset]);
    head.resize(headerLength);
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(0, head.data(), headerLength));
    GARDALIS_RETURN_IF_ERROR(parseHeader(head, *size));
    updateMap();
    // Record numbers and fields changed: orders must be built again.
    m_index.reset();
    m_current = Record();
    m_eof = true;
    return {};
}

// ---------------------------------------------------------------- index

Status Table::buildIndex(bool keyedFirstField) {
    GARDALIS_RETURN_IF_ERROR(requireExclusive("la construction de l'index"));
    std::vector<TagBuild> tags;
    std::vector<int> fieldOf;
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldInfo& f = field(i);
        if (f.isMemo() || !isIndexableType(f.type) || keyLength(f.type, f.width) == 0) continue;
        if (f.type == 'B' && f.width != 8) continue;  // a classic binary memo
        TagBuild t;
        t.name = f.name;
        t.key = TagKeySpec{f.type, f.width, f.decimals};
        t.candidate = keyedFirstField && i == 0;
        t.keyExpression = f.name;
        t.keys = KeyList(keyLength(f.type, f.width));
        t.keys.reserve(recordCount());
        tags.push_back(std::move(t));
        fieldOf.push_back(i);
    }
    GARDALIS_RETURN_IF_ERROR(scan([&](const Record& r) {
        for (size_t t = 0; t < tags.size(); ++t) {
            const FieldInfo& f = field(fieldOf[t]);
            writeKey(f.type, f.width, rawField(r, fieldOf[t]), tags[t].keys.addSlot(r.recno));
        }
        return true;
    }));
    auto existing = findFileAnyCase(m_fs, withExtension(m_path, ".cdx"));
    std::string path = existing ? *existing : indexPathOf(m_path);
    m_index.reset();
    IndexBuildOptions options;
    options.tablePath = m_path;
    options.codePage = m_codePage;
    GARDALIS_RETURN_IF_ERROR(CompoundIndex::rebuild(m_fs, path, tags, options));
    if (isFoxFamily(m_type) && !(m_tableFlags & kFlagIndex)) {
        // The flag tells other programs of the family to open the index with the table.
        char flags = static_cast<char>(m_tableFlags | kFlagIndex);
        GARDALIS_RETURN_IF_ERROR(m_file->write(kFlagsOffset, &flags, 1));
        m_tableFlags = static_cast<uint8_t>(flags);
        m_headerBytes[kFlagsOffset] = flags;
    }
    auto index = openTableIndex(*this);
    if (!index) return index.status();
    m_index = std::move(*index);
    m_indexStatus = Status();
    return {};
}

}  // namespace gardalis::xbase
