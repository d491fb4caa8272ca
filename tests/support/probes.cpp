#include "probes.h"

#include "boardcode.h"
#include "catalogue.h"
#include "controls.h"
#include "qtext.h"

#include <QAbstractButton>
#include <QPainter>

namespace ormali::testing {

CircleShape *dot(const QWidget *window, int k)
{
    return control<CircleShape>(window, toQString(dotName(k)));
}

TextLabel *nameLabel(const QWidget *window, int k)
{
    return control<TextLabel>(window, toQString(labelName(k)));
}

QString text(const QWidget *window, const QString &name)
{
    if (auto *label = control<TextLabel>(window, name))
        return label->text();
    if (auto *button = control<QAbstractButton>(window, name))
        return button->text();
    return QStringLiteral("<no control %1>").arg(name);
}

bool isShown(const QWidget *window, const QString &name)
{
    const QWidget *w = control(window, name);
    return w && !w->isHidden();
}

bool isEnabled(const QWidget *window, const QString &name)
{
    const QWidget *w = control(window, name);
    return w && w->isEnabled();
}

QString dots(const QWidget *window)
{
    return perCity([window](int k) {
        const CircleShape *d = dot(window, k);
        return d ? colourLetter(d->fill()) : '?';
    });
}

QString names(const QWidget *window)
{
    return perCity([window](int k) {
        const TextLabel *l = nameLabel(window, k);
        return l && !l->isHidden() ? '1' : '0';
    });
}

QPoint inDot(int k, QPoint offset)
{
    return QPoint(city(k).dotLeft, city(k).dotTop) + offset;
}

namespace {

// The label as it paints itself, without the window beneath, on a transparent ground.
QImage paintedAlone(TextLabel *label)
{
    QImage drawn(label->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    label->render(&drawn, {}, {}, QWidget::DrawChildren);
    return drawn;
}

} // namespace

QColor inkColour(const TextLabel *label)
{
    auto *painted = const_cast<TextLabel *>(label);
    QImage ink = paintedAlone(painted);
    // A label with a background of its own fills its box with it: its ink is seen on a
    // transparent ground once the background is taken away, and the background is given back.
    const QRgb ground = ink.pixel(0, 0);
    if (qAlpha(ground) == 255) {
        painted->setBackground(QColor());
        ink = paintedAlone(painted);
        painted->setBackground(QColor::fromRgb(ground));
    }
    QRgb most = 0;
    for (int y = 0; y < ink.height(); ++y) {
        for (int x = 0; x < ink.width(); ++x) {
            if (qAlpha(ink.pixel(x, y)) > qAlpha(most))
                most = ink.pixel(x, y);
        }
    }
    const int alpha = qAlpha(most);
    if (alpha == 0)
        return {};
    // The colour of the ink itself, whatever part of the pixel it covers.
    auto unpremultiplied = [alpha](int channel) { return (channel * 255 + alpha / 2) / alpha; };
    return QColor(unpremultiplied(qRed(most)), unpremultiplied(qGreen(most)),
                  unpremultiplied(qBlue(most)));
}

QImage grabbed(QWidget *window)
{
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace ormali::testing
