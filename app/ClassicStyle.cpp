#include "app/ClassicStyle.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

namespace {

class CClassicStyle : public QProxyStyle {
public:
    CClassicStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control == CC_GroupBox && group && group->text.isEmpty()) {
            DrawEtchedRule(*group, painter);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // The title sits on the frame's top line, not above it.
        if (hint == SH_GroupBox_TextLabelVerticalAlignment) return Qt::AlignVCenter;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
        if (element == CE_ProgressBarContents && bar) {
            DrawSmoothBar(*bar, painter);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // A titleless group box of the template is a separator, as thin as a
    // line of text: one shadow line over one light line across its middle.
    static void DrawEtchedRule(const QStyleOptionGroupBox& group, QPainter* painter)
    {
        const QRect& r = group.rect;
        const int y = r.top() + r.height() / 2 - 1;
        qDrawShadeLine(painter, r.left(), y, r.right(), y, group.palette, true, 1, 0);
    }

    static void DrawSmoothBar(const QStyleOptionProgressBar& bar, QPainter* painter)
    {
        const int range = bar.maximum - bar.minimum;
        if (range <= 0 || bar.progress <= bar.minimum) return;
        // The rect is already the part inside the bar's sunken frame.
        const QRect inner = bar.rect;
        const qint64 done = qint64(bar.progress - bar.minimum) * inner.width() / range;
        painter->fillRect(QRect(inner.topLeft(), QSize(int(done), inner.height())),
                          bar.palette.brush(QPalette::Highlight));
    }
};

} // namespace

QStyle* CreateClassicStyle()
{
    return new CClassicStyle();
}
