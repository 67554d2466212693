// tikmaraton-layout WIDTHxHEIGHT: prints every control's place on a stage of that size.
// tikmaraton-layout --json WIDTHxHEIGHT: the same places as JSON, with the screens' free points,
// the free stretches of the stage's edges and the colours a test on a real screen looks for.
// tikmaraton-layout --time HUNDREDTHS: prints a time as the stopwatch's digits show it.
#include "program/layout_dump.h"
#include "timing/time_digits.h"

#include <QApplication>
#include <QRegularExpression>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "--time") == 0) {
        bool ok = false;
        const qint64 hundredths = QByteArray(argv[2]).toLongLong(&ok);
        if (!ok) {
            std::fprintf(stderr, "usage: tikmaraton-layout --time HUNDREDTHS\n");
            return 2;
        }
        std::printf("%s\n",
                    tik::TimeDigits::fromHundredths(hundredths).text().toUtf8().constData());
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const bool json = argc == 3 && std::strcmp(argv[1], "--json") == 0;
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$"))
            .match(argc == 2 || json ? QString::fromLocal8Bit(argv[argc - 1]) : QString());
    if (!size.hasMatch() || size.captured(1).toInt() <= 0 || size.captured(2).toInt() <= 0) {
        std::fprintf(stderr, "usage: tikmaraton-layout WIDTHxHEIGHT\n"
                             "       tikmaraton-layout --json WIDTHxHEIGHT\n"
                             "       tikmaraton-layout --time HUNDREDTHS\n");
        return 2;
    }
    const QSize stage(size.captured(1).toInt(), size.captured(2).toInt());
    if (json) {
        const QByteArray document = tik::layoutJson(stage);
        std::fwrite(document.constData(), 1, std::size_t(document.size()), stdout);
        return 0;
    }
    const QStringList lines = tik::layoutLines(stage);
    for (const QString& line : lines) {
        std::printf("%s\n", line.toUtf8().constData());
    }
    return 0;
}
