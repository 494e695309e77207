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

// A template's position and size are converted each on its own, as dialogs
// are built from templates; mapping the edges instead puts some controls a
// pixel wider or taller than the original.
QRect MapDialogRect(int x, int y, int cx, int cy, const DIALOG_BASE_UNITS& base)
{
    return QRect(DialogUnitsToPixelsX(x, base), DialogUnitsToPixelsY(y, base), DialogUnitsToPixelsX(cx, base),
                 DialogUnitsToPixelsY(cy, base));
}
