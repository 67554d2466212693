// The report command: read the history, make the page, write it whole, open it.
#include "program/report_command.h"

#include "program/teacher_lists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace tik {

namespace {

namespace fs = std::filesystem;

constexpr int kFailed = 1;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Makes and opens a file of a new, unique name in `folder`: made by this call alone (it fails
// where anything, a link or not, already has the name), with `permissions` as the account's
// mask narrows them.
bool createBeside(const QString& folder, QFile::Permissions permissions, QFile& file) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        file.setFileName(QDir(folder).filePath(
            QStringLiteral(".tikmaraton-%1.tmp")
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions)) {
            return true;
        }
    }
    return false;
}

} // namespace

QString reportCachePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("sonuclar.html"));
}

namespace {

// Why the page cannot be written at `info`'s name: its folder is missing, or what stands there is
// no regular file (a link, a folder, a device, a FIFO, a socket) or cannot be looked at; empty
// when it can. `replacing`: a regular file stands there. What stands at the name is looked at
// without following a link.
QString whyNotWritable(const QFileInfo& info, const QString& notWritten, bool& replacing) {
    const QString target = shown(info.absoluteFilePath());
    if (!info.absoluteDir().exists()) {
        return QStringLiteral("%1 klasörü yok").arg(shown(info.absolutePath()));
    }
    std::error_code error;
    const fs::file_status status = fs::symlink_status(info.filesystemAbsoluteFilePath(), error);
    replacing = status.type() == fs::file_type::regular;
    switch (status.type()) {
    case fs::file_type::not_found:
    case fs::file_type::regular:
        break;
    case fs::file_type::none:
        return notWritten;
    case fs::file_type::directory:
        return QStringLiteral("%1 bir klasör").arg(target);
    case fs::file_type::symlink:
        return QStringLiteral("%1 bir bağlantı (kısayol); bağlantının yerine yazılmaz, "
                              "bağlantı olmayan bir dosya adı verin")
            .arg(target);
    default:
        return QStringLiteral("%1 sıradan bir dosya değil (aygıt, FIFO ya da soket)").arg(target);
    }
    return replacing && !info.isWritable() ? notWritten : QString();
}

// A new file beside the name, renamed over it once whole: nothing is opened through a link, and
// a page cut short never stands there. A page replaced keeps its permissions; a new one gets
// read and write for all as far as the account's mask allows, as any new file.
bool writeBeside(const QByteArray& page, const QFileInfo& info, bool replacing) {
    const QFile::Permissions permissions = replacing ? info.permissions()
                                                     : QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ReadGroup | QFile::WriteGroup |
                                                           QFile::ReadOther | QFile::WriteOther;
    QFile file;
    if (!createBeside(info.absolutePath(), permissions, file)) {
        return false;
    }
    bool written = file.write(page) == page.size() && file.flush() &&
                   (!replacing || file.setPermissions(permissions));
#ifndef Q_OS_WIN
    written = written && ::fsync(file.handle()) == 0;
#endif
    file.close();
    if (written && file.error() == QFileDevice::NoError) {
        std::error_code error;
        fs::rename(QFileInfo(file.fileName()).filesystemAbsoluteFilePath(),
                   info.filesystemAbsoluteFilePath(), error);
        if (!error) {
            return true;
        }
    }
    QFile::remove(file.fileName());
    return false;
}

} // namespace

bool writeReportFile(const QByteArray& page, const QString& path, QTextStream& err) {
    const QFileInfo info(path);
    const QString notWritten =
        QStringLiteral("%1 (yazma izni yok ya da disk dolu)").arg(shown(info.absoluteFilePath()));
    bool replacing = false;
    QString why = whyNotWritable(info, notWritten, replacing);
    if (why.isEmpty() && !writeBeside(page, info, replacing)) {
        why = notWritten;
    }
    if (why.isEmpty()) {
        return true;
    }
    err << QStringLiteral("tikmaraton: sonuç sayfası yazılamadı: %1\n").arg(why);
    err.flush();
    return false;
}

int runReport(const ScoreFiles& scoreFiles, const HistoryFilter& filter, const QString& file,
              QDate today, QTextStream& err, const PageOpener& open) {
    // The games are summed up as they are read, never held.
    ReportTally tally(filter, today);
    const ScoreFiles::HistoryReading reading = scoreFiles.readHistory(
        filter, [&](const HistoryRecord& record, const HistoryLine&) { tally.add(record); });
    if (reading.cut) {
        // A page of some of the games is never shown as if it were all of them.
        err << cutReadLine(reading.cutFolder, QStringLiteral("sonuç sayfası yazılmadı"));
        err.flush();
        return kFailed;
    }
    err << damagedLinesLine(reading.damaged);
    if (scoreFiles.labDidNotAnswer()) {
        err << labSilentLine(scoreFiles.places().front().folder,
                             QStringLiteral("oyunları gösteriliyor"));
    }
    err.flush();
    ReportSummary summary = tally.finish();
    summary.damagedLines = reading.damaged;
    const QByteArray page = reportPage(summary, ReportOptions{filter, today});
    if (!file.isEmpty()) {
        return writeReportFile(page, file, err) ? 0 : kFailed;
    }
    const QString path = reportCachePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeReportFile(page, path, err)) {
        return kFailed;
    }
    // Only ever the page's own file URL: whatever the desktop opens web pages with, nothing else.
    if (!open || !open(QUrl::fromLocalFile(path))) {
        err << QStringLiteral("tikmaraton: sonuç sayfası yazıldı ama açılamadı; tarayıcıyla "
                              "açın: %1\n")
                   .arg(QDir::toNativeSeparators(path));
        err.flush();
        return kFailed;
    }
    return 0;
}

} // namespace tik
