// Helpers of the score-book tests: files read and written whole, records as "name=score", and
// the POSIX bits (the account, another program's lock, a file's mode).
#pragma once

#include "storage/history_format.h"
#include "storage/place_plan.h"
#include "storage/score_format.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <vector>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace scorechecks {

// The setup of a PC whose setting names `lab` as the lab folder.
inline tik::ScoreSetup labSetup(const QString& lab) {
    tik::ScoreSetup setup;
    setup.setting = tik::LabSetting{lab, QString(), true};
    return setup;
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// "name=score" per record, so that a failed comparison shows what was read.
inline QStringList listed(const std::vector<tik::ScoreRecord>& records) {
    QStringList out;
    for (const tik::ScoreRecord& r : records) {
        out << r.name + QLatin1Char('=') + QString::number(r.score);
    }
    return out;
}

inline QStringList listed(const tik::ScoreList& records) {
    return listed(records.toVector());
}

// A game of the history: played by `name` in `classText`, its Score all in the first task.
inline tik::HistoryRecord historyGame(const QString& name, qint64 score,
                                      const QString& classText = QString()) {
    tik::HistoryRecord record;
    record.playedAt = QDateTime(QDate(2026, 12, 14), QTime(10, 23, 5), Qt::OffsetFromUTC, 10800);
    record.name = name;
    record.classText = classText;
    record.account = QStringLiteral("ogrenci");
    record.computer = QStringLiteral("pc1");
    record.total = score;
    record.taskTimes = {score, 0, 0, 0};
    record.version = QStringLiteral("1.0.0");
    return record;
}

// "name=score" per game of the history, in order.
inline QStringList listed(const std::vector<tik::HistoryRecord>& records) {
    QStringList out;
    for (const tik::HistoryRecord& r : records) {
        out << r.name + QLatin1Char('=') + QString::number(r.total);
    }
    return out;
}

// Lines of a file written by the game: every line ends in CR LF and nothing else breaks a line.
inline int crlfLines(const QByteArray& bytes) {
    const auto crlf = int(bytes.count("\r\n"));
    const bool clean = bytes.count('\r') == crlf && bytes.count('\n') == crlf &&
                       (bytes.isEmpty() || bytes.endsWith("\r\n"));
    return clean ? crlf : -1;
}

#ifndef Q_OS_WIN
inline bool isRoot() {
    return ::geteuid() == 0;
}

// An open-file-description lock over the whole file, as another program would hold it.
inline bool holdLock(int fd, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

inline mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}
#endif

} // namespace scorechecks
