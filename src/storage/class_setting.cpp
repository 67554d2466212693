// The system setting's classes: the value read into entries, the rest named with its reason.
#include "storage/class_setting.h"

#include "storage/code_page.h"
#include "storage/setting_words.h"

#include <QStringDecoder>

#include <algorithm>

namespace tik {

QStringList designClasses() {
    return {QStringLiteral("5A"), QStringLiteral("5B"), QStringLiteral("5C"), QStringLiteral("6A"),
            QStringLiteral("6B"), QStringLiteral("6C"), QStringLiteral("7A"), QStringLiteral("7B"),
            QStringLiteral("7C"), QStringLiteral("7D"), QStringLiteral("8A"), QStringLiteral("8B"),
            QStringLiteral("8C"), QStringLiteral("8D")};
}

namespace {

// How much of an ignored entry its line shows, and how many ignored parts it names.
constexpr qsizetype kShownChars = 20;
constexpr qsizetype kShownParts = 10;

// The entry as the line shows it: control characters as "?", cut after kShownChars characters.
QString shown(const QString& entry) {
    // Counted in code points, so a character outside the BMP is one and the cut never splits its
    // surrogate pair. Twenty characters pass whole; a twenty-first becomes the ellipsis.
    QString out;
    qsizetype chars = 0;
    for (const char32_t cp : entry.toUcs4()) {
        if (++chars > kShownChars) {
            out += QChar(0x2026);
            break;
        }
        out += isControlCharacter(cp) ? QString(QLatin1Char('?')) : QString::fromUcs4(&cp, 1);
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Both texts go in through one arg() call, so a "%1" or "%2" typed in the entry stays as it is.
QString ignoredEntry(const QString& entry, const QString& why) {
    return QStringLiteral("%1 (%2)").arg(shown(entry), why);
}

} // namespace

// Quotes come off first, then the whole value is tried as a yes or no word, and only what is
// neither is split at commas. The returns before the loop mean a word counts only when it stands
// alone: "yes,5A" is a list of two entries.
ClassSetting parseClassesValue(const QByteArray& raw) {
    ClassSetting setting;
    QByteArray value = raw;
    const auto isQuote = [](char c) { return c == '"' || c == '\''; };
    if (!value.isEmpty() && (isQuote(value.front()) || isQuote(value.back()))) {
        // The size test catches a value that is one lone quote, whose front and back are the same
        // character. A list such as 5A,"5B" ends in a quote but does not begin with one, so all of
        // it is ignored.
        if (value.size() < 2 || value.front() != value.back()) {
            setting.ignored << ignoredEntry(QString::fromUtf8(value),
                                            QStringLiteral("tırnakları eşleşmiyor"));
            return setting;
        }
        value = value.mid(1, value.size() - 2).trimmed();
    }
    // "1" and "0" are classes' names here, not yes and no.
    const std::optional<bool> word = settingYesNo(value, false);
    // An optional without a value does not equal false, so a list of classes passes this test and
    // the next one.
    if (value.isEmpty() || word == false) {
        return setting;
    }
    if (word == true) {
        setting.classes = designClasses();
        return setting;
    }
    qsizetype beyond = 0;
    for (const QByteArray& part : value.split(',')) {
        const QByteArray bytes = part.trimmed();
        if (bytes.isEmpty()) {
            continue;
        }
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString entry = utf8.decode(bytes);
        const QList<uint> codePoints = entry.toUcs4();
        QString why;
        // The first reason that applies is the one named. recordableText() also changes control
        // characters and cuts long entries, so those two tests come before it to give the more
        // exact reason.
        if (utf8.hasError()) {
            why = QStringLiteral("UTF-8 değil");
        } else if (std::any_of(codePoints.begin(), codePoints.end(),
                               [](uint cp) { return isControlCharacter(char32_t(cp)); })) {
            why = QStringLiteral("denetim karakteri var");
        } else if (codePoints.size() > kMaxClassLength) {
            why = QStringLiteral("%1 karakterden uzun").arg(kMaxClassLength);
        } else if (recordableText(entry, kMaxClassLength) != entry) {
            // Unchanged by the cleaning means it can be recorded as typed: 5"A would come back as
            // 5'A and is refused.
            why = QStringLiteral("skor dosyasına olduğu gibi yazılamıyor");
        } else if (setting.classes.contains(entry)) {
            // The comparison is case-sensitive, so "5a" and "5A" are two classes.
            why = QStringLiteral("ikinci kez yazılmış");
        } else if (setting.classes.size() >= kMaxClasses) {
            // Tested last, so only entries that were otherwise good are counted here; a faulty or
            // repeated one after the fortieth class is still named with its own reason.
            ++beyond;
            continue;
        }
        if (why.isEmpty()) {
            setting.classes << entry;
        } else {
            setting.ignored << ignoredEntry(entry, why);
        }
    }
    // With 43 good entries the first 40 are offered and this part reads "ilk 40 sınıftan sonraki 3
    // sınıf (en çok 40)"; the first arg() fills both places of %1.
    if (beyond > 0) {
        setting.ignored << QStringLiteral("ilk %1 sınıftan sonraki %2 sınıf (en çok %1)")
                               .arg(kMaxClasses)
                               .arg(beyond);
    }
    return setting;
}

// Twelve ignored parts give the first ten and " ve 2 tane daha"; ten or fewer are all listed.
QString classesIgnoredLine(const QString& settingFile, const QStringList& ignored) {
    QString parts = ignored.mid(0, kShownParts).join(QStringLiteral(", "));
    if (ignored.size() > kShownParts) {
        parts += QStringLiteral(" ve %1 tane daha").arg(ignored.size() - kShownParts);
    }
    return QStringLiteral("%1: %2 değerinde yok sayılanlar: %3")
        .arg(settingFile, QLatin1String(kClassesKey), parts);
}

} // namespace tik
