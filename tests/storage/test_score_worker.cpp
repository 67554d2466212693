// Tests of the score files' workers: a lab folder that answers late or not at all, games kept on
// the PC and carried home once, and the worker process itself.
#include "storage/file_layer.h"
#include "storage/history_format.h"
#include "storage/score_places.h"
#include "storage/score_worker.h"
#include "storage/worker_wire.h"
#include "score_file_checks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/wait.h>
#endif

using tik::FolderAnswer;
using tik::FolderJob;
using tik::KeptGame;
using tik::ScoreFiles;
using tik::ScoreRecord;

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList listed(const tik::ScoreList& list) {
    const std::vector<ScoreRecord> records = list.toVector();
    QStringList out;
    for (const ScoreRecord& r : records) {
        out << r.name + QLatin1Char('=') + QString::number(r.score);
    }
    out.sort();
    return out;
}

QStringList listedFile(const QString& path) {
    tik::ScoreFileParser parser;
    parser.feed(readFile(path));
    parser.finish();
    return listed(parser.records());
}

// A share that hangs until the test lets it go: the lab folder's jobs wait at the gate, then do
// their work as a worker would, however late.
class Share {
public:
    void hang() {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->open = false;
    }
    // The share takes writes, but what it gives back hangs.
    void hangReads() {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->readsOpen = false;
    }
    void release() {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->open = true;
        state_->readsOpen = true;
        state_->changed.notify_all();
    }
    // Waits until every job that reached the gate has done its work.
    void settle() {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->changed.wait(lock, [this] { return state_->running == 0; });
    }

