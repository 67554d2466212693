// Gesture opt-out: the file named after this process in the gesture service's folder.
#include "app/gesture_optout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tik {

QString gestureOptOutFolder(const QByteArray& variable, bool moreRights) {
    if (moreRights || !variable.startsWith('/')) {
        return QString::fromLatin1(kGestureOptOutFolder);
    }
    return QFile::decodeName(variable);
}

GestureOptOut::GestureOptOut(const QString& folder, std::int64_t processId)
    : folder_(folder), file_(QDir(folder).filePath(QString::number(processId))) {}

GestureOptOut::~GestureOptOut() {
    end();
}

void GestureOptOut::rightButtonUsed(bool used) {
    if (ended_) {
        return;
    }
    if (used) {
        remove();
    } else {
        make();
    }
}

void GestureOptOut::end() {
    remove();
    ended_ = true;
}

void GestureOptOut::make() {
    if (optedOut_ || !QFileInfo(folder_).isDir()) {
        return;
    }
#ifndef Q_OS_WIN
    // An empty file, opened for reading only: never through a link put under this name, and a
    // file of this name already there is left as it is.
    const QByteArray path = QFile::encodeName(file_);
    const int fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        optedOut_ = true;
    }
#endif
}

void GestureOptOut::remove() {
    if (!optedOut_) {
        return;
    }
    optedOut_ = false;
#ifndef Q_OS_WIN
    ::unlink(QFile::encodeName(file_).constData());
#endif
}

} // namespace tik
