// Windows only: the known folders, and the rights of files through Windows' security calls.
#include "storage/windows_places.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>
#include <memory>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

namespace tik::windows {

namespace {

// Finds where the running program keeps its setting and its per-PC folder, reads that setting, and
// reads or sets the owner and access list of files. startUp() fills the StartUp that readSetting()
// takes. From there the PC's setting goes through readTrustedSettingFile(), where rightsIn() and
// settingTrustProblem() decide before a byte is read, and a portable one through readPlainFile().
// Writing runs the other way: descriptorOf() turns Rights into SDDL and that into a descriptor,
// which setRights() and replaceFileWithRights() apply. Failures come back as an empty value, false
// or a phrase to show, and no state is kept here between calls.
QString knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    QString folder;
    // KF_FLAG_DONT_VERIFY gives the path even when the folder does not exist yet.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) &&
        path != nullptr) {
        folder = QDir::cleanPath(QString::fromWCharArray(path));
    }
    CoTaskMemFree(path);
    return folder;
}

QString runningProgramFolder() {
    wchar_t path[4096];
    const DWORD n = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    // A path too long for the buffer is cut and n is then the buffer's size, 4096; a cut path
    // would name the wrong folder, so it counts as unknown.
    if (n == 0 || n >= std::size(path)) {
        return QString();
    }
    return QFileInfo(QString::fromWCharArray(path, qsizetype(n))).absolutePath();
}

// The result is a temporary: native(x).c_str() holds only until the end of the statement that
// calls it.
std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

QString systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    // IGNORE_INSERTS because no arguments are passed: a message with %1 in it would otherwise ask
    // for one.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // System messages end in a line break, which trimmed() takes off. A code without a message
    // becomes its number: 5 would read "hata 5".
    QString message = n > 0 ? QString::fromWCharArray(text, qsizetype(n)).trimmed()
                            : QStringLiteral("hata %1").arg(error);
    LocalFree(text);
    return message;
}

// An empty text for a null or unreadable SID matches none of the SIDs administers() accepts, so an
// unknown owner is not taken for an administrator.
QString sidText(PSID sid) {
    LPWSTR text = nullptr;
    if (sid == nullptr || !ConvertSidToStringSidW(sid, &text)) {
        return QString();
    }
    QString result = QString::fromWCharArray(text);
    LocalFree(text);
    return result;
}

// The rights in a security descriptor Windows gave.
Rights rightsIn(PSID owner, PACL dacl, PSECURITY_DESCRIPTOR descriptor) {
    Rights rights;
    rights.owner = sidText(owner);
    // A null DACL is not an empty one: null lets everyone in, while a list with no entries lets no
    // one in.
    rights.hasDacl = dacl != nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    rights.isProtected = GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                         (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) {
            continue;
        }
        const auto* header = static_cast<ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE &&
            header->AceType != ACCESS_DENIED_ACE_TYPE) {
            continue; // object and callback entries: none on a plain file
        }
        // Both kinds share one layout: header, mask, then the SID.
        const auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        // The SID is copied out as text, so the Rights outlive the descriptor that the entry
        // points into.
        rights.aces.push_back(
            Ace{header->AceType == ACCESS_ALLOWED_ACE_TYPE ? Ace::Type::Allow : Ace::Type::Deny,
                header->AceFlags, ace->Mask, sidText(const_cast<DWORD*>(&ace->SidStart))});
    }
    return rights;
}

// unique_ptr skips the closer only for null, and a failed CreateFileW gives INVALID_HANDLE_VALUE,
// which is not null. Callers therefore release() such a handle before they return.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The SeRestorePrivilege lets an administrator's installer name Administrators the owner.
void enablePrivilege(const wchar_t* name) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        return;
    }
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) {
        // This turns on a privilege the token already holds and cannot add one. It lasts for the
        // whole process, and a missing privilege shows only in the later call that needs it.
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
}

// Owns the block Windows allocated. The owner and DACL pointers got along with it point into that
// block, so it must outlive their use and must not be copied, or the block would be freed twice.
struct Descriptor {
    PSECURITY_DESCRIPTOR sd = nullptr;
    ~Descriptor() { LocalFree(sd); }
};

// On false, GetLastError() still holds the reason, and callers read it at once.
bool descriptorOf(const Rights& rights, Descriptor& descriptor) {
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(
        sddl(rights).toStdWString().c_str(), SDDL_REVISION_1, &descriptor.sd, nullptr);
}

} // namespace

