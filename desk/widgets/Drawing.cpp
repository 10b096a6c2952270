#include "widgets/Drawing.h"

#include "widgets/Looks.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace desk {

QPixmap StripTexture()
{
    QPixmap pixmap(64, 16);
    pixmap.fill(kStripGroundColor);
    QPainter painter(&pixmap);
    painter.setPen(kStripWeftColor);
    // Starts 16 left of the pixmap because each thread leans 16 to the right on its way up; from
    // 0, the upper left corner would stay bare.
    for (int x = -16; x < 64; x += 4)
        painter.drawLine(x, 16, x + 16, 0);
    painter.setPen(kStripWarpColor);
    for (int x = 0; x < 64; x += 8)
        painter.drawLine(x, 0, x + 16, 16);
    return pixmap;
}

QPixmap ArrowIcon(ArrowDirection direction, const QColor& color)
{
    const bool outward = direction == ArrowDirection::OutOfWindow;
    QPixmap pixmap(16, 16);
    // A new pixmap's content is undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    QPolygonF arrow;
    if (outward)
        arrow << QPointF(2, 6) << QPointF(8, 6) << QPointF(8, 2) << QPointF(14, 8) << QPointF(8, 14)
              << QPointF(8, 10) << QPointF(2, 10);
    else
        arrow << QPointF(14, 6) << QPointF(8, 6) << QPointF(8, 2) << QPointF(2, 8) << QPointF(8, 14)
              << QPointF(8, 10) << QPointF(14, 10);
    painter.drawPolygon(arrow);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1));
    // The half-pixel offsets make the 1-pixel pen cover whole pixels, keeping the edge sharp under
    // antialiasing: 0.5 to 3.5 paints columns 0 to 3, and 12.5 to 15.5 paints 12 to 15.
    painter.drawRect(outward ? QRectF(0.5, 0.5, 3, 15) : QRectF(12.5, 0.5, 3, 15));
    return pixmap;
}

QPixmap WarningIcon()
{
    QPixmap pixmap(30, 31);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(15, 1.5);
    triangle.lineTo(28.5, 28.5);
    triangle.lineTo(1.5, 28.5);
    triangle.closeSubpath();
    painter.setPen(QPen(kWarningEdgeColor, 1.5));
    painter.setBrush(kWarningFaceColor);
    painter.drawPath(triangle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(13.5, 9.5, 3, 12), 1.2, 1.2);
    painter.drawEllipse(QRectF(13.3, 23, 3.4, 3.4));
    return pixmap;
}

} // namespace desk
