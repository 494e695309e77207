#include "app/ToolkitSetup.h"

#include "app/ClassicStyle.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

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
