// The system setting's colour help: yes or no, and what else the value said.
#include "storage/colour_help_setting.h"

#include "storage/setting_words.h"

#include <QStringList>

namespace tik {

ColourHelpSetting parseColourHelpValue(const QByteArray& raw) {
    ColourHelpSetting setting;
    QByteArray value = raw;
    const auto isQuote = [](char c) { return c == '"' || c == '\''; };
    // Quotes that do not match are left on, so the value is no yes or no word and ends up in
    // ignored. The size test keeps a lone quote from being taken for a pair.
    if (value.size() >= 2 && isQuote(value.front()) && value.front() == value.back()) {
        value = value.mid(1, value.size() - 2).trimmed();
    }
    const std::optional<bool> word = settingYesNo(value);
    if (word.has_value()) {
        // An empty value, or one empty inside its quotes, that gives no word takes neither branch:
        // the help stays off and nothing is reported.
        setting.on = *word;
    } else if (!value.isEmpty()) {
        // Taken from raw, so quotes the setting had are shown inside the ones added below.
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
