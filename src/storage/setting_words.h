// The words of the system setting's lines: the yes and no of a value in Turkish and English, the
// comment after a value, and the keys the setting knows.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace tik {

// The keys the setting knows (a key is matched without regard to case).
inline constexpr char kScoreFolderKey[] = "ScoreFolder";
inline constexpr char kClassesKey[] = "Classes";
inline constexpr char kColourHelpKey[] = "ColourHelp";

// Whether `word` (spaces around it already gone) says yes or no: "evet"/"hayır", "açık"/"kapalı",
// "yes"/"no", "on"/"off", "true"/"false", and with `digits` "1"/"0". In any case, by Turkish rules
// as well as by plain ones ("HAYIR", "hayir", "AÇIK", "acik", "EVET" all count). nullopt for any
// other word, the empty one too.
std::optional<bool> settingYesNo(const QByteArray& word, bool digits = true);

// The value of a line, the text after its "=": without a comment after it, and without spaces
// around it. A comment starts at a "#" that follows a space or a tab, outside the quotes around
// the value ("yes # a comment" is "yes"); a "#" anywhere else belongs to the value ("/srv/lab#2").
QByteArray settingValue(QByteArrayView afterEquals);

// The keys of the setting, as the documentation writes them.
QStringList settingKeys();

// A key the setting does not know, as a line shows it: quoted, control characters as "?", cut
// after 30 characters.
QString shownKey(const QByteArray& key);

// The one line for standard error that names the keys the setting file has and the program does
// not know (no line end, no program name).
QString unknownKeysLine(const QString& settingFile, const QStringList& keys);

} // namespace tik
