#include "app/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kBoard(0x1d, 0x5f, 0x7a);
const QColor kBoardEdge(0x0e, 0x33, 0x44);
const QColor kChip(0xf2, 0xf2, 0xec);
const QColor kArrow(0xf0, 0x8a, 0x24);

// Everything is laid out on a 48-unit grid and scaled, so the small sizes
// keep the same picture.
void DrawOnGrid(QPainter& painter)
{
    // The board.
    painter.setPen(QPen(kBoardEdge, 2));
    painter.setBrush(kBoard);
    painter.drawRoundedRect(QRectF(3, 3, 42, 42), 7, 7);

    // The chip with its pins, low on the board.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kChip);
    painter.drawRect(QRectF(13, 28, 22, 12));
    for (int i = 0; i < 4; ++i) {
        painter.drawRect(QRectF(15 + i * 5.5, 40, 2.5, 3));
    }

    // The arrow rising into the chip.
    QPainterPath arrow;
    arrow.moveTo(24, 7);
    arrow.lineTo(35, 18);
    arrow.lineTo(28.5, 18);
    arrow.lineTo(28.5, 26);
    arrow.lineTo(19.5, 26);
    arrow.lineTo(19.5, 18);
    arrow.lineTo(13, 18);
    arrow.closeSubpath();
    painter.setBrush(kArrow);
    painter.drawPath(arrow);
}

} // namespace

QImage DrawAppIcon(int nSize)
{
    QImage image(nSize, nSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(nSize / 48.0, nSize / 48.0);
    DrawOnGrid(painter);
    painter.end();
    return image;
}

QIcon AppIcon()
{
    QIcon icon;
    for (const int nSize : APP_ICON_SIZES) icon.addPixmap(QPixmap::fromImage(DrawAppIcon(nSize)));
    return icon;
}
