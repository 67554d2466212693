// The command line: the options, what each action prints (the lists through teacher_lists.h,
// the check of the score places, help and version) and the action carried out.
#include "program/command_line.h"

#include "storage/setting_words.h"
#include "storage/startup_settings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

#include <optional>

#ifndef TIK_VERSION
// Fallback for a build that defines no version. It must stay a string literal: programVersion()
// and versionText() paste it into QStringLiteral, which takes nothing else.
#define TIK_VERSION "0"
#endif

namespace tik {

namespace {

using Action = CommandLine::Action;

// The options as the parser knows them. Every option is long ("--list") but help's short "-h";
// --class, --since, --until and --name take a value, --report may.
enum class Option { List, Csv, Check, History, Report, Class, Since, Until, Name, Help, Version };

struct OptionName {
    Option option;
    const char* name; // without its dashes
    bool value;       // takes a value
};
constexpr OptionName kOptions[] = {
    {Option::List, "list", false},    {Option::Csv, "csv", false},
    {Option::Check, "check", false},  {Option::History, "history", false},
    {Option::Report, "report", true}, {Option::Class, "class", true},
    {Option::Since, "since", true},   {Option::Until, "until", true},
    {Option::Name, "name", true},     {Option::Help, "help", false},
    {Option::Help, "h", false},       {Option::Version, "version", false},
};

const OptionName* optionNamed(const QString& name) {
    for (const OptionName& known : kOptions) {
        if (name == QLatin1String(known.name)) {
            return &known;
        }
    }
    return nullptr;
}

// How an option is written on the command line: "-h", "--list".
QString spelled(const OptionName& known) {
    const QString name = QString::fromLatin1(known.name);
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The program's options, for the parser that reads them. The help text and every problem line
// are the program's own: the parser reads the options, one at a time (see readOption), so that
// the first wrong argument is the one named, and --help or --version answer where they stand.
void addOptions(QCommandLineParser& parser) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const OptionName& known : kOptions) {
        QCommandLineOption option(QString::fromLatin1(known.name));
        if (known.value) {
            option.setValueName(QStringLiteral("value"));
        }
        parser.addOption(option);
    }
}

// One option as read from the arguments, and how many arguments it took.
struct ReadOption {
    const OptionName* known = nullptr; // null: an argument that is no option of the program
    bool missingValue = false;         // an option that takes a value stands last
    bool afterEquals = false;          // its value stood after "="
    QString value;
    qsizetype taken = 1;
};

// Reads the option at `arguments[at]` with `parser`: a value after "=", or for an option that takes
// one the next argument, whatever it is (--report's file only when it is no option, and an empty
// one when none follows). The parser says whether the argument is one known option; it is only when
// it is written exactly as that option ("--h", "-hh" and "-list" are none).
ReadOption readOption(QCommandLineParser& parser, const QStringList& arguments, qsizetype at) {
    const QString& argument = arguments[at];
    ReadOption read;
    const OptionName* named = argument.startsWith(QLatin1String("--"))
                                  ? optionNamed(argument.mid(2).section(QLatin1Char('='), 0, 0))
                                  : nullptr;
    // Which arguments the parser is given decides whether the next one is the value: it would
    // take the next one for any option with a value, and knows no value that may be left out.
    QStringList piece{QStringLiteral("tikmaraton"), argument};
    read.afterEquals = argument.contains(QLatin1Char('='));
    if (named != nullptr && named->value && !read.afterEquals) {
        const bool follows = at + 1 < arguments.size();
        if (named->option == Option::Report) {
            const bool file = follows && !arguments[at + 1].startsWith(QLatin1Char('-'));
            piece << (file ? arguments[at + 1] : QString());
            read.taken += file ? 1 : 0;
        } else if (follows) {
            piece << arguments[at + 1];
            read.taken = 2;
        } else {
            read.known = named;
            read.missingValue = true;
            return read;
        }
    }
    if (!parser.parse(piece) || !parser.positionalArguments().isEmpty() ||
        parser.optionNames().size() != 1) {
        return ReadOption{};
    }
    const OptionName* known = optionNamed(parser.optionNames().front());
    if (known == nullptr ||
        !(argument == spelled(*known) || argument.startsWith(spelled(*known) + QLatin1Char('=')))) {
        return ReadOption{};
    }
    read.known = known;
    read.value = known->value ? parser.value(parser.optionNames().front()) : QString();
    return read;
}

CommandLine wrong(const QString& problem) {
    return CommandLine{Action::Wrong, false, problem, {}, {}};
}

// A day as YYYY-MM-DD, exactly.
std::optional<QDate> dayOf(const QString& text) {
    // Static, so the pattern is compiled once and not on each call. Both tests are needed: the
    // pattern fixes the digits and dashes, and QDate knows the calendar. 2026-2-3 fails the
    // pattern; 2026-02-30 matches it but is no day.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!form.match(text).hasMatch() || !day.isValid()) {
        return std::nullopt;
    }
    return day;
}

