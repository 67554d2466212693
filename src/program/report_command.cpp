// The report command: read the history, make the page, write it whole, open it.
#include "program/report_command.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace tik {

namespace {

constexpr int kFailed = 1;

} // namespace

QString reportCachePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("sonuclar.html"));
}

bool writeReportFile(const QByteArray& page, const QString& path, QTextStream& err) {
    const QFileInfo info(path);
    // A new file beside the old one, renamed over it once whole: a link at `path` is replaced,
    // never followed, and a page cut short never stands there.
    QSaveFile file(info.absoluteFilePath());
    if (!info.absoluteDir().exists()) {
        err << QStringLiteral("tikmaraton: sonuç sayfası yazılamadı: %1 klasörü yok\n")
                   .arg(QDir::toNativeSeparators(info.absolutePath()));
    } else if (info.isDir()) {
        err << QStringLiteral("tikmaraton: sonuç sayfası yazılamadı: %1 bir klasör\n")
                   .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    } else if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size() ||
               !file.commit()) {
        err << QStringLiteral("tikmaraton: sonuç sayfası %1 yazılamadı (yazma izni yok ya da "
                              "disk dolu)\n")
                   .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    } else {
        return true;
    }
    err.flush();
    return false;
}

int runReport(const ScoreFiles& scoreFiles, const HistoryFilter& filter, const QString& file,
              QDate today, QTextStream& err, const PageOpener& open) {
    // The games are summed up as they are read, never held.
    ReportTally tally(filter, today);
    scoreFiles.readHistory(
        filter, [&](const HistoryRecord& record, const HistoryLine&) { tally.add(record); });
    if (scoreFiles.labDidNotAnswer()) {
        err << QStringLiteral("tikmaraton: ortak klasör %1 %2 saniyede yanıt vermedi; bu "
                              "bilgisayarın oyunları gösteriliyor.\n")
                   .arg(scoreFiles.places().front().folder)
                   .arg(ScoreFiles::kListWaitMs / 1000);
        err.flush();
    }
    const QByteArray page = reportPage(tally.finish(), ReportOptions{filter, today});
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
