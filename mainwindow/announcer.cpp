#include "announcer.h"

#include "accessibility.h"
#include "controls.h"
#include "layout.h"
#include "screenreader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace ormali::accessibility {

namespace {

// The status bar "announcements": its name is the last phrase, which a screen reader's command
// to read the status bar says again. It shows, as Orca 43 wants of the status bar it looks for
// (it searches the whole window, for longer than Qt waits for its answer to the key, when none
// shows, and Qt then hands the key to the window: the keypad's Enter pressed the focused
// button), and is the window's last child, which Orca 43 looks at first. It lies outside the
// window, where a review of the screen or the pointer never meets it.
class AnnouncementBar : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    QString phrase;
};

class AnnouncementBarInterface : public QAccessibleWidget
{
public:
    explicit AnnouncementBarInterface(AnnouncementBar *bar)
        : QAccessibleWidget(bar, QAccessible::StatusBar)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<AnnouncementBar *>(widget())->phrase;
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *barInterface(const QString &, QObject *object)
{
    if (auto *bar = qobject_cast<AnnouncementBar *>(object))
        return new AnnouncementBarInterface(bar);
    return nullptr;
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Qt before 6.8 has no announcement event. The phrase is then the name of a notification in the
// status bar, shown when it is said: Orca 43 speaks a notification shown, without its role in a
// status bar, and nothing of a label that changes without the focus. Two notifications take
// turns, since Orca drops the first of two showings of one object that come close together and
// reads the name only when it gets to the event.
class Voice : public QWidget
{
public:
    using QWidget::QWidget;
    QString phrase;
};

class VoiceInterface : public QAccessibleWidget
{
public:
    explicit VoiceInterface(Voice *voice) : QAccessibleWidget(voice, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<Voice *>(widget())->phrase;
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *voiceInterface(const QString &, QObject *object)
{
    if (auto *voice = dynamic_cast<Voice *>(object))
        return new VoiceInterface(voice);
    return nullptr;
}
#endif

// A sentence of the phrase: ends with its own stop, or with a full stop.
QString sentence(const QString &text)
{
    if (text.endsWith(u'?') || text.endsWith(u'.') || text.endsWith(u'!'))
        return text;
    return text + u'.';
}

} // namespace

Announcer::Announcer(QWidget *window) : QObject(window), m_window(window) {}

void Announcer::textChanged(const QWidget *label)
{
    if (!screenReaderListens())
        return;
    m_changed.insert(label->objectName());
    schedule();
}

void Announcer::visibilityChanged(const QWidget *)
{
    if (screenReaderListens())
        schedule();
}

void Announcer::sayAgain()
{
    if (!screenReaderListens())
        return;
    m_whole = true;
    schedule();
}

void Announcer::schedule()
{
    if (m_due)
        return;
    m_due = true;
    // After the event being handled, with everything it changed.
    QMetaObject::invokeMethod(this, &Announcer::say, Qt::QueuedConnection);
}

const QWidget *Announcer::shown(const QString &name) const
{
    const auto *label = m_window->findChild<TextLabel *>(name, Qt::FindDirectChildrenOnly);
    return label && label->isVisible() ? label : nullptr;
}

QString Announcer::phrase() const
{
    auto text = [this](const QString &name) {
        const auto *label = m_window->findChild<TextLabel *>(name, Qt::FindDirectChildrenOnly);
        return label ? spoken(label->text()) : QString();
    };
    QStringList sentences;
    if (shown(QStringLiteral("question")))
        sentences << text(QStringLiteral("question"));
    else if (shown(QStringLiteral("pays_a_voir")))
        sentences << text(QStringLiteral("pays_a_voir"));
    // A counter as a sighted player reads it: its caption, then its number.
    const std::pair<const char *, const char *> counters[] = {{"Nbrerreur", "messageerreur"},
                                                              {"nbrreussi", "messagereussi"}};
    for (const auto &[number, caption] : counters) {
        const QString name = QLatin1String(number);
        if ((m_whole || m_changed.contains(name)) && shown(name))
            sentences << text(QLatin1String(caption)) + u' ' + text(name);
    }
    const QString attempt = QStringLiteral("essai");
    // The attempt line reads "essai n°" alone until the first answer of the first game.
    const bool numbered = text(attempt) != spoken(layout::fixedControl(attempt).text);
    if ((m_whole ? numbered : m_changed.contains(attempt)) && shown(attempt))
        sentences << text(attempt);
    sentences.removeAll(QString());
    for (QString &s : sentences)
        s = sentence(s);
    return sentences.join(u' ');
}

void Announcer::say()
{
    m_due = false;
    const QString said = screenReaderListens() ? phrase() : QString();
    m_changed.clear();
    m_whole = false;
    if (said.isEmpty())
        return;
    if (!m_bar) {
        QAccessible::installFactory(barInterface);
        m_bar = new AnnouncementBar(m_window);
        m_bar->setObjectName(QStringLiteral("announcements"));
        m_bar->setGeometry(-m_window->width(), -m_window->height(), 1, 1);
        m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_bar->lower();
        m_bar->show();
    }
    static_cast<AnnouncementBar *>(m_bar)->phrase = said;
    QAccessibleEvent named(m_bar, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // From the window, whose events a screen reader takes however close they come (Orca 48
    // drops the second of two events of a kind from other objects within a tenth of a second).
    // Polite: after what the screen reader says of the move itself, the start button's new
    // caption.
    QAccessibleAnnouncementEvent announcement(m_window, said);
    announcement.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&announcement);
#else
    if (!m_voices[0]) {
        QAccessible::installFactory(voiceInterface);
        for (int i = 0; i < 2; ++i) {
            m_voices[i] = new Voice(m_bar);
            m_voices[i]->setObjectName(QStringLiteral("announcement%1").arg(i + 1));
            m_voices[i]->setGeometry(0, 0, 0, 0);
            m_voices[i]->hide();
        }
    }
    // Shown again with the new phrase: a screen reader says it when it hears of the showing.
    auto *voice = static_cast<Voice *>(m_voices[m_next]);
    m_next = 1 - m_next;
    voice->hide();
    voice->phrase = said;
    voice->show();
#endif
}

} // namespace ormali::accessibility

#include "announcer.moc"
