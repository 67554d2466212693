// The command line: the options, the teacher's list as text and as CSV, help and version.
#include "program/command_line.h"

#include "results/ranking.h"
#include "timing/time_digits.h"

#include <algorithm>

#ifndef TIK_VERSION
#define TIK_VERSION "0"
#endif

namespace tik {

namespace {

const QString kList = QStringLiteral("--list");
const QString kCsv = QStringLiteral("--csv");
const QString kHelp = QStringLiteral("--help");
const QString kHelpShort = QStringLiteral("-h");
const QString kVersion = QStringLiteral("--version");

const QString kRankHeader = QStringLiteral("Sıra");
const QString kNameHeader = QStringLiteral("Ad");
const QString kTimeHeader = QStringLiteral("Süre");
const QString kColumnGap = QStringLiteral("  ");
const QString kCrLf = QStringLiteral("\r\n");

CommandLine wrong(const QString& problem) {
    return CommandLine{CommandLine::Action::Wrong, false, problem};
}

QString csvField(const QString& field) {
    const bool quoted = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                        field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n')) ||
                        field.startsWith(QLatin1Char(' ')) || field.endsWith(QLatin1Char(' '));
    if (!quoted) {
        return field;
    }
    QString escaped = field;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine command;
    bool csv = false;
    for (const QString& argument : arguments) {
        if (argument == kHelp || argument == kHelpShort) {
            return CommandLine{CommandLine::Action::Help, false, QString()};
        }
        if (argument == kVersion) {
            return CommandLine{CommandLine::Action::Version, false, QString()};
        }
        if (argument == kList) {
            command.action = CommandLine::Action::List;
        } else if (argument == kCsv) {
            csv = true;
        } else {
            return wrong(QStringLiteral("tikmaraton: bilinmeyen seçenek \"%1\" "
                                        "(seçenekler için: tikmaraton --help)")
                             .arg(argument));
        }
    }
    if (csv && command.action != CommandLine::Action::List) {
        return wrong(QStringLiteral("tikmaraton: --csv yalnızca --list ile kullanılır "
                                    "(tikmaraton --list --csv)"));
    }
    command.csv = csv;
    return command;
}

QString listTime(qint64 score) {
    const TimeDigits d = TimeDigits::fromHundredths(score);
    return QStringLiteral("%1:%2%3:%4%5")
        .arg(d.minutes)
        .arg(d.tensOfSeconds)
        .arg(d.seconds)
        .arg(d.tenths)
        .arg(d.hundredths);
}

void writeList(QTextStream& out, ScoreList records, bool csv) {
    const ScoreList ranked = rankRecords(std::move(records));
    if (csv) {
        out << kRankHeader << QLatin1Char(',') << kNameHeader << QLatin1Char(',') << kTimeHeader
            << kCrLf;
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            out << QString::number(i + 1) << QLatin1Char(',') << csvField(ranked.name(i))
                << QLatin1Char(',') << listTime(ranked.score(i)) << kCrLf;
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
        line(QString::number(i + 1), ranked.name(i), listTime(ranked.score(i)));
    }
}

QString listText(const ScoreList& records) {
    QString text;
    QTextStream out(&text);
    writeList(out, records, false);
    out.flush();
    return text;
}

QString listCsv(const ScoreList& records) {
    QString csv;
    QTextStream out(&csv);
    writeList(out, records, true);
    out.flush();
    return csv;
}

QString helpText() {
    return QStringLiteral(
        "Kullanım: tikmaraton [SEÇENEK]\n"
        "Tıkmaraton: öğrenciler için süreli fare becerisi yarışması.\n"
        "Seçeneksiz başlatıldığında oyun açılır.\n"
        "\n"
        "  --list         en iyiler listesini sırasıyla yazar: sıra, ad, süre (dk:ss:salise)\n"
        "  --list --csv   aynı listeyi hesap tablosu için CSV olarak yazar (UTF-8)\n"
        "  -h, --help     bu yardımı gösterir\n"
        "  --version      sürümü gösterir\n"
        "\n"
        "Liste, oyunun bu bilgisayarda kullandığı skor dosyasından (fare.bmp) okunur;\n"
        "ekran gerekmez.\n");
}

QString versionText() {
    return QStringLiteral("tikmaraton " TIK_VERSION "\n");
}

int runCommand(const CommandLine& command, const ScoreFiles& scoreFiles, QTextStream& out,
               QTextStream& err) {
    constexpr int kWrongUsage = 2;
    switch (command.action) {
    case CommandLine::Action::List: {
        writeList(out, scoreFiles.read_score_file(), command.csv);
        break;
    }
    case CommandLine::Action::Help:
        out << helpText();
        break;
    case CommandLine::Action::Version:
        out << versionText();
        break;
    case CommandLine::Action::Wrong:
        err << command.problem << QLatin1Char('\n');
        err.flush();
        return kWrongUsage;
    case CommandLine::Action::Play:
        break;
    }
    out.flush();
    return 0;
}

} // namespace tik
