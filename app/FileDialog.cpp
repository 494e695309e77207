#include "app/FileDialog.h"

#include "app/Controls.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>

QString CaseBlindPattern(const QString& pattern)
{
    QString out;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        if (lower == upper) {
            out += c;
        } else {
            out += QLatin1Char('[') + lower + upper + QLatin1Char(']');
        }
    }
    return out;
}

QStringList ToNameFilters(const CString& filter)
{
    QStringList nameFilters;
    for (const FILE_FILTER& pair : ParseFileFilter(filter)) {
        QStringList patterns;
        for (const QString& pattern : ToQString(pair.patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << CaseBlindPattern(pattern.trimmed());
        // The dialog hides the part in the last brackets, so the operator sees the shown name as given.
        nameFilters << ToQString(pair.shownName) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                           QLatin1Char(')');
    }
    return nameFilters;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const CString& defaultExt, const CString& fileName, DWORD dwFlags,
                         const CString& filter, QWidget* pParentWnd)
    : m_pDialog(new QFileDialog(pParentWnd))
{
    (void)dwFlags;
    // The toolkit's own dialog everywhere: the same filters and the same
    // behaviour on every desktop, and under the tests.
    m_pDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    m_pDialog->setOption(QFileDialog::HideNameFilterDetails, true);
    m_pDialog->setAcceptMode(bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    m_pDialog->setFileMode(bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    m_pDialog->setWindowModality(Qt::ApplicationModal);
    if (!defaultExt.IsEmpty()) m_pDialog->setDefaultSuffix(ToQString(defaultExt));
    if (!fileName.IsEmpty()) m_pDialog->selectFile(ToQString(fileName));
    const QStringList nameFilters = ToNameFilters(filter);
    if (!nameFilters.isEmpty()) m_pDialog->setNameFilters(nameFilters);
}

CFileDialog::~CFileDialog()
{
    delete m_pDialog;
}

void CFileDialog::SetInitialFolder(const CString& folder)
{
    const QString dir = ToQString(folder);
    if (!dir.isEmpty() && QDir(dir).exists()) m_pDialog->setDirectory(dir);
}

int CFileDialog::DoModal()
{
    // On a small screen at a high scale its own size would put its buttons
    // off the screen.
    if (const QScreen* pScreen = m_pDialog->screen()) {
        const QSize room = pScreen->availableGeometry().size() * 9 / 10;
        m_pDialog->resize(m_pDialog->sizeHint().boundedTo(room).expandedTo(m_pDialog->minimumSizeHint()));
    }
    if (m_pDialog->exec() != QDialog::Accepted) return IDCANCEL;
    const QStringList chosen = m_pDialog->selectedFiles();
    if (chosen.isEmpty()) return IDCANCEL;
    m_pathName = FromQString(chosen.front());
    return IDOK;
}
