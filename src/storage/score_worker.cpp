// The score worker: jobs on folders that may hang, run in a process of their own (or a thread),
// answered through a pipe and waited for with a deadline.
#include "storage/score_worker.h"

#include "storage/worker_wire.h"

#include <QDataStream>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#ifndef Q_OS_WIN
#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace tik {

namespace {

QString& workerProgramPath() {
    static QString path;
    return path;
}

// The game's consent to a worker's Ready, one byte.
const QByteArray kWrite = QByteArrayLiteral("Y");
const QByteArray kDoNotWrite = QByteArrayLiteral("N");

#ifndef Q_OS_WIN
// Writes everything or fails; never raises SIGPIPE.
bool sendAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

// The worker process: its answers come through one end of a socket pair. When it does not answer
// in time it is left to end on its own (a process blocked on a hung share cannot be ended
// sooner); it is reaped if it has ended by the time its answers are dropped.
class ProcessAnswers final : public JobAnswers {
public:
    ProcessAnswers(pid_t pid, int socket) : pid_(pid), socket_(socket) {}
    void agree(bool write) override { sendAll(socket_, framed(write ? kWrite : kDoNotWrite)); }
    ~ProcessAnswers() override {
        ::close(socket_);
        int status = 0;
        ::waitpid(pid_, &status, WNOHANG);
    }
    ProcessAnswers(const ProcessAnswers&) = delete;
    ProcessAnswers& operator=(const ProcessAnswers&) = delete;

    std::optional<FolderAnswer> next(const QDeadlineTimer& deadline) override {
        for (;;) {
            if (auto answer = takeFrame()) {
                return answer;
            }
            if (closed_) {
                return std::nullopt;
            }
            pollfd wait{socket_, POLLIN, 0};
            const int ms = int(std::clamp<qint64>(deadline.remainingTime(), 0, 1 << 30));
            const int ready = ::poll(&wait, 1, ms);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                return std::nullopt;
            }
            char chunk[1 << 16];
            const ssize_t n = ::read(socket_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                closed_ = true;
                continue;
            }
            buffer_.append(chunk, n);
        }
    }

private:
    std::optional<FolderAnswer> takeFrame() {
        if (buffer_.size() < 4) {
            return std::nullopt;
        }
        quint32 length = 0;
        QDataStream in(buffer_.left(4));
        in >> length;
        if (length > kMaxFrame) {
            closed_ = true;
            buffer_.clear();
            return std::nullopt;
        }
        if (quint64(buffer_.size()) < 4 + quint64(length)) {
            return std::nullopt;
        }
        const QByteArray payload = buffer_.mid(4, length);
        buffer_.remove(0, 4 + qsizetype(length));
        auto answer = decodeAnswer(payload);
        if (!answer.has_value()) {
            closed_ = true;
        }
        return answer;
    }

    pid_t pid_;
    int socket_;
    QByteArray buffer_;
    bool closed_ = false;
};

// A worker process waiting for its job on the other end of `socket`; nothing when none could be
// started.
std::optional<std::pair<pid_t, int>> spawnWorker(const QString& program) {
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return std::nullopt;
    }
    // The worker's end becomes its standard input and output; everything else stays closed
    // (every descriptor of the program is close-on-exec).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // Nor does it hold the game's standard error: whoever reads that must see it end with the game.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray path = QFile::encodeName(program);
    char name[] = "tikmaraton";
    char option[sizeof kWorkerOption];
    std::copy(std::begin(kWorkerOption), std::end(kWorkerOption), option);
    char* argv[] = {name, option, nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return std::nullopt;
    }
    return std::make_pair(pid, ends[0]);
}

// Hands the job to a waiting worker. A job is small: it fits in the socket's buffer, so this
// never waits for the worker. False when the worker's end of the socket is gone.
bool sendJob(int socket, const FolderJob& job) {
    return sendAll(socket, framed(encodeJob(job)));
}

// What became of a worker started ahead, as its job is handed out.
enum class Waited {
    Waiting,
    Gone,     // ended, and reaped now (or no child of ours any more)
    Unusable, // stopped, or its end of the socket gone while it lives on: still our child
};

