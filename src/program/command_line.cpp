// The command line: the options, what each action prints (the lists through teacher_lists.h,
// the check of the score places, help and version) and the action carried out.
#include "program/command_line.h"

#include "storage/score_setup.h"
#include "storage/setting_words.h"

#include <QRegularExpression>

#include <optional>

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

CommandLine wrong(const QString& problem) {
    return CommandLine{CommandLine::Action::Wrong, false, problem, {}, {}};
}

const QString kHistory = QStringLiteral("--history");
const QString kClass = QStringLiteral("--class");
const QString kSince = QStringLiteral("--since");
const QString kUntil = QStringLiteral("--until");
const QString kName = QStringLiteral("--name");
const QString kReport = QStringLiteral("--report");

// A day as YYYY-MM-DD, exactly.
std::optional<QDate> dayOf(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!form.match(text).hasMatch() || !day.isValid()) {
        return std::nullopt;
    }
    return day;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine command;
    bool csv = false;
    QStringList given; // the options with a value that were given
    QStringList onlyHistory;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == kHelp || argument == kHelpShort) {
            return CommandLine{CommandLine::Action::Help, false, QString(), {}, {}};
        }
        if (argument == kVersion) {
            return CommandLine{CommandLine::Action::Version, false, QString(), {}, {}};
        }
        const QString option = argument.section(QLatin1Char('='), 0, 0);
        if (option == kClass || option == kSince || option == kUntil || option == kName) {
            QString value;
            if (argument.size() > option.size()) {
                value = argument.mid(option.size() + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return wrong(QStringLiteral("tikmaraton: %1 bir değer ister (örnek: %2)")
                                 .arg(option, option == kClass ? QStringLiteral("--class 5A")
                                              : option == kName
                                                  ? QStringLiteral("--name Ayşe")
                                                  : option + QStringLiteral(" 2026-12-14")));
            }
            if (given.contains(option)) {
                return wrong(QStringLiteral("tikmaraton: %1 bir kez verilebilir").arg(option));
            }
            given << option;
            if (value.isEmpty()) {
                return wrong(QStringLiteral("tikmaraton: %1 boş olamaz").arg(option));
            }
            if (option == kClass) {
                command.filter.classText = value;
                continue;
            }
            onlyHistory << option;
            if (option == kName) {
                command.filter.name = value;
                continue;
            }
            const std::optional<QDate> day = dayOf(value);
            if (!day.has_value()) {
                return wrong(QStringLiteral("tikmaraton: %1 için geçersiz tarih \"%2\" "
                                            "(YYYY-AA-GG biçiminde olmalı, örnek: 2026-12-14)")
                                 .arg(option, printableText(value)));
            }
            (option == kSince ? command.filter.since : command.filter.until) = day;
            continue;
        }
        if (argument == kList || argument == kCheck || argument == kHistory || option == kReport) {
            const auto action = argument == kList      ? CommandLine::Action::List
                                : argument == kHistory ? CommandLine::Action::History
                                : option == kReport    ? CommandLine::Action::Report
                                                       : CommandLine::Action::Check;
            if (command.action != CommandLine::Action::Play && command.action != action) {
                return wrong(QStringLiteral("tikmaraton: --list, --history, --report ve --check "
                                            "birlikte kullanılmaz"));
            }
            if (action == CommandLine::Action::Report && command.action == action) {
                return wrong(QStringLiteral("tikmaraton: --report bir kez verilebilir"));
            }
            command.action = action;
            if (option == kReport) {
                // The page's file: after "=", or the next argument when it is no option.
                if (argument.size() > option.size()) {
                    command.reportFile = argument.mid(option.size() + 1);
                    if (command.reportFile.isEmpty()) {
                        return wrong(QStringLiteral("tikmaraton: --report= ardından bir dosya "
                                                    "adı ister (örnek: --report=sonuclar.html)"));
                    }
                } else if (i + 1 < arguments.size() &&
                           !arguments[i + 1].startsWith(QLatin1Char('-'))) {
                    command.reportFile = arguments[++i];
                }
            }
        } else if (argument == kCsv) {
            csv = true;
        } else {
            return wrong(QStringLiteral("tikmaraton: bilinmeyen seçenek \"%1\" "
                                        "(seçenekler için: tikmaraton --help)")
                             .arg(printableText(argument)));
        }
    }
    const bool listing = command.action == CommandLine::Action::List ||
                         command.action == CommandLine::Action::History;
    const bool narrowed = command.action == CommandLine::Action::History ||
                          command.action == CommandLine::Action::Report;
    if (csv && !listing) {
        return wrong(QStringLiteral("tikmaraton: --csv yalnızca --list ya da --history ile "
                                    "kullanılır (tikmaraton --list --csv)"));
    }
    if (given.contains(kClass) && !listing && !narrowed) {
        return wrong(QStringLiteral("tikmaraton: --class yalnızca --list, --history ya da "
                                    "--report ile kullanılır (tikmaraton --list --class 5A)"));
    }
    if (!onlyHistory.isEmpty() && !narrowed) {
        return wrong(QStringLiteral("tikmaraton: %1 yalnızca --history ya da --report ile "
                                    "kullanılır (tikmaraton --history %1 ...)")
                         .arg(onlyHistory.front()));
    }
    command.csv = csv;
    return command;
}

