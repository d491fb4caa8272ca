/*
 * Turns the rules' control names into widgets and carries out each operation on the widget found.
 * The constructor fills a lower-case index once; afterwards each operation goes through control(),
 * or through dot() where a CircleShape is needed, and both report a fault before returning
 * nullptr. Callers therefore only test the pointer and skip the work. Text and visibility setters
 * compare with the present state first, so that a repeated value leads to no announcement.
 */
#include "windowboard.h"

#include "announcer.h"
#include "catalogue.h"
#include "controls.h"
#include "qtext.h"
#include "screenreader.h"

#include <QAbstractButton>
#include <QWidget>

namespace {

// Must fold names just as the constructor folds object names, or lookups miss.
QString key(std::string_view name)
{
    return ormali::toQString(name).toLower();
}

QColor toQColor(ormali::Colour colour)
{
    return QColor::fromRgb(QRgb(colour));
}

#ifdef QT_NO_DEBUG
bool fatalFaults = false;
#else
bool fatalFaults = true;
#endif

// A control named wrongly by the program itself (see windowboard.h).
void fault(const char *what, std::string_view name)
{
    // The length goes with the pointer because a string_view need not end in a zero byte. qFatal
    // does not return.
    if (fatalFaults)
        qFatal("Ormali: %s %.*s", what, int(name.size()), name.data());
    qCritical("Ormali: %s %.*s", what, int(name.size()), name.data());
}

} // namespace

void WindowBoard::setFaultsFatal(bool fatal)
{
    fatalFaults = fatal;
}

WindowBoard::WindowBoard(QWidget *window, ormali::accessibility::Announcer &announcer)
    : m_window(window), m_announcer(announcer)
{
    // Deeper descendants are left out. Of two names that differ only in case, the later child
    // replaces the earlier.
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
        fault("no control named", name);
    return found;
}

CircleShape *WindowBoard::dot(std::string_view name) const
{
    QWidget *found = control(name);
    auto *shape = qobject_cast<CircleShape *>(found);
    // When found is null, control() has already told the fault, so it is not told twice.
    if (found && !shape)
        fault("no dot named", name);
    return shape;
}

void WindowBoard::setDotColour(std::string_view dot, ormali::Colour colour)
{
    if (CircleShape *shape = this->dot(dot))
        shape->setFill(toQColor(colour));
}

ormali::Colour WindowBoard::dotColour(std::string_view dot) const
{
    // rgb() carries an alpha of 255, which the mask removes: 0xff123456 becomes 0x123456,
    // comparable with a Colour again.
    if (CircleShape *shape = this->dot(dot))
        return ormali::Colour(shape->fill().rgb() & 0xffffff);
    return ormali::Colour::Blue;
}

void WindowBoard::setDotEnabled(std::string_view dot, bool enabled)
{
    if (CircleShape *shape = this->dot(dot))
        shape->setActive(enabled);
}

void WindowBoard::setNameVisible(std::string_view label, bool visible)
{
    if (QWidget *target = control(label))
        target->setVisible(visible);
}

void WindowBoard::setText(std::string_view control, std::string_view text)
{
    const QString value = ormali::toQString(text);
    QWidget *target = this->control(control);
    if (auto *label = qobject_cast<TextLabel *>(target)) {
        if (label->text() == value)
            return;
        label->setText(value);
        m_announcer.textChanged(label);
    } else if (auto *button = qobject_cast<QAbstractButton *>(target)) {
        if (button->text() == value)
            return;
        button->setText(value);
        // A screen reader says the new caption of the focused button.
        ormali::accessibility::sendNameChanged(button);
    } else if (target) {
        fault("no text on", control);
    }
}

std::string WindowBoard::text(std::string_view control) const
{
    QWidget *target = this->control(control);
    if (auto *label = qobject_cast<TextLabel *>(target))
        return label->text().toStdString();
    if (auto *button = qobject_cast<QAbstractButton *>(target))
        return button->text().toStdString();
    if (target)
        fault("no text on", control);
    return {};
}

void WindowBoard::setVisible(std::string_view control, bool visible)
{
    QWidget *target = this->control(control);
    // isHidden() is the control's own flag, whereas isVisible() would be false for every control
    // while the window is not shown. Asked to show a control that is not hidden, false != true
    // returns here.
    if (!target || target->isHidden() != visible)
        return;
    target->setVisible(visible);
    m_announcer.visibilityChanged(target);
}

void WindowBoard::setEnabled(std::string_view button, bool enabled)
{
    QWidget *target = control(button);
    if (!target)
        return;
    // Done before disabling, while the button still holds the focus; afterwards Qt would already
    // have moved it on.
    if (!enabled && m_window->focusWidget() == target)
        m_window->setFocus(Qt::OtherFocusReason);
    target->setEnabled(enabled);
}
