// tikmaraton-layout WIDTHxHEIGHT: prints every control's place on a stage of that size.
#include "program/layout_dump.h"

#include <QApplication>
#include <QRegularExpression>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$"))
            .match(argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString());
    if (!size.hasMatch() || size.captured(1).toInt() <= 0 || size.captured(2).toInt() <= 0) {
        std::fprintf(stderr, "usage: tikmaraton-layout WIDTHxHEIGHT\n");
        return 2;
    }
    const QStringList lines =
        tik::layoutLines(QSize(size.captured(1).toInt(), size.captured(2).toInt()));
    for (const QString& line : lines) {
        std::printf("%s\n", line.toUtf8().constData());
    }
    return 0;
}
