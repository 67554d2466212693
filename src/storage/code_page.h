// Windows-1254 from a table of our own, and the cleaning that makes a name or a class text fit
// one line of a record.
#pragma once

#include <QByteArray>
#include <QString>

namespace tik {

// The longest name the score files hold, in characters.
inline constexpr qsizetype kMaxNameLength = 16;

// The name as the result screen shows it and the score files record it: Unicode NFC;
// characters Windows-1254 lacks become "?"; line breaks, tabs and other control characters
// become a space; a comma becomes ";" and a double quote "'" so that no record is ever split;
// then the first 16 characters.
QString recordableName(const QString& typed);

// The replacements of recordableName() on any text (a class, a journal's field), cut to at most
// maxChars characters.
QString recordableText(const QString& text, qsizetype maxChars);

// Whether a character is a control character: C0, DEL, C1, or the Unicode line or paragraph
// separator. None of them has a place in a name, a class or a field of a record.
bool isControlCharacter(char32_t cp);

// The text with each control character replaced by a space, nothing else changed: what a record
// keeps of a text that must stay on one line.
QString oneLineText(const QString& text);

// Windows-1254 on every Qt build (a table of our own: no silent fallback to Latin-1 or UTF-8).
// Characters outside the code page become "?".
QByteArray toWindows1254(const QString& text);
QString fromWindows1254(const QByteArray& bytes);

} // namespace tik
