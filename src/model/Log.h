#pragma once
// One-line time-stamped log written into a list, only when a list is attached.

#include <QString>
#include <QStringList>

// Appends "<time of day in the long time format>:<message>" to the attached list;
// does nothing when no list is attached.
void log(const QString &message);

// Attaches a list (not owned) or, with nullptr, detaches it. Nothing attaches one in the
// program; tests may.
void SetLogTarget(QStringList *target);
QStringList *LogTarget();
