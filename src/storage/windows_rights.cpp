// The per-machine folder's rights and the setting file's trust rule on Windows, as plain data.
#include "storage/windows_rights.h"

#include <QByteArrayList>
#include <QStringList>

#include <algorithm>
#include <array>

namespace tik::windows {

namespace {

// Builds and judges access rights as plain values, and handles Windows paths and the setting's
// text, without calling Windows. perMachineFolderRights() and settingFileRights() build the rights
// to give, sddl() writes such rights as text, and settingTrustProblem() judges rights found on a
// file. The two sides must agree: settingFileRights() has to pass settingTrustProblem(), and does,
// because the Users' mask 0x1200A9 shares no bit with kWritingRights. The functions keep no
// changing state, so they can be called in any order.
Ace allow(quint8 flags, quint32 mask, const char* sid) {
    return Ace{Ace::Type::Allow, flags, mask, QString::fromLatin1(sid)};
}

constexpr quint8 kFilesAndFolders = kObjectInherit | kContainerInherit;

// FR is 0x120089 and FX is 0x1200A0; together they make 0x1200A9, kFileReadExecute. Any other mask
// goes out in hex, so 2 becomes "0x2".
QString maskText(quint32 mask) {
    switch (mask) {
    case kFileAllAccess:
        return QStringLiteral("FA");
    case kFileModify:
        return QStringLiteral("0x1301bf");
    case kFileReadExecute:
        return QStringLiteral("FRFX");
    default:
        return QStringLiteral("0x%1").arg(mask, 0, 16);
    }
}

QString flagsText(quint8 flags) {
    QString text;
    if ((flags & kObjectInherit) != 0) {
        text += QStringLiteral("OI");
    }
    if ((flags & kContainerInherit) != 0) {
        text += QStringLiteral("CI");
    }
    if ((flags & kInheritOnly) != 0) {
        text += QStringLiteral("IO");
    }
    if ((flags & kInherited) != 0) {
        text += QStringLiteral("ID");
    }
    return text;
}

// A SID as a line names it: a group everyone knows by its English name too.
QString shownSid(const QString& sid) {
    static const std::array<std::pair<const char*, const char*>, 5> known{{
        {kUsersSid, "Users (Kullanıcılar)"},
        {kEveryoneSid, "Everyone (Herkes)"},
        {kAuthenticatedUsersSid, "Authenticated Users"},
        {kCreatorOwnerSid, "CREATOR OWNER"},
        {"S-1-3-4", "OWNER RIGHTS"},
    }};
    for (const auto& [number, name] : known) {
        if (sid == QLatin1String(number)) {
            return QStringLiteral("%1, %2").arg(QString::fromUtf8(name), sid);
        }
    }
    return sid;
}

// Brings a path to one form for comparing: "C:\Lab\" becomes "c:/lab". A lone "/" is kept. The
// result is for comparing only, not for opening files.
QString folded(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path.toCaseFolded();
}

} // namespace

bool administers(const QString& sid) {
    return sid == QLatin1String(kAdministratorsSid) || sid == QLatin1String(kSystemSid) ||
           sid == QLatin1String(kTrustedInstallerSid);
}

Rights perMachineFolderRights() {
    return Rights{QString::fromLatin1(kAdministratorsSid),
                  true,
                  true,
                  {allow(kFilesAndFolders, kFileAllAccess, kSystemSid),
                   allow(kFilesAndFolders, kFileAllAccess, kAdministratorsSid),
                   allow(kFilesAndFolders, kFileModify, kUsersSid)}};
}

// The flags are 0 because a file has nothing to pass them on to. Being protected keeps out the
// folder's modify right for Users, which settingTrustProblem() would refuse.
Rights settingFileRights() {
    return Rights{QString::fromLatin1(kAdministratorsSid),
                  true,
                  true,
                  {allow(0, kFileAllAccess, kSystemSid),
                   allow(0, kFileAllAccess, kAdministratorsSid),
                   allow(0, kFileReadExecute, kUsersSid)}};
}

// settingFileRights() comes out as
// "O:S-1-5-32-544D:P(A;;FA;;;S-1-5-18)(A;;FA;;;S-1-5-32-544)(A;;FRFX;;;S-1-5-32-545)". There is no
// "AI", as none of its entries is inherited by children. The entries keep their order.
QString sddl(const Rights& rights) {
    QString text;
    if (!rights.owner.isEmpty()) {
        text += QStringLiteral("O:%1").arg(rights.owner);
    }
    // A null DACL has no entries to write, so aces is not looked at.
    if (!rights.hasDacl) {
        return text + QStringLiteral("D:NO_ACCESS_CONTROL");
    }
    text += QStringLiteral("D:");
    if (rights.isProtected) {
        text += QLatin1Char('P');
    }
    // Inheritance to the folder's children is computed from the entries themselves.
    const bool inherits = std::any_of(rights.aces.begin(), rights.aces.end(), [](const Ace& ace) {
        return (ace.flags & (kObjectInherit | kContainerInherit)) != 0;
    });
    if (inherits) {
        text += QStringLiteral("AI");
    }
    for (const Ace& ace : rights.aces) {
        text += QStringLiteral("(%1;%2;%3;;;%4)")
                    .arg(ace.type == Ace::Type::Allow ? QStringLiteral("A") : QStringLiteral("D"),
                         flagsText(ace.flags), maskText(ace.mask), ace.sid);
    }
    return text;
}

QString settingTrustProblem(const Rights& rights) {
    if (!rights.hasDacl) {
        return QStringLiteral("erişim listesi yok: herkes yazabiliyor");
    }
    if (!administers(rights.owner)) {
        return QStringLiteral("sahibi Administrators ya da SYSTEM değil (%1)")
            .arg(rights.owner.isEmpty() ? QStringLiteral("bilinmiyor") : shownSid(rights.owner));
    }
    QStringList writers;
    for (const Ace& ace : rights.aces) {
        // Inherit-only entries act on children, not on this file. Deny entries are not set off
        // against allow ones: an account allowed to write is named even if another entry denies
        // it.
        if (ace.type != Ace::Type::Allow || (ace.flags & kInheritOnly) != 0 ||
            (ace.mask & kWritingRights) == 0 || administers(ace.sid)) {
            continue;
        }
        if (const QString shown = shownSid(ace.sid); !writers.contains(shown)) {
            writers << shown;
        }
    }
    if (!writers.isEmpty()) {
        return QStringLiteral("Administrators ve SYSTEM'den başkası da yazabiliyor (%1)")
            .arg(writers.join(QStringLiteral("; ")));
    }
    return QString();
}

bool isAbsoluteWindowsPath(const QString& path) {
    const auto separator = [](QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); };
    // The separator after the colon matters: "C:games" is relative to the drive's current folder
    // and is refused. The 0x80 limit keeps out letters such as "Ç", which name no drive.
    if (path.size() >= 3 && path[0].isLetter() && path[0].unicode() < 0x80 &&
        path[1] == QLatin1Char(':') && separator(path[2])) {
        return true;
    }
    // Five characters make the shortest share, "\\a\b". A third separator would leave the server's
    // name empty.
    if (path.size() < 5 || !separator(path[0]) || !separator(path[1]) || separator(path[2])) {
        return false;
    }
    // \\server\share: a server's name, a separator, and a share's name.
    qsizetype at = 2;
    while (at < path.size() && !separator(path[at])) {
        ++at;
    }
    // "\\server" and "\\server\" both end before a share's name starts, so both are refused.
    return at + 1 < path.size() && !separator(path[at + 1]);
}