// The command line as it is read, option by option.
struct Reading {
    CommandLine command;
    bool csv = false;
    QStringList given;       // the filters given (--class, --since, --until, --name)
    QStringList onlyHistory; // those of them that only --history and --report take
};

// A filter's value into the command; the problem when it is wrong.
std::optional<QString> takeFilter(Reading& reading, const ReadOption& read) {
    const QString option = spelled(*read.known);
    if (read.missingValue) {
        return QStringLiteral("tikmaraton: %1 bir değer ister (örnek: %2)")
            .arg(option, read.known->option == Option::Class ? QStringLiteral("--class 5A")
                         : read.known->option == Option::Name
                             ? QStringLiteral("--name Ayşe")
                             : option + QStringLiteral(" 2026-12-14"));
    }
    if (reading.given.contains(option)) {
        return QStringLiteral("tikmaraton: %1 bir kez verilebilir").arg(option);
    }
    reading.given << option;
    if (read.value.isEmpty()) {
        return QStringLiteral("tikmaraton: %1 boş olamaz").arg(option);
    }
    HistoryFilter& filter = reading.command.filter;
    if (read.known->option == Option::Class) {
        filter.classText = read.value;
        return std::nullopt;
    }
    reading.onlyHistory << option;
    if (read.known->option == Option::Name) {
        filter.name = read.value;
        return std::nullopt;
    }
    const std::optional<QDate> day = dayOf(read.value);
    if (!day.has_value()) {
        return QStringLiteral("tikmaraton: %1 için geçersiz tarih \"%2\" "
                              "(YYYY-AA-GG biçiminde olmalı, örnek: 2026-12-14)")
            .arg(option, printableText(read.value));
    }
    (read.known->option == Option::Since ? filter.since : filter.until) = day;
    return std::nullopt;
}

// One of the modes (--list, --history, --report, --check) into the command; the problem when
// another was given before it, or --report twice.
std::optional<QString> takeMode(Reading& reading, const ReadOption& read) {
    const Action action = read.known->option == Option::List      ? Action::List
                          : read.known->option == Option::History ? Action::History
                          : read.known->option == Option::Report  ? Action::Report
                                                                  : Action::Check;
    CommandLine& command = reading.command;
    if (command.action != Action::Play && command.action != action) {
        return QStringLiteral("tikmaraton: --list, --history, --report ve --check "
                              "birlikte kullanılmaz");
    }
    if (action == Action::Report && command.action == action) {
        return QStringLiteral("tikmaraton: --report bir kez verilebilir");
    }
    command.action = action;
    if (action == Action::Report) {
        // The page's file: after "=", or the next argument when it is no option.
        if (read.afterEquals && read.value.isEmpty()) {
            return QStringLiteral("tikmaraton: --report= ardından bir dosya "
                                  "adı ister (örnek: --report=sonuclar.html)");
        }
        command.reportFile = read.value;
    }
    return std::nullopt;
}

// What the options given together allow: --csv only lists, --class only narrows a list, the
// history or the report, and the other filters only the history and the report.
std::optional<QString> combinationProblem(const Reading& reading) {
    const Action action = reading.command.action;
    const bool listing = action == Action::List || action == Action::History;
    const bool narrowed = action == Action::History || action == Action::Report;
    if (reading.csv && !listing) {
        return QStringLiteral("tikmaraton: --csv yalnızca --list ya da --history ile "
                              "kullanılır (tikmaraton --list --csv)");
    }
    if (reading.given.contains(QStringLiteral("--class")) && !listing && !narrowed) {
        return QStringLiteral("tikmaraton: --class yalnızca --list, --history ya da "
                              "--report ile kullanılır (tikmaraton --list --class 5A)");
    }
    if (!reading.onlyHistory.isEmpty() && !narrowed) {
        return QStringLiteral("tikmaraton: %1 yalnızca --history ya da --report ile "
                              "kullanılır (tikmaraton --history %1 ...)")
            .arg(reading.onlyHistory.front());
    }
    return std::nullopt;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    addOptions(parser);
    Reading reading;
    for (qsizetype at = 0; at < arguments.size();) {
        const ReadOption read = readOption(parser, arguments, at);
        if (read.known == nullptr) {
            return wrong(QStringLiteral("tikmaraton: bilinmeyen seçenek \"%1\" "
                                        "(seçenekler için: tikmaraton --help)")
                             .arg(printableText(arguments[at])));
        }
        at += read.taken;
        std::optional<QString> problem;
        switch (read.known->option) {
        case Option::Help:
            return CommandLine{Action::Help, false, QString(), {}, {}};
        case Option::Version:
            return CommandLine{Action::Version, false, QString(), {}, {}};
        case Option::Csv:
            reading.csv = true;
            break;
        case Option::Class:
        case Option::Since:
        case Option::Until:
        case Option::Name:
            problem = takeFilter(reading, read);
            break;
        case Option::List:
        case Option::Check:
        case Option::History:
        case Option::Report:
            problem = takeMode(reading, read);
            break;
        }
        if (problem.has_value()) {
            return wrong(*problem);
        }
    }
    if (const std::optional<QString> problem = combinationProblem(reading)) {
        return wrong(*problem);
    }
    reading.command.csv = reading.csv;
    return reading.command;
}

