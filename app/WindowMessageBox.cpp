#include "app/WindowMessageBox.h"

#include "app/Controls.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <memory>

namespace {

int ShowOnGuiThread(const CString& text, UINT type)
{
    std::unique_ptr<QMessageBox> box(CreateWindowMessageBox(text, type));
    box->exec();
    return IDOK;
}

} // namespace

QMessageBox* CreateWindowMessageBox(const CString& text, UINT type)
{
    const bool warning = (type & MB_ICONWARNING) == MB_ICONWARNING;
    auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                                QApplication::applicationName(), ToQString(text), QMessageBox::Ok,
                                QApplication::activeWindow());
    box->setWindowModality(Qt::ApplicationModal);
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

MessageBoxSink WindowMessageBoxSink()
{
    return [](const CString& text, UINT type) {
        if (QThread::currentThread() == qApp->thread()) return ShowOnGuiThread(text, type);
        // Never wait for the GUI thread from elsewhere: it may be joining us.
        QMetaObject::invokeMethod(
            qApp, [text, type] { ShowOnGuiThread(text, type); }, Qt::QueuedConnection);
        return IDOK;
    };
}
