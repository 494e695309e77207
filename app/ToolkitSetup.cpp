#include "app/ToolkitSetup.h"

#include "app/ClassicStyle.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdlib>
#include <cstring>

namespace {

bool IsSet(const char* pszName)
{
    const char* pszValue = std::getenv(pszName);
    return pszValue && *pszValue;
}

} // namespace

bool WindowSystemNamed(int argc, char** argv)
{
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i) {
        // The toolkit takes its options with one dash or two.
        const char* pszArg = argv[i] + (std::strncmp(argv[i], "--", 2) == 0 ? 1 : 0);
        if (std::strcmp(pszArg, "-platform") == 0) return true;
    }
    return false;
}

bool InstallToolkitTranslation(QCoreApplication& app)
{
    // Owned by the application: it must outlive every dialog that asks it.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void SetUpWindowToolkit(QApplication& app)
{
    InstallToolkitTranslation(app);
    QApplication::setStyle(CreateClassicStyle());
}
