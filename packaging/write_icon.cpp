// Writes the program's mouse icon: an SVG file for the icon theme, or (for a name ending in .ico)
// a Windows icon file for the program file's resources.
#include "assets/pictures.h"

#include <QFile>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_icon OUTPUT.svg|OUTPUT.ico\n");
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    QFile out(name);
    const QByteArray icon = name.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive)
                                ? tik::mouseIconIco()
                                : tik::mouseIconSvg();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(icon) != icon.size()) {
        std::fprintf(stderr, "write_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
