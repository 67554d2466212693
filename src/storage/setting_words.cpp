// The system setting's words: yes and no in two languages, the comment, the keys.
#include "storage/setting_words.h"

#include "storage/code_page.h"

#include <algorithm>

namespace tik {

namespace {

// Counted in code points, so a character outside the BMP counts once although it fills two QChars.
constexpr qsizetype kShownKeyChars = 30;

// The word folded so that its Turkish and plain spellings meet: lower case, the marks of ç, ğ, ö,
// ş, ü and İ gone, ı as i.
QString folded(const QByteArray& word) {
    const QString decomposed =
        QString::fromUtf8(word).normalized(QString::NormalizationForm_D).toLower();
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing) {
            continue;
        }
        // The dotless ı has no decomposition and needs its own case: "hayır" and "HAYIR" both end
        // as "hayir".
        out.append(c == QChar(0x0131) ? QLatin1Char('i') : c);
    }
    return out;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// The word lists hold folded spellings, since they are compared with the folded word; an entry
// written "açık" would never match.
std::optional<bool> settingYesNo(const QByteArray& word, bool digits) {
    static const QStringList yes{QStringLiteral("evet"), QStringLiteral("acik"),
                                 QStringLiteral("yes"), QStringLiteral("on"),
                                 QStringLiteral("true")};
    static const QStringList no{QStringLiteral("hayir"), QStringLiteral("kapali"),
                                QStringLiteral("no"), QStringLiteral("off"),
                                QStringLiteral("false")};
    const QString w = folded(word);
    if (yes.contains(w) || (digits && w == QLatin1String("1"))) {
        return true;
    }
    if (no.contains(w) || (digits && w == QLatin1String("0"))) {
        return false;
    }
    return std::nullopt;
}

QByteArray settingValue(QByteArrayView afterEquals) {
    const QByteArray value = afterEquals.toByteArray();
    qsizetype from = 0;
    while (from < value.size() && isBlank(value[from])) {
        ++from;
    }
    // A quoted value may hold " #"; the comment can only follow its closing quote.
    if (from < value.size() && (value[from] == '"' || value[from] == '\'')) {
        const qsizetype closing = value.indexOf(value[from], from + 1);
        if (closing > 0) {
            from = closing + 1;
        }
    }
    // Starting at 1 or later keeps value[i - 1] in range; a "#" directly after the "=" therefore
    // belongs to the value.
    for (qsizetype i = std::max<qsizetype>(from, 1); i < value.size(); ++i) {
        if (value[i] == '#' && isBlank(value[i - 1])) {
            return value.left(i).trimmed();
        }
    }
    return value.trimmed();
}

QStringList settingKeys() {
    return {QLatin1String(kScoreFolderKey), QLatin1String(kClassesKey),
            QLatin1String(kColourHelpKey)};
}

QString shownKey(const QByteArray& key) {
    // Cutting between code points never splits a surrogate pair. A key of 30 is shown whole, one
    // of 31 loses its last and gains the ellipsis.
    const QList<uint> codePoints = QString::fromUtf8(key).toUcs4();
    QString out;
    for (qsizetype i = 0; i < codePoints.size() && i < kShownKeyChars; ++i) {
        const auto cp = char32_t(codePoints[i]);
        out += isControlCharacter(cp) ? QString(QLatin1Char('?')) : QString::fromUcs4(&cp, 1);
    }
    if (codePoints.size() > kShownKeyChars) {
        out += QStringLiteral("…");
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString unknownKeysLine(const QString& settingFile, const QStringList& keys) {
    // One arg() call fills all places in a single pass, so a "%1" inside a file name or key stays
    // as it is.
    return QStringLiteral("%1: bilinmeyen %2 yok sayıldı: %3 (bilinenler: %4)")
        .arg(settingFile,
             keys.size() == 1 ? QStringLiteral("anahtar") : QStringLiteral("anahtarlar"),
             keys.join(QStringLiteral(", ")), settingKeys().join(QStringLiteral(", ")));
}

} // namespace tik
