// Text fields of the CSV files the program writes for a spreadsheet (the games' history and
// `--list --csv`): a field a spreadsheet would take for a formula is written as text.
#pragma once

#include <QString>

namespace tik {

// Whether a spreadsheet would take `text` for a formula (or for a cell that has been made text
// with an apostrophe): it starts with =, +, -, @, a tab, a carriage return or an apostrophe.
bool needsTextMark(const QString& text);

// `text` as a CSV field holds it: with one apostrophe in front when needsTextMark(), else as
// it is. A field so marked is also quoted by its writer.
QString textMarked(const QString& text);

// A field's text as it was before textMarked(): exactly that one apostrophe taken away.
QString textUnmarked(const QString& field);

} // namespace tik
