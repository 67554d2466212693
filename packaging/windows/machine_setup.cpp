// TikmaratonSetup.exe: what the installer does to the PC beyond copying the program, run by it
// as SYSTEM on every install and upgrade (never on removal):
//   1. %ProgramData%\Tikmaraton, owned by Administrators, with the rights of
//      perMachineFolderRights(): every account may add games, and the score files made in it
//      inherit that; the files already there get it too.
//   2. With --score-folder=FOLDER (the installer's SCOREFOLDER property): tikmaraton.conf in it
//      names FOLDER as ScoreFolder, the file's other lines kept when Administrators own it. The
//      file is written with settingFileRights() from its creation on, so that the game trusts
//      it. Without the option an administrators' file is given those rights again; a file
//      someone else made is left alone (the game does not trust it, and --check says why).
// Its output goes to standard output, which the installer's log (msiexec /l*v) does not keep:
// run it by hand from the program folder to see it.
#include "storage/windows_places.h"
#include "storage/windows_rights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cwchar>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shlobj.h>

namespace {

using namespace tik::windows;

constexpr wchar_t kScoreFolderOption[] = L"--score-folder=";

void say(const QString& line) {
    std::fprintf(stdout, "TikmaratonSetup: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The folder given, taken from the raw command line: everything after the option up to the
// line's end, so that a share's backslashes, a trailing one too, reach it as they were typed
// (the rules of the C runtime's arguments would take `\"` for a quote). Quotes around it go.
QString scoreFolderArgument() {
    const wchar_t* line = GetCommandLineW();
    const wchar_t* at = std::wcsstr(line, kScoreFolderOption);
    if (at == nullptr) {
        return QString();
    }
    QString folder = QString::fromWCharArray(at + std::wcslen(kScoreFolderOption)).trimmed();
    if (folder.size() >= 2 && folder.startsWith(QLatin1Char('"')) &&
        folder.endsWith(QLatin1Char('"'))) {
        folder = folder.mid(1, folder.size() - 2).trimmed();
    }
    return folder;
}

QString programData() {
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path)) &&
        path != nullptr) {
        folder = QString::fromWCharArray(path);
    }
    CoTaskMemFree(path);
    return folder;
}

} // namespace

int main() {
    const QString data = programData();
    if (data.isEmpty()) {
        say(QStringLiteral("no %ProgramData% folder"));
        return 1;
    }
    const QString folder = QDir(data).filePath(QString::fromLatin1(kPerMachineFolderName));
    const QString native = QDir::toNativeSeparators(folder);
    if (!QDir().mkpath(folder)) {
        say(QStringLiteral("cannot make %1").arg(native));
        return 1;
    }
    int status = 0;
    if (const QString failed = setRights(folder, perMachineFolderRights()); !failed.isEmpty()) {
        say(QStringLiteral("%1: the rights were not set: %2").arg(native, failed));
        status = 1;
    } else {
        say(QStringLiteral("%1: %2").arg(native, sddl(perMachineFolderRights())));
    }

    const QString setting = QDir(folder).filePath(QString::fromLatin1(kSettingFileName));
    const QString settingNative = QDir::toNativeSeparators(setting);
    const QString scoreFolder = scoreFolderArgument();
    Rights existing;
    const bool exists = QFileInfo::exists(setting);
    const bool ours = exists && rightsOf(setting, existing) && administers(existing.owner);
    if (!exists && scoreFolder.isEmpty()) {
        return status;
    }
    if (exists && !ours && scoreFolder.isEmpty()) {
        say(QStringLiteral("%1 is not the administrators' file: left as it is").arg(settingNative));
        return status;
    }
    QByteArray contents;
    if (ours) {
        QFile file(setting);
        if (file.open(QIODevice::ReadOnly)) {
            contents = file.read(64 * 1024);
        }
    }
    const QByteArray written = settingWithScoreFolder(contents, scoreFolder);
    if (const QString failed = replaceFileWithRights(setting, written, settingFileRights());
        !failed.isEmpty()) {
        say(QStringLiteral("%1 was not written: %2").arg(settingNative, failed));
        return 1;
    }
    say(QStringLiteral("%1: %2%3")
            .arg(settingNative, sddl(settingFileRights()),
                 scoreFolder.isEmpty() ? QString()
                                       : QStringLiteral(", ScoreFolder=%1").arg(scoreFolder)));
    return status;
}
