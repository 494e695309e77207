#include "app/DialogUnits.h"

#include <QFontMetrics>

DIALOG_BASE_UNITS DialogBaseUnits(const QFont& font)
{
    static const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    const int alphabetWidth = metrics.horizontalAdvance(kAlphabet);
    return DIALOG_BASE_UNITS{(alphabetWidth / 26 + 1) / 2, metrics.height()};
}

int DialogUnitsToPixelsX(int units, const DIALOG_BASE_UNITS& base)
{
    return (units * base.cx + 2) / 4;
}

int DialogUnitsToPixelsY(int units, const DIALOG_BASE_UNITS& base)
{
    return (units * base.cy + 4) / 8;
}

QRect MapDialogRect(int x, int y, int cx, int cy, const DIALOG_BASE_UNITS& base)
{
    const int left = DialogUnitsToPixelsX(x, base);
    const int top = DialogUnitsToPixelsY(y, base);
    const int right = DialogUnitsToPixelsX(x + cx, base);
    const int bottom = DialogUnitsToPixelsY(y + cy, base);
    return QRect(left, top, right - left, bottom - top);
}
