// The classes the teacher turns on in the system setting (`Classes=`): the entries the entry
// screen's class list offers, and what the setting named that cannot be offered.
#pragma once

#include "storage/setting_words.h" // kClassesKey

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tik {

// At most this many classes, each at most this many characters.
inline constexpr qsizetype kMaxClasses = 40;
inline constexpr qsizetype kMaxClassLength = 10;

// The entry screen's class list as designed, in order: "5A" … "8D"; what "yes" offers.
QStringList designClasses();

// What a `Classes=` value gave.
struct ClassSetting {
    // The entries to offer, in the setting's order; empty: classes are off (the list stays
    // hidden and the class text empty).
    QStringList classes;
    // Each part of the value that is not offered, quoted and with its reason, in order.
    QStringList ignored;
    bool operator==(const ClassSetting& other) const = default;
};

// The classes of one value, spaces around it already gone. Empty or a no word of settingYesNo()
// ("no", "hayır", "kapalı", "off", "false"; in any case) turns classes off; a yes word ("yes",
// "evet", "açık", "on", "true") offers the entry screen's own fourteen ("1" and "0" are
// classes here); anything else is a list separated
// by commas, each entry trimmed. Empty entries are skipped; an entry is ignored (and named in
// `ignored`) when it is not UTF-8, holds a control character, is longer than kMaxClassLength
// characters, would not be written to the score log exactly as it stands (a character
// Windows-1254 lacks, a double quote, a form other than NFC), or repeats an earlier one; the
// entries after the kMaxClasses-th are ignored together. The value may stand in matching
// quotes; a quote that is not matched ignores the whole value.
ClassSetting parseClassesValue(const QByteArray& value);

// The one line for standard error that names what the setting file's classes ignored (no line
// end, no program name).
QString classesIgnoredLine(const QString& settingFile, const QStringList& ignored);

} // namespace tik
