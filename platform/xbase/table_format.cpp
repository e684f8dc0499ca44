// The table's header and field descriptors: reading them, and the one
// encoder of the tables we write.
#include <algorithm>
#include <ctime>

#include "platform/xbase/table_format.h"

namespace gardalis::xbase {

using namespace dbf;

namespace dbf {

// A memo field's block number: 4 bytes LE, or 10 digits right-aligned
// (blank for no memo) in the older variants.
void putMemoPointer(char* p, int width, uint32_t block) {
    // Only the 4-byte form is binary. Any other width is written as text, so a width of 10 gives
    // digits.
    if (width == 4) {
        putLe32(p, block);
        return;
    }
    // Block 0 leaves the digits empty, so the field becomes all blanks. Block 123 in a width of 10
    // becomes seven blanks then "123". The subtraction below is unsigned, so the width must hold
    // the digits; ten are enough for the largest 32-bit block number.
    std::string digits = block ? std::to_string(block) : std::string();
    std::string text(static_cast<size_t>(width) - digits.size(), ' ');
    text += digits;
    std::memcpy(p, text.data(), static_cast<size_t>(width));
}

// Gate for parseHeader: a type byte not listed here is refused before the rest of the header is
// interpreted.
bool knownType(uint8_t type) {
    switch (type) {
        case kTypeFoxBase:
        case kTypeClassic:
        case kTypeClassicMemo:
        case kTypeClassicMemo2:
        case kTypeFoxOld:
        case kTypeFox:
        case kTypeFoxAutoInc:
        case kTypeFoxVarchar:
            return true;
        default:
            return false;
    }
}

// The types known to knownType that carry no memo file, kTypeFoxBase and kTypeClassic, also end in
// the kUnsupported status, so callers must test the result before using the kind.
Result<MemoKind> memoKindOf(uint8_t type) {
    switch (type) {
        case kTypeClassicMemo: return MemoKind::kDbt1;
        case kTypeClassicMemo2: return MemoKind::kDbt2;
        case kTypeFoxOld:
        case kTypeFox:
        case kTypeFoxAutoInc:
        case kTypeFoxVarchar: return MemoKind::kBlocks;
        default: return Status{Code::kUnsupported, "Type de table sans fichier mémo"};
    }
}

// Every type but the two classic memo ones gets kMemoExtension, even those memoKindOf refuses; the
// answer doesn't tell whether the table has memos.
const char* memoExtension(uint8_t type) {
    return (type == kTypeClassicMemo || type == kTypeClassicMemo2) ? kClassicMemoExtension : kMemoExtension;
}

// Width of a memo pointer in the record for the table variant.
int memoPointerWidth(uint8_t type) { return hasBacklink(type) ? 4 : 10; }

// Accepts both ways of storing the year, whatever the type. From 100 up the byte counts from 1900
// (124 gives 2024), below 80 it is taken as 20xx (24 gives 2024), and 80 to 99 as 19xx (95 gives
// 1995). Bytes that make no calendar date give a default Date rather than an error, so a bad date
// doesn't stop the table from opening.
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
    // tm_mon counts from 0, while the header stores months from 1, as headerDate reads them.
    p[1] = static_cast<char>(tm.tm_mon + 1);
    p[2] = static_cast<char>(tm.tm_mday);
}



// The limit of ten characters leaves room for the closing NUL in the descriptor's name. Only ASCII
// letters, digits and underscore pass, and a digit can't come first.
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
    // The spec is changed in place: encodeHeader sums and stores the widths as it finds them, so
    // specs should be normalized before they reach it.
    if (!validFieldName(f.name))
        return {Code::kInvalidArgument, "Nom de champ impossible : « " + f.name + " »"};
    switch (f.type) {
        case FieldType::kCharacter:
            if (f.width < 1 || f.width > 254)
                return {Code::kInvalidArgument, "Largeur impossible pour le champ " + f.name};
            f.decimals = 0;
            break;
        case FieldType::kNumeric:
        case FieldType::kFloat:
            // Decimals need two more places in the width, for the point and one digit before it: a
            // width of 5 takes at most 3 decimals, as in 9.999. With no decimals, a width of 1 is
            // enough.
            if (f.width < 1 || f.width > 20 || f.decimals < 0 ||
                (f.decimals > 0 && f.decimals > f.width - 2) || f.decimals > 15)
                return {Code::kInvalidArgument, "Largeur impossible pour le champ " + f.name};
            break;
        case FieldType::kDate: f.width = 8; f.decimals = 0; break;
        case FieldType::kLogical: f.width = 1; f.decimals = 0; break;
        // The caller's width is ignored for dates, logicals and memos; a memo's depends on the
        // table type, 4 or 10 bytes.
        case FieldType::kMemo: f.width = memoPointerWidth(type); f.decimals = 0; break;
        default:
            return {Code::kUnsupported,
                    std::string("Type de champ non pris en charge à la création : ") + f.type};
    }
    return {};
}

