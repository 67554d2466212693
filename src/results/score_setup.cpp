// Start-up of the score files: the per-PC files held open with the games group, the group given
// up for good, the lab folder of the system setting.
#include "results/score_setup.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tik {

namespace {

// Fills one process-wide record at start-up and hands it out read-only. Outside Windows,
// takeSystemScoreFiles opens the per-PC files while the process still has its starting group,
// gives that group up, and only then reads the lab folder setting, so the order of its steps
// matters. On Windows it does nothing and the record keeps its initial values.
ScoreSetup& setup() {
    static ScoreSetup theSetup;
    return theSetup;
}

#ifndef Q_OS_WIN
// The folder of the running program file, from the system (no argument, no environment).
QString runningProgramFolder() {
    char path[4096];
    // readlink adds no terminator, so one byte of the buffer is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return QString();
    }
    path[n] = '\0';
    const QString program = QFile::decodeName(path);
    return QDir::cleanPath(program.left(program.lastIndexOf(QLatin1Char('/'))));
}
#endif

constexpr qint64 kMaxSettingBytes = 64 * 1024;

} // namespace

const ScoreSetup& systemScoreSetup() {
    return setup();
}

bool dropGroupForGood() {
#ifdef Q_OS_WIN
    return true;
#else
    const gid_t real = ::getgid();
    // The saved id must change too: if it kept the old group, the process could switch back to it
    // later.
    if (::setresgid(real, real, real) != 0) {
        return false;
    }
    gid_t r = 0;
    gid_t e = 0;
    gid_t s = 0;
    return ::getresgid(&r, &e, &s) == 0 && r == real && e == real && s == real;
#endif
}

QString readScoreFolderSetting(const QString& settingFile) {
#ifdef Q_OS_WIN
    Q_UNUSED(settingFile);
    return QString();
#else
    const int fd = ::open(QFile::encodeName(settingFile).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return QString();
    }
    // The checks run on the open descriptor, so they describe the same file that is read below,
    // even if the path is replaced meanwhile.
    struct stat st {};
    const bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 &&
                         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_size <= kMaxSettingBytes;
    QByteArray bytes;
    if (trusted) {
        bytes.resize(kMaxSettingBytes);
        qsizetype got = 0;
        // One read may return less than asked; the loop goes on until end of file, an error or a
        // full buffer, and a signal only repeats the call.
        for (;;) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += n;
            if (got == bytes.size()) {
                break;
            }
        }
        bytes.truncate(got);
    }
    ::close(fd);

    QString folder;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype equals = line.indexOf('=');
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';') || equals < 0) {
            continue;
        }
        if (line.left(equals).trimmed() != "ScoreFolder") {
            continue;
        }
        const QString value = QString::fromUtf8(line.mid(equals + 1).trimmed());
        // Only absolute paths count. The last acceptable line wins, and a later relative value
        // leaves the earlier folder in place.
        if (value.startsWith(QLatin1Char('/')) && !value.contains(QChar(0))) {
            folder = QDir::cleanPath(value);
        }
    }
    return folder;
#endif
}

void takeSystemScoreFiles() {
#ifndef Q_OS_WIN
    // Run from any other folder, the program leaves perPc as it was.
    if (runningProgramFolder() == QLatin1String(kInstalledProgramFolder)) {
        setup().perPc = OpenScoreFiles::open(QString::fromLatin1(kPerPcScoreFolder));
    }
    // Files opened above stay usable, since permissions are checked at opening.
    if (!dropGroupForGood()) {
        std::fputs("tikmaraton: could not give up the games group; not starting.\n", stderr);
        std::abort();
    }
    setup().labFolder = readScoreFolderSetting(QString::fromLatin1(kSystemSettingFile));
#endif
}

} // namespace tik
