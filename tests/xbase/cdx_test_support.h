// Helpers of the compound index tests: file images laid out byte by byte
// from the format description, independently of the engine's encoder, and
// small conveniences around CompoundIndex.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/bytes.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/memory_file.h"

namespace gardalis::test::cdx {

constexpr uint32_t kPage = 512;
constexpr uint32_t kNone = 0xFFFFFFFF;

inline void le16(std::string& b, size_t at, uint32_t v) { xbase::putLe16(&b[at], v); }
inline void le32(std::string& b, size_t at, uint32_t v) { xbase::putLe32(&b[at], v); }
inline void be32(std::string& b, size_t at, uint32_t v) { xbase::putBe32(&b[at], v); }

// A file image being laid out page by page.
class Image {
public:
    explicit Image(size_t pages) : m_bytes(pages * kPage, '\0') {}
    std::string& bytes() { return m_bytes; }
    void grow(size_t pages) { m_bytes.resize(m_bytes.size() + pages * kPage, '\0'); }

    // A tag header (two pages) at `at`.
    void tagHeader(uint32_t at, uint32_t root, int keyLength, uint8_t options, const std::string& expr,
                   bool descending = false, uint8_t signature = 1, const std::string& collation = "",
                   const std::string& forExpr = "") {
        le32(m_bytes, at + 0, root);
        le16(m_bytes, at + 12, static_cast<uint32_t>(keyLength));
        m_bytes[at + 14] = static_cast<char>(options);
        m_bytes[at + 15] = static_cast<char>(signature);
        for (size_t i = 0; i < collation.size() && i < 8; ++i) m_bytes[at + 494 + i] = collation[i];
        le16(m_bytes, at + 502, descending ? 1 : 0);
        le16(m_bytes, at + 504, static_cast<uint32_t>(expr.size() + 1));
        le16(m_bytes, at + 506, static_cast<uint32_t>(forExpr.size() + 1));
        le16(m_bytes, at + 508, 0);
        le16(m_bytes, at + 510, static_cast<uint32_t>(expr.size() + 1));
        std::memcpy(&m_bytes[at + 512], expr.data(), expr.size());
        std::memcpy(&m_bytes[at + 512 + expr.size() + 1], forExpr.data(), forExpr.size());
    }

    // An interior node: entries of (key, recno, child).
    struct Branch {
        std::string key;
        uint32_t recno;
        uint32_t child;
    };
    void interior(uint32_t at, uint16_t attributes, uint32_t left, uint32_t right,
                  const std::vector<Branch>& entries) {
        le16(m_bytes, at + 0, attributes);
        le16(m_bytes, at + 2, static_cast<uint32_t>(entries.size()));
        le32(m_bytes, at + 4, left);
        le32(m_bytes, at + 8, right);
        size_t p = at + 12;
        for (const auto& e : entries) {
            std::memcpy(&m_bytes[p], e.key.data(), e.key.size());
            be32(m_bytes, p + e.key.size(), e.recno);
            be32(m_bytes, p + e.key.size() + 4, e.child);
            p += e.key.size() + 8;
        }
    }

    // A leaf whose entries give their counts explicitly: `fresh` are the
    // bytes stored for the key (after `dup` shared bytes, before `trl` fill).
    struct Item {
        std::string fresh;
        uint32_t recno;
        int dup;
        int trl;
    };
    // S, R and the bit counts are given, so shapes our writer never makes
    // (S = 3 where 2 would do, R + D + T = 8S) can be written.
    void leaf(uint32_t at, uint16_t attributes, uint32_t left, uint32_t right, int entrySize, int recBits,
              int countBits, const std::vector<Item>& items, uint8_t gapByte = 0) {
        le16(m_bytes, at + 0, attributes);
        le16(m_bytes, at + 2, static_cast<uint32_t>(items.size()));
        le32(m_bytes, at + 4, left);
        le32(m_bytes, at + 8, right);
        uint32_t recMask = recBits >= 32 ? 0xFFFFFFFFu : (1u << recBits) - 1;
        le32(m_bytes, at + 14, recMask);
        m_bytes[at + 18] = static_cast<char>((1 << countBits) - 1);
        m_bytes[at + 19] = static_cast<char>((1 << countBits) - 1);
        m_bytes[at + 20] = static_cast<char>(recBits);
        m_bytes[at + 21] = static_cast<char>(countBits);
        m_bytes[at + 22] = static_cast<char>(countBits);
        m_bytes[at + 23] = static_cast<char>(entrySize);
        size_t pos = at + kPage;
        for (size_t i = 0; i < items.size(); ++i) {
            const auto& it = items[i];
            uint64_t e = uint64_t(it.recno) | (uint64_t(it.dup) << recBits) |
                         (uint64_t(it.trl) << (recBits + countBits));
            for (int k = 0; k < entrySize; ++k)
                m_bytes[at + 24 + i * static_cast<size_t>(entrySize) + static_cast<size_t>(k)] =
                    static_cast<char>(e >> (8 * k));
            pos -= it.fresh.size();
            std::memcpy(&m_bytes[pos], it.fresh.data(), it.fresh.size());
        }
        size_t entriesEnd = at + 24 + items.size() * static_cast<size_t>(entrySize);
        le16(m_bytes, at + 12, static_cast<uint32_t>(pos - entriesEnd));
        for (size_t p = entriesEnd; p < pos; ++p) m_bytes[p] = static_cast<char>(gapByte);
    }

private:
    std::string m_bytes;
};

// An index over bytes in memory.
inline xbase::Result<std::unique_ptr<xbase::CompoundIndex>> openBytes(
    std::string bytes, const xbase::IndexOpenOptions& options = {}) {
    xbase::IndexOpenOptions o = options;
    auto file = std::make_unique<xbase::MemoryFile>("essai.cdx", std::move(bytes));
    return xbase::CompoundIndex::open(std::move(file), o);
}

// Every (key, recno) of a tag in stored order, through the cursor.
inline xbase::Result<std::vector<std::pair<std::string, uint32_t>>> readAll(xbase::CompoundIndex& index,
                                                                           int tag) {
    std::vector<std::pair<std::string, uint32_t>> out;
    xbase::IndexCursor c(index, tag);
    auto more = c.first();
    while (more && *more) {
        out.emplace_back(std::string(c.key()), c.recno());
        more = c.next();
    }
    if (!more) return more.status();
    return out;
}

// The same, backwards from the last entry.
inline xbase::Result<std::vector<std::pair<std::string, uint32_t>>> readAllBackward(
    xbase::CompoundIndex& index, int tag) {
    std::vector<std::pair<std::string, uint32_t>> out;
    xbase::IndexCursor c(index, tag);
    auto more = c.last();
    while (more && *more) {
        out.emplace_back(std::string(c.key()), c.recno());
        more = c.prev();
    }
    if (!more) return more.status();
    return out;
}

// Fixed-width character key.
inline std::string ckey(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

}  // namespace gardalis::test::cdx
