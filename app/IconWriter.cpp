// pelorun-icon OUTDIR: writes the application icon as OUTDIR/NxN/pelorun.png
// for each size the desktop entry needs. Run by the build.
#include "app/AppIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: pelorun-icon OUTDIR\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    for (const int nSize : APP_ICON_SIZES) {
        const QString folder = QStringLiteral("%1/%2x%2").arg(outDir).arg(nSize);
        if (!QDir().mkpath(folder) || !DrawAppIcon(nSize).save(folder + QStringLiteral("/pelorun.png"))) {
            std::fprintf(stderr, "pelorun-icon: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