// One encode function for the header and descriptors of a table we write.
std::string encodeHeader(uint8_t type, uint8_t flags, uint8_t cpMark, uint32_t count,
                         const std::vector<FieldSpec>& fields, std::string_view backlink) {
    // The extra byte is the end mark after the last descriptor; the types with a backlink reserve
    // its space after that mark.
    size_t headerLength = kHeaderSize + kDescriptorSize * fields.size() + 1 +
                          (hasBacklink(type) ? kBacklinkSize : 0);
    // Filled with zeros, so whatever isn't set below, such as the rest of a short name, reads as
    // zero.
    std::string h(headerLength, '\0');
    h[kTypeOffset] = static_cast<char>(type);
    putHeaderDate(type, &h[kDateOffset]);
    putLe32(&h[kCountOffset], count);
    putLe16(&h[kHeaderLenOffset], static_cast<uint32_t>(headerLength));
    // Starts at 1 for the deletion mark that opens each record. Fields of widths 10 and 8 give a
    // record length of 19.
    uint32_t recordLength = 1;
    for (const auto& f : fields) recordLength += static_cast<uint32_t>(f.width);
    putLe16(&h[kRecordLenOffset], recordLength);
    h[kFlagsOffset] = static_cast<char>(flags);
    h[kCodePageOffset] = static_cast<char>(cpMark);
    uint32_t displacement = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        char* d = &h[kHeaderSize + i * kDescriptorSize];
        std::string name = upperAscii(fields[i].name);
        // At most kNameSize - 1 bytes are copied, which keeps a NUL at the end of the name. Names
        // are stored in upper case and come back in lower case through readDescriptor.
        std::memcpy(d, name.data(), std::min(name.size(), kNameSize - 1));
        d[kFieldTypeOffset] = fields[i].type;
        if (isFoxFamily(type)) putLe32(d + kDisplacementOffset, displacement);
        d[kWidthOffset] = static_cast<char>(fields[i].width);
        d[kDecimalsOffset] = static_cast<char>(fields[i].decimals);
        displacement += static_cast<uint32_t>(fields[i].width);
    }
    h[kHeaderSize + fields.size() * kDescriptorSize] = kDescriptorEnd;
    // A backlink of another size is left out and its space stays zero; the header length is the
    // same either way.
    if (hasBacklink(type) && backlink.size() == kBacklinkSize)
        std::memcpy(&h[kHeaderSize + fields.size() * kDescriptorSize + 1], backlink.data(),
                    kBacklinkSize);
    return h;
}

bool anyMemo(const std::vector<FieldSpec>& fields) {
    return std::any_of(fields.begin(), fields.end(), [](const FieldSpec& f) { return f.type == FieldType::kMemo; });
}

}  // namespace dbf

bool FieldInfo::isWritable() const {
    switch (type) {
        case FieldType::kCharacter:
        case FieldType::kNumeric:
        case FieldType::kFloat:
        case FieldType::kDate:
        case FieldType::kLogical:
            return true;
        case FieldType::kMemo:
            // The two pointer widths that putMemoPointer writes, binary and digits.
            return width == 4 || width == 10;
        default:
            return false;
    }
}

// Reads the header and descriptors of the open file, and maps its records.
Status Table::readHeader() {
    auto size = m_file->size();
    if (!size) return size.status();
    // A file shorter than the fixed header is read as far as it goes, then reported as damaged
    // instead of failing in the read.
    std::string head(std::min<uint64_t>(*size, kHeaderSize), '\0');
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(0, head.data(), head.size()));
    if (head.size() < kHeaderSize) return damaged("en-tête incomplet");
    uint32_t headerLength = le16(&head[kHeaderLenOffset]);
    // At least one byte must follow the fixed header, for the end mark, and the length must fit in
    // the file before the buffer grows to it.
    if (headerLength < kHeaderSize + 1 || headerLength > *size)
        return damaged("la longueur d'en-tête (" + std::to_string(headerLength) +
                       ") ne correspond pas à la taille du fichier");
    head.resize(headerLength);
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(0, head.data(), headerLength));
    // The size once the count is read: an append writes its record before
    // the count, so a writer appending meanwhile never makes it look short.
    size = m_file->size();
    if (!size) return size.status();
    GARDALIS_RETURN_IF_ERROR(parseHeader(head, *size));
    updateMap();
    return {};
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
    // The option applies only to a table whose mark is 0; any other mark decides the code page
    // itself.
    auto cp = m_codePageMark == 0 && m_options.unmarkedCodePage
                  ? Result<CodePage>(*m_options.unmarkedCodePage)
                  : codePageFromMark(m_codePageMark, m_path);
    if (!cp) return cp.status();
    m_codePage = *cp;
    // The order matters: the descriptors need the type and lengths set above, the flag bits need
    // the field list, and buildPlan needs the null bits and the code page. The record count and
    // header bytes are set only once every check has passed.
    GARDALIS_RETURN_IF_ERROR(parseDescriptors(head));
    GARDALIS_RETURN_IF_ERROR(checkCount(count, fileSize));
    GARDALIS_RETURN_IF_ERROR(assignFlagBits());
    buildPlan();
    m_recordCount = count;
    m_headerBytes = head;
    return {};
}

