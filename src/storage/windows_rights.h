// The rights of the per-machine folder on Windows and of its setting file, as plain data: the
// access-control lists the installer gives them (as SDDL text), and the rule by which the
// program trusts the setting file. Pure functions, the same on every system, so that what the
// installer sets and what the program accepts are tested anywhere; only windows_places.cpp
// talks to Windows itself.
#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

namespace tik::windows {

// Well-known security identifiers, by number: a group's name is localised ("Kullanıcılar" on a
// Turkish Windows), its SID never is.
inline constexpr char kUsersSid[] = "S-1-5-32-545";
inline constexpr char kAdministratorsSid[] = "S-1-5-32-544";
inline constexpr char kSystemSid[] = "S-1-5-18";
inline constexpr char kTrustedInstallerSid[] =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
inline constexpr char kEveryoneSid[] = "S-1-1-0";
inline constexpr char kAuthenticatedUsersSid[] = "S-1-5-11";
inline constexpr char kCreatorOwnerSid[] = "S-1-3-0";

// Access masks (winnt.h).
inline constexpr quint32 kFileAllAccess = 0x001F01FF;   // "Full control"
inline constexpr quint32 kFileModify = 0x001301BF;      // "Modify": read, write, run, delete
inline constexpr quint32 kFileReadExecute = 0x001200A9; // "Read & execute"
// The rights that let their holder change a file's bytes or its rights.
inline constexpr quint32 kFileWriteData = 0x00000002;
inline constexpr quint32 kFileAppendData = 0x00000004;
inline constexpr quint32 kWriteDac = 0x00040000;
inline constexpr quint32 kWriteOwner = 0x00080000;
inline constexpr quint32 kGenericAll = 0x10000000;
inline constexpr quint32 kGenericWrite = 0x40000000;
inline constexpr quint32 kMaximumAllowed = 0x02000000;
inline constexpr quint32 kWritingRights = kFileWriteData | kFileAppendData | kWriteDac |
                                          kWriteOwner | kGenericAll | kGenericWrite |
                                          kMaximumAllowed;

// ACE flags (winnt.h).
inline constexpr quint8 kObjectInherit = 0x01;
inline constexpr quint8 kContainerInherit = 0x02;
inline constexpr quint8 kInheritOnly = 0x08;
inline constexpr quint8 kInherited = 0x10;

// One access-control entry.
struct Ace {
    enum class Type { Allow, Deny };
    Type type = Type::Allow;
    quint8 flags = 0;
    quint32 mask = 0;
    QString sid; // "S-1-…"
    bool operator==(const Ace& other) const = default;
};

// An object's owner and its discretionary access-control list.
struct Rights {
    QString owner;           // "S-1-…"; empty: not set (kept as it is)
    bool hasDacl = true;     // false: a null DACL, which lets everyone do anything
    bool isProtected = true; // the DACL inherits nothing from the folder above
    std::vector<Ace> aces;
    bool operator==(const Rights& other) const = default;
};

// The accounts that administer the PC and may change the setting file: Administrators, SYSTEM
// and the system's TrustedInstaller.
bool administers(const QString& sid);

// %ProgramData%\Tikmaraton, owned by Administrators: every account of the PC may add games (Users:
// modify), inherited by the score files made in it; Administrators and SYSTEM have full control;
// nothing comes from %ProgramData% itself (whose creator-owner entry would make a folder one
// pupil's).
Rights perMachineFolderRights();
// %ProgramData%\Tikmaraton\tikmaraton.conf: owned by Administrators, which with SYSTEM alone may
// change it; Users read it; the folder's modify right for Users is not inherited.
Rights settingFileRights();

// The SDDL text of rights, SIDs by number: "O:S-1-5-32-544D:PAI(A;OICI;FA;;;S-1-5-18)…". A
// mask is written as its SDDL letters when it is one of the three above, in hex otherwise.
QString sddl(const Rights& rights);

// Why a setting file with these rights is not trusted, one Turkish phrase; empty when no one but
// Administrators, SYSTEM (and the system's TrustedInstaller) may change it: its owner is one of
// them (an owner may always rewrite the rights), and no entry that applies to the file itself
// lets anyone else write it, change its rights or take it.
QString settingTrustProblem(const Rights& rights);

// A path names a folder on Windows in full: a drive's ("C:\…", "C:/…") or a share's
// ("\\server\share…", "//server/share…").
bool isAbsoluteWindowsPath(const QString& path);

// A path lies in folder (or is it), on Windows' terms: either separator, any letter case, no
// trailing separator needed. An empty folder holds nothing.
bool isInWindowsFolder(const QString& path, const QString& folder);

// The setting file's text with ScoreFolder set to folder: every other line kept as it is, the
// ScoreFolder lines left out, the new one at the end; CR LF line ends (Notepad's). An empty
// folder leaves the text as it is.
QByteArray settingWithScoreFolder(const QByteArray& contents, const QString& folder);

} // namespace tik::windows
