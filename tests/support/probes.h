// Probes: what the tests read off the main window (TForm1, or any window built like it), by the
// names the quiz rules give its controls. They only read; the window is driven through its
// window handle (WindowFixture, the monkey).
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

class CircleShape;
class TextLabel;

namespace ormali::testing {

// The window's control of that name, or nullptr.
template <typename T = QWidget> T *control(const QWidget *window, const QString &name)
{
    return window->findChild<T *>(name, Qt::FindDirectChildrenOnly);
}

// City k's dot ("sp<k>") and name label ("lp<k>"); 1 <= k <= cityCount.
CircleShape *dot(const QWidget *window, int k);
TextLabel *nameLabel(const QWidget *window, int k);

// The text of a label or a button; "<no control NAME>" when the window has neither.
QString text(const QWidget *window, const QString &name);

// Whether the control is shown with its window (not hidden), and enabled; false for a name the
// window does not have.
bool isShown(const QWidget *window, const QString &name);
bool isEnabled(const QWidget *window, const QString &name);

// The 53 dots' fills in board letters (boardcode.h), and the 53 name labels: '1' shown,
// '0' hidden.
QString dots(const QWidget *window);
QString names(const QWidget *window);

// A point of the box of city k's dot in window coordinates, offset from its top-left corner:
// the centre of its circle by default.
QPoint inDot(int k, QPoint offset = {4, 8});

// The colour of a label's text as the label paints itself: that of its most covered pixel of ink,
// painted on a transparent ground (a background of the label's own taken away for the while);
// invalid for a label without ink.
QColor inkColour(const TextLabel *label);

// The window as it is drawn now, in 32-bit RGB.
QImage grabbed(QWidget *window);

} // namespace ormali::testing
