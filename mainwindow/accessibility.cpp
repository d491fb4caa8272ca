#include "accessibility.h"

#include "colours.h"
#include "controls.h"
#include "pressable.h"
#include "qtext.h"

#include <QFontMetrics>
#include <QWidget>

namespace ormali::accessibility {

namespace {

// A label: static text, or a link when a click on it does something. Its text, and so its
// name, are those it shows: none while it is hidden.
class LabelInterface : public PressableInterface, public QAccessibleTextInterface
{
public:
    explicit LabelInterface(TextLabel *label) : PressableInterface(label) {}

    QAccessible::Role role() const override
    {
        return press() ? QAccessible::Link : QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return spoken(shown());
        return PressableInterface::text(t);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return PressableInterface::interface_cast(type);
    }

    // The text as it is drawn, for reading it a letter or a word at a time; nothing can be
    // selected in it and it has no caret.
    QString text(int startOffset, int endOffset) const override
    {
        return shown().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int offset) const override
    {
        const QString s = shown();
        if (offset < 0 || offset >= s.size())
            return {};
        const QFontMetrics fm(widget()->font());
        const int left = fm.horizontalAdvance(s.left(offset));
        const QRect box(left, 0, fm.horizontalAdvance(s.at(offset)), widget()->height());
        return QRect(widget()->mapToGlobal(box.topLeft()), box.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QString s = shown();
        for (int i = 0; i < s.size(); ++i) {
            if (characterRect(i).contains(point))
                return i;
        }
        return -1;
    }
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QString shown() const
    {
        return widget()->isVisible() ? static_cast<TextLabel *>(widget())->text() : QString();
    }
};

// The colour of a city's dot as a screen reader says it.
QString colourName(QColor fill)
{
    if (fill == colours::blue)
        return QStringLiteral("point bleu");
    if (fill == colours::lime)
        return QStringLiteral("point vert");
    if (fill == colours::red)
        return QStringLiteral("point rouge");
    return QStringLiteral("point");
}

// A circle: a city's dot, named by its colour alone; or a circle of the legend, named by the
// layout's table.
class CircleInterface : public QAccessibleWidget
{
public:
    explicit CircleInterface(CircleShape *circle) : QAccessibleWidget(circle, QAccessible::Graphic)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto *circle = static_cast<CircleShape *>(widget());
        if (t != QAccessible::Name || !circle->isCityDot())
            return QAccessibleWidget::text(t);
        return colourName(circle->fill());
    }
};

// The window: named by its title. Its children run from the top of the stack down (the
// buttons first, the map last), so that the first child that shows under a point is the
// topmost control there, the way the eye sees the stack: a dot, a name label or a button before
// the map beneath them. Both Qt's point lookup (QAccessibleObject::childAt, the first child
// whose box holds the point; a hidden control has none) and a screen reader that looks for
// itself (Orca's mouse review walks the children in order) find it so; bottom first, they would
// find the map everywhere. An inactive dot is still drawn, and found.
class WindowInterface : public QAccessibleWidget
{
public:
    explicit WindowInterface(QWidget *window) : QAccessibleWidget(window, QAccessible::Window) {}

    QAccessibleInterface *child(int index) const override
    {
        const int count = childCount();
        return index >= 0 && index < count ? QAccessibleWidget::child(count - 1 - index) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int index = QAccessibleWidget::indexOfChild(child);
        return index < 0 ? index : childCount() - 1 - index;
    }
};

// A picture: a graphic, or a button when a click on it does something (the logo).
class PictureInterface : public PressableInterface
{
public:
    explicit PictureInterface(Picture *picture) : PressableInterface(picture) {}

    QAccessible::Role role() const override
    {
        return press() ? QAccessible::Button : QAccessible::Graphic;
    }
};

QAccessibleInterface *controls(const QString &className, QObject *object)
{
    // Qt asks for every class of every object it describes, most derived first: a few string
    // comparisons are all this costs the others.
    if (className == QLatin1String("TextLabel"))
        return new LabelInterface(static_cast<TextLabel *>(object));
    if (className == QLatin1String("CircleShape"))
        return new CircleInterface(static_cast<CircleShape *>(object));
    if (className == QLatin1String("Picture"))
        return new PictureInterface(static_cast<Picture *>(object));
    // A plain widget would be a "filler" for a screen reader.
    if (className == QLatin1String("TForm1"))
        return new WindowInterface(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

void install()
{
    QAccessible::installFactory(controls);
}

QString spoken(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        s += text[i];
    }
    return s.trimmed();
}

} // namespace ormali::accessibility
