// pelorun-icon OUTDIR [SIZE...]: writes the application icon as
// OUTDIR/NxN/pelorun.png for each size, by default those the desktop entry
// needs. Run by the build, and by scripts/make-windows-icon.sh for the
// sizes Windows shows.
#include "app/AppIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: pelorun-icon OUTDIR [SIZE...]\n", stderr);
        return 2;
    }
    std::vector<int> sizes(std::begin(APP_ICON_SIZES), std::end(APP_ICON_SIZES));
    if (argc > 2) sizes.clear();
    for (int i = 2; i < argc; ++i) {
        const int nSize = std::atoi(argv[i]);
        if (nSize < 1 || nSize > 1024) {
            std::fprintf(stderr, "pelorun-icon: %s is no size in pixels (1 to 1024)\n", argv[i]);
            return 2;
        }
        sizes.push_back(nSize);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    for (const int nSize : sizes) {
        const QString folder = QStringLiteral("%1/%2x%2").arg(outDir).arg(nSize);
        if (!QDir().mkpath(folder) || !DrawAppIcon(nSize).save(folder + QStringLiteral("/pelorun.png"))) {
            std::fprintf(stderr, "pelorun-icon: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
