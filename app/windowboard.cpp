/*
 * Carries the game's changes to the window's widgets and reads their colours and texts back. The
 * constructor indexes the window's named direct children once, so the board must be built after
 * them; TForm1 calls buildControls() first. The other public methods look their widget up by name
 * through control() and do nothing, or return a default, when it is missing or of the wrong type.
 */
#include "windowboard.h"

#include "controls.h"
#include "qtext.h"

#include <QAbstractButton>
#include <QWidget>

namespace {

// Lower-cased on both insertion and lookup, so "BitBtn1" and "bitbtn1" find the same widget.
QString key(std::string_view name)
{
    return ormali::toQString(name).toLower();
}

QColor toQColor(ormali::Colour colour)
{
    return QColor::fromRgb(QRgb(colour));
}

} // namespace

WindowBoard::WindowBoard(QWidget *window) : m_window(window)
{
    const auto children = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (!child->objectName().isEmpty())
            m_controls.insert(child->objectName().toLower(), child);
    }
}

QWidget *WindowBoard::control(std::string_view name) const
{
    QWidget *found = m_controls.value(key(name));
    if (!found)
        qWarning("Ormali: no control named %.*s", int(name.size()), name.data());
    return found;
}

void WindowBoard::setDotColour(std::string_view dot, ormali::Colour colour)
{
    if (auto *shape = qobject_cast<CircleShape *>(control(dot)))
        shape->setFill(toQColor(colour));
}

ormali::Colour WindowBoard::dotColour(std::string_view dot) const
{
    // QColor::rgb() carries an opaque alpha byte; the mask drops it, so 0xff00ff00 becomes
    // 0x00ff00 and compares equal to a plain colour value.
    if (auto *shape = qobject_cast<CircleShape *>(control(dot)))
        return ormali::Colour(shape->fill().rgb() & 0xffffff);
    return ormali::Colour::Blue;
}

void WindowBoard::setDotEnabled(std::string_view dot, bool enabled)
{
    if (auto *shape = qobject_cast<CircleShape *>(control(dot)))
        shape->setActive(enabled);
}

void WindowBoard::setNameVisible(std::string_view label, bool visible)
{
    setVisible(label, visible);
}

void WindowBoard::setText(std::string_view control, std::string_view text)
{
    const QString value = ormali::toQString(text);
    // The parameter hides the method of the same name, hence this->.
    QWidget *target = this->control(control);
    if (auto *label = qobject_cast<TextLabel *>(target))
        label->setText(value);
    else if (auto *button = qobject_cast<QAbstractButton *>(target))
        button->setText(value);
}

std::string WindowBoard::text(std::string_view control) const
{
    QWidget *target = this->control(control);
    if (auto *label = qobject_cast<TextLabel *>(target))
        return label->text().toStdString();
    if (auto *button = qobject_cast<QAbstractButton *>(target))
        return button->text().toStdString();
    return {};
}

void WindowBoard::setVisible(std::string_view control, bool visible)
{
    if (QWidget *target = this->control(control))
        target->setVisible(visible);
}

void WindowBoard::setEnabled(std::string_view button, bool enabled)
{
    QWidget *target = control(button);
    if (!target)
        return;
    // Qt hands the focus of a widget being disabled to the next one, where Enter or Space would
    // click another button. Parking it on the window first prevents that; Tab then starts from the
    // first enabled button.
    if (!enabled && m_window->focusWidget() == target)
        m_window->setFocus(Qt::OtherFocusReason);
    target->setEnabled(enabled);
}