QString programVersion() {
    return QStringLiteral(TIK_VERSION);
}

namespace {

// No default case, so a compiler that warns about unhandled enumerators can point out a kind added
// later. The empty string after the switch answers a value outside the enumeration.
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

// The order of the tests decides the answer: a problem is told before all else, then a missing
// file, then a file without a folder. The text has no line end, as checkText() sets it inside a
// line of its own.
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
    // Independent of the line above: when every class given was ignored, the text says that
    // classes are off and still names what was dropped.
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

// Written by hand, so a change to the options or their rules in parseCommandLine() has to be made
// here too. The exit status 2 promised at the end is kWrongUsage in runCommand().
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

namespace {

// The history's read stopped part way.
constexpr int kReadCut = 1;

// Reads what --list or --history shows. The history is never held: its CSV goes out on `out` as
// it is read, the table's rows are set aside in `table` while its widths are found, and a
// class's list keeps names and Scores (`records`, as does the score file's list). Returns how
// the history's read went, none for the score file's list.
std::optional<ScoreFiles::HistoryReading>
readGames(const CommandLine& command, const ScoreFiles& scoreFiles, QTextStream& out, bool terminal,
          std::optional<HistoryTableWriter>& table, ScoreList& records) {
    std::optional<ScoreFiles::HistoryReading> reading;
    if (command.action == CommandLine::Action::History && command.csv) {
        HistoryCsvWriter csv(out, terminal);
        reading = scoreFiles.readHistory(
            command.filter,
            [&](const HistoryRecord& record, const HistoryLine& line) { csv.add(record, line); },
            csv.lines());
        csv.flush();
    } else if (command.action == CommandLine::Action::History) {
        table.emplace();
        reading =
            scoreFiles.readHistory(command.filter, [&](const HistoryRecord& record,
                                                       const HistoryLine&) { table->add(record); });
    } else if (!command.filter.classText.isEmpty()) {
        reading.emplace();
        records = scoreFiles.classGames(command.filter.classText, &*reading);
    } else {
        records = scoreFiles.readScoreFile();
    }
    return reading;
}

// Says on `err` how the read went: a read cut short (false: nothing more is written; the CSV
// written so far is cut short), the damaged lines skipped, a lab folder that did not answer.
bool sayHowTheReadWent(const CommandLine& command, const ScoreFiles& scoreFiles,
                       const std::optional<ScoreFiles::HistoryReading>& reading, QTextStream& out,
                       QTextStream& err) {
    if (reading.has_value() && reading->cut) {
        // Never a shorter list as if it were the whole.
        out.flush();
        err << cutReadLine(reading->cutFolder,
                           command.action == CommandLine::Action::History && command.csv
                               ? QStringLiteral("yazılan CSV eksik")
                           : command.action == CommandLine::Action::History
                               ? QStringLiteral("tablo yazılmadı")
                               : QStringLiteral("liste yazılmadı"));
        err.flush();
        return false;
    }
    if (reading.has_value()) {
        err << damagedLinesLine(reading->damaged);
    }
    if (scoreFiles.labDidNotAnswer()) {
        err << labSilentLine(scoreFiles.places().front().folder,
                             QStringLiteral("listesi yazılıyor"));
    }
    err.flush();
    return true;
}

// --list and --history: 0, or kReadCut when the read stopped part way.
int listGames(const CommandLine& command, const ScoreFiles& scoreFiles, QTextStream& out,
              QTextStream& err, bool terminal) {
    std::optional<HistoryTableWriter> table;
    ScoreList records;
    const std::optional<ScoreFiles::HistoryReading> reading =
        readGames(command, scoreFiles, out, terminal, table, records);
    if (!sayHowTheReadWent(command, scoreFiles, reading, out, err)) {
        return kReadCut;
    }
    if (table.has_value()) {
        table->write(out);
    } else if (command.action == CommandLine::Action::List) {
        writeList(out, records, command.csv);
    }
    return 0;
}

} // namespace

int runCommand(const CommandLine& command, const StartupSettings& settings,
               const ScoreFiles& scoreFiles, QTextStream& out, QTextStream& err, bool terminal,
               const PageOpener& open) {
    constexpr int kWrongUsage = 2;
    switch (command.action) {
    case CommandLine::Action::History:
    case CommandLine::Action::List:
        if (listGames(command, scoreFiles, out, err, terminal) == kReadCut) {
            return kReadCut;
        }
        break;
    case CommandLine::Action::Report:
        return runReport(scoreFiles, command.filter, command.reportFile, QDate::currentDate(), err,
                         open);
    case CommandLine::Action::Check:
        out << checkText(settings.settingFile.isEmpty() ? QString::fromLatin1(kSystemSettingFile)
                                                        : settings.settingFile,
                         settings.games.setting, settings.classes, scoreFiles.probe(),
                         settings.colourHelp, settings.unknownKeys);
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
