// Messages the engine gives in several places (tables, their rewrites,
// views), worded once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xbase/status.h"

namespace gardalis::xbase::messages {

// A record image whose length is not the table's.
inline Status recordOfAnotherTable() { return {Code::kInvalidArgument, "Enregistrement d'une autre table"}; }

inline Status recordOutOfRange(uint32_t recno, const std::string& path, uint32_t count) {
    return {Code::kRecordOutOfRange, "Enregistrement " + std::to_string(recno) + " hors limites dans « " + path +
                                         " » (" + std::to_string(count) + " enregistrements)"};
}

inline Status fieldNotFound(std::string_view name, const std::string& path) {
    return {Code::kNotFound, "Champ « " + std::string(name) + " » inexistant dans « " + path + " »"};
}

// A field by its place (0-based), named by its number.
inline Status fieldNotFound(int field, const std::string& path) {
    return {Code::kNotFound, "Champ " + std::to_string(field + 1) + " inexistant dans « " + path + " »"};
}

inline Status fieldExists(std::string_view name, const std::string& path) {
    return {Code::kInvalidArgument, "Le champ « " + std::string(name) + " » existe déjà dans « " + path + " »"};
}

// Another user holds the table while a rewrite of it is being finished.
inline Status tableBeingRewritten(const std::string& path) {
    return {Code::kAccessDenied, "Accès refusé : la table « " + path + " » est en cours de réécriture"};
}

// A candidate key (a record's reference) another record holds: 1884.
inline Status duplicateReference(std::string_view shown, std::string_view field, const std::string& path) {
    return {Code::kDuplicateKey, "Référence en double « " + std::string(shown) + " » dans le champ « " +
                                     std::string(field) + " » de la table « " + path + " »"};
}

// What a memo field of a table without a memo file is (damage).
constexpr const char* kNoMemoFile = "pas de fichier mémo";

}  // namespace gardalis::xbase::messages
