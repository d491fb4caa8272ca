#include "aboutaccessibility.h"

#include "pressable.h"
#include "tform2.h"

#include <QLabel>

namespace {

// A label of the About window: a link where a click on it does something, or static text.
class AboutLabelInterface : public PressableInterface
{
public:
    explicit AboutLabelInterface(QLabel *label) : PressableInterface(label) {}

    QAccessible::Role role() const override
    {
        return press() ? QAccessible::Link : QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel *>(widget())->text();
        return PressableInterface::text(t);
    }
};

QAccessibleInterface *aboutLabels(const QString &className, QObject *object)
{
    // Qt asks for every class of every object it describes, most derived first: a string
    // comparison is all this costs the others.
    // A plain widget would be a "filler" for a screen reader.
    if (className == QLatin1String("TForm2"))
        return new QAccessibleWidget(static_cast<TForm2 *>(object), QAccessible::Window);
    if (className != QLatin1String("QLabel"))
        return nullptr;
    auto *label = static_cast<QLabel *>(object);
    if (!qobject_cast<TForm2 *>(label->parentWidget()))
        return nullptr;
    return new AboutLabelInterface(label);
}

} // namespace

namespace ormali::accessibility {

void describeAboutWindow(TForm2 *window)
{
    QAccessible::installFactory(aboutLabels);
    // The caption, "Auteur", is the window's own and is not drawn.
    window->setAccessibleName(QStringLiteral("À propos d'Ormali"));
}

} // namespace ormali::accessibility