StartUp startUp() {
    StartUp found;
    const QString program = runningProgramFolder();
    // Both folders are asked because 32-bit and 64-bit programs are installed in different ones.
    // An unknown program folder is empty and lies in neither.
    found.installed = isInWindowsFolder(program, knownFolder(FOLDERID_ProgramFiles)) ||
                      isInWindowsFolder(program, knownFolder(FOLDERID_ProgramFilesX86));
    const QString data = knownFolder(FOLDERID_ProgramData);
    if (!data.isEmpty()) {
        found.perMachineFolder = QDir(data).filePath(QString::fromLatin1(kPerMachineFolderName));
    }
    const QString system =
        found.perMachineFolder.isEmpty()
            ? QString()
            : QDir(found.perMachineFolder).filePath(QString::fromLatin1(kSettingFileName));
    const QString beside = program.isEmpty()
                               ? QString()
                               : QDir(program).filePath(QString::fromLatin1(kSettingFileName));
    // The installed program reads the PC's setting only; a portable folder its own when the PC
    // has none.
    found.systemSetting = found.installed || beside.isEmpty() ||
                          (!system.isEmpty() &&
                           GetFileAttributesW(native(system).c_str()) != INVALID_FILE_ATTRIBUTES);
    // For a portable program, a file in the per-PC folder wins by merely being there: if the trust
    // rule then refuses it, readSetting() reports the problem and does not fall back to the file
    // beside the program.
    found.settingFile = found.systemSetting ? system : beside;
    // Reached only when the system named no ProgramData folder, since beside is chosen only when
    // it is not empty. The variable stays as plain text; nothing here expands it.
    if (found.settingFile.isEmpty()) {
        found.settingFile = QStringLiteral("%ProgramData%/Tikmaraton/tikmaraton.conf");
    }
    return found;
}

// The checks and the read share one handle, so the bytes come from the very file whose rights were
// judged, even if the name is given to another file meanwhile. The result has three states: not
// found, found with a problem, or found with its bytes.
SettingFileRead readTrustedSettingFile(const QString& file, qint64 maxBytes) {
    SettingFileRead read;
    // READ_CONTROL is needed to read the rights. OPEN_REPARSE_POINT opens a link itself rather
    // than its target, and BACKUP_SEMANTICS lets a folder open, so that each gets its own phrase
    // below.
    Handle handle(CreateFileW(native(file).c_str(), GENERIC_READ | READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE) {
        handle.release();
        const DWORD error = GetLastError();
        // Only these two codes mean there is no file, which is no problem. Other failures count as
        // found, so that the user hears why the setting is not in force.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return read;
        }
        read.found = true;
        read.problem = error == ERROR_ACCESS_DENIED
                           ? QStringLiteral("bu hesap okuyamıyor (izin yok)")
                           : QStringLiteral("açılamıyor (%1)").arg(systemMessage(error));
        return read;
    }
    read.found = true;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.get(), &info)) {
        read.problem = QStringLiteral("durumu okunamıyor (%1)").arg(systemMessage(GetLastError()));
        return read;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        read.problem = QStringLiteral("sembolik bağ; düz bir dosya olmalı");
        return read;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        GetFileType(handle.get()) != FILE_TYPE_DISK) {
        read.problem = QStringLiteral("düz bir dosya değil");
        return read;
    }
    PSID owner = nullptr;
    PACL dacl = nullptr;
    Descriptor descriptor;
    const DWORD got = GetSecurityInfo(handle.get(), SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      &owner, nullptr, &dacl, nullptr, &descriptor.sd);
    if (got != ERROR_SUCCESS) {
        read.problem = QStringLiteral("izinleri okunamıyor (%1)").arg(systemMessage(got));
        return read;
    }
    read.problem = settingTrustProblem(rightsIn(owner, dacl, descriptor.sd));
    if (!read.problem.isEmpty()) {
        return read;
    }
    // The size comes in two 32-bit halves. Widening before the shift keeps the upper one: high 1
    // and low 0 give 4294967296.
    const qint64 size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // A file of exactly maxBytes passes. The phrase names 64 KiB outright, so it must change along
    // with kMaxBytes in readSetting().
    if (size > maxBytes) {
        read.problem = QStringLiteral("64 KiB'tan büyük");
        return read;
    }
    read.bytes.resize(size);
    DWORD n = 0;
    if (size > 0 && !ReadFile(handle.get(), read.bytes.data(), DWORD(size), &n, nullptr)) {
        read.problem = QStringLiteral("okunamıyor (%1)").arg(systemMessage(GetLastError()));
        read.bytes.clear();
        return read;
    }
    // n can be less than size when the file shrank after its size was taken; the unread tail is
    // cut off.
    read.bytes.truncate(n);
    return read;
}

