// `tikmaraton --report [FILE]`: the teacher's report made from the games' history of the score
// places, written to FILE, or to the account's cache folder and opened in the default browser.
#pragma once

#include "report/report_page.h"
#include "storage/score_places.h"

#include <QDate>
#include <QString>
#include <QTextStream>
#include <QUrl>
#include <functional>

namespace tik {

// Where `--report` without a file writes the page: "sonuclar.html" in the account's cache folder
// (QStandardPaths::CacheLocation, e.g. ~/.cache/tikmaraton).
QString reportCachePath();

// Writes the page to `path` as a whole: a new file made beside it and renamed over the name, so
// never half a page and nothing opened through a link. Only a new name or a regular file the
// account may write is replaced (keeping its permissions); a symbolic link (dangling or not), a
// folder, a device, a FIFO or a socket at `path` is refused and left as it is. On failure writes
// one Turkish line to `err` and returns false.
bool writeReportFile(const QByteArray& page, const QString& path, QTextStream& err);

// Opens a page: the browser the desktop opens web pages with, given the page's file URL.
using PageOpener = std::function<bool(const QUrl&)>;

// The whole command: the history of `scoreFiles` narrowed by `filter`, the page for `today`,
// written to `file`; without a file, to reportCachePath() and then opened with `open` (none:
// there is no display to open it on). Returns the exit status: 0, or 1 when the page could not
// be written or opened (one line on `err` says which and where the page is).
int runReport(const ScoreFiles& scoreFiles, const HistoryFilter& filter, const QString& file,
              QDate today, QTextStream& err, const PageOpener& open);

} // namespace tik
