// The lab's ledger of the games its score file holds, the index that keeps a look-up in it short
// however long it grows, and the note that lets a lab write cut off half way be undone.
#pragma once

#include "storage/file_layer.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace tik {

// The ledger: "fare-kimlik.txt", the id of every game the lab's "fare.bmp" holds, one a line.
inline const QString kLedgerName = QStringLiteral("fare-kimlik.txt"); // see ledgerLine()
// Its index, a folder beside it: "XY.txt" holds the ledger's ids that begin with the hex digits
// XY, and "konum.txt" how many of the ledger's bytes the index holds (see LabLedger::catchUp).
inline const QString kLedgerIndexName = QStringLiteral("fare-kimlik-dizin");
// A lab write in progress (see LabWriteNote).
inline const QString kLabWriteName = QStringLiteral("fare-yaziliyor.txt");

// The ledger of one lab folder and its index. Looking an id up reads the index's file for that id
// and the ledger's lines the index does not hold yet (written since the last write by this
// version, or by an older version that knows no index): a few kilobytes with millions of ids.
class LabLedger {
public:
    // For a write: the ledger opened for appending (made when missing). Null when it cannot be.
    static std::unique_ptr<LabLedger> open(const QString& folder);
    // For looking up only: nothing is made or written. Null when there is no ledger to read.
    static std::unique_ptr<LabLedger> openForReading(const QString& folder);
    ~LabLedger();
    LabLedger(const LabLedger&) = delete;
    LabLedger& operator=(const LabLedger&) = delete;

    int fd() const { return fd_; }

    // With the score file's lock held: the ledger's lines the index lacks go into it. A ledger
    // shorter than the index says (cut or replaced by hand) has its index made anew. False when
    // the index cannot be written; look-ups stay right, only longer.
    bool catchUp();
    // Which of `ids` the ledger holds; nothing when the ledger cannot be read.
    std::optional<QSet<QByteArray>> held(const QList<QByteArray>& ids) const;

private:
    LabLedger(QString folder, int fd) : folder_(std::move(folder)), fd_(fd) {}
    QString indexFolder() const;
    qint64 indexedSize() const;
    QString folder_;
    int fd_ = -1;
};

// A lab write in progress: before any of the lab's files is touched, each file's size before and
// after the write and the ids the ledger is to get are noted in kLabWriteName; the note is
// cleared once the ids are in the ledger, which is written last. A note found by the next writer
// (under the score file's lock) belongs to a writer that was ended half way: when the ledger
// ends with its ids the write was whole; otherwise each file still between its two sizes is cut
// back to its size before, so the game is in none of them and is carried again later.
struct LabWriteNote {
    enum File { Score, Log, History, Ledger, Files };
    std::array<qint64, Files> before{};
    std::array<qint64, Files> after{};
    QByteArray ledgerBytes; // what the ledger gets, as appended

    QByteArray text() const;
    static std::optional<LabWriteNote> parse(const QByteArray& text);
};

// Undoes the write a note left behind, if any, and clears the note; `files` are the score file,
// the log, the history and the ledger, in that order, all locked. False when it cannot be done.
bool settleLabWrite(int note, const std::array<int, LabWriteNote::Files>& files);
// Notes a write before it starts, and clears the note after it; false when it cannot be.
bool writeLabNote(int note, const LabWriteNote& writing, const WriteFunction& write);
bool clearLabNote(int note);

} // namespace tik
