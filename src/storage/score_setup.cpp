// The system setting file: which one a program reads, whether it is trusted, what it says (the
// lab folder or why it cannot be used, the classes, the colour help); the group given up.
#include "storage/score_setup.h"

#include "storage/setting_words.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstring>
#include <optional>

#ifdef Q_OS_WIN
#include "storage/windows_rights.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tik {

namespace {

constexpr qint64 kMaxSettingBytes = 64 * 1024;

} // namespace

bool isInstalledProgramFolder(const QString& programFolder) {
    return programFolder.startsWith(QLatin1String(kInstalledProgramPrefix));
}

SettingSource settingSource(bool installed, bool moreRights, const QByteArray& variable) {
    const QString system = QString::fromLatin1(kSystemSettingFile);
    if (installed || moreRights || !variable.startsWith('/')) {
        return SettingSource{system, false};
    }
    return SettingSource{QFile::decodeName(variable), true};
}

bool dropGroupForGood() {
#ifdef Q_OS_WIN
    return true;
#else
    const gid_t real = ::getgid();
    if (::setresgid(real, real, real) != 0) {
        return false;
    }
    gid_t r = 0;
    gid_t e = 0;
    gid_t s = 0;
    return ::getresgid(&r, &e, &s) == 0 && r == real && e == real && s == real;
#endif
}

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

LabSetting unusable(const QString& problem) {
    return LabSetting{QString(), problem, true};
}

// The setting of one ScoreFolder value, spaces around it already gone.
LabSetting settingOfValue(QByteArray value) {
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            return unusable(QStringLiteral("ScoreFolder değerinde denetim karakteri var"));
        }
    }
    const auto isQuote = [](char c) { return c == '"' || c == '\''; };
    if (!value.isEmpty() && (isQuote(value.front()) || isQuote(value.back()))) {
        if (value.size() < 2 || value.front() != value.back()) {
            return unusable(QStringLiteral("ScoreFolder değerinin tırnakları eşleşmiyor: %1")
                                .arg(QString::fromUtf8(value)));
        }
        value = value.mid(1, value.size() - 2);
    }
    if (value.isEmpty()) {
        return LabSetting{QString(), QString(), true};
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString path = utf8.decode(value);
    if (utf8.hasError()) {
        return unusable(QStringLiteral("ScoreFolder değeri UTF-8 değil"));
    }
#ifdef Q_OS_WIN
    // A share or a drive's folder; a path from "/" is the current drive's, as Windows takes it.
    if (!path.startsWith(QLatin1Char('/')) && !windows::isAbsoluteWindowsPath(path)) {
        return unusable(
            QStringLiteral("ScoreFolder göreli bir yol (%1); \\\\sunucu\\paylaşım\\… ya "
                           "da C:\\… gibi tam yol olmalı")
                .arg(path));
    }
#else
    if (!path.startsWith(QLatin1Char('/'))) {
        return unusable(
            QStringLiteral("ScoreFolder göreli bir yol (%1); \"/\" ile başlayan tam yol olmalı")
                .arg(path));
    }
#endif
    return LabSetting{QDir::cleanPath(path), QString(), true};
}

#ifndef Q_OS_WIN
QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a setting file that could not be opened cannot be used; empty when it is simply not there.
QString openProblem(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QString();
    case EACCES:
    case EPERM:
        return QStringLiteral("bu hesap okuyamıyor (izin yok)");
    case ELOOP:
        return QStringLiteral("sembolik bağ; düz bir dosya olmalı");
    default:
        return QStringLiteral("açılamıyor (%1)").arg(systemError(error));
    }
}

// Why a setting file with these properties is not trusted; empty when it is. A test's file may
// be its own account's, and is this process's alone: every account need not read it.
QString trustProblem(const struct stat& st, bool testFile) {
    if (!S_ISREG(st.st_mode)) {
        return QStringLiteral("düz bir dosya değil");
    }
    if (testFile && st.st_uid != 0 && st.st_uid != ::getuid()) {
        return QStringLiteral("sahibi ne root ne de bu hesap");
    }
    if (!testFile && st.st_uid != 0) {
        return QStringLiteral("sahibi root değil");
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return QStringLiteral("root'tan başkası da yazabiliyor (chmod 644 olmalı)");
    }
    // A file only root can read would give root one list and every pupil another.
    if (!testFile && (st.st_mode & S_IROTH) == 0) {
        return QStringLiteral("her hesap okuyamıyor (chmod 644 olmalı)");
    }
    if (st.st_size > kMaxSettingBytes) {
        return QStringLiteral("64 KiB'tan büyük");
    }
    return QString();
}

