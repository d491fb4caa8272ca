/*
 * Draws as Fusion does, except that push buttons get a text colour checked for contrast and a
 * separate focus frame. For these, drawControl() changes a copy of the option, lets Fusion draw
 * from it, then paints the frame on top. The standard palette and the replacement text colours
 * both come from fixedPalette().
 */
#include "ormalistyle.h"

#include "appearance.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>

OrmaliStyle::OrmaliStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QPalette OrmaliStyle::standardPalette() const
{
    return ormali::fixedPalette();
}

void OrmaliStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionButton plain = *button;
    // Read before the flag is cleared: Fusion then draws no focus mark, and the frame below still
    // knows when to appear.
    const bool focused = plain.state & State_HasFocus;
    plain.state &= ~State_HasFocus;
    plain.features &= ~QStyleOptionButton::DefaultButton;

    // A text colour of the button's own that does not read on its face gives way to the
    // standard one (which, disabled, is a pale grey that is not meant to read well).
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text = plain.palette.color(group, QPalette::ButtonText);
        const QColor face = plain.palette.color(group, QPalette::Button);
        if (ormali::contrastRatio(text, face) < minimumTextContrast)
            plain.palette.setColor(group, QPalette::ButtonText,
                                   ormali::fixedPalette().color(group, QPalette::ButtonText));
    }
    QProxyStyle::drawControl(element, &plain, painter, widget);

    if (focused) {
        const QRect f = plain.rect.adjusted(focusFrameInset, focusFrameInset, -focusFrameInset,
                                            -focusFrameInset);
        const int w = focusFrameWidth;
        const QColor colour = QColor::fromRgba(focusFrameColour);
        painter->fillRect(QRect(f.left(), f.top(), f.width(), w), colour);
        // QRect::bottom() is the last row inside: with w 2 and bottom 20, the bar fills rows 19
        // and 20.
        painter->fillRect(QRect(f.left(), f.bottom() - w + 1, f.width(), w), colour);
        // The side bars skip the w rows at each end, which the bars above and below already cover.
        painter->fillRect(QRect(f.left(), f.top() + w, w, f.height() - 2 * w), colour);
        painter->fillRect(QRect(f.right() - w + 1, f.top() + w, w, f.height() - 2 * w), colour);
    }
}
