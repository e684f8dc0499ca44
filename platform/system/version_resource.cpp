/*
 * Reads the version strings of a Windows executable from its bytes, without loading it as a
 * program. readHeaders() finds the sections and the resource table, versionBlock() walks the
 * resource tree to the version data, readNode() parses that block into a tree of nodes, and
 * interpret() chooses a string table and fills the result. Offsets and sizes come from the file
 * itself, so they are checked against the bytes at hand before they are followed. The image and
 * the nodes hold views, not copies, so the bytes must stay in place until the parse is over.
 */
#include "platform/system/version_resource.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <vector>

namespace gardalis::system {

namespace {

// -- the executable image's layout
constexpr size_t kDosNewHeaderOffset = 0x3C;  // 32-bit offset of the "PE\0\0" header
constexpr size_t kCoffHeaderSize = 20;        // after the 4-byte signature
constexpr size_t kCoffSectionCount = 2;       // within the COFF header
constexpr size_t kCoffOptionalSize = 16;
constexpr uint16_t kMagic32 = 0x10B;
constexpr uint16_t kMagic64 = 0x20B;
constexpr size_t kDirCount32 = 92;  // NumberOfRvaAndSizes, 32-bit optional header
// The 64-bit header widens five fields by 4 bytes and drops one of 4 bytes, so the count lies 5 *
// 4 - 4 = 16 bytes further on.
constexpr size_t kDirCount64 = 108;
constexpr size_t kResourceDirectory = 2;  // index of the resource table among the data directories
constexpr size_t kDataDirectorySize = 8;  // RVA, size
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kSectionVirtualSize = 8;
constexpr size_t kSectionVirtualAddress = 12;
constexpr size_t kSectionRawSize = 16;
constexpr size_t kSectionRawOffset = 20;
constexpr uint16_t kMaxSections = 96;
// -- the resource tree
constexpr size_t kResDirHeaderSize = 16;
constexpr size_t kResDirNamedCount = 12;
constexpr size_t kResDirIdCount = 14;
constexpr size_t kResEntrySize = 8;
constexpr uint32_t kResSubdirectory = 0x80000000u;
constexpr uint32_t kResTypeVersion = 16;
constexpr size_t kResDataEntrySize = 16;  // RVA, size, code page, reserved
constexpr size_t kMaxEntries = 4096;
// -- the version block's nodes
constexpr size_t kNodeHeaderSize = 6;  // wLength, wValueLength, wType
constexpr int kMaxNodeDepth = 4;       // root, StringFileInfo, table, string
constexpr uint32_t kFixedSignature = 0xFEEF04BDu;

// Reads little-endian: the bytes 0B 01 give 0x010B. The casts to uint8_t keep a byte of 0x80 or
// more from being sign-extended where char is signed. Neither this nor u32() checks bounds, so
// callers must do so first, mostly with fits().
uint16_t u16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                                 (static_cast<uint8_t>(b[at + 1]) << 8));
}
uint32_t u32(std::string_view b, size_t at) {
    return u16(b, at) | (static_cast<uint32_t>(u16(b, at + 2)) << 16);
}
// Written with a subtraction because at + len could wrap around for a huge offset. The first test
// keeps the subtraction itself from wrapping.
bool fits(std::string_view b, size_t at, size_t len) {
    return at <= b.size() && len <= b.size() - at;
}

// Virtual addresses are relative to the loaded image, raw offsets to the start of the file;
// Image::span() translates between the two.
struct Section {
    uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

struct Image {
    std::string_view bytes;
    std::vector<Section> sections;
    uint32_t resourceRva = 0;
    uint32_t resourceSize = 0;

