// The three kinds of plain controls the main window is made of: circles (the city dots and
// the legend), labels and pictures.
//
// None of them reacts to the mouse by itself: the main window decides which control a press
// or a release belongs to and what it does (TForm1). They only draw themselves and keep the
// state the quiz rules change.
//
// While a screen reader listens (screenreader.h), they keep what each says of itself
// (accessibility.h) current with Qt's accessibility events: a label's new text (TextUpdated and
// NameChanged), a label shown (Qt's ObjectShow, NameChanged, and the "visible" state that Qt
// does not send) or hidden (ObjectHide alone), a dot's new colour (NameChanged); only what
// changed, so that a restart after a whole game leaves a screen reader room for the phrase
// that follows. A screen reader reviewing the window reads them; Orca speaks none of a label's
// changes by itself: what the player hears of the game is the Announcer's (announcer.h).
#pragma once

#include "appearance.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

// A circle in a 9 x 17 box: the city dots "sp1".."sp53" and the four legend circles. The
// circle fills rows 4 to 12 with a 1-pixel black outline; the rest of the box is not painted,
// so what lies beneath shows through, but the whole box is the control.
class CircleShape : public QWidget
{
    Q_OBJECT

public:
    CircleShape(const QString &name, QPoint topLeft, QColor fill, QWidget *parent);

    QColor fill() const { return m_fill; }
    // Tells a screen reader the new colour, by which a city's dot is named.
    void setFill(QColor fill);

    // Whether the circle is a city's dot, "sp1" to "sp53", rather than a circle of the legend:
    // a release on a dot is an answer, and a dot is named by its colour alone.
    bool isCityDot() const;

    // An inactive circle looks the same, lets the mouse through to what lies beneath and shows
    // the arrow pointer instead of the hand. The widget itself stays enabled: a screen reader
    // hears nothing of it, as the eye sees nothing (a restart or an end changes all 53 dots at
    // once, and Qt would tell a screen reader two events for each).
    void setActive(bool active);
    bool isActive() const { return m_active; }

    static constexpr QRect circleRect{0, 4, 9, 9};

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    bool m_active = true;
};

// A one-line label. An auto-sized label measures its text in its font at every change and keeps
// its left edge (an empty text measures as one blank); a label of fixed width keeps its box
// and, when its text would not fit, sets the letters closer so that nothing is cut off.
class TextLabel : public QWidget
{
    Q_OBJECT

public:
    // fixedWidth <= 0 makes the label auto-sized; its height is the line height of size.
    TextLabel(const QString &name, QPoint topLeft, const QString &text, ormali::TextSize size,
              bool bold, QColor colour, QWidget *parent, int fixedWidth = 0);

    QString text() const { return m_text; }
    // Tells a screen reader of the new text while the label shows.
    void setText(const QString &text);

    // Showing or hiding the label also gives it or takes away its accessible name; a label
    // shown tells a screen reader its name and that it is visible.
    void setVisible(bool visible) override;

    // An invalid colour (the default) leaves the label transparent.
    void setBackground(QColor background);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fit();
    // The baseline, from the top of the box, on a device of dpr device pixels per pixel; and
    // where it lies before any correction for the ink.
    qreal baseline(qreal dpr) const;
    qreal naturalBaseline(const QFont &font) const;
    // Where a fractional ratio puts the box's edges inside device pixels, what the text looks
    // like there is found by drawing it: the device pixels of its ink, drawn in font at the
    // baseline y where paintEvent() draws it, counted from the first device pixel of the box;
    // empty for no ink.
    QRect drawnInk(const QFont &font, qreal y, qreal dpr) const;
    // The device pixels the box touches, wholly or in part, at dpr.
    QSize deviceBox(qreal dpr) const;

    QString m_text;
    QColor m_colour;
    QColor m_background;
    int m_fixedWidth;
    int m_lineHeight;
    // baseline() for the device pixel ratio it was last asked for.
    mutable qreal m_baselineDpr = 0;
    mutable qreal m_baseline = 0;
};

// A picture drawn unscaled from its top-left corner. When the screen has more device pixels than
// logical ones, the picture made for twice the density is drawn instead, when there is one.
class Picture : public QWidget
{
    Q_OBJECT

public:
    // path2x may be empty.
    Picture(const QString &name, QRect geometry, const QString &path, const QString &path2x,
            QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_normal;
    QPixmap m_double; // read at the first paint on a dense screen
    QString m_path2x;
};
