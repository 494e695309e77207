/*
 * Picks the dialog's face in three steps: the requested face if the font database has it, then the
 * first installed face of a fixed Song-style list, then the first family listed for Simplified
 * Chinese. The size is always kept, and the serif hint guides matching when no face was found.
 */
#include "app/DialogFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

// Song-style faces that carry Simplified Chinese, best first. The template's
// face is also known by its Latin name.
const QStringList& FallbackFaces()
{
    static const QStringList faces = {
        QStringLiteral("SimSun"),
        QStringLiteral("AR PL UMing CN"),
        QStringLiteral("AR PL SungtiL GB"),
        QStringLiteral("Noto Serif CJK SC"),
        QStringLiteral("Source Han Serif SC"),
    };
    return faces;
}

bool IsInstalled(const QString& face)
{
    return QFontDatabase::hasFamily(face);
}

QString AnySimplifiedChineseFace()
{
    const QStringList faces = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    return faces.isEmpty() ? QString() : faces.front();
}

} // namespace

QFont DialogFont(const QString& faceName, int pointSize)
{
    QString face = faceName;
    if (!IsInstalled(face)) {
        // Cleared so that an empty face after the loop means no listed face is installed.
        face.clear();
        for (const QString& candidate : FallbackFaces()) {
            if (IsInstalled(candidate)) {
                face = candidate;
                break;
            }
        }
        if (face.isEmpty()) face = AnySimplifiedChineseFace();
    }
    QFont font(face, pointSize);
    font.setStyleHint(QFont::Serif);
    return font;
}