    // The bytes at `rva` that lie in the file, inside the raw data of the
    // section holding it, at most `len` of them.
    std::optional<std::string_view> span(uint32_t rva, size_t len) const {
        for (const Section& s : sections) {
            // Either size can be the larger one: raw data is padded to the file's alignment, while
            // a virtual size can include a zero-filled tail that the file does not store.
            const uint32_t extent = std::max(s.virtualSize, s.rawSize);
            if (rva < s.virtualAddress || rva - s.virtualAddress >= extent) continue;
            const size_t within = rva - s.virtualAddress;
            // With a section at address 0x3000 and raw offset 0x1200, the address 0x3010 lies 0x10
            // within it and so at 0x1210 in the file.
            const size_t at = size_t(s.rawOffset) + within;
            // An address in the zero-filled tail, or past the end of a shortened file, has no
            // bytes to give.
            if (within >= s.rawSize || at >= bytes.size()) return std::nullopt;
            const size_t available = std::min<size_t>(s.rawSize - within, bytes.size() - at);
            return bytes.substr(at, std::min(len, available));
        }
        return std::nullopt;
    }
    // Exactly `len` bytes at `rva`, or nothing.
    std::optional<std::string_view> exact(uint32_t rva, size_t len) const {
        auto s = span(rva, len);
        if (!s || s->size() != len) return std::nullopt;
        return s;
    }
};

// The data directories and the section table of the image; false when it
// is no 32- or 64-bit image with a resource table.
bool readHeaders(std::string_view b, Image& image) {
    // The test covers the first 0x3C + 4 = 64 bytes, so the offset of the new header can be read
    // right after it.
    if (!fits(b, 0, kDosNewHeaderOffset + 4) || b.substr(0, 2) != "MZ") return false;
    const size_t pe = u32(b, kDosNewHeaderOffset);
    // The length 4 is given because a view made from the literal alone would end at its first NUL.
    if (!fits(b, pe, 4 + kCoffHeaderSize) || b.substr(pe, 4) != std::string_view("PE\0\0", 4))
        return false;
    const size_t coff = pe + 4;
    const uint16_t sectionCount = u16(b, coff + kCoffSectionCount);
    const size_t optionalSize = u16(b, coff + kCoffOptionalSize);
    const size_t opt = coff + kCoffHeaderSize;
    // The optional header must hold at least the two bytes of the magic number that is read next.
    if (sectionCount == 0 || sectionCount > kMaxSections || !fits(b, opt, optionalSize) ||
        optionalSize < 2)
        return false;
    const uint16_t magic = u16(b, opt);
    if (magic != kMagic32 && magic != kMagic64) return false;
    const size_t countAt = magic == kMagic32 ? kDirCount32 : kDirCount64;
    const size_t dirs = countAt + 4;
    // This comes to 96 + 2 * 8 = 112 for a 32-bit image and 112 + 16 = 128 for a 64-bit one,
    // counted from the optional header.
    const size_t resource = dirs + kResourceDirectory * kDataDirectorySize;
    // The header must be long enough to hold the resource entry and must also declare it: a count
    // of 2 covers only the indexes 0 and 1.
    if (optionalSize < resource + kDataDirectorySize || u32(b, opt + countAt) <= kResourceDirectory)
        return false;
    image.resourceRva = u32(b, opt + resource);
    image.resourceSize = u32(b, opt + resource + 4);
    // The section table begins where the optional header ends by its stated size, not at a fixed
    // offset.
    const size_t table = opt + optionalSize;
    if (!fits(b, table, size_t(sectionCount) * kSectionHeaderSize)) return false;
    for (size_t i = 0; i < sectionCount; ++i) {
        const size_t s = table + i * kSectionHeaderSize;
        image.sections.push_back({u32(b, s + kSectionVirtualAddress),
                                  u32(b, s + kSectionVirtualSize), u32(b, s + kSectionRawOffset),
                                  u32(b, s + kSectionRawSize)});
    }
    image.bytes = b;
    // On false the image may be partly filled and must not be used.
    return image.resourceRva != 0 && image.resourceSize != 0;
}

// One level of the resource tree: the entry wanted there (the version
// type at the first level, the first entry below), as a tree-relative
// offset and whether it is a subdirectory.
struct Entry {
    uint32_t offset;
    bool subdirectory;
};

std::optional<Entry> pickEntry(std::string_view tree, uint32_t dirOffset, bool wantVersionType) {
    if (!fits(tree, dirOffset, kResDirHeaderSize)) return std::nullopt;
    const size_t named = u16(tree, dirOffset + kResDirNamedCount);
    const size_t ids = u16(tree, dirOffset + kResDirIdCount);
    // The two counts could add up to 131070, so the search is capped. An entry past the cap is not
    // found.
    const size_t count = std::min(named + ids, kMaxEntries);
    for (size_t i = 0; i < count; ++i) {
        const size_t e = dirOffset + kResDirHeaderSize + i * kResEntrySize;
        if (!fits(tree, e, kResEntrySize)) return std::nullopt;
        const uint32_t name = u32(tree, e);
        const uint32_t target = u32(tree, e + 4);
        // Named entries come first, and their name field is an offset to a text. The index test
        // keeps such an offset from being mistaken for type 16.
        if (wantVersionType && (i < named || name != kResTypeVersion)) continue;
        // The top bit tells the kind and the rest is the offset: 0x80000018 is a subdirectory at
        // 0x18.
        return Entry{target & ~kResSubdirectory, (target & kResSubdirectory) != 0};
    }
    return std::nullopt;
}

// The bytes of the version block: type 16, its first name, its first
// language. Each directory is visited once, so a tree that loops ends.
std::optional<std::string_view> versionBlock(const Image& image) {
    // span() is enough here: a table whose stated size runs past its section is read as far as it
    // goes, and later offsets are checked against what was found.
    auto span = image.span(image.resourceRva, image.resourceSize);
    if (!span) return std::nullopt;
    const std::string_view tree = *span;
    std::set<uint32_t> visited;
    uint32_t dir = 0;
    for (int level = 0; level < 3; ++level) {
        if (!visited.insert(dir).second) return std::nullopt;
        auto entry = pickEntry(tree, dir, level == 0);
        if (!entry) return std::nullopt;
        // The first two levels must lead to another directory, and the third to a data entry.
        if (level < 2) {
            if (!entry->subdirectory) return std::nullopt;
            dir = entry->offset;
            continue;
        }
        if (entry->subdirectory || !fits(tree, entry->offset, kResDataEntrySize))
            return std::nullopt;
        // Unlike the offsets inside the tree, this address is relative to the image, so the data
        // is looked up through the sections again. exact() refuses a block that is cut short.
        const uint32_t dataRva = u32(tree, entry->offset);
        const uint32_t dataSize = u32(tree, entry->offset + 4);
        if (dataSize < kNodeHeaderSize) return std::nullopt;
        return image.exact(dataRva, dataSize);
    }
    return std::nullopt;
}

// -- UTF-16 to UTF-8, control characters dropped, up to a NUL.
void appendUtf8(std::string& out, uint32_t c) {
    // Tabs and line breaks are dropped along with the other control characters, so values come out
    // as a single line.
    if (c < 0x20 || c == 0x7F) return;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // For "é", 0xE9, the high bits give 0xC0 | 3 = 0xC3 and the low six give 0x80 | 0x29 =
        // 0xA9.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Reads UTF-16LE from `at` up to a NUL or `end`; `at` moves past the NUL.
std::string utf16(std::string_view b, size_t& at, size_t end) {
    std::string out;
    // An odd last byte is ignored. `end` must not lie past the view, since u16() does not check.
    while (at + 2 <= end) {
        uint32_t c = u16(b, at);
        at += 2;
        if (c == 0) break;
        if (c >= 0xD800 && c < 0xDC00 && at + 2 <= end && u16(b, at) >= 0xDC00 &&
            u16(b, at) < 0xE000) {
            // A surrogate pair joins into one character: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (u16(b, at) - 0xDC00);
            at += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            // Half a pair cannot be written as UTF-8, so the replacement character takes its
            // place.
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. readNode() counts offsets from the start
// of the version block, so the alignment is relative to that and not to the file.
size_t align4(size_t at) {
    return (at + 3) & ~size_t(3);
}

// Keys and texts are copies, but `binary` points into the version block, so a node must not
// outlive the bytes it was read from.
struct Node {
    std::string key;
    std::string text;         // text nodes: the value
    std::string_view binary;  // binary nodes: the value's bytes
    std::vector<Node> children;
};

// The node at `at` (its extent bounded by `limit`), or nullopt when its
// length is shorter than its header or runs past its parent.
std::optional<Node> readNode(std::string_view b, size_t at, size_t limit, int depth) {
    // The depth limit bounds the recursion whatever the nesting in the data. The header test
    // against `limit` also makes sure that limit - at below cannot wrap.
    if (depth > kMaxNodeDepth || !fits(b, at, kNodeHeaderSize) || at + kNodeHeaderSize > limit)
        return std::nullopt;
    const size_t length = u16(b, at);
    const size_t valueLength = u16(b, at + 2);
    const bool isText = u16(b, at + 4) == 1;
    if (length < kNodeHeaderSize || length > limit - at) return std::nullopt;
    const size_t end = at + length;
    Node node;
    size_t pos = at + kNodeHeaderSize;
    node.key = utf16(b, pos, end);
    // The value starts at the next multiple of 4 after the key's NUL. In a node at 0 the key
    // "Translation" ends at 6 + 24 = 30, so its value starts at 32. Padding may run past a short
    // node, hence the cap at its end.
    const size_t value = std::min(align4(pos), end);
    // Text values state their length in 16-bit units and binary ones in bytes, so only the former
    // is doubled. The result also tells where the children start.
    const size_t valueBytes = std::min(isText ? valueLength * 2 : valueLength, end - value);
    if (isText) {
        // Up to the NUL or the node's end: the value length may lie.
        size_t v = value;
        node.text = utf16(b, v, end);
    } else {
        node.binary = b.substr(value, valueBytes);
    }
    for (size_t child = align4(value + valueBytes); child < end;) {
        auto c = readNode(b, child, end, depth + 1);
        // A malformed child ends the list, but the children read before it are kept.
        if (!c) break;
        // A node that was read has a length of at least 6, so the position moves forward on each
        // round and the loop ends.
        child = align4(child + u16(b, child));
        node.children.push_back(std::move(*c));
    }
    return node;
}

// Folds only the letters A to Z, so the result does not depend on the locale.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Only the low 16 bits are written, with leading zeros: 0x40C gives "040C".
std::string hex4(uint32_t v) {
    static const char* digits = "0123456789ABCDEF";
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4) out[size_t(i)] = digits[v & 0xF];
    return out;
}

// The comparison respects case, unlike that of table and string keys. The pointer is valid as long
// as the node and its list of children are left unchanged.
const Node* childNamed(const Node& node, std::string_view key) {
    for (const Node& c : node.children)
        if (c.key == key) return &c;
    return nullptr;
}

// The translations of VarFileInfo, as eight hex digits each.
std::vector<std::string> translations(const Node& root) {
    std::vector<std::string> out;
    const Node* vars = childNamed(root, "VarFileInfo");
    const Node* list = vars ? childNamed(*vars, "Translation") : nullptr;
    if (!list) return out;
    // Each translation is a language and a code page of two bytes each: 0C 04 B0 04 gives
    // "040C04B0", the form that string tables use as their key. A remainder of fewer than four
    // bytes is ignored.
    for (size_t at = 0; at + 4 <= list->binary.size(); at += 4)
        out.push_back(hex4(u16(list->binary, at)) + hex4(u16(list->binary, at + 2)));
    return out;
}

// The first translation whose string table exists, else the first table.
const Node* chooseTable(const Node& strings, const std::vector<std::string>& wanted) {
    // The outer loop runs over the translations, so their order decides when several tables match.
    for (const std::string& code : wanted)
        for (const Node& table : strings.children)
            if (equalsNoCase(table.key, code)) return &table;
    return strings.children.empty() ? nullptr : &strings.children.front();
}

std::string valueOf(const Node& string) {
    if (!string.text.empty() || string.binary.empty()) return string.text;
    size_t at = 0;  // a string stored as binary: still UTF-16
    return utf16(string.binary, at, string.binary.size());
}

// The language is the first four hex digits: "040C04B0" gives 0x040C. A character that is no hex
// digit counts as 0.
uint16_t languageOf(std::string_view code) {
    uint16_t id = 0;
    for (size_t i = 0; i < 4 && i < code.size(); ++i) {
        const char c = code[i];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 0;
        id = uint16_t(id * 16 + d);
    }
    return id;
}

std::optional<VersionInfo> interpret(const Node& root) {
    if (root.key != "VS_VERSION_INFO") return std::nullopt;
    // The signature is checked only when the root has a value of four bytes or more, so a block
    // without the fixed part is still read for its strings.
    if (root.binary.size() >= 4 && u32(root.binary, 0) != kFixedSignature) return std::nullopt;
    const Node* strings = childNamed(root, "StringFileInfo");
    const std::vector<std::string> wanted = translations(root);
    const Node* table = strings ? chooseTable(*strings, wanted) : nullptr;
    if (!table) return std::nullopt;
    VersionInfo info;
    for (int e = 0; e < kVersionElementCount; ++e) {
        const std::string_view key = versionKey(VersionElement(e));
        if (key.empty()) continue;
        // The first string with the key wins; a key the table does not have leaves its element
        // untouched.
        for (const Node& s : table->children)
            if (equalsNoCase(s.key, key)) {
                info.elements[size_t(e)] = valueOf(s);
                break;
            }
    }
    // When a translation matches the table's key, its upper-case spelling is reported: a table
    // "040c04b0" becomes "040C04B0". Otherwise the table's own key stands, even if no translation
    // names it.
    std::string code = table->key;
    for (const std::string& w : wanted)
        if (equalsNoCase(w, code)) code = w;
    info[VersionElement::kTranslation] = code;
    info[VersionElement::kLanguage] = languageName(languageOf(code));
    return info;
}

}  // namespace

// The enum's value is the index, so the texts must stay in the order of VersionElement, and `e`
// must be below kVersionElementCount since it is not checked.
std::string_view versionKey(VersionElement e) {
    static constexpr std::string_view kKeys[kVersionElementCount] = {"Comments",
                                                                     "CompanyName",
                                                                     "FileDescription",
                                                                     "FileVersion",
                                                                     "InternalName",
                                                                     "LegalCopyright",
                                                                     "LegalTrademarks",
                                                                     "OriginalFilename",
                                                                     "PrivateBuild",
                                                                     "ProductName",
                                                                     "ProductVersion",
                                                                     "SpecialBuild",
                                                                     "OLESelfRegister",
                                                                     "",
                                                                     ""};
    return kKeys[static_cast<size_t>(e)];
}

std::optional<VersionInfo> readVersionResource(std::string_view bytes) {
    Image image;
    if (!readHeaders(bytes, image)) return std::nullopt;
    auto block = versionBlock(image);
    if (!block) return std::nullopt;
    // The block is a single root node; bytes after its stated length are not looked at.
    auto root = readNode(*block, 0, block->size(), 0);
    if (!root) return std::nullopt;
    return interpret(*root);
}

std::optional<VersionInfo> readVersionResourceOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg() gives -1 and is caught here as well. The upper limit is tested before the
    // buffer is made, so an oversized file costs no memory.
    if (size <= 0 || uint64_t(size) > kMaxExecutableBytes) return std::nullopt;
    std::string bytes(size_t(size), '\0');
    in.seekg(0);
    // A file that became shorter since its size was taken fails here instead of being parsed with
    // zeros at its end.
    if (!in.read(bytes.data(), size)) return std::nullopt;
    return readVersionResource(bytes);
}

std::string languageName(uint16_t id) {
    static const std::pair<uint16_t, const char*> kNames[] = {
        {0x0000, "Langue neutre"},
        {0x0007, "Allemand"},
        {0x0009, "Anglais"},
        {0x000C, "Français"},
        {0x0403, "Catalan"},
        {0x0404, "Chinois (Taïwan)"},
        {0x0405, "Tchèque"},
        {0x0406, "Danois"},
        {0x0407, "Allemand (Allemagne)"},
        {0x0408, "Grec"},
        {0x0409, "Anglais (États-Unis)"},
        {0x040A, "Espagnol (traditionnel)"},
        {0x040B, "Finnois"},
        {0x040C, "Français (France)"},
        {0x040E, "Hongrois"},
        {0x0410, "Italien (Italie)"},
        {0x0411, "Japonais"},
        {0x0412, "Coréen"},
        {0x0413, "Néerlandais (Pays-Bas)"},
        {0x0414, "Norvégien (bokmål)"},
        {0x0415, "Polonais"},
        {0x0416, "Portugais (Brésil)"},
        {0x0419, "Russe"},
        {0x041D, "Suédois"},
        {0x041F, "Turc"},
        {0x0804, "Chinois (RPC)"},
        {0x0807, "Allemand (Suisse)"},
        {0x0809, "Anglais (Royaume-Uni)"},
        {0x080C, "Français (Belgique)"},
        {0x0816, "Portugais (Portugal)"},
        {0x0C0A, "Espagnol (moderne)"},
        {0x0C0C, "Français (Canada)"},
        {0x100C, "Français (Suisse)"},
        {0x140C, "Français (Luxembourg)"},
    };
    // Only an exact match gives a name. 0x0C07 does not fall back to the entry of its main
    // language 0x0007 but gives "Langue 0x0C07".
    for (const auto& [code, name] : kNames)
        if (code == id) return name;
    return "Langue 0x" + hex4(id);
}

}  // namespace gardalis::system