    // Jobs on `folder` go through the share; the others are done as usual.
    ScoreFiles::JobStarter starter(const QString& folder) const {
        return
            [state = state_, folder](const FolderJob& job) -> std::unique_ptr<ScoreFiles::Answers> {
                if (job.folder != folder) {
                    return tik::startWorkerThread(job);
                }
                auto answers = std::make_unique<tik::AnswerQueue>();
                const tik::AnswerSink sink = answers->sink();
                const tik::WriteConsent consent = answers->consent();
                {
                    const std::lock_guard<std::mutex> lock(state->mutex);
                    ++state->running;
                }
                std::thread([state, sink, consent, job] {
                    {
                        std::unique_lock<std::mutex> lock(state->mutex);
                        state->changed.wait(lock, [&] { return state->open; });
                    }
                    tik::runFolderJob(
                        job,
                        [&](const FolderAnswer& answer) {
                            if (answer.kind == FolderAnswer::Kind::ReadPart ||
                                answer.kind == FolderAnswer::Kind::Read) {
                                std::unique_lock<std::mutex> lock(state->mutex);
                                state->changed.wait(lock, [&] { return state->readsOpen; });
                            }
                            sink(answer);
                        },
                        {}, consent);
                    const std::lock_guard<std::mutex> lock(state->mutex);
                    --state->running;
                    state->changed.notify_all();
                }).detach();
                return answers;
            };
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = true;
        bool readsOpen = true;
        int running = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The folders of one PC of a lab: the lab's share, the program's folder, the account's folder.
struct Lab {
    QTemporaryDir dir;
    QString lab = dir.filePath(QStringLiteral("lab"));
    QString program = dir.filePath(QStringLiteral("program"));
    QString user = dir.filePath(QStringLiteral("user"));
    Share share;

    Lab() {
        QDir().mkpath(lab);
        QDir().mkpath(program);
    }
    ScoreFiles files() const {
        ScoreFiles files = ScoreFiles::forProgram(scorechecks::labSetup(lab), program, user);
        files.setJobStarter(share.starter(lab));
        return files;
    }
    QString labFile(const QString& name = ScoreFiles::kScoreFileName) const {
        return QDir(lab).filePath(name);
    }
    QString pcFile(const QString& name = ScoreFiles::kScoreFileName) const {
        return QDir(program).filePath(name);
    }
};

} // namespace

class TestScoreWorker : public QObject {
    Q_OBJECT

private slots:
    void wireFormatRoundTrip();
    void journalOfKeptGames_data();
    void journalOfKeptGames();
    void hungLabKeepsTheGameOnThePc();
    void lateJobWritesNothingAndTheGameIsCarriedOnce();
    void gameInTheLabsLedgerIsNotWrittenAgain();
    void stalledWriteIsNotConfirmedAndNotDoubled();
    void gameIsShownWhenItsListIsLate();
    void keptGameComesHomeOnce_data();
    void keptGameComesHomeOnce();
    void listWaitsForTheLabOnlySoLong();
    void checkSaysWhichFolderDoesNotAnswer();
    void workerProcessDoesTheJob_data();
    void workerProcessDoesTheJob();
    void prestartedWorkerTakesItsJob();
    void endedOrStoppedWorkerIsReplaced_data();
    void endedOrStoppedWorkerIsReplaced();
};

void TestScoreWorker::wireFormatRoundTrip() {
    FolderJob job;
    job.folder = QStringLiteral("/srv/lab/tıkmaraton");
    job.mayCreate = true;
    job.gameId = "0123456789abcdef0123456789abcdef";
    job.scoreRecord = tik::scoreFileRecord(QStringLiteral("Kuş"), 9876);
    job.logRecord = tik::scoreLogRecord(QStringLiteral("Kuş"), 9876, QStringLiteral("5A"));
    job.lab = true;
    job.historyRecord =
        "2026-12-14T10:23:05+03:00;Kuş;5A;;;98,76;98,76;0,00;0,00;0,00;0;0;0;0;\r\n";
    job.readHistory = true;
    job.carry = {KeptGame{"ab", QStringLiteral("Çağrı"), 17, QStringLiteral("6B"), "line\r\n"}};
    job.journalFolders = {QStringLiteral("/home/a/.local/share/tikmaraton")};
    job.keep = KeptGame{"cd", QStringLiteral("Işık"), 5, QString(), {}};
    job.read = true;
    job.lockWaitMs = 1000;
    const auto back = tik::decodeJob(tik::encodeJob(job));
    QVERIFY(back.has_value());
    QCOMPARE(tik::encodeJob(*back), tik::encodeJob(job));
    QCOMPARE(back->carry, job.carry);
    QCOMPARE(back->keep, job.keep);
    QCOMPARE(back->historyRecord, job.historyRecord);
    QVERIFY(back->readHistory);

    FolderAnswer answer;
    answer.kind = FolderAnswer::Kind::Read;
    answer.bytes = "Ali\r\n 5 \r\n";
    answer.pending = job.carry;
    answer.home = {"ab"};
    const auto answerBack = tik::decodeAnswer(tik::encodeAnswer(answer));
    QVERIFY(answerBack.has_value());
    QCOMPARE(answerBack->bytes, answer.bytes);
    QCOMPARE(answerBack->pending, answer.pending);
    QCOMPARE(answerBack->home, answer.home);

    // Anything else is no job at all.
    QVERIFY(!tik::decodeJob(QByteArray()).has_value());
    QVERIFY(!tik::decodeJob("junk").has_value());
    QVERIFY(!tik::decodeAnswer(tik::encodeJob(job).left(3)).has_value());
}

void TestScoreWorker::journalOfKeptGames_data() {
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QStringList>("pending");
    const QByteArray a = tik::keptLine(KeptGame{"a1", QStringLiteral("Ayşe"), 120, "5A", {}});
    const QByteArray b = tik::keptLine(KeptGame{"b2", QStringLiteral("Bora"), 130, QString(), {}});
    QTest::newRow("two kept") << a + b << QStringList{"Ayşe=120", "Bora=130"};
    QTest::newRow("one home") << a + b + tik::homeLine("a1") << QStringList{"Bora=130"};
    QTest::newRow("noted twice") << a + a << QStringList{"Ayşe=120"};
    QTest::newRow("torn last line") << a + b.left(9) << QStringList{"Ayşe=120"};
    QTest::newRow("junk between") << a + "\x01\x02junk\r\n\r\nK\tx\t-5\tBad\t\r\n" + b
                                  << QStringList{"Ayşe=120", "Bora=130"};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    // A kept game carries its history line; a line written before the history still reads.
    tik::HistoryRecord played;
    played.playedAt = QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::OffsetFromUTC, 10800);
    played.name = QStringLiteral("=Cem\t;\"x\"");
    played.total = 140;
    played.taskTimes = {140, 0, 0, 0};
    const QByteArray c =
        tik::keptLine(KeptGame{"c3", QStringLiteral("Cem"), 140, "5B", tik::historyLine(played)});
    QTest::newRow("with its history line")
        << a + c << QStringList{"Ayşe=120", "Cem=140 =Cem\t;\"x\"=140"};
    QTest::newRow("history line torn") << a + c.left(c.size() - 20) + "\r\n"
                                       << QStringList{"Ayşe=120", "Cem=140"};
}

