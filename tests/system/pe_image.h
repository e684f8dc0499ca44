// Small executable images made by the tests: a PE header (32 or 64 bits),
// one resource section whose virtual address differs from its file offset
// (so that a wrong address conversion reads the wrong bytes), a three-level
// resource tree and a version block built from string tables and a
// translation list. Faults are laid in on request.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gardalis::test {

struct PeSpec {
    struct StringTable {
        std::string key = "040C04E4";
        std::vector<std::pair<std::string, std::string>> strings;  // UTF-8
    };
    bool pe64 = false;
    std::vector<StringTable> tables;
    std::vector<std::pair<uint16_t, uint16_t>> translations;  // VarFileInfo; none when empty
    uint32_t resourceType = 16;                               // 16 is the version resource
    bool secondLevelLoops = false;                            // the name directory points at itself
    bool stringLengthsLie = false;  // string nodes claim a value far past their end
};

namespace pe_detail {

inline void put16(std::string& b, size_t at, uint32_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
inline void put32(std::string& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
inline void pad4(std::string& b) {
    while (b.size() % 4) b += '\0';
}
inline std::string utf16z(const std::string& utf8) {
    std::string out;
    const QString s = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    for (QChar c : s) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    out += std::string(2, '\0');
    return out;
}

// One node of the version block: header, key, value, children.
inline std::string node(const std::string& key, const std::string& value, bool text,
                        uint16_t valueLength, const std::vector<std::string>& children) {
    std::string b(6, '\0');
    b += utf16z(key);
    pad4(b);
    b += value;
    for (const std::string& c : children) {
        pad4(b);
        b += c;
    }
    put16(b, 0, uint32_t(b.size()));
    put16(b, 2, valueLength);
    put16(b, 4, text ? 1 : 0);
    return b;
}

inline std::string versionBlock(const PeSpec& spec) {
    std::vector<std::string> tables;
    for (const auto& t : spec.tables) {
        std::vector<std::string> strings;
        for (const auto& [k, v] : t.strings) {
            const std::string value = utf16z(v);
            const uint16_t words = spec.stringLengthsLie ? 0x7FFF : uint16_t(value.size() / 2);
            strings.push_back(node(k, value, true, words, {}));
        }
        tables.push_back(node(t.key, {}, true, 0, strings));
    }
    std::vector<std::string> top = {node("StringFileInfo", {}, true, 0, tables)};
    if (!spec.translations.empty()) {
        std::string pairs(spec.translations.size() * 4, '\0');
        for (size_t i = 0; i < spec.translations.size(); ++i) {
            put16(pairs, i * 4, spec.translations[i].first);
            put16(pairs, i * 4 + 2, spec.translations[i].second);
        }
        top.push_back(node("VarFileInfo", {}, true, 0,
                           {node("Translation", pairs, false, uint16_t(pairs.size()), {})}));
    }
    std::string fixed(52, '\0');
    put32(fixed, 0, 0xFEEF04BD);
    return node("VS_VERSION_INFO", fixed, false, 52, top);
}

}  // namespace pe_detail

inline std::string buildPe(const PeSpec& spec) {
    using namespace pe_detail;
    constexpr uint32_t kPe = 0x80, kRawOffset = 0x200, kRva = 0x3000;
    const uint32_t optSize = spec.pe64 ? 240 : 224;
    // The resource tree: three directories of one entry each, a data entry, the block.
    std::string tree(88, '\0');
    auto dir = [&](size_t at, uint32_t id, uint32_t target) {
        put16(tree, at + 14, 1);
        put32(tree, at + 16, id);
        put32(tree, at + 20, target);
    };
    dir(0, spec.resourceType, 0x80000000u | 24);
    dir(24, 1, 0x80000000u | (spec.secondLevelLoops ? 24 : 48));
    dir(48, 0x040C, 72);
    const std::string block = versionBlock(spec);
    put32(tree, 72, kRva + 88);
    put32(tree, 76, uint32_t(block.size()));
    tree += block;
    pad4(tree);

    std::string b(kRawOffset, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 0x3C, kPe);
    b.replace(kPe, 4, std::string("PE\0\0", 4));
    const uint32_t coff = kPe + 4, opt = coff + 20;
    put16(b, coff, spec.pe64 ? 0x8664 : 0x14C);
    put16(b, coff + 2, 1);
    put16(b, coff + 16, optSize);
    put16(b, opt, spec.pe64 ? 0x20B : 0x10B);
    const uint32_t countAt = spec.pe64 ? 108 : 92;
    put32(b, opt + countAt, 16);
    put32(b, opt + countAt + 4 + 16, kRva);
    put32(b, opt + countAt + 4 + 20, uint32_t(tree.size()));
    const uint32_t section = opt + optSize;
    b.replace(section, 5, std::string(".rsrc"));
    put32(b, section + 8, uint32_t(tree.size()));
    put32(b, section + 12, kRva);
    put32(b, section + 16, uint32_t(tree.size()));
    put32(b, section + 20, kRawOffset);
    return b + tree;
}

}  // namespace gardalis::test
