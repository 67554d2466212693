// Windows only: where the installed program keeps the PC's games and its setting, read from the
// system, and the rights of a file read or set through Windows' own security calls (the rules
// themselves are windows_rights.h's).
#pragma once

#include "storage/score_setup.h"
#include "storage/windows_rights.h"

#include <QByteArray>
#include <QString>

namespace tik::windows {

// The folder under %ProgramData% that holds one list for every account of the PC, and the
// setting file in it.
inline constexpr char kPerMachineFolderName[] = "Tikmaraton";
inline constexpr char kSettingFileName[] = "tikmaraton.conf";

// What the start-up learns from the system.
struct StartUp {
    // The program file lies in Program Files: it is the installed one, whose folder is not the
    // pupils' to write, whoever runs it.
    bool installed = false;
    QString perMachineFolder; // %ProgramData%\Tikmaraton; empty when the system names none
    // The setting file to read, and whether it is %ProgramData%'s (held to the trust rule, its
    // ScoreFolder used) rather than the portable folder's own (its classes and colour help only).
    QString settingFile;
    bool systemSetting = false;
};
StartUp startUp();

// The setting of start: %ProgramData%'s held to the trust rule (its lab folder, classes and
// colour help, or why it cannot be used), or the portable folder's own (no lab folder).
SystemSetting readSetting(const StartUp& start);

// A setting file read from one handle: its rights checked first (settingTrustProblem), then its
// bytes, up to maxBytes.
struct SettingFileRead {
    bool found = false;
    QString problem; // why it cannot be used; empty when it can be or is not there
    QByteArray bytes;
};
SettingFileRead readTrustedSettingFile(const QString& file, qint64 maxBytes);
// The bytes of a plain file, untrusted (the portable folder's setting); empty when none.
QByteArray readPlainFile(const QString& file, qint64 maxBytes);

// The owner and the access list of a file or folder, as Windows reports them; false when it
// cannot.
bool rightsOf(const QString& path, Rights& rights);
// Gives path these rights (the owner too, when set; the access list passed on to what it holds);
// an empty string when done, else what Windows said.
QString setRights(const QString& path, const Rights& rights);
// Writes a new file with these rights from its creation on and puts it in place of path; an
// empty string when done, else what Windows said.
QString replaceFileWithRights(const QString& path, const QByteArray& bytes, const Rights& rights);

} // namespace tik::windows