void TestScoreWorker::journalOfKeptGames() {
    QFETCH(QByteArray, journal);
    QFETCH(QStringList, pending);
    QStringList got;
    for (const KeptGame& game : tik::pendingKeptGames(journal)) {
        got << game.name + QLatin1Char('=') + QString::number(game.score);
        for (const tik::HistoryRecord& record : tik::parseHistory(game.history)) {
            got.back() +=
                QLatin1Char(' ') + record.name + QLatin1Char('=') + QString::number(record.total);
        }
    }
    got.sort();
    QCOMPARE(got, pending);
}

// The lab's share hangs: the game is kept on the PC within the deadline, the list says so, and
// the best list shows the PC's games.
void TestScoreWorker::hungLabKeepsTheGameOnThePc() {
    Lab lab;
    writeFile(lab.labFile(), "Lab\r\n 1 \r\n");
    writeFile(lab.pcFile(), "Pc\r\n 2 \r\n");
    lab.share.hang();
    ScoreFiles files = lab.files();
    QCOMPARE(files.recordGame(QStringLiteral("Kuş"), 9876, QString()),
             ScoreFiles::Outcome::SavedInFallback);
    QCOMPARE(listed(files.readScoreFile()), (QStringList{"Kuş=9876", "Pc=2"}));
    QVERIFY(files.labDidNotAnswer());
    QCOMPARE(files.folder(), lab.program);
    QCOMPARE(tik::pendingKeptGames(readFile(lab.pcFile(ScoreFiles::kJournalName))).size(),
             std::size_t(1));
    lab.share.release();
    lab.share.settle();
}

// The lab's share answers only after the game went on: its job asks whether to write the game,
// gets no answer from a game that has left it behind, and writes nothing; the game kept on the
// PC is listed once and carried by the next game, once.
void TestScoreWorker::lateJobWritesNothingAndTheGameIsCarriedOnce() {
    Lab lab;
    writeFile(lab.labFile(), "Lab\r\n 1 \r\n");
    lab.share.hang();
    ScoreFiles first = lab.files();
    QCOMPARE(first.recordGame(QStringLiteral("Geç"), 500, QString()),
             ScoreFiles::Outcome::SavedInFallback);
    lab.share.release();
    lab.share.settle();
    QCOMPARE(listedFile(lab.labFile()), (QStringList{"Lab=1"}));

    // Before the next game: the lab's list shows the kept game once.
    QCOMPARE(listed(lab.files().readScoreFile()), (QStringList{"Geç=500", "Lab=1"}));

    ScoreFiles second = lab.files();
    QCOMPARE(second.recordGame(QStringLiteral("Sonra"), 700, QString()),
             ScoreFiles::Outcome::Saved);
    QCOMPARE(listedFile(lab.labFile()), (QStringList{"Geç=500", "Lab=1", "Sonra=700"}));
    QCOMPARE(listed(second.readScoreFile()), (QStringList{"Geç=500", "Lab=1", "Sonra=700"}));
    QVERIFY(tik::pendingKeptGames(readFile(lab.pcFile(ScoreFiles::kJournalName))).empty());
    QCOMPARE(tik::ledgerIds(readFile(lab.labFile(ScoreFiles::kLedgerName))).size(), 2);
    QCOMPARE(readFile(lab.labFile(ScoreFiles::kLedgerName)).count('\n'), 2);
}

