// The teacher's lists as text: the best list aligned or as CSV, the history as an aligned table
// or as its own CSV, each written as the records are read; and what a terminal may be shown.
#include "program/teacher_lists.h"

#include "storage/ranking.h"
#include "storage/spreadsheet_text.h"
#include "timing/time_digits.h"

#include <QBuffer>
#include <QTemporaryFile>

#include <algorithm>

namespace tik {

namespace {

const QString kRankHeader = QStringLiteral("Sıra");
const QString kNameHeader = QStringLiteral("Ad");
const QString kTimeHeader = QStringLiteral("Süre");
const QString kColumnGap = QStringLiteral("  ");
const QString kCrLf = QStringLiteral("\r\n");
// The history's CSV goes out this many bytes at a time, or a little more.
constexpr qsizetype kBatchBytes = qsizetype(1) << 16;

// A field of the list's CSV: marked as text where a spreadsheet would take it for a formula,
// as the history's fields are, and quoted as RFC 4180 says.
QString csvField(const QString& field) {
    const QString shown = textMarked(field);
    const bool quoted = needsTextMark(field) || shown.contains(QLatin1Char(',')) ||
                        shown.contains(QLatin1Char('"')) || shown.contains(QLatin1Char('\r')) ||
                        shown.contains(QLatin1Char('\n')) || shown.startsWith(QLatin1Char(' ')) ||
                        shown.endsWith(QLatin1Char(' '));
    if (!quoted) {
        return shown;
    }
    QString escaped = shown;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString printableText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const auto category = c.category();
        const bool hidden = category == QChar::Other_Control || category == QChar::Other_Format ||
                            category == QChar::Separator_Line ||
                            category == QChar::Separator_Paragraph;
        shown += hidden ? QLatin1Char('?') : c;
    }
    return shown;
}

namespace {

// A text from the file as a table's cell shows it: printable, and beyond kHistoryCellLength
// characters cut, as the report cuts it.
QString cellText(const QString& text) {
    const QString shown = printableText(text);
    if (shown.size() <= kHistoryCellLength) {
        return shown;
    }
    const qsizetype cut = shown.at(kHistoryCellLength - 1).isHighSurrogate()
                              ? kHistoryCellLength - 1
                              : kHistoryCellLength;
    return shown.left(cut) + QStringLiteral("…");
}

// The record's fields as a table shows them, in the history's column order.
QStringList tableFields(const HistoryRecord& record) {
    QStringList fields{record.playedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       cellText(record.name),
                       cellText(record.classText),
                       cellText(record.account),
                       cellText(record.computer),
                       TimeDigits::fromHundredths(record.total).text()};
    for (const qint64 time : record.taskTimes) {
        fields << TimeDigits::fromHundredths(time).text();
    }
    for (const int wrong : record.wrongMoves) {
        fields << QString::number(wrong);
    }
    fields << cellText(record.version);
    const std::string_view input = record.byTouch ? kInputTouch : kInputMouse;
    fields << QString::fromUtf8(input.data(), qsizetype(input.size()));
    fields << taskText(record.colourHelp ? kColourHelpOn : kColourHelpOff);
    return fields;
}

} // namespace

namespace {

// The record as the CSV gives it: for a terminal, every text field made printable.
HistoryRecord printableRecord(HistoryRecord record) {
    for (QString* field :
         {&record.name, &record.classText, &record.account, &record.computer, &record.version}) {
        *field = printableText(*field);
    }
    return record;
}

} // namespace

// The rows set aside: the table's fields, tab between them (a printable field holds no control
// character), a line each.
struct HistoryTableWriter::Spool {
    QTemporaryFile file;
    QBuffer memory;
    QIODevice* device = nullptr;
    QByteArray pending;
    void put(bool last) {
        if (last || pending.size() >= (1 << 20)) {
            device->write(pending);
            pending.clear();
        }
    }
};

HistoryTableWriter::HistoryTableWriter(TaskList tasks)
    : spool_(std::make_unique<Spool>()),
      heading_(QString::fromUtf8(historyHeader(tasks).mid(3).chopped(2)).split(QLatin1Char(';'))) {
    for (const QString& title : std::as_const(heading_)) {
        widths_ << title.size();
    }
    spool_->device = &spool_->file;
    if (!spool_->file.open()) {
        spool_->memory.open(QIODevice::ReadWrite);
        spool_->device = &spool_->memory;
    }
}

HistoryTableWriter::~HistoryTableWriter() = default;

void HistoryTableWriter::add(const HistoryRecord& record) {
    const QStringList fields = tableFields(record);
    for (qsizetype column = 0; column < fields.size(); ++column) {
        widths_[column] = std::max(widths_[column], fields[column].size());
    }
    spool_->pending += fields.join(QLatin1Char('\t')).toUtf8() + '\n';
    spool_->put(false);
}

void HistoryTableWriter::write(QTextStream& out) {
    // Text to the left, numbers to the right: the total, the tasks' times and wrong moves.
    const qsizetype version = heading_.size() - 1 - qsizetype(std::size(kHistoryLaterColumns));
    const auto numeric = [&](qsizetype column) { return column >= 5 && column < version; };
    const auto line = [&](const QStringList& row) {
        QString text;
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (column > 0) {
                text += kColumnGap;
            }
            text += numeric(column) ? row[column].rightJustified(widths_[column])
                                    : row[column].leftJustified(widths_[column]);
        }
        // No spaces at the end of a line.
        while (text.endsWith(QLatin1Char(' '))) {
            text.chop(1);
        }
        out << text << QLatin1Char('\n');
    };
    line(heading_);
    spool_->put(true);
    spool_->device->seek(0);
    while (!spool_->device->atEnd()) {
        QByteArray row = spool_->device->readLine();
        row.chop(1);
        line(QString::fromUtf8(row).split(QLatin1Char('\t')));
    }
}

