/*
 * Builds Qt accessibility events on the stack and sends them only while announcing() holds, which
 * a process-wide flag can force.
 */
#include "announce.h"

#include "screenreader.h"

#include <QAccessible>
#include <QWidget>

namespace ormali::accessibility {

namespace {

bool alwaysAnnounce = false;

} // namespace

bool announcing()
{
    return alwaysAnnounce || screenReaderListens();
}

void announceWithoutScreenReader(bool always)
{
    // False does not silence anything: announcing() then follows the screen reader again.
    alwaysAnnounce = always;
}

void announceName(QWidget *control)
{
    if (!announcing())
        return;
    QAccessibleEvent event(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void announceText(QWidget *label, const QString &before, const QString &after)
{
    if (!label->isVisible() || !announcing())
        return;
    // Offset 0 with both whole strings reports a replacement of the entire text, even when one
    // digit changed.
    QAccessibleTextUpdateEvent update(label, 0, before, after);
    QAccessible::updateAccessibility(&update);
    announceName(label);
}

} // namespace ormali::accessibility
