// The colour help the teacher turns on in the system setting (`ColourHelp=`): each chip of the
// colour task and its frame carry the same symbol, so a pupil who does not tell some colours
// apart can match by symbol.
#pragma once

#include "storage/setting_words.h" // kColourHelpKey

#include <QByteArray>
#include <QString>

namespace tik {

// What a `ColourHelp=` value gave.
struct ColourHelpSetting {
    bool on = false; // off unless the setting says "yes"
    // The value, quoted, when it was neither yes nor no (the help then stays off); else empty.
    QString ignored;
    bool operator==(const ColourHelpSetting& other) const = default;
};

// The colour help of one value, spaces around it already gone: a yes word of settingYesNo()
// ("evet", "açık", "yes", "on", "true", "1", in any case, Turkish or not) turns it on; empty or a
// no word ("hayır", "kapalı", "no", "off", "false", "0") leaves it off, as does any other value,
// which is then named in `ignored`. The value may stand in matching quotes.
ColourHelpSetting parseColourHelpValue(const QByteArray& value);

// The one line for standard error that names a value the setting file's ColourHelp ignored (no
// line end, no program name).
QString colourHelpIgnoredLine(const QString& settingFile, const QString& ignored);

} // namespace tik
