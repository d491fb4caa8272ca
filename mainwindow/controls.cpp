#include "controls.h"

#include "catalogue.h"
#include "screenreader.h"

#include <QAccessible>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <utility>

using ormali::TextSize;

namespace {

// What each control says of itself is kept current with Qt's accessibility events, only while a
// screen reader listens: without one, updateAccessibility would still make the control's
// interface and hand the event to the platform, and a restart would pay for some 160 of them.
// Qt makes a control's interface the first time anything asks for it and keeps it as long as
// the control lives.

// Tells a screen reader that the control's name changed.
void announceName(QWidget *control)
{
    if (!ormali::accessibility::screenReaderListens())
        return;
    QAccessibleEvent event(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

// Tells a screen reader that a label's text changed from before to after, while it shows; a
// hidden label's text is told when it shows (TextLabel::setVisible).
void announceText(QWidget *label, const QString &before, const QString &after)
{
    if (!label->isVisible() || !ormali::accessibility::screenReaderListens())
        return;
    QAccessibleTextUpdateEvent update(label, 0, before, after);
    QAccessible::updateAccessibility(&update);
    announceName(label);
}

} // namespace

CircleShape::CircleShape(const QString &name, QPoint topLeft, QColor fill, QWidget *parent)
    : QWidget(parent), m_fill(fill)
{
    setObjectName(name);
    setGeometry(QRect(topLeft, QSize(ormali::dotWidth, ormali::dotHeight)));
    setCursor(Qt::PointingHandCursor);
}

void CircleShape::setFill(QColor fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
    // A dot is named by its colour.
    announceName(this);
}

bool CircleShape::isCityDot() const
{
    const QString name = objectName();
    if (!name.startsWith(QLatin1String("sp")))
        return false;
    const int k = ormali::dotNumber(name.toStdString());
    return k >= 1 && k <= ormali::cityCount;
}

void CircleShape::setActive(bool active)
{
    m_active = active;
    // Being transparent passes the mouse to whatever lies beneath, as an inactive dot must.
    setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CircleShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(m_fill);
    if (devicePixelRatioF() > 1.0) {
        // Enough device pixels for a smooth edge; the outline's outer edge stays on the box.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(QRectF(circleRect).adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        // Aliased, the outline covers exactly the pixels of circleRect.
        painter.drawEllipse(circleRect.adjusted(0, 0, -1, -1));
    }
}

TextLabel::TextLabel(const QString &name, QPoint topLeft, const QString &text, TextSize size,
                     bool bold, QColor colour, QWidget *parent, int fixedWidth)
    : QWidget(parent), m_text(text), m_colour(colour), m_fixedWidth(fixedWidth),
      m_lineHeight(ormali::lineHeight(size))
{
    setObjectName(name);
    setFont(ormali::uiFont(size, bold));
    move(topLeft);
    fit();
}

void TextLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    const QString before = std::exchange(m_text, text);
    fit();
    update();
    announceText(this, before, m_text);
}

void TextLabel::setVisible(bool visible)
{
    const bool wasVisible = isVisible();
    QWidget::setVisible(visible);
    // A label's name is the text it shows: none while it is hidden. Hidden, it is told by Qt's
    // "showing" alone, by which a screen reader leaves it out (it reads what is both showing and
    // visible, by whatever name it kept); shown, with its name and "visible" as well, which a
    // screen reader may have read while it was hidden. A restart hides up to 53 names at once.
    if (isVisible() && !wasVisible) {
        announceName(this);
        ormali::accessibility::sendVisibleChanged(this);
    }
}

void TextLabel::setBackground(QColor background)
{
    m_background = background;
    update();
}

namespace {

// The rightmost column of ink of text drawn in font from x = 0, on a device of dpr device pixels
// per pixel, in device pixels. The letters stand at their advances and the font's letter
// spacing, and the font draws each one from its position cut down to a whole device pixel; a
// letter's ink may pass its advance (the "a" of Liberation Sans does by a column).
int inkRight(const QFont &font, const QString &text, int dpr)
{
    const QFontMetrics logical(font);
    QFont deviceFont = font;
    deviceFont.setPixelSize(font.pixelSize() * dpr);
    const QFontMetrics device(deviceFont);
    // Positions in 64ths of a pixel, as the font keeps them.
    const int spacing = qRound(font.letterSpacing() * 64);
    int position = 0; // never negative: the spacing closes up letters by less than a pixel
    int right = -1;
    for (QChar c : text) {
        right = std::max(right, position * dpr / 64 + device.boundingRect(c).right());
        position += logical.horizontalAdvance(c) * 64 + spacing;
    }
    return right;
}

} // namespace

void TextLabel::fit()
{
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QString measured = m_text.isEmpty() ? QStringLiteral(" ") : m_text;
    const int natural = QFontMetrics(f).horizontalAdvance(measured);
    if (m_fixedWidth > 0) {
        // Liberation Sans runs a few pixels wider than the names' boxes allow; closing up the
        // letters keeps the box (which decides what a click reaches) and shows the whole name.
        if (natural > m_fixedWidth && measured.size() > 1)
            f.setLetterSpacing(QFont::AbsoluteSpacing,
                               qreal(m_fixedWidth - natural) / measured.size());
        // The advances may fit while the last letter's ink does not ("Bastia" lost its last
        // column): closer still, a 64th of a pixel at a time, until the ink fits on a screen of
        // normal density and on this one, when it is denser. (Measuring for a dense screen
        // loads the font at that size: a third of a millisecond that a normal screen is spared.)
        // At a fractional ratio the letters are drawn at a size of their own, and the box's
        // edges fall inside device pixels: there the text is drawn to see where its ink goes.
        const qreal dpr = devicePixelRatioF();
        const int dense = qCeil(dpr);
        const bool fractional = dpr != std::floor(dpr);
        auto inkFits = [&] {
            return inkRight(f, m_text, 1) < m_fixedWidth &&
                   (dense == 1 || inkRight(f, m_text, dense) < dense * m_fixedWidth) &&
                   (!fractional ||
                    drawnInk(f, naturalBaseline(f), dpr).right() < deviceBox(dpr).width());
        };
        for (int step = 0; step < 64 && measured.size() > 1 && !inkFits(); ++step)
            f.setLetterSpacing(QFont::AbsoluteSpacing, f.letterSpacing() - 1.0 / 64);
        setFont(f);
        resize(m_fixedWidth, m_lineHeight);
    } else {
        setFont(f);
        resize(natural, m_lineHeight);
    }
    m_baselineDpr = 0;
}

qreal TextLabel::naturalBaseline(const QFont &font) const
{
    // The spare height of the line is shared above and below.
    const QFontMetrics fm(font);
    return (m_lineHeight - fm.height() + 1) / 2 + fm.ascent();
}

QSize TextLabel::deviceBox(qreal dpr) const
{
    const QRectF box(QPointF(pos()) * dpr,
                     QSizeF(m_fixedWidth > 0 ? m_fixedWidth : width(), m_lineHeight) * dpr);
    return QSize(qCeil(box.right()) - qFloor(box.left()), qCeil(box.bottom()) - qFloor(box.top()));
}

QRect TextLabel::drawnInk(const QFont &font, qreal y, qreal dpr) const
{
    // The box's first device pixel at the origin, the text where the box's place puts it inside
    // that pixel, and room around the box for ink that would leave it.
    const QPointF origin = QPointF(pos()) * dpr;
    const QPointF phase(origin.x() - std::floor(origin.x()), origin.y() - std::floor(origin.y()));
    const int margin = qCeil(4 * dpr);
    const QSize box = deviceBox(dpr);
    QImage ink(box + QSize(2 * margin, 2 * margin), QImage::Format_Alpha8);
    ink.fill(0);
    QPainter painter(&ink);
    painter.translate(phase + QPointF(margin, margin));
    painter.scale(dpr, dpr);
    painter.setFont(font);
    painter.drawText(QPointF(0, y), m_text);
    painter.end();
    QRect drawn;
    for (int row = 0; row < ink.height(); ++row) {
        const uchar *line = ink.constScanLine(row);
        for (int column = 0; column < ink.width(); ++column) {
            if (line[column])
                drawn |= QRect(column, row, 1, 1);
        }
    }
    return drawn.translated(-margin, -margin);
}

qreal TextLabel::baseline(qreal dpr) const
{
    if (dpr == m_baselineDpr)
        return m_baseline;
    qreal y = naturalBaseline(font());
    if (m_fixedWidth > 0 && dpr != std::floor(dpr)) {
        // As for a whole ratio below, drawn: up by a device pixel at a time until the ink
        // leaves no row of the box below it.
        const int rows = deviceBox(dpr).height();
        for (int step = 0; step < qCeil(2 * dpr) && drawnInk(font(), y, dpr).bottom() >= rows;
             ++step)
            y -= 1 / dpr;
    } else if (m_fixedWidth > 0) {
        // A name's box is its line, and the font's descent fills the line's last rows: a deeper
        // mark (the cedilla of "Besançon"), or a descender on a dense screen, where the letters
        // are drawn from the font at the device's size, would be cut off. The text then goes
        // up by as many device pixels as it needs.
        QFont deviceFont = font();
        deviceFont.setPixelSize(qRound(font().pixelSize() * dpr));
        const QFontMetrics device(deviceFont);
        int below = 0; // ink rows below the baseline
        for (QChar c : m_text)
            below = std::max(below, device.boundingRect(c).bottom() + 1);
        const int overflow = qRound(y * dpr) + below - qRound(m_lineHeight * dpr);
        if (overflow > 0)
            y -= overflow / dpr;
    }
    m_baselineDpr = dpr;
    m_baseline = y;
    return y;
}

void TextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_background.isValid())
        painter.fillRect(rect(), m_background);
    painter.setPen(m_colour);
    painter.setFont(font());
    painter.drawText(QPointF(0, baseline(devicePixelRatioF())), m_text);
}

Picture::Picture(const QString &name, QRect geometry, const QString &path, const QString &path2x,
                 QWidget *parent)
    : QWidget(parent), m_normal(path), m_path2x(path2x)
{
    setObjectName(name);
    setGeometry(geometry);
}

void Picture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The dense picture is read at its first use: on a screen of normal density it would cost
    // a quarter of the start-up and 5 MiB for nothing.
    if (devicePixelRatioF() > 1.0 && m_double.isNull() && !m_path2x.isEmpty()) {
        m_double = QPixmap(m_path2x);
        m_double.setDevicePixelRatio(2.0);
    }
    const bool dense = devicePixelRatioF() > 1.0 && !m_double.isNull();
    painter.drawPixmap(QPoint(0, 0), dense ? m_double : m_normal);
}