QString programVersion() {
    return QStringLiteral(TIK_VERSION);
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

// The colour help's state, and a value it did not understand.
QString colourHelpText(const ColourHelpSetting& colourHelp) {
    QString text = colourHelp.on ? QStringLiteral("Renk yardımı: açık\n")
                                 : QStringLiteral("Renk yardımı: kapalı\n");
    if (!colourHelp.ignored.isEmpty()) {
        text += QStringLiteral("Renk yardımından yok sayılan: %1\n").arg(colourHelp.ignored);
    }
    return text;
}

} // namespace

QString checkText(const QString& settingFile, const LabSetting& setting,
                  const ClassSetting& classes, const std::vector<PlaceProbe>& places,
                  const ColourHelpSetting& colourHelp, const QStringList& unknownKeys) {
    QString text = QStringLiteral("Ayar dosyası %1: %2\n").arg(settingFile, settingText(setting));
    text += classesText(classes);
    text += colourHelpText(colourHelp);
    if (!unknownKeys.isEmpty()) {
        text += QStringLiteral("Ayar dosyasından yok sayılan anahtarlar: %1 (bilinenler: %2)\n")
                    .arg(unknownKeys.join(QStringLiteral(", ")),
                         settingKeys().join(QStringLiteral(", ")));
    }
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
        "  --list --class SINIF\n"
        "                 yalnızca o sınıfın oyunlarının listesi (oyun geçmişinden)\n"
        "  --history      oyun geçmişini (oyunlar.csv) tablo olarak yazar: her oyun bir\n"
        "                 satır; tarih, ad, sınıf, hesap, bilgisayar, toplam süre, dört\n"
        "                 görevin süreleri ve hataları, sürüm\n"
        "  --history --csv\n"
        "                 oyun geçmişini hesap tablosu için CSV olarak yazar (UTF-8,\n"
        "                 noktalı virgülle ayrılmış, ondalık virgüllü)\n"
        "    --class SINIF       yalnızca o sınıfın oyunları\n"
        "    --since YYYY-AA-GG  o günden (o gün dahil) sonraki oyunlar\n"
        "    --until YYYY-AA-GG  o güne (o gün dahil) kadarki oyunlar\n"
        "    --name AD           yalnızca o adla oynanan oyunlar\n"
        "                 (--history ve --report ile birlikte kullanılabilirler; --list\n"
        "                 yalnızca --class alır)\n"
        "  --report [DOSYA]\n"
        "                 oyun geçmişinden öğretmen için tek sayfalık sonuç raporu yapar\n"
        "                 (HTML, grafikli: bugünün oyunları, sınıflar, öğrenciler, özet);\n"
        "                 DOSYA verilirse yalnızca oraya yazar, verilmezse bu hesabın\n"
        "                 önbellek klasörüne yazıp varsayılan web tarayıcısında açar;\n"
        "                 --class, --since, --until ve --name ile daraltılabilir\n"
        "  --check        bu hesabın oyunlarının nereye yazılacağını ve nedenini gösterir:\n"
        "                 ayar dosyası (/etc/tikmaraton.conf), sınıflar (Classes=), yerler\n"
        "                 sırasıyla ve sonraki oyunun yeri; bir öğrenci hesabıyla çalıştırın\n"
        "  -h, --help     bu yardımı gösterir\n"
        "  --version      sürümü gösterir\n"
        "\n"
        "Liste, oyunun bu bilgisayarda kullandığı skor dosyasından (fare.bmp), oyun\n"
        "geçmişi aynı sıradaki yerlerin oyunlar.csv dosyasından okunur (yanında fare.bmp\n"
        "olmasa da); ekran gerekmez.\n"
        "Yanlış bir seçenek ya da tarih: tek satırlık açıklama, çıkış durumu 2.\n");
}

