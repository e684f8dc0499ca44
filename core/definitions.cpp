/*
 * Holds the layout of all the tables in one list, written out in code. The list is built at the
 * first call that needs it and does not change afterwards, so pointers and views into it stay good
 * for the rest of the run. Lookups by name, the rebuild order and the counter list are all derived
 * from it. The order of the entries therefore matters, and so does that of the fields inside each:
 * the first field serves as key and as counter field.
 */
#include "core/definitions.h"

#include <algorithm>

namespace gardalis::core {
namespace {

using xbase::FieldSpec;

FieldSpec C(const char* name, int width) {
    return {name, 'C', width, 0};
}
// The width counts the whole number as text, point and decimals included: a width of 10 with 2
// decimals has room for 9999999.99.
FieldSpec N(const char* name, int width, int decimals) {
    return {name, 'N', width, decimals};
}
FieldSpec D(const char* name) {
    return {name, 'D', 8, 0};
}
FieldSpec L(const char* name) {
    return {name, 'L', 1, 0};
}
FieldSpec M(const char* name) {
    return {name, 'M', 4, 0};
}  // 4-byte block number

enum Key { kNoKey, kKeyed };
enum Numbering { kMaintainedOnly, kNumbersRows };

TableDef define(const char* name, Key key, const char* counter, Numbering numbering,
                std::vector<FieldSpec> fields) {
    TableDef t;
    t.name = name;
    t.keyed = key == kKeyed;
    // Derived from the field list so that the two cannot disagree. It has to run before the fields
    // are moved into `t` below.
    t.hasMemo =
        std::any_of(fields.begin(), fields.end(), [](const FieldSpec& f) { return f.type == 'M'; });
    t.counter = counter;
    t.counterNumbersRows = numbering == kNumbersRows;
    t.fields = std::move(fields);
    return t;
}

// A room's fields followed by its weekly planning: one logical per day and
// hour, day-major (lun8 ... lun18, mar8 ... sam18).
std::vector<FieldSpec> withPlanning(std::vector<FieldSpec> fields) {
    // Six days of eleven hours give 66 fields. The hour is not padded, so Monday runs lun8, lun9,
    // lun10 and on to lun18; code that looks up a slot must build the name the same way.
    static const char* const kDays[] = {"lun", "mar", "mer", "jeu", "ven", "sam"};
    constexpr int kFirstHour = 8;
    constexpr int kLastHour = 18;
    for (const char* day : kDays)
        for (int hour = kFirstHour; hour <= kLastHour; ++hour)
            fields.push_back({std::string(day) + std::to_string(hour), 'L', 1, 0});
    return fields;
}

// The order of these entries is also the order in which files are created and counters are
// written. A new field goes after the existing ones: put first, it would become the key or the
// counter field of its table.
std::vector<TableDef> buildTables() {
    std::vector<TableDef> all;
    all.push_back(
        define("categori", kKeyed, "", kMaintainedOnly, {C("categ", 4), C("design", 30)}));
    all.push_back(define(
        "composan", kKeyed, "nbcomp", kNumbersRows,
        {C("refmat", 4), C("typemat", 4), C("designmat", 50), M("comment"), C("marque", 4),
         C("refconstr", 20), C("reffour", 4), D("dachat"), N("pxmat", 10, 2), N("pxeuro", 10, 2),
         N("amortis", 2, 0), D("fingar"), C("reserve", 10), L("panne"), C("refpc", 4)}));
    all.push_back(define(
        "ctrmaint", kKeyed, "", kMaintainedOnly,
        {C("numcontrt", 20), C("detail", 30), C("numfour", 4), D("finmaint"), N("delaicontr", 4, 0),
         N("coutctrt", 10, 2), N("couteuro", 10, 2), D("datereglmt"), C("dureectrt", 15)}));
    all.push_back(
        define("fourniss", kKeyed, "nbfour", kNumbersRows,
               {C("reffour", 4),     C("nomfour", 30),    C("adrfour", 50),  C("villefour", 25),
                C("cpfour", 5),      N("bpfour", 5, 0),   C("telfour", 14),  C("faxfour", 14),
                C("typefour", 30),   C("emailfour", 100), C("apefour", 100), C("sexe1", 5),
                C("vendeur1", 25),   C("spec1", 25),      C("tel1", 14),     C("sexe2", 5),
                C("vendeur2", 25),   C("spec2", 25),      C("tel2", 14),     C("sexe3", 5),
                C("vendeur3", 25),   C("spec3", 25),      C("tel3", 14),     C("sexe4", 5),
                C("technicien", 25), C("tel4", 14),       N("remise", 5, 2), N("delai", 4, 0)}));
    all.push_back(
        define("instalog", kNoKey, "", kMaintainedOnly, {C("ref_log", 4), C("ref_matos", 4)}));
    all.push_back(
        define("logiciel", kKeyed, "nblog", kNumbersRows,
               {C("reflog", 4),       C("titre", 25),      C("version", 8),     C("support", 10),
                N("nbsupport", 3, 0), C("marque", 4),      C("numlicence", 10), C("typelicenc", 20),
                C("reffour", 4),      N("prix", 10, 2),    N("pxeuro", 10, 2),  D("datachat"),
                N("prixmaj", 10, 2),  N("majeuro", 10, 2), M("descriptio"),     D("datemaj"),
                C("protection", 20),  C("type", 4),        L("reseau"),         L("dispo")}));
    all.push_back(
        define("marques", kKeyed, "", kMaintainedOnly, {C("marque", 4), C("detail", 30)}));
    // Twenty fields with divers last. The rebuild takes a table of nineteen for one that lacks it
    // and adds it, so a change in the number of fields here also touches that test.
    all.push_back(
        define("materiel", kKeyed, "nbmat", kNumbersRows,
               {C("refmat", 4),     C("typemat", 4),      C("designmat", 50), C("marque", 4),
                C("refconstr", 20), C("reffour", 4),      D("dachat"),        N("pxmat", 10, 2),
                N("pxeuro", 10, 2), N("amortis", 2, 0),   D("fingar"),        C("refmaint", 20),
                C("numsalle", 6),   C("utilisateu", 4),   L("panne"),         N("ram", 6, 0),
                C("typram", 20),    N("barrettes", 2, 0), C("sysexpl", 50),   M("divers")}));
    // Has a counter but no key, so the index does not refuse a repeated numpanne. The two prices
    // stand last, behind the eight fields by which the rebuild recognises an older table.
    all.push_back(define("panne", kNoKey, "nbpan", kNumbersRows,
                         {C("numpanne", 4), D("datepanne"), C("refmatos", 4), C("matricule", 4),
                          M("anomalie"), D("dateinterv"), M("interventi"), N("niveaudurg", 1, 0),
                          N("pxrepf", 8, 2), N("pxrepe", 8, 2)}));
    all.push_back(define("prets", kNoKey, "", kMaintainedOnly,
                         {D("depuis"), C("reflog", 4), C("matricule", 4), D("retour")}));
    // Four fields and 66 planning slots, 70 in all. numsalle has the width of kNumsalleWidth,
    // which the rebuild enforces here and in materiel.
    all.push_back(define(
        "salles", kKeyed, "", kMaintainedOnly,
        withPlanning({C("numsalle", 6), C("detsalle", 50), C("batiment", 2), N("etage", 3, 0)})));
    all.push_back(define("sysex", kNoKey, "", kMaintainedOnly, {C("sysex", 50), C("typram", 20)}));
    all.push_back(define("types", kKeyed, "", kMaintainedOnly,
                         {C("type", 4), C("design", 30), C("categ", 4)}));
    all.push_back(
        define("utilisat", kKeyed, "nbutil", kMaintainedOnly,
               {C("matricule", 4), C("sexe", 5), C("utilisateu", 30), C("prenom", 30),
                C("adresse", 40), N("boitepost", 5, 0), C("codepost", 5), C("ville", 36),
                C("telephone", 14), C("portable", 14), C("email", 100), C("qualite", 64)}));
    all.push_back(
        define("reseau", kNoKey, "nbres", kMaintainedOnly, {C("refserv", 4), C("refpost", 4)}));
    return all;
}

// Sizes are compared first, so the scan cannot run past the end of `b`. Only A to Z are folded
// ('A', 65, becomes 'a', 97); other characters must match byte for byte.
bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

std::string_view TableDef::keyField() const {
    if (!keyed || fields.empty()) return {};
    return fields.front().name;
}

int TableDef::fieldIndex(std::string_view field) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (equalsAsciiNoCase(fields[i].name, field)) return static_cast<int>(i);
    return -1;
}

// The pointer goes into `fields`: taken from a copy of a TableDef, it dies with that copy or when
// its fields change.
const FieldSpec* TableDef::findField(std::string_view field) const {
    int i = fieldIndex(field);
    return i < 0 ? nullptr : &fields[static_cast<size_t>(i)];
}

const std::vector<TableDef>& allTables() {
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

const TableDef* findTable(std::string_view name) {
    for (const TableDef& t : allTables())
        if (equalsAsciiNoCase(t.name, name)) return &t;
    return nullptr;
}

std::vector<std::string> rebuildOrder() {
    std::vector<std::string> names;
    for (const TableDef& t : allTables()) names.push_back(t.name);
    return names;
}

// Tables without a counter are skipped and the others keep their list order, from nbcomp to nbres.
// The entry for panne is {"nbpan", "panne", "numpanne", 4, true}. front() relies on a table with a
// counter having at least one field.
std::vector<CounterDef> counters() {
    std::vector<CounterDef> out;
    for (const TableDef& t : allTables()) {
        if (t.counter.empty()) continue;
        const FieldSpec& first = t.fields.front();
        out.push_back({t.counter, t.name, first.name, first.width, t.counterNumbersRows});
    }
    return out;
}

}  // namespace gardalis::core