SystemSetting readSetting(const StartUp& start) {
    constexpr qint64 kMaxBytes = 64 * 1024;
    if (!start.systemSetting) {
        SystemSetting setting = parseSystemSetting(readPlainFile(start.settingFile, kMaxBytes));
        // A portable file may set classes and colour help, but any lab folder it names is dropped.
        setting.lab = LabSetting{};
        return setting;
    }
    const SettingFileRead read = readTrustedSettingFile(start.settingFile, kMaxBytes);
    if (!read.found) {
        return SystemSetting{};
    }
    if (!read.problem.isEmpty()) {
        // A refused file gives none of its contents: the problem travels in the lab part, and the
        // rest stays at its defaults.
        return SystemSetting{LabSetting{QString(), read.problem, true}, ClassSetting{},
                             ColourHelpSetting{}, QStringList{}};
    }
    return parseSystemSetting(read.bytes);
}

QByteArray readPlainFile(const QString& file, qint64 maxBytes) {
    QFile plain(file);
    // A file over the limit gives nothing rather than its first part. The limit on read() also
    // holds if the file grows after this check.
    if (!QFileInfo(file).isFile() || plain.size() > maxBytes || !plain.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return plain.read(maxBytes);
}

bool rightsOf(const QString& path, Rights& rights) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    Descriptor descriptor;
    // A named copy, because the call takes a pointer to writable text.
    std::wstring name = native(path);
    if (GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor.sd) != ERROR_SUCCESS) {
        return false;
    }
    rights = rightsIn(owner, dacl, descriptor.sd);
    return true;
}

QString setRights(const QString& path, const Rights& rights) {
    Descriptor descriptor;
    if (!descriptorOf(rights, descriptor)) {
        return systemMessage(GetLastError());
    }
    PSID owner = nullptr;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    GetSecurityDescriptorOwner(descriptor.sd, &owner, &defaulted);
    GetSecurityDescriptorDacl(descriptor.sd, &present, &dacl, &defaulted);
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
    // Whether the list is cut off from the folder above must be said in this flag as well; it
    // picks the protected or the unprotected form from isProtected.
    what |= rights.isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                               : UNPROTECTED_DACL_SECURITY_INFORMATION;
    // With an empty owner, sddl() writes no "O:" part, the pointer stays null, and the present
    // owner is kept.
    if (owner != nullptr) {
        enablePrivilege(SE_RESTORE_NAME);
        enablePrivilege(SE_TAKE_OWNERSHIP_NAME);
        what |= OWNER_SECURITY_INFORMATION;
    }
    std::wstring name = native(path);
    const DWORD done =
        SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, what, owner, nullptr, dacl, nullptr);
    return done == ERROR_SUCCESS ? QString() : systemMessage(done);
}

// The bytes go to path + ".new", are flushed, and only then take the old file's place by a rename
// in the same folder. A failure before the rename leaves the old file as it was.
QString replaceFileWithRights(const QString& path, const QByteArray& bytes, const Rights& rights) {
    Rights created = rights;
    created.owner.clear(); // the installer's own account, Administrators or SYSTEM
    Descriptor descriptor;
    if (!descriptorOf(created, descriptor)) {
        return systemMessage(GetLastError());
    }
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor.sd, FALSE};
    const QString fresh = path + QStringLiteral(".new");
    // Clears what a broken-off run left: CREATE_NEW refuses an existing file, and the rights in
    // attributes apply only to a file being created.
    DeleteFileW(native(fresh).c_str());
    Handle handle(CreateFileW(native(fresh).c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE) {
        handle.release();
        return systemMessage(GetLastError());
    }
    DWORD n = 0;
    const bool written =
        WriteFile(handle.get(), bytes.constData(), DWORD(bytes.size()), &n, nullptr) &&
        n == DWORD(bytes.size()) && FlushFileBuffers(handle.get());
    // Kept before the handle is closed, since CloseHandle may change the last error. The close
    // must come before the delete or move, because the file was opened without sharing.
    const DWORD error = GetLastError();
    handle.reset();
    if (!written) {
        DeleteFileW(native(fresh).c_str());
        return systemMessage(error);
    }
    if (!MoveFileExW(native(fresh).c_str(), native(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD moveError = GetLastError();
        DeleteFileW(native(fresh).c_str());
        return systemMessage(moveError);
    }
    // The owner as the rights name it, where the account may give it.
    if (!rights.owner.isEmpty()) {
        setRights(path, rights);
    }
    return QString();
}

} // namespace tik::windows
