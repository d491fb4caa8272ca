#include "aboutaccessibility.h"

#include "pressable.h"
#include "tform2.h"

#include <QLabel>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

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

// The window: its description is its credits, as its labels read them, a line at a time
// ("Auteur : Les développeurs d'Ormali. Fond de carte : GSHHG (P. Wessel, W. Smith)."). A
// screen reader says a window's description when the window opens, so the credits are heard
// without a stop of the Tab key of their own: "&Retour" stays the only one.
class AboutWindowInterface : public QAccessibleWidget
{
public:
    explicit AboutWindowInterface(TForm2 *window) : QAccessibleWidget(window, QAccessible::Window)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Description)
            return QAccessibleWidget::text(t);
        QList<QLabel *> labels = widget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        labels.removeIf([](const QLabel *label) { return label->isHidden(); });
        std::sort(labels.begin(), labels.end(), [](const QLabel *a, const QLabel *b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        QString credits;
        for (qsizetype i = 0; i < labels.size(); ++i) {
            if (i > 0)
                credits += labels[i]->y() == labels[i - 1]->y() ? u" "_s : u". "_s;
            credits += labels[i]->text();
        }
        return credits.isEmpty() ? credits : credits + u'.';
    }
};

QAccessibleInterface *aboutLabels(const QString &className, QObject *object)
{
    // Qt asks for every class of every object it describes, most derived first: a string
    // comparison is all this costs the others.
    // A plain widget would be a "filler" for a screen reader.
    if (className == QLatin1String("TForm2"))
        return new AboutWindowInterface(static_cast<TForm2 *>(object));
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
