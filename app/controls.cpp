#include "controls.h"

#include <QPainter>

using ormali::TextSize;

CircleShape::CircleShape(const QString &name, QPoint topLeft, QColor fill, QWidget *parent)
    : QWidget(parent), m_fill(fill)
{
    setObjectName(name);
    setGeometry(QRect(topLeft, QSize(9, 17)));
    setCursor(Qt::PointingHandCursor);
}

void CircleShape::setFill(QColor fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void CircleShape::setActive(bool active)
{
    setEnabled(active);
    // A disabled widget would still be found under the pointer and would hand its events to the
    // window; being transparent passes them to whatever lies beneath, as a disabled dot must.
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
    m_text = text;
    fit();
    update();
}

void TextLabel::setBackground(QColor background)
{
    m_background = background;
    update();
}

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
        setFont(f);
        resize(m_fixedWidth, m_lineHeight);
    } else {
        setFont(f);
        resize(natural, m_lineHeight);
    }
}

void TextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_background.isValid())
        painter.fillRect(rect(), m_background);
    painter.setPen(m_colour);
    painter.setFont(font());
    const QFontMetrics fm(font());
    // The baseline sits so that the spare height of the line is shared above and below.
    const int baseline = (m_lineHeight - fm.height() + 1) / 2 + fm.ascent();
    painter.drawText(QPoint(0, baseline), m_text);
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
