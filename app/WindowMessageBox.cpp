/*
 * Builds and shows the window's message boxes and adapts them to the MessageBoxSink callback.
 * CreateWindowMessageBox maps the MB_ flags onto a QMessageBox. ShowWindowMessageBox runs the box
 * modally and maps the button back to IDOK, IDYES or IDNO. WindowMessageBoxSink sends a call from
 * another thread to the application's thread as a queued box.
 */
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
    // A hidden owner is passed over for the active window, which may be null and leave the box
    // without a parent.
    if (pOwner && pOwner->isVisible()) return pOwner;
    return QApplication::activeWindow();
}

} // namespace

int ShowWindowMessageBox(const CString& text, UINT type, QWidget* pOwner)
{
    std::unique_ptr<QMessageBox> box(CreateWindowMessageBox(text, type, pOwner));
    const int nButton = box->exec();
    // Without MB_YESNO, every way of closing the box, Escape included, counts as IDOK.
    if ((type & MB_YESNO) != MB_YESNO) return IDOK;
    return nButton == QMessageBox::Yes ? IDYES : IDNO;
}

QMessageBox* CreateWindowMessageBox(const CString& text, UINT type, QWidget* pOwner)
{
    const bool warning = (type & MB_ICONWARNING) == MB_ICONWARNING;
    const bool question = (type & MB_YESNO) == MB_YESNO;
    auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                                QApplication::applicationName(), ToQString(text),
                                question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, BoxParent(pOwner));
    box->setWindowModality(Qt::ApplicationModal);
    if (question) {
        const bool bNoFirst = (type & MB_DEFBUTTON2) == MB_DEFBUTTON2;
        box->setDefaultButton(bNoFirst ? QMessageBox::No : QMessageBox::Yes);
        // Escape answers No: the operator stays.
        box->setEscapeButton(QMessageBox::No);
    } else {
        box->setDefaultButton(QMessageBox::Ok);
    }
    return box;
}

MessageBoxSink WindowMessageBoxSink(QWidget* pOwner)
{
    // The owner may be gone by the time a queued box is shown.
    const QPointer<QWidget> owner(pOwner);
    return [owner](const CString& text, UINT type) {
        if (QThread::currentThread() == qApp->thread()) return ShowWindowMessageBox(text, type, owner);
        // Never wait for the GUI thread from elsewhere: it may be joining us.
        QMetaObject::invokeMethod(
            qApp, [text, type, owner] { ShowWindowMessageBox(text, type, owner); }, Qt::QueuedConnection);
        // The answer to a queued box never reaches the caller, which always sees IDOK.
        return IDOK;
    };
}
