// The system setting file: which one a program reads, whether it is trusted and what it says;
// read once at start-up by readStartupSettings() (startup_settings.h).
#pragma once

#include "storage/place_plan.h"

namespace tik {

// The system setting, root's file; three keys: ScoreFolder=/path, Classes= and ColourHelp=.
inline constexpr char kSystemSettingFile[] = "/etc/tikmaraton.conf";
// On Windows the setting is %ProgramData%\Tikmaraton\tikmaraton.conf, trusted when no one but
// Administrators and SYSTEM may change it (windows_rights.h); a portable folder, on a PC without
// it, reads the one beside its program file for the classes and the colour help only.
inline constexpr char kWindowsSettingName[] = "tikmaraton.conf";
// An installed program lives in a folder under this one (the package puts it in /usr/games)
// and keeps the per-PC score files in the games group's folder.
inline constexpr char kInstalledProgramPrefix[] = "/usr/";
inline constexpr char kPerPcScoreFolder[] = "/var/games/tikmaraton";
// Names a setting file of a test's own, read instead of the system's by a program built from
// source, so that tests running at once each have theirs. An absolute path; never honoured by
// the installed program, nor by one the system started with more rights than its user's
// (AT_SECURE, set-group-ID), nor while its effective ids differ from its real ones.
inline constexpr char kTestSettingVariable[] = "TIKMARATON_SETTING_FILE";

// Whether a program file in `programFolder` is the installed one: the one test of it.
bool isInstalledProgramFolder(const QString& programFolder);

// The setting file a program reads: the one of kTestSettingVariable (its value `variable`, empty
// when unset) when the program may honour it, the system's otherwise.
struct SettingSource {
    QString file;
    bool test = false; // the test's file, trusted by the rules of readSystemSetting
    bool operator==(const SettingSource& other) const = default;
};
SettingSource settingSource(bool installed, bool moreRights, const QByteArray& variable);

// Sets the real, effective and saved group ids to the real one and checks all three; false when
// the system refuses or any of them differs afterwards.
bool dropGroupForGood();

// What a setting file gives: the lab folder (or why the file cannot be used) and the classes.
struct SystemSetting {
    LabSetting lab;
    ClassSetting classes;
    ColourHelpSetting colourHelp;
    // Each key the file has that is none of the three, once, as shownKey() shows it, in order.
    QStringList unknownKeys;
};

// The ScoreFolder and the Classes of a setting file. The file must be a regular file owned by root,
// readable by every account and writable by no one else, at most 64 KiB; otherwise it is found but
// cannot be used, and `problem` says why. Lines "key=value" (a UTF-8 byte-order mark before the
// first is skipped); spaces around key and value are ignored, the key in any case; lines starting
// with "#" or ";" and lines without "=" are skipped. A value may be followed by a comment, from a
// "#" after a space or a tab outside its quotes (settingValue). Every other key is skipped and
// named in `unknownKeys`. The value may stand in matching double or single quotes and must then
// be an absolute path; the last ScoreFolder line counts. An empty value names no folder. The last
// Classes line counts too (see class_setting.h); a file that cannot be used gives no classes. The
// last ColourHelp line counts (see colour_help_setting.h); a file that cannot be used leaves the
// help off. A test's file
// (`testFile`) may also be owned by the account that runs the program, and need not be readable by
// every account.
SystemSetting readSystemSetting(const QString& settingFile, bool testFile = false);
LabSetting readScoreFolderSetting(const QString& settingFile);

// The same rules for the contents of a setting file that could be read and trusted.
SystemSetting parseSystemSetting(const QByteArray& contents);
LabSetting parseScoreFolderSetting(const QByteArray& contents);

// The one line that reports a setting file that cannot be used (no line end).
QString settingProblemLine(const QString& settingFile, const QString& problem);

} // namespace tik