// Asked as the job is handed out, at the cost of two system calls and no wait. waitpid with
// WNOHANG | WUNTRACED tells of our own child both that it ended (SIGKILL, SIGTERM, a crash; it is
// reaped then) and that it is stopped (SIGSTOP, SIGTSTP: reported while the stop lasts), on any
// POSIX system; /proc/PID/stat is Linux's alone and would have to be parsed, and a ping over the
// socket would cost every job a round trip and a deadline that a sound worker on a busy PC might
// miss. A waiting worker never writes, so a socket that reads as ready has lost its other end.
Waited stateOf(pid_t pid, int socket) {
    int status = 0;
    pid_t seen = -1;
    do {
        seen = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
    } while (seen < 0 && errno == EINTR);
    if (seen == pid && WIFSTOPPED(status)) {
        return Waited::Unusable;
    }
    if (seen != 0) {
        return Waited::Gone;
    }
    pollfd hangup{socket, POLLIN, 0};
    return ::poll(&hangup, 1, 0) == 0 ? Waited::Waiting : Waited::Unusable;
}

// Reads exactly `size` bytes, waiting at most `waitMs` for each piece (-1: as long as it takes).
bool readExactly(int fd, char* data, std::size_t size, int waitMs) {
    std::size_t done = 0;
    while (done < size) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, waitMs);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return false;
        }
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// One frame from the game; nothing when the game is gone or says nothing in time.
std::optional<QByteArray> readFrame(int fd, int waitMs) {
    char header[4];
    if (!readExactly(fd, header, sizeof header, waitMs)) {
        return std::nullopt;
    }
    quint32 length = 0;
    QDataStream in(QByteArray(header, sizeof header));
    in >> length;
    if (length > (1u << 24)) {
        return std::nullopt; // no job comes near this
    }
    QByteArray payload(qsizetype(length), Qt::Uninitialized);
    if (!readExactly(fd, payload.data(), length, waitMs)) {
        return std::nullopt;
    }
    return payload;
}
#endif

} // namespace

void setWorkerProgram(const QString& program) {
    workerProgramPath() = program;
}

QString workerProgram() {
    return workerProgramPath();
}

struct AnswerQueue::Shared {
    // Answers not yet taken, at most: 1 MiB of a score file's pieces.
    static constexpr std::size_t kMaxWaiting = 16;
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable taken;
    std::deque<FolderAnswer> answers;
    bool abandoned = false;
    std::condition_variable decided;
    std::optional<bool> consent; // the game's answer to Ready, until the job takes it
};

AnswerQueue::AnswerQueue() : shared_(std::make_shared<Shared>()) {}

AnswerQueue::~AnswerQueue() {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->abandoned = true;
    shared_->answers.clear();
    shared_->taken.notify_all();
    shared_->decided.notify_all();
}

AnswerSink AnswerQueue::sink() const {
    return [shared = shared_](const FolderAnswer& answer) {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->taken.wait(lock, [&] {
            return shared->abandoned || shared->answers.size() < Shared::kMaxWaiting;
        });
        if (shared->abandoned) {
            return;
        }
        shared->answers.push_back(answer);
        shared->ready.notify_all();
    };
}

WriteConsent AnswerQueue::consent() const {
    return [shared = shared_, sink = sink()] {
        FolderAnswer ready;
        ready.kind = FolderAnswer::Kind::Ready;
        sink(ready);
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->decided.wait_for(lock, std::chrono::milliseconds(kConsentWaitMs),
                                 [&] { return shared->abandoned || shared->consent.has_value(); });
        const bool write = !shared->abandoned && shared->consent.value_or(false);
        shared->consent.reset();
        return write;
    };
}

void AnswerQueue::agree(bool write) {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->consent = write;
    shared_->decided.notify_all();
}

std::optional<FolderAnswer> AnswerQueue::next(const QDeadlineTimer& deadline) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    const auto due = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
    if (!shared_->ready.wait_until(lock, due, [this] { return !shared_->answers.empty(); })) {
        return std::nullopt;
    }
    FolderAnswer answer = std::move(shared_->answers.front());
    shared_->answers.pop_front();
    shared_->taken.notify_all();
    return answer;
}

std::unique_ptr<JobAnswers> startWorkerThread(const FolderJob& job, WriteFunction write) {
    auto answers = std::make_unique<AnswerQueue>();
    std::thread([job, sink = answers->sink(), consent = answers->consent(),
                 write = std::move(write)] {
        runFolderJob(job, sink, write, consent);
    }).detach();
    return answers;
}

