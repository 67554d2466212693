// The command line: the options, the teacher's list as text and as CSV, the check of the score
// places, help and version.
#include "program/command_line.h"

#include "results/ranking.h"
#include "results/score_setup.h"
#include "timing/time_digits.h"

#include <algorithm>

#ifndef TIK_VERSION
#define TIK_VERSION "0"
#endif

namespace tik {

namespace {

const QString kList = QStringLiteral("--list");
const QString kCsv = QStringLiteral("--csv");
const QString kCheck = QStringLiteral("--check");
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
        if (argument == kList || argument == kCheck) {
            const auto action =
                argument == kList ? CommandLine::Action::List : CommandLine::Action::Check;
            if (command.action != CommandLine::Action::Play && command.action != action) {
                return wrong(QStringLiteral("tikmaraton: --list ile --check birlikte kullanılmaz"));
            }
            command.action = action;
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

namespace {

QString placeName(ScorePlace::Kind kind) {
    switch (kind) {
    case ScorePlace::Kind::Lab:
        return QStringLiteral("ortak klasör (ayar dosyasından)");
    case ScorePlace::Kind::PerPc:
        return QStringLiteral("bu bilgisayarın klasörü");
    case ScorePlace::Kind::Program:
        return QStringLiteral("programın klasörü");
    case ScorePlace::Kind::User:
        return QStringLiteral("bu hesabın klasörü");
    }
    return QString();
}

QString stateText(PlaceProbe::State state) {
    switch (state) {
    case PlaceProbe::State::Writable:
        return QStringLiteral("yazılabilir");
    case PlaceProbe::State::WouldCreate:
        return QStringLiteral("yazılabilir (skor dosyası ilk oyunda oluşturulur)");
    case PlaceProbe::State::NotWritable:
        return QStringLiteral("yazılamıyor");
    case PlaceProbe::State::NotThere:
        return QStringLiteral("yok");
    case PlaceProbe::State::NotAnswering:
        return QStringLiteral("yanıt vermiyor");
    }
    return QString();
}

QString settingText(const LabSetting& setting) {
    if (!setting.problem.isEmpty()) {
        return QStringLiteral("kullanılamıyor: %1").arg(setting.problem);
    }
    if (!setting.found) {
        return QStringLiteral("yok; ortak klasör kullanılmıyor");
    }
    if (setting.folder.isEmpty()) {
        return QStringLiteral("ScoreFolder yok; ortak klasör kullanılmıyor");
    }
    return QStringLiteral("ScoreFolder=%1").arg(setting.folder);
}

QString classesText(const ClassSetting& classes) {
    QString text =
        classes.classes.isEmpty()
            ? QStringLiteral("Sınıflar: kapalı\n")
            : QStringLiteral("Sınıflar: %1\n").arg(classes.classes.join(QStringLiteral(", ")));
    if (!classes.ignored.isEmpty()) {
        text += QStringLiteral("Sınıflardan yok sayılanlar: %1\n")
                    .arg(classes.ignored.join(QStringLiteral(", ")));
    }
    return text;
}

} // namespace

QString checkText(const QString& settingFile, const LabSetting& setting,
                  const ClassSetting& classes, const std::vector<PlaceProbe>& places) {
    QString text = QStringLiteral("Ayar dosyası %1: %2\n").arg(settingFile, settingText(setting));
    text += classesText(classes);
    text += QStringLiteral("Oyunların yerleri, sırasıyla:\n");
    const PlaceProbe* next = nullptr;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const PlaceProbe& place = places[i];
        text += QStringLiteral("  %1. %2: %3 — %4\n")
                    .arg(i + 1)
                    .arg(placeName(place.kind), place.folder, stateText(place.state));
        if (next == nullptr && place.takesGames()) {
            next = &place;
        }
    }
    if (next == nullptr) {
        text += QStringLiteral("Sonraki oyun hiçbir yere yazılamaz.\n");
    } else {
        text += QStringLiteral("Sonraki oyunun yeri: %1: %2\n")
                    .arg(placeName(next->kind), next->folder);
    }
    return text;
}

QString helpText() {
    return QStringLiteral(
        "Kullanım: tikmaraton [SEÇENEK]\n"
        "Tıkmaraton: öğrenciler için süreli fare becerisi yarışması.\n"
        "Seçeneksiz başlatıldığında oyun açılır.\n"
        "\n"
        "  --list         en iyiler listesini sırasıyla yazar: sıra, ad, süre (dk:ss:salise)\n"
        "  --list --csv   aynı listeyi hesap tablosu için CSV olarak yazar (UTF-8)\n"
        "  --check        bu hesabın oyunlarının nereye yazılacağını ve nedenini gösterir:\n"
        "                 ayar dosyası (/etc/tikmaraton.conf), sınıflar (Classes=), yerler\n"
        "                 sırasıyla ve sonraki oyunun yeri; bir öğrenci hesabıyla çalıştırın\n"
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
        const ScoreList records = scoreFiles.readScoreFile();
        if (scoreFiles.labDidNotAnswer()) {
            err << QStringLiteral("tikmaraton: ortak klasör %1 %2 saniyede yanıt vermedi; bu "
                                  "bilgisayarın listesi yazılıyor.\n")
                       .arg(scoreFiles.places().front().folder)
                       .arg(ScoreFiles::kListWaitMs / 1000);
            err.flush();
        }
        writeList(out, records, command.csv);
        break;
    }
    case CommandLine::Action::Check:
        out << checkText(QString::fromLatin1(kSystemSettingFile), scoreFiles.setting(),
                         scoreFiles.classes(), scoreFiles.probe());
        break;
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