// A job for a game the lab already holds (carried home by a later game while this job waited)
// answers that it is noted, and writes it no second time.
void TestScoreWorker::gameInTheLabsLedgerIsNotWrittenAgain() {
    Lab lab;
    const QByteArray id = "0000000000000000000000000000000a";
    const QByteArray held = tik::scoreFileRecord(QStringLiteral("Ece"), 321);
    writeFile(lab.labFile(), held);
    writeFile(lab.labFile(ScoreFiles::kLedgerName), tik::ledgerLine(id));
    FolderJob job;
    job.folder = lab.lab;
    job.lab = true;
    job.gameId = id;
    job.scoreRecord = held;
    job.logRecord = tik::scoreLogRecord(QStringLiteral("Ece"), 321, QString());
    std::vector<FolderAnswer> answers;
    tik::runFolderJob(job, [&](const FolderAnswer& answer) { answers.push_back(answer); });
    QCOMPARE(answers.size(), std::size_t(1));
    QCOMPARE(answers.front().kind, FolderAnswer::Kind::Noted);
    QCOMPARE(readFile(lab.labFile()), held);
    QCOMPARE(readFile(lab.labFile(ScoreFiles::kLedgerName)), tik::ledgerLine(id));
    QVERIFY(readFile(lab.labFile(ScoreFiles::kScoreLogName)).isEmpty());
}

// The program folder's worker is told to write, then stalls in the write (a slow stick, a
// stopped process): the game says it cannot confirm the record, asks no other place, and the
// game is in the files once when the write completes.
void TestScoreWorker::stalledWriteIsNotConfirmedAndNotDoubled() {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        bool done = false;
    };
    const auto gate = std::make_shared<Gate>();
    ScoreFiles files = ScoreFiles::forProgram({}, program, user);
    files.setJobStarter([&](const FolderJob& job) -> std::unique_ptr<ScoreFiles::Answers> {
        if (job.folder != program) {
            return tik::startWorkerThread(job);
        }
        auto answers = std::make_unique<tik::AnswerQueue>();
        const tik::WriteFunction stalled = [gate](int fd, const char* data, qint64 size) {
            std::unique_lock<std::mutex> lock(gate->mutex);
            gate->changed.wait(lock, [&] { return gate->open; });
            return tik::os::write(fd, data, size);
        };
        std::thread([job, sink = answers->sink(), consent = answers->consent(), stalled, gate] {
            tik::runFolderJob(job, sink, stalled, consent);
            const std::lock_guard<std::mutex> lock(gate->mutex);
            gate->done = true;
            gate->changed.notify_all();
        }).detach();
        return answers;
    });
    QCOMPARE(files.recordGame(QStringLiteral("Yavaş"), 4321, QString()),
             ScoreFiles::Outcome::NotConfirmed);
    QVERIFY(!QFile::exists(QDir(user).filePath(ScoreFiles::kScoreFileName)));
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->open = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->done; });
    }
    QCOMPARE(listedFile(QDir(program).filePath(ScoreFiles::kScoreFileName)),
             (QStringList{"Yavaş=4321"}));
    QVERIFY(!QFile::exists(QDir(user).filePath(ScoreFiles::kScoreFileName)));
}

// The lab takes the game but its list does not come back in time: the best list shows the PC's
// list with the game in it, and the lab is not asked again.
void TestScoreWorker::gameIsShownWhenItsListIsLate() {
    Lab lab;
    writeFile(lab.labFile(), "Lab\r\n 1 \r\n");
    writeFile(lab.pcFile(), "Pc\r\n 2 \r\n");
    lab.share.hangReads();
    ScoreFiles files = lab.files();
    QCOMPARE(files.recordGame(QStringLiteral("Kuş"), 9876, QString()), ScoreFiles::Outcome::Saved);
    QCOMPARE(listed(files.readScoreFile()), (QStringList{"Kuş=9876", "Pc=2"}));
    QVERIFY(files.labDidNotAnswer());
    lab.share.release();
    lab.share.settle();
    QCOMPARE(listedFile(lab.labFile()), (QStringList{"Kuş=9876", "Lab=1"}));
}

void TestScoreWorker::keptGameComesHomeOnce_data() {
    QTest::addColumn<QString>("outage");
    QTest::newRow("share gone") << QStringLiteral("gone");
    QTest::newRow("score file cannot be written") << QStringLiteral("unwritable");
}

