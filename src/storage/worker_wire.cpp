// The wire format of a worker's jobs and answers: QDataStream, framed by a 32-bit length.
#include "storage/worker_wire.h"

#include <QDataStream>
#include <QIODevice>

namespace tik {

namespace {

// Turns jobs and answers into bytes and back for the two ends of a worker's wire. Each message
// starts with this version, and the decoders check it before they read on. Fields carry no names,
// so encodeJob() and decodeJob(), like encodeAnswer() and decodeAnswer(), must keep the same order
// and types, and a change to either layout needs a new number here. framed() then puts the length
// in front of a finished payload.
constexpr qint32 kWireVersion = 3;
QDataStream& operator<<(QDataStream& out, const KeptGame& game) {
    return out << game.id << game.name << game.score << game.classText << game.history;
}

QDataStream& operator>>(QDataStream& in, KeptGame& game) {
    return in >> game.id >> game.name >> game.score >> game.classText >> game.history;
}

template <class T> QDataStream& operator<<(QDataStream& out, const std::vector<T>& items) {
    out << quint32(items.size());
    for (const T& item : items) {
        out << item;
    }
    return out;
}

template <class T> QDataStream& operator>>(QDataStream& in, std::vector<T>& items) {
    quint32 count = 0;
    in >> count;
    items.clear();
    // The count comes from the wire and may be wrong, so nothing is reserved for it and the loop
    // ends at the first failed read. The item that failed is still added; callers must check the
    // stream's status.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        T item;
        in >> item;
        items.push_back(std::move(item));
    }
    return in;
}

} // namespace

QByteArray framed(const QByteArray& payload) {
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << quint32(payload.size());
    // Appended raw: sent through the stream, a QByteArray would get a second length of its own. A
    // payload of 5 bytes makes a frame of 9, starting 00 00 00 05.
    frame += payload;
    return frame;
}

QByteArray encodeJob(const FolderJob& job) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kWireVersion << job.folder << job.mayCreate << job.gameId << job.scoreRecord
        << job.logRecord << job.lab << job.carry << job.journalFolders << job.keep << job.read
        << job.probe << qint32(job.lockWaitMs) << job.historyRecord << job.readHistory;
    return bytes;
}

std::optional<FolderJob> decodeJob(const QByteArray& bytes) {
    QDataStream in(bytes);
    qint32 version = 0;
    qint32 lockWait = 0;
    FolderJob job;
    in >> version;
    if (version != kWireVersion) {
        return std::nullopt;
    }
    in >> job.folder >> job.mayCreate >> job.gameId >> job.scoreRecord >> job.logRecord >>
        job.lab >> job.carry >> job.journalFolders >> job.keep >> job.read >> job.probe >>
        lockWait >> job.historyRecord >> job.readHistory;
    job.lockWaitMs = lockWait;
    // One status check serves all the reads above, since a QDataStream keeps its first error. A
    // negative wait is refused even when the bytes read well.
    if (in.status() != QDataStream::Ok || lockWait < 0) {
        return std::nullopt;
    }
    return job;
}

QByteArray encodeAnswer(const FolderAnswer& answer) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kWireVersion << qint32(answer.kind) << answer.state << answer.bytes << answer.pending
        << answer.home;
    return bytes;
}

std::optional<FolderAnswer> decodeAnswer(const QByteArray& bytes) {
    QDataStream in(bytes);
    qint32 version = 0;
    qint32 kind = 0;
    FolderAnswer answer;
    in >> version;
    if (version != kWireVersion) {
        return std::nullopt;
    }
    in >> kind >> answer.state >> answer.bytes >> answer.pending >> answer.home;
    // The number is checked before the cast, so no value outside the range becomes a Kind. Ready
    // is the upper end: a kind numbered above it would be refused until this line changes.
    if (in.status() != QDataStream::Ok || kind < 0 || kind > qint32(FolderAnswer::Kind::Ready)) {
        return std::nullopt;
    }
    answer.kind = FolderAnswer::Kind(kind);
    return answer;
}

} // namespace tik
