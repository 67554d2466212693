// The system setting's colour help: yes or no, and what else the value said.
#include "results/colour_help_setting.h"

#include <QStringList>

namespace tik {

// Reduces the raw value to one lower-case word, after taking off matching quotes, and looks it up
// in two word lists. A word in neither list leaves the help off and is kept, quoted, in `ignored`,
// from which colourHelpIgnoredLine makes its message.
ColourHelpSetting parseColourHelpValue(const QByteArray& raw) {
    ColourHelpSetting setting;
    QByteArray value = raw;
    const auto isQuote = [](char c) { return c == '"' || c == '\''; };
    // Quotes that do not match stay on, so such a value is in neither list and gets reported.
    if (value.size() >= 2 && isQuote(value.front()) && value.front() == value.back()) {
        value = value.mid(1, value.size() - 2).trimmed();
    }
    const QString word = QString::fromUtf8(value).toLower();
    static const QStringList yes{QStringLiteral("yes"), QStringLiteral("evet"),
                                 QStringLiteral("on"), QStringLiteral("true"), QStringLiteral("1")};
    static const QStringList no{QString(),
                                QStringLiteral("no"),
                                QStringLiteral("hayır"),
                                QStringLiteral("off"),
                                QStringLiteral("false"),
                                QStringLiteral("0")};
    if (yes.contains(word)) {
        setting.on = true;
    } else if (!no.contains(word)) {
        // Taken from the raw value, so the setting's own quotes show inside the added pair;
        // control characters become "?" to keep the message on one line.
        QString shown = QString::fromUtf8(raw.left(20));
        for (QChar& c : shown) {
            if (c.category() == QChar::Other_Control) {
                c = QLatin1Char('?');
            }
        }
        setting.ignored = QLatin1Char('"') + shown + QLatin1Char('"');
    }
    return setting;
}

QString colourHelpIgnoredLine(const QString& settingFile, const QString& ignored) {
    return QStringLiteral("%1: %2 değeri %3 anlaşılmadı (yes ya da no olmalı); renk yardımı kapalı")
        .arg(settingFile, QLatin1String(kColourHelpKey), ignored);
}

} // namespace tik
