/*
 * Marks text that a spreadsheet could read as a formula and unmarks it again, both by the same
 * test, so every text survives the round trip.
 */
#include "storage/spreadsheet_text.h"

namespace tik {

bool needsTextMark(const QString& text) {
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    // Without this case "'=x" would be stored unchanged and read back as "=x".
    case '\'':
        return true;
    default:
        return false;
    }
}

QString textMarked(const QString& text) {
    return needsTextMark(text) ? QLatin1Char('\'') + text : text;
}

QString textUnmarked(const QString& field) {
    return field.startsWith(QLatin1Char('\'')) && needsTextMark(field.mid(1)) ? field.mid(1)
                                                                              : field;
}

} // namespace tik
