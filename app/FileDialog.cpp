#include "app/FileDialog.h"

#include "app/Controls.h"
#include "platform/MessageBox.h"

#include <algorithm>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeView>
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

namespace {

// Chinese file names are wide, and the dialog's own columns are cut for
// Latin ones: the name column gets room for a long Chinese name, the size
// column for thousands of KiB. Returns the width the columns need.
int WidenColumns(QFileDialog& dialog)
{
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree) return 0;
    const QFontMetrics metrics(tree->font());
    const int nPadding = 3 * metrics.height();   // the icon and the margins
    QHeaderView* header = tree->header();
    header->resizeSection(0, metrics.horizontalAdvance(QString(22, QChar(0x6587)) + QStringLiteral(".dat")) + nPadding);
    header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("9,999.99 KiB")) + nPadding);
    int nWidth = 0;
    for (int i = 0; i < header->count(); ++i) nWidth += header->isSectionHidden(i) ? 0 : header->sectionSize(i);
    if (auto* sidebar = dialog.findChild<QWidget*>(QStringLiteral("sidebar"))) nWidth += sidebar->sizeHint().width();
    return nWidth + 2 * nPadding;
}

} // namespace

int CFileDialog::DoModal()
{
    const int nColumns = WidenColumns(*m_pDialog);
    // On a small screen at a high scale its own size would put its buttons
    // off the screen.
    if (const QScreen* pScreen = m_pDialog->screen()) {
        const QSize room = pScreen->availableGeometry().size() * 9 / 10;
        QSize wanted = m_pDialog->sizeHint();
        wanted.setWidth(std::max(wanted.width(), nColumns));
        m_pDialog->resize(wanted.boundedTo(room).expandedTo(m_pDialog->minimumSizeHint()));
    }
    if (m_pDialog->exec() != QDialog::Accepted) return IDCANCEL;
    const QStringList chosen = m_pDialog->selectedFiles();
    if (chosen.isEmpty()) return IDCANCEL;
    m_pathName = FromQString(chosen.front());
    return IDOK;
}
