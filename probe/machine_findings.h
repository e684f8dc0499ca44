// What the system-information screen finds on this machine, box by box,
// and the report its save writes into the new machine's notes. Pure
// functions over the system queries, so that the figures and texts are
// tested with a scripted system.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/system/system_queries.h"

namespace gardalis::probe {

struct DriveRow {
    QString root;      // "c:\"
    QString typeText;  // "Disque dur"
};

// The boxes of tovane, named after them.
struct MachineFindings {
    QString txtMachine, txtSystem, txtId, txtRam, txtCpu;
    QString text2;  // display driver
    QString txtEcran, txtImprim;
    QString text1;  // modem
    QString txtClavier, txtSouris, txtType;
    QString text3;  // protocol
    QString txtip;
    QString text4;                                  // volume label of drive C
    QString text25;                                 // its file system
    QString text22;                                 // its serial, right-aligned in ten characters
    QString text7, label9 = QStringLiteral("Mo");   // size and its unit
    QString text8, label12 = QStringLiteral("Mo");  // free space and its unit
    QString text5;                                  // drive letters (hidden)
    QString text10;                                 // number of drives (hidden)
    std::vector<DriveRow> drives;
    QString label11 = QStringLiteral("Liste des lecteurs :");
};

// Runs the probe in the screen's order.
MachineFindings probeMachine(system::SystemQueries& sys);

// Bytes of memory as the box shows them: divided by 1 024 000, then down
// to a multiple of four (128 MB shows 128, 256 MB 260).
QString ramFigure(uint64_t bytes);
struct SizeFigure {
    QString figure;  // two decimals
    QString unit;    // "Mo" or "Go"
};
// Bytes of a drive in megabytes, or in gigabytes from 1000 megabytes on.
SizeFigure sizeFigure(uint64_t bytes);
// The text of the drive list's second column.
QString driveTypeText(system::DriveKind kind, bool floppy);

// The report of the notes memo, from the boxes as they stand; every line
// ends with a carriage return.
QString machineReport(const MachineFindings& boxes);

// The number a box holds (a text that is no number gives 0).
double boxNumber(const QString& text);

}  // namespace gardalis::probe
