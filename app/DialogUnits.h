#pragma once
// Dialog units: a layout measured in the dialog font's character size, so it
// keeps its proportions at any font size. One horizontal unit is a quarter
// of the font's average character width, one vertical unit an eighth of its
// character height.
#include <QFont>
#include <QRect>

struct DIALOG_BASE_UNITS {
    int cx;   // average character width in pixels
    int cy;   // character height in pixels
};

// The average width is taken over the 52 Latin letters and rounded, so two
// fonts with the same letters give the same layout.
DIALOG_BASE_UNITS DialogBaseUnits(const QFont& font);

// Rounds half up, as a scaled integer division does.
int DialogUnitsToPixelsX(int units, const DIALOG_BASE_UNITS& base);
int DialogUnitsToPixelsY(int units, const DIALOG_BASE_UNITS& base);
QRect MapDialogRect(int x, int y, int cx, int cy, const DIALOG_BASE_UNITS& base);
