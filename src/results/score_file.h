// Score files: "fare.bmp" (name, score) and "fare1.bmp" (name, score, class), Windows-1254, CR LF.
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <vector>

namespace tik {

// The longest name the score files hold, in characters.
inline constexpr qsizetype kMaxNameLength = 16;

// One game as read back from the score file.
struct ScoreRecord {
    QString name; // exactly as written: "007" stays "007", leading spaces stay
    qint64 score = 0;
    bool operator==(const ScoreRecord& other) const = default;
};

// The name as the result screen shows it and the score files record it: Unicode NFC;
// characters Windows-1254 lacks become "?"; line breaks, tabs and other control characters
// become a space; a comma becomes ";" and a double quote "'" so that no record is ever split;
// then the first 16 characters.
QString recordableName(const QString& typed);

// Windows-1254 on every Qt build (a table of our own: no silent fallback to Latin-1 or UTF-8).
// Characters outside the code page become "?".
QByteArray toWindows1254(const QString& text);
QString fromWindows1254(const QByteArray& bytes);

// The bytes of one record: name CR LF, space digits space CR LF [, class CR LF].
// The name goes through recordableName() and the class text through the same replacements
// (without the cut); a negative score or an empty name gives no bytes at all, since such a
// record could not be read back.
QByteArray scoreFileRecord(const QString& name, qint64 score);
QByteArray scoreLogRecord(const QString& name, qint64 score, const QString& classText);

// Every sound record of a score file's contents, in file order. Any line end (CR LF, LF, CR)
// is accepted; lines that do not form a name line followed by a score line are skipped.
std::vector<ScoreRecord> parseScoreFile(const QByteArray& bytes);

// The two files of one program folder, with the per-user data folder as the fallback when the
// program folder cannot be written.
class ScoreFiles {
public:
    static const QString kScoreFileName; // "fare.bmp"
    static const QString kScoreLogName;  // "fare1.bmp"

    enum class Outcome { Saved, SavedInUserFolder, NotSaved };

    // userFolder empty: QStandardPaths::AppDataLocation.
    explicit ScoreFiles(const QString& programFolder, const QString& userFolder = QString());

    // Appends the game to the score file, then to the score log, each with one write under the
    // operating system's file lock; a record always starts on a line of its own.
    Outcome record_game(const QString& name, qint64 score, const QString& classText);

    // Every sound record of the score file where the games are kept: the folder record_game
    // last wrote to; before any write, the program folder, or the user folder when the
    // program folder has no score file and the user folder has one.
    std::vector<ScoreRecord> read_score_file() const;

    // The folder read_score_file reads from.
    QString folder() const;

    // How long an append or a read waits for the other holders of the file lock (3 s).
    void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

private:
    bool appendTo(const QString& folder, const QByteArray& scoreRecord,
                  const QByteArray& logRecord) const;

    QString programFolder_;
    QString userFolder_;
    QString writtenFolder_;
    std::chrono::milliseconds lockWait_{3000};
};

} // namespace tik