bool isInWindowsFolder(const QString& path, const QString& folder) {
    if (folder.isEmpty()) {
        return false;
    }
    const QString inner = folded(path);
    const QString outer = folded(folder);
    // The character after the prefix must be a separator, or "C:\Program Files (x86)" would count
    // as inside "C:\Program Files". Reading it stays in range, as an inner that starts with outer
    // and is not equal to it is longer.
    return inner == outer ||
           (inner.startsWith(outer) &&
            (outer.endsWith(QLatin1Char('/')) || inner.at(outer.size()) == QLatin1Char('/')));
}

QByteArray settingWithScoreFolder(const QByteArray& contents, const QString& folder) {
    if (folder.isEmpty()) {
        return contents;
    }
    QByteArray text;
    QByteArrayList lines = contents.split('\n');
    // Text ending in a line break splits into one empty piece too many; kept, it would add a blank
    // line on each run. Empty contents leave no lines at all.
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.pop_back();
    }
    for (QByteArray line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // Without a "=", left(-1) gives the whole line, so a bare "ScoreFolder" would match too;
        // the contains() test below keeps such a line. "#ScoreFolder=x" also stays, because its
        // key starts with "#".
        QByteArray key = line.left(line.indexOf('=')).trimmed();
        // A byte order mark sits in front of the first line's key and would hide a ScoreFolder
        // there.
        if (key.startsWith("\xEF\xBB\xBF")) {
            key = key.mid(3);
        }
        if (line.contains('=') && key.compare("ScoreFolder", Qt::CaseInsensitive) == 0) {
            continue;
        }
        text += line + "\r\n";
    }
    // In quotes: a " #" in a folder's name is no comment.
    return text + "ScoreFolder=\"" + folder.toUtf8() + "\"\r\n";
}

} // namespace tik::windows
