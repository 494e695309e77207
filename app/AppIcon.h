#pragma once
// The application's icon, drawn by our own code at any size: a device board
// with an arrow rising into it. The window uses it, and the build writes it
// out as the 16, 32 and 48 pixel images that the desktop entry names.
#include <QIcon>
#include <QImage>

constexpr int APP_ICON_SIZES[] = {16, 32, 48};

QImage DrawAppIcon(int nSize);
QIcon AppIcon();