// While the lab's file cannot be written, games stay on the PC; the next game that reaches it
// brings them, once, with their log records; later games do not bring them again.
void TestScoreWorker::keptGameComesHomeOnce() {
    QFETCH(QString, outage);
    Lab lab;
    const QString away = lab.dir.filePath(QStringLiteral("lab-away"));
    writeFile(lab.labFile(), "Lab\r\n 1 \r\n");
    if (outage == QLatin1String("gone")) {
        QVERIFY(QDir().rename(lab.lab, away));
    } else {
        QVERIFY(QFile::setPermissions(lab.labFile(), QFileDevice::ReadOwner));
    }
    // Whether the file can be written all the same, tried: root can, and so can Wine run by root
    // (it keeps the read-only attribute and opens the file for writing).
    QFile probe(lab.labFile());
    const bool asRoot = outage != QLatin1String("gone") && probe.open(QIODevice::Append);
    probe.close();
    if (asRoot) {
        QSKIP("root writes a read-only file");
    }
    // Each game with its history line.
    const auto game = [](const QString& name, qint64 score, const QString& classText) {
        tik::HistoryRecord record;
        record.playedAt = QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::OffsetFromUTC, 10800);
        record.name = name;
        record.classText = classText;
        record.total = score;
        record.taskTimes = {score, 0, 0, 0};
        return std::optional<tik::HistoryRecord>(record);
    };
    const auto history = [](const std::vector<tik::HistoryRecord>& records) {
        QStringList names;
        for (const tik::HistoryRecord& record : records) {
            names << record.name;
        }
        names.sort();
        return names;
    };
    QCOMPARE(lab.files().recordGame(QStringLiteral("Ayşe"), 300, QStringLiteral("5A"),
                                    game(QStringLiteral("Ayşe"), 300, QStringLiteral("5A"))),
             ScoreFiles::Outcome::SavedInFallback);
    QCOMPARE(lab.files().recordGame(QStringLiteral("Bora"), 400, QString(),
                                    game(QStringLiteral("Bora"), 400, QString())),
             ScoreFiles::Outcome::SavedInFallback);
    if (outage != QLatin1String("gone")) {
        // The lab's history, with the kept games merged, each once.
        QCOMPARE(history(lab.files().readHistory()), (QStringList{"Ayşe", "Bora"}));
    }
    if (outage == QLatin1String("gone")) {
        // Until the share is back, the PC's list holds them.
        QCOMPARE(listed(lab.files().readScoreFile()), (QStringList{"Ayşe=300", "Bora=400"}));
        QVERIFY(QDir().rename(away, lab.lab));
    } else {
        // The lab's list is read, with the kept games merged.
        QCOMPARE(listed(lab.files().readScoreFile()),
                 (QStringList{"Ayşe=300", "Bora=400", "Lab=1"}));
        QVERIFY(
            QFile::setPermissions(lab.labFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    QCOMPARE(listed(lab.files().readScoreFile()), (QStringList{"Ayşe=300", "Bora=400", "Lab=1"}));

    QCOMPARE(lab.files().recordGame(QStringLiteral("Cem"), 500, QString(),
                                    game(QStringLiteral("Cem"), 500, QString())),
             ScoreFiles::Outcome::Saved);
    QCOMPARE(lab.files().recordGame(QStringLiteral("Deniz"), 600, QString(),
                                    game(QStringLiteral("Deniz"), 600, QString())),
             ScoreFiles::Outcome::Saved);
    // The kept games reached the lab's history with the game that carried them, once, whole.
    const QByteArray labHistory = readFile(lab.labFile(ScoreFiles::kHistoryName));
    QVERIFY(labHistory.startsWith(tik::historyHeader()));
    QCOMPARE(labHistory.count(tik::historyHeader()), 1);
    QCOMPARE(history(tik::parseHistory(labHistory)), (QStringList{"Ayşe", "Bora", "Cem", "Deniz"}));
    QCOMPARE(tik::parseHistory(labHistory).size(), std::size_t(labHistory.count("\r\n") - 1));
    QCOMPARE(history(lab.files().readHistory()), (QStringList{"Ayşe", "Bora", "Cem", "Deniz"}));
    QCOMPARE(tik::parseHistory(labHistory).front().classText, QString());
    QVERIFY(labHistory.contains(";Ayşe;5A;"));
    QCOMPARE(listedFile(lab.labFile()),
             (QStringList{"Ayşe=300", "Bora=400", "Cem=500", "Deniz=600", "Lab=1"}));
    QCOMPARE(listedFile(lab.labFile(ScoreFiles::kScoreLogName)),
             (QStringList{"Ayşe=300", "Bora=400", "Cem=500", "Deniz=600"}));
    QVERIFY(readFile(lab.labFile(ScoreFiles::kScoreLogName))
                .contains("Ay\xFE"
                          "e\r\n 300 \r\n5A\r\n"));
    QCOMPARE(listed(lab.files().readScoreFile()),
             (QStringList{"Ayşe=300", "Bora=400", "Cem=500", "Deniz=600", "Lab=1"}));
    QVERIFY(tik::pendingKeptGames(readFile(lab.pcFile(ScoreFiles::kJournalName))).empty());
    // The PC's own list keeps its copies: it is the PC's record of what was played there.
    QCOMPARE(listedFile(lab.pcFile()), (QStringList{"Ayşe=300", "Bora=400"}));
}

// `--list` gives up on a lab that does not answer and reads the PC's list.
void TestScoreWorker::listWaitsForTheLabOnlySoLong() {
    Lab lab;
    writeFile(lab.labFile(), "Lab\r\n 1 \r\n");
    writeFile(lab.pcFile(), "Pc\r\n 2 \r\n");
    lab.share.hang();
    ScoreFiles files = lab.files();
    files.setLabReadWait(std::chrono::milliseconds(200));
    QCOMPARE(listed(files.readScoreFile()), (QStringList{"Pc=2"}));
    QVERIFY(files.labDidNotAnswer());
    lab.share.release();
    lab.share.settle();
    QVERIFY(!lab.files().labDidNotAnswer());
    QCOMPARE(listed(lab.files().readScoreFile()), (QStringList{"Lab=1"}));
}

// `--check` gives up on a folder that does not answer, and says so for that folder alone.
void TestScoreWorker::checkSaysWhichFolderDoesNotAnswer() {
    Lab lab;
    writeFile(lab.pcFile(), QByteArray());
    lab.share.hang();
    std::vector<tik::PlaceProbe::State> states;
    for (const tik::PlaceProbe& probe : lab.files().probe()) {
        states.push_back(probe.state);
    }
    using State = tik::PlaceProbe::State;
    QCOMPARE(int(states.at(0)), int(State::NotAnswering));
    QCOMPARE(int(states.at(1)), int(State::Writable));
    QCOMPARE(int(states.at(2)), int(State::WouldCreate));
    lab.share.release();
    lab.share.settle();
    QCOMPARE(lab.files().probe().front().state, State::WouldCreate);
}

#ifndef Q_OS_WIN
namespace {

FolderJob gameJob(const QString& folder) {
    FolderJob job;
    job.folder = folder;
    job.mayCreate = true;
    job.gameId = "00000000000000000000000000000001";
    job.scoreRecord = tik::scoreFileRecord(QStringLiteral("Kuş"), 9876);
    job.logRecord = tik::scoreLogRecord(QStringLiteral("Kuş"), 9876, QString());
    job.read = true;
    return job;
}

const QByteArray kGameRecord = QByteArray::fromHex("4B75FE0D0A2039383736200D0A");

// Waits until the child has ended or is stopped, its state left to be reported to whoever asks
// next.
bool endedOrStopped(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WSTOPPED | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// Whether the child has ended: reaped already, or waiting to be.
bool ended(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return errno == ECHILD;
    }
    return info.si_pid == pid;
}

// The worker's answers after its question, once agreed to or not: the note, then the file read.
void finishJob(tik::JobAnswers& answers, bool agree, const QByteArray& expected) {
    const QDeadlineTimer patience(60000); // a sanitizer build starts slowly
    const auto ready = answers.next(patience);
    QVERIFY(ready.has_value());
    QCOMPARE(ready->kind, FolderAnswer::Kind::Ready);
    answers.agree(agree);
    const auto noted = answers.next(patience);
    QVERIFY(noted.has_value());
    QCOMPARE(noted->kind, agree ? FolderAnswer::Kind::Noted : FolderAnswer::Kind::NotNoted);
    QByteArray read;
    std::optional<FolderAnswer> part;
    while ((part = answers.next(patience)).has_value() &&
           part->kind == FolderAnswer::Kind::ReadPart) {
        read += part->bytes;
    }
    QVERIFY(part.has_value());
    QCOMPARE(part->kind, FolderAnswer::Kind::Read);
    QCOMPARE(read, expected);
    QVERIFY(!answers.next(patience).has_value()); // and then the worker is done
}

} // namespace
#endif

void TestScoreWorker::workerProcessDoesTheJob_data() {
    QTest::addColumn<bool>("agree");
    QTest::newRow("the game agrees") << true;
    QTest::newRow("the game says no") << false;
}

// The program itself as the worker: the same job, done in a process of its own, the game's
// record written only when the game agrees.
void TestScoreWorker::workerProcessDoesTheJob() {
#ifdef Q_OS_WIN
    QSKIP("Windows runs the jobs on threads");
#else
    QFETCH(bool, agree);
    QTemporaryDir dir;
    const FolderJob job = gameJob(dir.filePath(QStringLiteral("yeni")));
    const auto answers = tik::startWorkerProcess(QStringLiteral(TIK_PROGRAM), job);
    finishJob(*answers, agree, agree ? kGameRecord : QByteArray());
    QCOMPARE(readFile(QDir(job.folder).filePath(ScoreFiles::kScoreFileName)),
             agree ? kGameRecord : QByteArray());
#endif
}

// Workers started ahead wait for their jobs; a worker never given one ends without doing
// anything when its pool is gone.
void TestScoreWorker::prestartedWorkerTakesItsJob() {
#ifdef Q_OS_WIN
    QSKIP("Windows runs the jobs on threads");
#else
    QTemporaryDir dir;
    const FolderJob job = gameJob(dir.filePath(QStringLiteral("yeni")));
    auto pool = std::make_unique<tik::WorkerPool>(QStringLiteral(TIK_PROGRAM));
    pool->prestart(2);
    const auto answers = pool->start(job);
    pool.reset();
    finishJob(*answers, true, kGameRecord);
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("yeni")});
#endif
}