std::unique_ptr<JobAnswers> startWorkerProcess(const QString& program, const FolderJob& job) {
#ifdef Q_OS_WIN
    Q_UNUSED(program);
    return startWorkerThread(job);
#else
    const auto worker = spawnWorker(program);
    if (!worker.has_value()) {
        return startWorkerThread(job);
    }
    sendJob(worker->second, job);
    return std::make_unique<ProcessAnswers>(worker->first, worker->second);
#endif
}

WorkerPool::WorkerPool(QString program) : program_(std::move(program)) {}

WorkerPool::~WorkerPool() {
#ifndef Q_OS_WIN
    // A waiting worker reads the end of its socket and ends without a job.
    for (const Idle& worker : idle_) {
        ::close(worker.socket);
        int status = 0;
        ::waitpid(pid_t(worker.pid), &status, WNOHANG);
    }
    reapLeftBehind();
#endif
}

// Workers set aside that have ended by now; never waits.
void WorkerPool::reapLeftBehind() {
#ifndef Q_OS_WIN
    std::erase_if(leftBehind_, [](qint64 pid) {
        int status = 0;
        return ::waitpid(pid_t(pid), &status, WNOHANG) != 0;
    });
#endif
}

void WorkerPool::prestart(int count) {
#ifdef Q_OS_WIN
    Q_UNUSED(count);
#else
    const std::lock_guard<std::mutex> lock(mutex_);
    while (int(idle_.size()) < count) {
        const auto worker = spawnWorker(program_);
        if (!worker.has_value()) {
            return;
        }
        idle_.push_back(Idle{worker->first, worker->second});
    }
#endif
}

// A worker that ended or was stopped while it waited is set aside, and the next one is asked; when
// none is left, a fresh worker is started for the job. A stopped worker holds no job and nothing
// else, so it is killed (it would otherwise wait stopped for as long as nobody continues it) and
// reaped later.
std::unique_ptr<JobAnswers> WorkerPool::start(const FolderJob& job) {
#ifndef Q_OS_WIN
    std::unique_lock<std::mutex> lock(mutex_);
    reapLeftBehind();
    while (!idle_.empty()) {
        const Idle worker = idle_.front();
        idle_.erase(idle_.begin());
        const auto pid = pid_t(worker.pid);
        Waited state = stateOf(pid, worker.socket);
        if (state == Waited::Waiting) {
            if (sendJob(worker.socket, job)) {
                return std::make_unique<ProcessAnswers>(pid, worker.socket);
            }
            state = Waited::Unusable; // gone since; not reaped yet, so still our child
        }
        ::close(worker.socket);
        if (state == Waited::Unusable) {
            ::kill(pid, SIGKILL);
            leftBehind_.push_back(worker.pid);
        }
    }
    lock.unlock();
#endif
    return startWorkerProcess(program_, job);
}

std::vector<qint64> WorkerPool::waiting() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<qint64> pids;
    for (const Idle& worker : idle_) {
        pids.push_back(worker.pid);
    }
    return pids;
}

int runScoreWorker() {
#ifdef Q_OS_WIN
    return 2;
#else
    // The game may stop listening: the job is still finished, and its answers go nowhere.
    std::signal(SIGPIPE, SIG_IGN);
    // The job, whenever the game gives it; a game gone without one leaves nothing to do.
    const std::optional<QByteArray> frame = readFrame(STDIN_FILENO, -1);
    if (!frame.has_value()) {
        return 0;
    }
    const std::optional<FolderJob> job = decodeJob(*frame);
    if (!job.has_value()) {
        std::fputs("tikmaraton: the score worker got no job it could read.\n", stderr);
        return 2;
    }
    const auto send = [](const FolderAnswer& answer) {
        sendAll(STDOUT_FILENO, framed(encodeAnswer(answer)));
    };
    // The game says whether it still wants its game here; silence is a no.
    const WriteConsent consent = [&send] {
        FolderAnswer ready;
        ready.kind = FolderAnswer::Kind::Ready;
        send(ready);
        return readFrame(STDIN_FILENO, kConsentWaitMs) == kWrite;
    };
    runFolderJob(*job, send, {}, consent);
    return 0;
#endif
}

} // namespace tik
