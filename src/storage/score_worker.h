// The score worker: the program itself, started with --score-worker, does one folder's job and
// answers through a pipe. A folder on a share that hangs can block a process in the kernel for as
// long as the share hangs, beyond any signal; so the game never touches such a folder itself: it
// waits for its worker's answers with a deadline and then leaves the worker behind.
#pragma once

#include "storage/folder_job.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tik {

// The command-line option that makes the program a worker.
inline constexpr char kWorkerOption[] = "--score-worker";

// The program started as a worker; empty (the default) runs jobs on threads of this process.
void setWorkerProgram(const QString& program);
QString workerProgram();

// Answers handed over by another thread of this process, taken with a deadline.
class AnswerQueue final : public JobAnswers {
public:
    AnswerQueue();
    ~AnswerQueue() override;
    AnswerQueue(const AnswerQueue&) = delete;
    AnswerQueue& operator=(const AnswerQueue&) = delete;
    // Where the job's thread puts its answers; it may be kept after this queue is gone. It waits
    // while a few answers are not yet taken (so a score file read in pieces is never held whole)
    // and drops what comes once the queue is gone.
    AnswerSink sink() const;
    // The job thread's question before it writes the game: Ready goes into the queue, and the
    // answer given to agree() comes back; no game's answer within kConsentWaitMs, or a queue
    // that is gone, is a no.
    WriteConsent consent() const;
    std::optional<FolderAnswer> next(const QDeadlineTimer& deadline) override;
    void agree(bool write) override;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// Runs the job on a thread of its own, left behind when it does not answer in time: where the
// program has no worker process (Windows), and in tests.
std::unique_ptr<JobAnswers> startWorkerThread(const FolderJob& job, WriteFunction write = {});

// Starts the worker program on the job. Where a process cannot be started, the job runs on a
// thread instead.
std::unique_ptr<JobAnswers> startWorkerProcess(const QString& program, const FolderJob& job);

// Worker processes started ahead of their jobs, each waiting for one: a worker's start-up is
// then not taken from the deadline of the job it is given. A worker that ended or was stopped
// while it waited is never given a job: it is replaced by a fresh one when the next job is handed
// out. Workers never given a job end when the pool is gone. Safe to use from any thread.
class WorkerPool {
public:
    explicit WorkerPool(QString program);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Starts workers until `count` wait for a job.
    void prestart(int count);
    // Gives the job to a waiting worker, or to a new one when none waits.
    std::unique_ptr<JobAnswers> start(const FolderJob& job);
    // The process ids of the workers waiting for a job.
    std::vector<qint64> waiting() const;

private:
    struct Idle {
        qint64 pid = -1;
        int socket = -1;
    };
    void reapLeftBehind();

    QString program_;
    mutable std::mutex mutex_;
    std::vector<Idle> idle_;
    std::vector<qint64> leftBehind_; // ended workers not yet reaped
};

// The worker's side: waits for one job on standard input (standard input and output are one
// socket), writes each answer on standard output as soon as it is known, reads the game's consent
// before it writes the game, returns the exit status. A game that is gone before it gives a job
// leaves nothing to do.
int runScoreWorker();

} // namespace tik