void TestScoreWorker::endedOrStoppedWorkerIsReplaced_data() {
    QTest::addColumn<int>("signal");
#ifndef Q_OS_WIN
    QTest::newRow("killed") << int(SIGKILL);
    QTest::newRow("terminated") << int(SIGTERM);
    QTest::newRow("stopped") << int(SIGSTOP);
#endif
}

// A worker started ahead that ended or was stopped before its job is never given the job: a
// fresh worker does it, and the game is written in its first place.
void TestScoreWorker::endedOrStoppedWorkerIsReplaced() {
#ifdef Q_OS_WIN
    QSKIP("Windows runs the jobs on threads");
#else
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(program));
    tik::setWorkerProgram(QStringLiteral(TIK_PROGRAM));
    const auto noWorkerProgram = qScopeGuard([] { tik::setWorkerProgram(QString()); });
    ScoreFiles files = ScoreFiles::forProgram({}, program, dir.filePath(QStringLiteral("user")));
    auto pool = std::make_shared<tik::WorkerPool>(QStringLiteral(TIK_PROGRAM));
    pool->prestart(files.workerPlaces());
    const std::vector<qint64> workers = pool->waiting();
    QCOMPARE(int(workers.size()), files.workerPlaces());
    // Nothing is left stopped, whatever happens below: only a child of ours can still be
    // reported stopped, so the pid cannot be another process's.
    const auto noneStopped = qScopeGuard([&] {
        for (const qint64 pid : workers) {
            siginfo_t info{};
            if (::waitid(P_PID, id_t(pid), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid_t(pid)) {
                ::kill(pid_t(pid), SIGKILL);
            }
        }
    });
    for (const qint64 pid : workers) {
        QCOMPARE(::kill(pid_t(pid), signal), 0);
        QVERIFY(endedOrStopped(pid_t(pid)));
    }
    files.setWorkerPool(pool);

    QCOMPARE(files.recordGame(QStringLiteral("Kuş"), 9876, QString()), ScoreFiles::Outcome::Saved);
    QCOMPARE(readFile(QDir(program).filePath(ScoreFiles::kScoreFileName)), kGameRecord);
    QCOMPARE(listed(files.readScoreFile()), QStringList{QStringLiteral("Kuş=9876")});
    QVERIFY(pool->waiting().empty());
    // A stopped worker is not left stopped: it is ended (and reaped, or left to be).
    for (const qint64 pid : workers) {
        QTRY_VERIFY_WITH_TIMEOUT(ended(pid_t(pid)), 10000);
    }
#endif
}

QTEST_GUILESS_MAIN(TestScoreWorker)
#include "test_score_worker.moc"