// The bytes of an open file, up to kMaxSettingBytes; nullopt on a read error (errno set).
std::optional<QByteArray> readAll(int fd) {
    QByteArray bytes(kMaxSettingBytes, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

#endif

} // namespace

SystemSetting parseSystemSetting(const QByteArray& contents) {
    QByteArrayView text(contents);
    if (text.startsWith(kByteOrderMark)) {
        text = text.sliced(qsizetype(sizeof kByteOrderMark - 1));
    }
    SystemSetting setting{LabSetting{QString(), QString(), true}, ClassSetting{},
                          ColourHelpSetting{}, QStringList{}};
    for (const QByteArray& raw : text.toByteArray().split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype equals = line.indexOf('=');
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';') || equals < 0) {
            continue;
        }
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = settingValue(QByteArrayView(line).sliced(equals + 1));
        if (key.compare(kScoreFolderKey, Qt::CaseInsensitive) == 0) {
            setting.lab = settingOfValue(value);
        } else if (key.compare(kClassesKey, Qt::CaseInsensitive) == 0) {
            setting.classes = parseClassesValue(value);
        } else if (key.compare(kColourHelpKey, Qt::CaseInsensitive) == 0) {
            setting.colourHelp = parseColourHelpValue(value);
        } else if (const QString shown = shownKey(key); !setting.unknownKeys.contains(shown)) {
            setting.unknownKeys << shown;
        }
    }
    return setting;
}

LabSetting parseScoreFolderSetting(const QByteArray& contents) {
    return parseSystemSetting(contents).lab;
}

SystemSetting readSystemSetting(const QString& settingFile, bool testFile) {
#ifdef Q_OS_WIN
    Q_UNUSED(testFile);
    // No accounts to keep apart: the file beside the program, when it is a plain file.
    QFile file(settingFile);
    if (!QFileInfo(settingFile).isFile() || file.size() > kMaxSettingBytes ||
        !file.open(QIODevice::ReadOnly)) {
        return SystemSetting{};
    }
    SystemSetting setting = parseSystemSetting(file.read(kMaxSettingBytes));
    setting.lab = LabSetting{}; // no lab folder on Windows
    return setting;
#else
    const int fd = ::open(QFile::encodeName(settingFile).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const QString problem = openProblem(errno);
        return SystemSetting{LabSetting{QString(), problem, !problem.isEmpty()}, ClassSetting{},
                             ColourHelpSetting{}, QStringList{}};
    }
    struct stat st {};
    QString problem = ::fstat(fd, &st) == 0
                          ? trustProblem(st, testFile)
                          : QStringLiteral("durumu okunamıyor (%1)").arg(systemError(errno));
    std::optional<QByteArray> bytes;
    if (problem.isEmpty()) {
        bytes = readAll(fd);
        if (!bytes.has_value()) {
            problem = QStringLiteral("okunamıyor (%1)").arg(systemError(errno));
        }
    }
    ::close(fd);
    return problem.isEmpty() ? parseSystemSetting(*bytes)
                             : SystemSetting{unusable(problem), ClassSetting{}, ColourHelpSetting{},
                                             QStringList{}};
#endif
}

LabSetting readScoreFolderSetting(const QString& settingFile) {
#ifdef Q_OS_WIN
    Q_UNUSED(settingFile);
    return LabSetting{};
#else
    return readSystemSetting(settingFile).lab;
#endif
}

QString settingProblemLine(const QString& settingFile, const QString& problem) {
    return QStringLiteral("%1 kullanılamıyor: %2; oyunlar ortak klasöre değil, bu bilgisayarda "
                          "saklanıyor.")
        .arg(settingFile, problem);
}

} // namespace tik