HistoryCsvWriter::HistoryCsvWriter(QTextStream& out, bool terminal, TaskList tasks)
    : out_(out), terminal_(terminal) {
    batch_.reserve(kBatchBytes + (1 << 12));
    // The byte-order mark as a character: decoding the bytes would drop it.
    out_ << QChar(0xFEFF) << QString::fromUtf8(historyHeader(tasks).mid(3));
}

HistoryCsvWriter::~HistoryCsvWriter() {
    flush();
}

void HistoryCsvWriter::add(const HistoryRecord& record, const HistoryLine& line) {
    if (terminal_) {
        batch_ += historyLine(printableRecord(record));
    } else if (line.asWritten) {
        batch_.append(line.bytes);
    } else {
        batch_ += historyLine(record);
    }
    if (batch_.size() >= kBatchBytes) {
        flush();
    }
}

HistoryParser::Lines HistoryCsvWriter::lines() const {
    return terminal_ ? HistoryParser::Lines::Ignored : HistoryParser::Lines::Copied;
}

void HistoryCsvWriter::flush() {
    if (batch_.isEmpty()) {
        return;
    }
    // The bytes go out as they are, past the stream's text encoding, when the stream writes to
    // a device; whole lines only, so that each batch is whole UTF-8 either way.
    if (QIODevice* device = out_.device()) {
        out_.flush();
        device->write(batch_);
    } else {
        out_ << QString::fromUtf8(batch_);
    }
    // The batch's room is kept for the next: a freed block of this size goes back to the system
    // and is asked for again, batch after batch.
    batch_.resize(0);
}

void writeList(QTextStream& out, ScoreList records, bool csv) {
    const ScoreList ranked = rankRecords(std::move(records));
    if (csv) {
        out << kRankHeader << QLatin1Char(',') << kNameHeader << QLatin1Char(',') << kTimeHeader
            << kCrLf;
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            out << QString::number(i + 1) << QLatin1Char(',') << csvField(ranked.name(i))
                << QLatin1Char(',') << TimeDigits::fromHundredths(ranked.score(i)).text() << kCrLf;
        }
        return;
    }
    const qsizetype rankWidth =
        std::max(kRankHeader.size(), QString::number(qsizetype(ranked.size())).size());
    qsizetype nameWidth = kNameHeader.size();
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        nameWidth = std::max(nameWidth, ranked.nameLength(i));
    }
    const auto line = [&](const QString& rank, const QString& name, const QString& time) {
        out << rank.rightJustified(rankWidth) << kColumnGap << name.leftJustified(nameWidth)
            << kColumnGap << time << QLatin1Char('\n');
    };
    line(kRankHeader, kNameHeader, kTimeHeader);
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        line(QString::number(i + 1), ranked.name(i),
             TimeDigits::fromHundredths(ranked.score(i)).text());
    }
}

QString damagedLinesLine(qint64 damaged) {
    if (damaged <= 0) {
        return QString();
    }
    return QStringLiteral("tikmaraton: oyun geçmişinde (%1) okunamayan %2 satır atlandı.\n")
        .arg(kHistoryName)
        .arg(damaged);
}

QString cutReadLine(const QString& folder, const QString& notWritten) {
    return QStringLiteral("tikmaraton: oyun geçmişi (%1) %2 klasöründen okunurken okuma yarıda "
                          "kaldı (klasör yanıt vermeyi bıraktı ya da dosya okunamadı); eksik "
                          "okunduğu için %3.\n")
        .arg(kHistoryName, folder, notWritten);
}

QString labSilentLine(const QString& folder, const QString& shownInstead) {
    return QStringLiteral("tikmaraton: ortak klasör %1 %2 saniyede yanıt vermedi; bu "
                          "bilgisayarın %3.\n")
        .arg(folder)
        .arg(ScoreFiles::kListWaitMs / 1000)
        .arg(shownInstead);
}

} // namespace tik
