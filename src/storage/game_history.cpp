// A finished game's line of the history from its run.
#include "storage/game_history.h"

#include "storage/code_page.h"
#include "rules/run.h"

#include <QSysInfo>

#include <algorithm>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <QProcessEnvironment>
#include <iterator>
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace tik {

QString loginAccount() {
#ifdef Q_OS_WIN
    wchar_t name[257] = {};
    DWORD size = DWORD(std::size(name));
    // On success `size` counts the terminating null, so 1 means an empty name, which falls through
    // to the environment variable.
    if (GetUserNameW(name, &size) && size > 1) {
        return QString::fromWCharArray(name, int(size) - 1);
    }
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("USERNAME"));
#else
    // The entry lies in storage a later lookup may overwrite, so the name is copied out before
    // returning.
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_name != nullptr ? QString::fromLocal8Bit(entry->pw_name)
                                                         : QString();
#endif
}

HistoryOrigin thisComputer(const QString& version) {
    return HistoryOrigin{loginAccount(), QSysInfo::machineHostName(), version};
}

HistoryRecord historyRecordOf(const Run& run, const QDateTime& playedAt,
                              const HistoryOrigin& origin, TaskList tasks) {
    HistoryRecord record;
    record.playedAt = playedAt.addMSecs(-playedAt.time().msec());
    // However a text reached the run, the record keeps it on one line.
    record.name = oneLineText(run.name);
    record.classText = oneLineText(run.classText);
    record.account = oneLineText(origin.account);
    record.computer = oneLineText(origin.computer);
    record.version = origin.version;
    record.byTouch = run.byTouch;
    record.colourHelp = run.colourHelp;
    // Never negative, so `before` (from 0 up) cannot pass the total and the clamp below keeps its
    // bounds in order.
    record.total = std::max<qint64>(run.time, 0);
    record.taskTimes.assign(tasks.size(), 0);
    record.wrongMoves.assign(tasks.size(), 0);
    const std::int64_t started = run.startedAt.value_or(0);
    qint64 before = 0; // the stopwatch's hundredths when the task before was finished
    for (std::size_t column = 0; column < tasks.size(); ++column) {
        const TaskDescription& description = tasks[column];
        const TaskRun* task = run.task(taskText(description.name));
        // Three tasks, total 9876, the first two finished at 2500 and 6000: the times are 2500,
        // 3500 and 3876. A task that is missing or unfinished, unless it is last, gets 0, and its
        // time falls to the next finished one; a finish before the previous task's also gives 0.
        qint64 at = record.total;
        if (column + 1 < tasks.size()) {
            at = task != nullptr && task->finishedAt.has_value()
                     ? std::clamp<qint64>(hundredthsBetween(started, *task->finishedAt), before,
                                          record.total)
                     : before;
        }
        record.taskTimes[column] = at - before;
        before = at;
        // Checked only after the time is set: a missing last task must still take the rest, or the
        // sum would fall short and readTasks() would refuse the line.
        if (task == nullptr) {
            continue;
        }
        // 12 presses where 9 would do count as 3; fewer than the fewest count as 0, since
        // readCount() takes no minus sign.
        record.wrongMoves[column] = description.wrongMovesAreExtraPresses
                                        ? std::max(0, task->presses - task->fewestPresses)
                                        : int(task->wrongMoves.size());
    }
    return record;
}

} // namespace tik