QString versionText() {
    return QStringLiteral("tikmaraton " TIK_VERSION "\n");
}

int runCommand(const CommandLine& command, const ScoreFiles& scoreFiles, QTextStream& out,
               QTextStream& err, bool terminal, const PageOpener& open) {
    constexpr int kWrongUsage = 2;
    // The history's read stopped part way.
    constexpr int kReadCut = 1;
    switch (command.action) {
    case CommandLine::Action::History:
    case CommandLine::Action::List: {
        // The history is never held: the CSV goes out as it is read, the table's rows are set
        // aside while its widths are found, and a class's list keeps names and Scores.
        std::optional<HistoryTableWriter> table;
        ScoreList records;
        std::optional<ScoreFiles::HistoryReading> reading;
        if (command.action == CommandLine::Action::History && command.csv) {
            HistoryCsvWriter csv(out, terminal);
            reading = scoreFiles.readHistory(
                command.filter,
                [&](const HistoryRecord& record, const HistoryLine& line) {
                    csv.add(record, line);
                },
                csv.lines());
            csv.flush();
        } else if (command.action == CommandLine::Action::History) {
            table.emplace();
            reading = scoreFiles.readHistory(
                command.filter,
                [&](const HistoryRecord& record, const HistoryLine&) { table->add(record); });
        } else if (!command.filter.classText.isEmpty()) {
            reading.emplace();
            records = scoreFiles.classGames(command.filter.classText, &*reading);
        } else {
            records = scoreFiles.readScoreFile();
        }
        if (reading.has_value() && reading->cut) {
            // Never a shorter list as if it were the whole: the CSV written so far is cut short.
            out.flush();
            err << cutReadLine(reading->cutFolder,
                               command.action == CommandLine::Action::History && command.csv
                                   ? QStringLiteral("yazılan CSV eksik")
                               : command.action == CommandLine::Action::History
                                   ? QStringLiteral("tablo yazılmadı")
                                   : QStringLiteral("liste yazılmadı"));
            err.flush();
            return kReadCut;
        }
        if (reading.has_value()) {
            err << damagedLinesLine(reading->damaged);
        }
        if (scoreFiles.labDidNotAnswer()) {
            err << labSilentLine(scoreFiles.places().front().folder,
                                 QStringLiteral("listesi yazılıyor"));
        }
        err.flush();
        if (table.has_value()) {
            table->write(out);
        } else if (command.action == CommandLine::Action::List) {
            writeList(out, records, command.csv);
        }
        break;
    }
    case CommandLine::Action::Report:
        return runReport(scoreFiles, command.filter, command.reportFile, QDate::currentDate(), err,
                         open);
    case CommandLine::Action::Check:
        out << checkText(scoreFiles.settingFile().isEmpty()
                             ? QString::fromLatin1(kSystemSettingFile)
                             : scoreFiles.settingFile(),
                         scoreFiles.setting(), scoreFiles.classes(), scoreFiles.probe(),
                         scoreFiles.colourHelp(), scoreFiles.unknownKeys());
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
