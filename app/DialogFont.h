#pragma once
// The dialog's font: the template's face at its size, or, where that face is
// not installed, a Chinese serif (Song-style) face of the same size, so the
// texts render as characters and keep the look they were drawn for.
#include <QFont>
#include <QString>

QFont DialogFont(const QString& faceName, int pointSize);