namespace {

FieldInfo readDescriptor(const char* d, uint8_t type, uint32_t offset) {
    FieldInfo f;
    // A name that fills all kNameSize bytes has no NUL, so the scan stops at that bound.
    size_t nameLen = 0;
    while (nameLen < kNameSize && d[nameLen] != '\0') ++nameLen;
    f.name = lowerAscii(std::string_view(d, nameLen));
    f.type = d[kFieldTypeOffset];
    // Read as unsigned, otherwise widths above 127 would turn negative.
    f.width = static_cast<unsigned char>(d[kWidthOffset]);
    f.decimals = static_cast<unsigned char>(d[kDecimalsOffset]);
    f.flags = isFoxFamily(type) ? static_cast<uint8_t>(d[kFieldFlagsOffset]) : 0;  // classic: garbage or zero
    f.offset = offset;
    return f;
}

}  // namespace

// The field descriptors up to their end mark; the record's length must be theirs.
Status Table::parseDescriptors(const std::string& head) {
    m_fields.clear();
    m_nullFlagsOffset = -1;
    m_nullFlagsWidth = 0;
    uint32_t offset = 1;
    size_t pos = kHeaderSize;
    for (;; pos += kDescriptorSize) {
        // The position is tested before the byte is read. The end mark may be the last byte of the
        // header, but a descriptor must fit in it whole.
        if (pos >= m_headerLength || (head[pos] != kDescriptorEnd && pos + kDescriptorSize > m_headerLength))
            return damaged("la liste des champs n'a pas de marque de fin");
        if (head[pos] == kDescriptorEnd) break;
        FieldInfo f = readDescriptor(&head[pos], m_type, offset);
        if (f.width == 0) return damaged("le champ « " + f.name + " » a une largeur nulle");
        offset += static_cast<uint32_t>(f.width);
        // Its width still counts in the offset, so the fields after it and the record length stay
        // right.
        if (f.type == FieldType::kNullFlags) {  // _NullFlags: a system field, not shown
            m_nullFlagsOffset = static_cast<int>(f.offset);
            m_nullFlagsWidth = f.width;
            continue;
        }
        if (f.name.empty()) return damaged("un champ n'a pas de nom");
        if ((f.type == FieldType::kMemo || f.type == FieldType::kGeneral) && f.width != 4 && f.width != 10)
            return damaged("le champ mémo « " + f.name + " » a une largeur impossible");
        m_fields.push_back(std::move(f));
    }
    if (m_fields.empty()) return damaged("aucun champ");
    // The offset has grown from 1 by each width, system field included, so here it is the length
    // the fields call for.
    if (offset != m_recordLength)
        return damaged("la longueur d'enregistrement (" + std::to_string(m_recordLength) +
                       ") ne correspond pas aux champs (" + std::to_string(offset) + ")");
    return {};
}

// Null and length bits of _NullFlags, handed out in field order.
Status Table::assignFlagBits() {
    if (m_nullFlagsOffset < 0) return {};
    int bit = 0;
    for (auto& f : m_fields) {
        // A nullable Varchar takes two bits, the null bit first. A nullable Character followed by
        // a nullable Varchar uses bit 0, then bits 1 and 2. buildPlan turns a bit into a byte and
        // a mask: bit 9 is mask 2 in the second byte.
        if (f.flags & kFieldNullable) f.nullBit = bit++;
        if (f.type == FieldType::kVarchar || f.type == FieldType::kVarbinary) f.lengthBit = bit++;
    }
    if (bit > m_nullFlagsWidth * 8) return damaged("le champ _NullFlags est trop court");
    return {};
}

Status Table::checkCount(uint32_t count, uint64_t fileSize) const {
    // Computed in 64 bits, since count times record length can exceed 32. A file longer than
    // needed is accepted: a header of 100 bytes and 3 records of 20 need at least 160.
    if (uint64_t(m_headerLength) + uint64_t(count) * m_recordLength <= fileSize) return {};
    return damaged("le nombre d'enregistrements (" + std::to_string(count) + ") dépasse la taille du fichier");
}

}  // namespace gardalis::xbase
