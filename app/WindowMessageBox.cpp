#include "app/WindowMessageBox.h"

#include "app/Controls.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <memory>

namespace {

QWidget* BoxParent(QWidget* pOwner)
{
    if (pOwner && pOwner->isVisible()) return pOwner;
    return QApplication::activeWindow();
}

int ShowOnGuiThread(const CString& text, UINT type, QWidget* pOwner)
{
    std::unique_ptr<QMessageBox> box(CreateWindowMessageBox(text, type, pOwner));
    box->exec();
    return IDOK;
}

} // namespace

QMessageBox* CreateWindowMessageBox(const CString& text, UINT type, QWidget* pOwner)
{
    const bool warning = (type & MB_ICONWARNING) == MB_ICONWARNING;
    auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                                QApplication::applicationName(), ToQString(text), QMessageBox::Ok,
                                BoxParent(pOwner));
    box->setWindowModality(Qt::ApplicationModal);
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

MessageBoxSink WindowMessageBoxSink(QWidget* pOwner)
{
    // The owner may be gone by the time a queued box is shown.
    const QPointer<QWidget> owner(pOwner);
    return [owner](const CString& text, UINT type) {
        if (QThread::currentThread() == qApp->thread()) return ShowOnGuiThread(text, type, owner);
        // Never wait for the GUI thread from elsewhere: it may be joining us.
        QMetaObject::invokeMethod(
            qApp, [text, type, owner] { ShowOnGuiThread(text, type, owner); }, Qt::QueuedConnection);
        return IDOK;
    };
}
