// The three alert lists of the welcome screen: machines broken down,
// software on loan with its planned return, and expired maintenance
// contracts. Each list is read from the index tag of the field that selects
// its rows (panne, dispo, finmaint), never by a pass over the whole table,
// and is shown in record order with deleted rows left out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/file.h"
#include "platform/xbase/status.h"
#include "platform/xbase/table.h"
#include "platform/xbase/value.h"

namespace gardalis::core {

struct BrokenMachine {
    uint32_t recno = 0;
    std::string refmat;      // as stored, at the full width of the field
    std::string designmat;   // the texts shown, without their trailing blanks
    std::string numsalle;
    std::string typeDesign;  // design of the machine's type; empty when none
};

struct LentSoftware {
    uint32_t recno = 0;
    std::string reflog;  // as stored
    std::string titre;
    xbase::Date retour;  // of the first loan row of the reflog tag; empty when none
};

struct ExpiredContract {
    uint32_t recno = 0;
    std::string numcontrt;  // as stored
    std::string detail;
    xbase::Date finmaint;
};

// The five tables of the lists, open shared and read-only in a data folder.
class AlertTables {
public:
    // `choix` ends with '/'; a table file is found whatever the case of its
    // name. A table without a usable index file gets its tags built in
    // memory for this opening.
    static xbase::Result<std::unique_ptr<AlertTables>> open(xbase::FileSystem& fs,
                                                             const std::string& choix);
    ~AlertTables();

    // Rows whose panne is true.
    xbase::Result<std::vector<BrokenMachine>> brokenMachines();
    // Rows whose dispo is false.
    xbase::Result<std::vector<LentSoftware>> lentSoftware();
    // Rows whose finmaint is not blank and is on or before `today`.
    xbase::Result<std::vector<ExpiredContract>> expiredContracts(xbase::Date today);

private:
    AlertTables() = default;

    std::unique_ptr<xbase::FileSystem> m_files;  // what the tables read through
    std::unique_ptr<xbase::Table> m_materiel;
    std::unique_ptr<xbase::Table> m_types;
    std::unique_ptr<xbase::Table> m_logiciel;
    std::unique_ptr<xbase::Table> m_prets;
    std::unique_ptr<xbase::Table> m_ctrmaint;
};

}  // namespace gardalis::core
