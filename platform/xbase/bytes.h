// Integers in stored bytes, little and big endian: the one reader and
// writer of every file format of the engine (tables, memo files, indexes,
// variable files). The pointers may be of any byte type and need no
// alignment; each fixed width is one load or store.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gardalis::xbase {

namespace bytes_detail {

template <class T>
T swapped(T v) {
    if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(v));
    else if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(v));
    else return static_cast<T>(__builtin_bswap64(v));
}

template <class T, std::endian order>
T load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (order != std::endian::native) v = swapped(v);
    return v;
}

template <class T, std::endian order>
void store(void* p, T v) {
    if constexpr (order != std::endian::native) v = swapped(v);
    std::memcpy(p, &v, sizeof v);
}

}  // namespace bytes_detail

inline uint16_t le16(const void* p) { return bytes_detail::load<uint16_t, std::endian::little>(p); }
inline uint32_t le32(const void* p) { return bytes_detail::load<uint32_t, std::endian::little>(p); }
inline uint64_t le64(const void* p) { return bytes_detail::load<uint64_t, std::endian::little>(p); }
inline uint16_t be16(const void* p) { return bytes_detail::load<uint16_t, std::endian::big>(p); }
inline uint32_t be32(const void* p) { return bytes_detail::load<uint32_t, std::endian::big>(p); }
inline uint64_t be64(const void* p) { return bytes_detail::load<uint64_t, std::endian::big>(p); }

// The 16-bit writers take the value as a uint32_t (the callers' counts and
// offsets): its high bytes are dropped.
inline void putLe16(void* p, uint32_t v) {
    bytes_detail::store<uint16_t, std::endian::little>(p, static_cast<uint16_t>(v));
}
inline void putLe32(void* p, uint32_t v) { bytes_detail::store<uint32_t, std::endian::little>(p, v); }
inline void putLe64(void* p, uint64_t v) { bytes_detail::store<uint64_t, std::endian::little>(p, v); }
inline void putBe16(void* p, uint32_t v) {
    bytes_detail::store<uint16_t, std::endian::big>(p, static_cast<uint16_t>(v));
}
inline void putBe32(void* p, uint32_t v) { bytes_detail::store<uint32_t, std::endian::big>(p, v); }
inline void putBe64(void* p, uint64_t v) { bytes_detail::store<uint64_t, std::endian::big>(p, v); }

// The first `n` bytes (at most 8) as an unsigned little-endian number.
inline uint64_t leN(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    uint64_t v = 0;
    for (size_t i = n; i-- > 0;) v = (v << 8) | b[i];
    return v;
}
// Writes the `n` low bytes of `v` (n at most 8), least significant first.
inline void putLeN(void* p, size_t n, uint64_t v) {
    auto* b = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace gardalis::xbase
