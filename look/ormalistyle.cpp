#include "ormalistyle.h"

#include "appearance.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace {

// The contrast a button's text needs against its face (WCAG's level for normal text).
constexpr double minimumTextContrast = 4.5;
// Where the focus frame lies, from the button's edges, and how wide it is.
constexpr int focusFrameInset = 2;
constexpr int focusFrameWidth = 2;
constexpr QRgb focusFrameColour = 0xff000000;

} // namespace

OrmaliStyle::OrmaliStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QPalette OrmaliStyle::standardPalette() const
{
    return ormali::fixedPalette();
}

void OrmaliStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (button && element == CE_PushButtonLabel) {
        // A text colour of the button's own that does not read on its face gives way to the
        // standard one (which, disabled, is a pale grey that is not meant to read well). Only
        // the label is drawn with the changed palette: Fusion keeps the bevel's pixmaps under
        // keys made of the palette, and a palette changed at every paint would add a key each
        // time.
        QStyleOptionButton label = *button;
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor text = label.palette.color(group, QPalette::ButtonText);
            const QColor face = label.palette.color(group, QPalette::Button);
            if (ormali::contrastRatio(text, face) < minimumTextContrast)
                label.palette.setColor(group, QPalette::ButtonText,
                                       ormali::fixedPalette().color(group, QPalette::ButtonText));
        }
        QProxyStyle::drawControl(element, &label, painter, widget);
        return;
    }
    if (!button || element != CE_PushButton) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionButton plain = *button;
    const bool focused = plain.state & State_HasFocus;
    plain.state &= ~State_HasFocus;
    plain.features &= ~QStyleOptionButton::DefaultButton;
    // The bevel and the label, each through drawControl() above.
    QProxyStyle::drawControl(element, &plain, painter, widget);

    if (focused) {
        const QRect f = plain.rect.adjusted(focusFrameInset, focusFrameInset, -focusFrameInset,
                                            -focusFrameInset);
        const int w = focusFrameWidth;
        const QColor colour = QColor::fromRgba(focusFrameColour);
        painter->fillRect(QRect(f.left(), f.top(), f.width(), w), colour);
        painter->fillRect(QRect(f.left(), f.bottom() - w + 1, f.width(), w), colour);
        painter->fillRect(QRect(f.left(), f.top() + w, w, f.height() - 2 * w), colour);
        painter->fillRect(QRect(f.right() - w + 1, f.top() + w, w, f.height() - 2 * w), colour);
    }
}
