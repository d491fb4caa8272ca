// Both windows as a screen reader is told them, through Qt's accessibility interfaces,
// offscreen: names, roles, states and actions of every control before a game, during a game,
// after an error, after a reveal and at the end; what lies under a point; the events that keep
// a screen reader's view current; the phrases the main window's announcer says after each move;
// and the actions, which do what a click does.
//
// The events are heard by an accessibility bridge of the test's own (Recorder), the plug-in
// through which Qt hands every event to a screen reader's bridge. (Qt 6.4 calls the update
// handler of QTestAccessibility only while the platform's accessibility is active, which on the
// offscreen platform it never is; the bridges hear every event.) What Orca itself makes of them
// is tst_orca.py's.
#include "accessibility.h"
#include "qtext.h"
#include "screenreader.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QAccessibleBridgePlugin>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QtPlugin>

using ormali::cityCount;
using namespace Qt::StringLiterals;

namespace {

// One event as a line: the control's name, the event, and what the event says: the control's
// name when the event came for a change of name, the new text for a change of text, the states
// that changed for a change of state ("sp39 NameChanged Poitiers, point rouge",
// "question TextUpdated Où est Lyon ?", "boutonVoir StateChanged disabled").
QStringList &heard()
{
    static QStringList lines;
    return lines;
}

QString describe(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    QObject *object = event->object() ? event->object() : (iface ? iface->object() : nullptr);
    QString line = object ? object->objectName() : u"?"_s;
    switch (event->type()) {
    case QAccessible::NameChanged:
        return line + u" NameChanged "_s + (iface ? iface->text(QAccessible::Name) : QString());
    case QAccessible::TextUpdated:
        return line + u" TextUpdated "_s +
               static_cast<QAccessibleTextUpdateEvent *>(event)->textInserted();
    case QAccessible::StateChanged: {
        const QAccessible::State changed =
            static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        return line + u" StateChanged"_s + (changed.disabled ? u" disabled"_s : QString()) +
               (changed.invisible ? u" invisible"_s : QString());
    }
    case QAccessible::ObjectShow:
        // An announcement is said when it shows: with its phrase.
        if (iface && iface->role() == QAccessible::Notification)
            return line + u" ObjectShow "_s + iface->text(QAccessible::Name);
        return line + u" ObjectShow"_s;
    case QAccessible::ObjectHide:
        return line + u" ObjectHide"_s;
    case QAccessible::Focus:
        return line + u" Focus"_s;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    case QAccessible::Announcement:
        return line + u" Announcement "_s +
               static_cast<QAccessibleAnnouncementEvent *>(event)->message();
#endif
    default:
        return line + u" other"_s;
    }
}

// How many events Orca queues for each event heard, in the same order: as many as Qt's bridge
// makes of it (a change of text as a deletion and an insertion, a change of the disabled state
// as "enabled" and "sensitive", a move of the focus as the focus lost, the focus gained and a
// focus event), and the program's own "visible" state that goes with a label shown
// (screenreader.h); but none for a label's change of name or of showing, which Orca leaves out
// by the label's role as they come. Cleared with heard() where it is read.
QList<int> &sent()
{
    static QList<int> counts;
    return counts;
}

int busEvents(QAccessibleEvent *event)
{
    const bool label = qobject_cast<TextLabel *>(event->object());
    switch (event->type()) {
    case QAccessible::TextUpdated: {
        const auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
        return int(!update->textRemoved().isEmpty()) + int(!update->textInserted().isEmpty());
    }
    case QAccessible::StateChanged:
        return static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().disabled ? 2 : 1;
    case QAccessible::Focus:
        return 3;
    case QAccessible::NameChanged:
    case QAccessible::ObjectHide:
        return label ? 0 : 1;
    default: // ObjectShow of a label: its "visible"
        return 1;
    }
}

class Recorder : public QAccessibleBridge
{
public:
    void setRootObject(QAccessibleInterface *) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent *event) override
    {
        heard() << describe(event);
        sent() << busEvents(event);
    }
};

} // namespace

class RecorderPlugin : public QAccessibleBridgePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "accessibilityrecorder.json")

public:
    // Qt keeps the bridges it made until the process ends, and never deletes them.
    QAccessibleBridge *create(const QString &) override
    {
        static Recorder recorder;
        return &recorder;
    }
};

Q_IMPORT_PLUGIN(RecorderPlugin)

namespace {

constexpr int poitiers = 39, lyon = 25, brest = 10;

QAccessibleInterface *interfaceOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The states a row speaks of, in its words.
QString statesOf(QAccessibleInterface *iface)
{
    QStringList states;
    if (iface->state().invisible)
        states << u"invisible"_s;
    if (iface->state().disabled)
        states << u"disabled"_s;
    return states.join(u',');
}

QStringList actionsOf(QAccessibleInterface *iface)
{
    QAccessibleActionInterface *actions = iface->actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

// The moments of a game at which the tree is read.
enum class Moment {
    Before,
    During,
    AfterError,
    AfterReveal,
    LastQuestion,
    End,
    LastReveal,              // the reveal walk at its last city
    LastQuestionAfterReveal, // a reveal, then passes up to the last city
    Won,                     // the end after 53 right answers: every dot lime
    AllRevealed              // the end after 53 reveals: every dot red, every name shown
};

// Brings the fixture's window to the moment: Poitiers asked first and Lyon next; the error is a
// click on Brest's dot, the reveal a press of "&Voir", the last question comes after 52 presses
// of "Je &passe" (or of "&Voir") and the end after one more. The events the moment leaves
// behind are handled: what was due is said.
void reach(WindowFixture &f, Moment moment)
{
    if (moment != Moment::Before) {
        f.start();
        f.ask({poitiers, lyon});
    }
    const auto press = [&f](const QString &button, int times) {
        for (int i = 0; i < times; ++i)
            f.click(f.centreOf(button));
    };
    switch (moment) {
    case Moment::AfterError:
        f.click(f.inDot(brest));
        break;
    case Moment::AfterReveal:
        press(u"boutonVoir"_s, 1);
        break;
    case Moment::LastQuestion:
    case Moment::End:
        press(u"boutonPasse"_s, moment == Moment::End ? cityCount : cityCount - 1);
        break;
    case Moment::LastReveal:
        press(u"boutonVoir"_s, cityCount - 1);
        break;
    case Moment::LastQuestionAfterReveal:
        press(u"boutonVoir"_s, 1);
        press(u"boutonPasse"_s, cityCount - 2);
        break;
    case Moment::Won:
        for (int i = 0; i < cityCount; ++i)
            f.click(f.inDot(f.asked()));
        break;
    case Moment::AllRevealed:
        press(u"boutonVoir"_s, cityCount);
        break;
    default:
        break;
    }
    QCoreApplication::processEvents();
}

// One move of a game, as the rows write it: s start or restart, e error (a click on Brest's dot,
// or on Lyon's when Brest is asked), c correct answer, p pass, v reveal, m a click on the map
// away from every control, r the About window shown and left by "&Retour".
void play(WindowFixture &f, QChar move)
{
    switch (move.toLatin1()) {
    case 's':
        f.start();
        break;
    case 'e':
        f.click(f.inDot(f.asked() == brest ? lyon : brest));
        break;
    case 'c':
        f.click(f.inDot(f.asked()));
        break;
    case 'p':
        f.click(f.centreOf(u"boutonPasse"_s));
        break;
    case 'v':
        f.click(f.centreOf(u"boutonVoir"_s));
        break;
    case 'm':
        f.click(QPoint(300, 300));
        break;
    case 'r':
        f.about->showAbout();
        QVERIFY(QTest::qWaitForWindowActive(f.about.get()));
        f.about->findChild<QPushButton *>(u"Button1"_s)->click();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        break;
    default:
        QFAIL("no such move");
    }
}

// The phrases the announcer said among the events heard, in order: announced, or shown as a
// notification (Qt before 6.8).
QStringList phrases(const QStringList &events)
{
    static const QRegularExpression said(
        u"^(?:announcement\\d ObjectShow|\\S+ Announcement) (.*)$"_s);
    QStringList found;
    for (const QString &event : events) {
        const QRegularExpressionMatch m = said.match(event);
        if (m.hasMatch())
            found << m.captured(1);
    }
    return found;
}

// Whether phrase names a city whose name label is hidden, other than as the question that asks
// for it ("Où est Lyon ?", or "Lyon ?" in the yellow box); names: one character per city, '1'
// where its name shows.
QString giveaway(const QString &phrase, const QString &names)
{
    for (int k = 1; k <= cityCount; ++k) {
        if (names[k - 1] == u'1')
            continue;
        const QString city = ormali::toQString(ormali::city(k).name);
        QString rest = phrase;
        rest.remove(u"Où est "_s + city + u" ?"_s).remove(city + u" ?"_s);
        if (rest.contains(
                QRegularExpression(u"\\b"_s + QRegularExpression::escape(city) + u"\\b"_s)))
            return city;
    }
    return {};
}

// Every interface under iface, iface first.
QList<QAccessibleInterface *> tree(QAccessibleInterface *iface)
{
    QList<QAccessibleInterface *> all{iface};
    for (int i = 0; i < iface->childCount(); ++i) {
        if (QAccessibleInterface *child = iface->child(i))
            all += tree(child);
    }
    return all;
}

} // namespace

class tst_Accessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void mainWindowTree_data();
    void mainWindowTree();
    void noObjectNamesACityWhoseNameIsHidden_data();
    void noObjectNamesACityWhoseNameIsHidden();
    void everyControlIsInTheTree();
    void pointFindsTheTopmostControl_data();
    void pointFindsTheTopmostControl();
    void labelCharactersLieWhereTheyAreDrawn_data();
    void labelCharactersLieWhereTheyAreDrawn();
    void controlsTellWhatTheRulesChange_data();
    void controlsTellWhatTheRulesChange();
    void playerHearsWhatASightedPlayerReads_data();
    void playerHearsWhatASightedPlayerReads();
    void phraseHoldsTheActionsLastChange();
    void manyChangesLeaveRoomForThePhrase_data();
    void manyChangesLeaveRoomForThePhrase();
    void noPhraseIsReadFromAStaleName();
    void noAnnouncementWithoutAScreenReader();
    void aboutWindowTree_data();
    void aboutWindowTree();
    void pressDoesWhatAClickDoes_data();
    void pressDoesWhatAClickDoes();
    void contextMenuAndItsItem();
    void spokenTextDropsTheAccelerator_data();
    void spokenTextDropsTheAccelerator();
};

void tst_Accessibility::initTestCase()
{
    ormali::prepareApplication();
    // Offscreen Qt's bridge never becomes active, and no screen reader ever listens. The test
    // tells the program's watch what Qt's bridge tells it when a screen reader turns up, with no
    // session bus to say otherwise: the program then takes a screen reader to listen, and tells
    // the recorder all it would tell one (noAnnouncementWithoutAScreenReader turns this off for
    // a while).
    QVERIFY(!QAccessible::isActive());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ormali-test-bus");
    ormali::accessibility::watchScreenReaders();
    QVERIFY(!ormali::accessibility::screenReaderListens());
    QAccessible::setActive(true);
    QVERIFY(ormali::accessibility::screenReaderListens());
}

// ---- The main window's tree -----------------------------------------------------------------

void tst_Accessibility::mainWindowTree_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("states"); // "invisible", "disabled", both or none
    QTest::addColumn<QStringList>("actions");

    using R = QAccessible::Role;
    const QStringList none;
    const QStringList press{QAccessibleActionInterface::pressAction()};
    const QStringList button{QAccessibleActionInterface::pressAction(),
                             QAccessibleActionInterface::setFocusAction()};
    auto row = [](const char *name, Moment m, const QString &control, R role, const QString &text,
                  const QString &states, const QStringList &actions) {
        QTest::newRow(name) << m << control << role << text << states << actions;
    };
    const Moment B = Moment::Before, D = Moment::During, E = Moment::AfterError,
                 V = Moment::AfterReveal, F = Moment::End;

    row("window", B, u"Form1"_s, R::Window, u"Ormali"_s, u""_s, none);
    row("map", B, u"Europe"_s, R::Graphic, u"Carte de France"_s, u""_s, none);
    row("logo", B, u"Logo"_s, R::Button, u"Logo d'Ormali"_s, u""_s, press);
    row("site address", B, u"Label4"_s, R::Link, ormali::desktop::siteAddress(), u""_s, press);
    // A circle beside a label says its colour, the label what it stands for; the blue and the
    // yellow circles have no label of their own.
    row("legend: red", B, u"Shape4"_s, R::Graphic, u"point rouge"_s, u""_s, none);
    row("legend: lime", B, u"Shape3"_s, R::Graphic, u"point vert"_s, u""_s, none);
    row("legend: blue", B, u"Shape1"_s, R::Graphic, u"point bleu : ville à trouver"_s, u""_s, none);
    row("legend: yellow", B, u"Shape2"_s, R::Graphic, u"point jaune : ville demandée"_s, u""_s,
        none);
    row("legend: red's label", B, u"Label3"_s, R::StaticText, u"réponse donnée par l'ordinateur"_s,
        u""_s, none);
    row("legend: lime's label", B, u"Label2"_s, R::StaticText, u"bonne réponse"_s, u""_s, none);
    row("before: question hidden", B, u"question"_s, R::StaticText, u""_s, u"invisible"_s, none);
    row("before: yellow box hidden", B, u"pays_a_voir"_s, R::StaticText, u""_s, u"invisible"_s,
        none);
    row("before: hint hidden", B, u"Label1"_s, R::StaticText, u""_s, u"invisible"_s, none);
    row("before: errors hidden", B, u"Nbrerreur"_s, R::StaticText, u""_s, u"invisible"_s, none);
    row("before: attempt", B, u"essai"_s, R::StaticText, u"essai n°"_s, u""_s, none);
    // A dot says its colour alone: its name label beside it says the city.
    row("before: first dot", B, u"sp1"_s, R::Graphic, u"point bleu"_s, u""_s, none);
    row("before: Poitiers's dot", B, u"sp39"_s, R::Graphic, u"point bleu"_s, u""_s, none);
    row("before: Poitiers's name", B, u"lp39"_s, R::StaticText, u"Poitiers"_s, u""_s, none);
    row("before: last dot", B, u"sp53"_s, R::Graphic, u"point bleu"_s, u""_s, none);
    row("before: start", B, u"re_commencer"_s, R::Button, u"Commencer"_s, u""_s, button);
    row("before: pass", B, u"boutonPasse"_s, R::Button, u"Je passe"_s, u"disabled"_s, none);
    row("before: reveal", B, u"boutonVoir"_s, R::Button, u"Voir"_s, u"disabled"_s, none);
    row("before: close", B, u"BitBtn1"_s, R::Button, u"Fermer"_s, u""_s, button);
    row("before: about", B, u"Button1"_s, R::Button, u"à propos..."_s, u""_s, button);

    row("during: question", D, u"question"_s, R::StaticText, u"Où est Poitiers ?"_s, u""_s, none);
    row("during: yellow box", D, u"pays_a_voir"_s, R::StaticText, u"Poitiers ?"_s, u""_s, none);
    row("during: hint", D, u"Label1"_s, R::StaticText, u"Pour répondre, cliquer sur les points"_s,
        u""_s, none);
    row("during: errors", D, u"Nbrerreur"_s, R::StaticText, u"0"_s, u""_s, none);
    row("during: errors' label", D, u"messageerreur"_s, R::StaticText, u"Nombre d'erreurs :"_s,
        u""_s, none);
    row("during: asked dot", D, u"sp39"_s, R::Graphic, u"point bleu"_s, u""_s, none);
    row("during: asked name", D, u"lp39"_s, R::StaticText, u""_s, u"invisible"_s, none);
    row("during: another dot", D, u"sp1"_s, R::Graphic, u"point bleu"_s, u""_s, none);
    row("during: start", D, u"re_commencer"_s, R::Button, u"Recommencer"_s, u""_s, button);
    row("during: reveal", D, u"boutonVoir"_s, R::Button, u"Voir"_s, u""_s, button);

    row("error: asked dot", E, u"sp39"_s, R::Graphic, u"point rouge"_s, u""_s, none);
    row("error: asked name", E, u"lp39"_s, R::StaticText, u"Poitiers"_s, u""_s, none);
    row("error: clicked dot", E, u"sp10"_s, R::Graphic, u"point bleu"_s, u""_s, none);
    row("error: next asked", E, u"sp25"_s, R::Graphic, u"point bleu"_s, u""_s, none);
    row("error: question", E, u"question"_s, R::StaticText, u"Où est Lyon ?"_s, u""_s, none);
    row("error: errors", E, u"Nbrerreur"_s, R::StaticText, u"1"_s, u""_s, none);
    row("error: attempt", E, u"essai"_s, R::StaticText, u"essai n°1"_s, u""_s, none);
    row("error: reveal", E, u"boutonVoir"_s, R::Button, u"Voir"_s, u"disabled"_s, none);

    // A dot that ignores the mouse, through the reveal walk and after the end, looks as one that
    // answers: it says nothing of it either.
    row("reveal: shown dot", V, u"sp39"_s, R::Graphic, u"point rouge"_s, u""_s, none);
    row("reveal: shown name", V, u"lp39"_s, R::StaticText, u"Poitiers"_s, u""_s, none);
    row("reveal: next dot", V, u"sp25"_s, R::Graphic, u"point bleu"_s, u""_s, none);
    row("reveal: question hidden", V, u"question"_s, R::StaticText, u""_s, u"invisible"_s, none);
    row("reveal: hint hidden", V, u"Label1"_s, R::StaticText, u""_s, u"invisible"_s, none);
    row("reveal: yellow box", V, u"pays_a_voir"_s, R::StaticText, u"Lyon ?"_s, u""_s, none);

    row("end: question", F, u"question"_s, R::StaticText, u"Le jeu est terminé."_s, u""_s, none);
    row("end: yellow box", F, u"pays_a_voir"_s, R::StaticText, u"Fin"_s, u""_s, none);
    row("end: pass", F, u"boutonPasse"_s, R::Button, u"Je passe"_s, u"disabled"_s, none);
    row("end: a dot", F, u"sp39"_s, R::Graphic, u"point bleu"_s, u""_s, none);
}

// Catches a control that a screen reader cannot tell apart or is told wrong: an unnamed
// "filler", a label whose name is not its text or that keeps a name while hidden, a dot that
// says its city (which its label says already, and which during a game gives the answer away),
// a legend said twice over, a missing or extra action, a state that differs from what the eye
// sees.
void tst_Accessibility::mainWindowTree()
{
    QFETCH(Moment, moment);
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, states);
    QFETCH(QStringList, actions);

    WindowFixture f;
    QVERIFY(f.ready());
    reach(f, moment);
    QObject *object = control == u"Form1" ? f.form.get() : f.control(control);
    QVERIFY(object);
    QAccessibleInterface *iface = interfaceOf(object);
    QVERIFY(iface);
    QVERIFY(iface->isValid());
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(statesOf(iface), states);
    QCOMPARE(actionsOf(iface), actions);
    if (role == QAccessible::StaticText || role == QAccessible::Link) {
        // A label reads as the text it shows: none while it is hidden.
        QAccessibleTextInterface *text = iface->textInterface();
        QVERIFY(text);
        const QString shown =
            iface->state().invisible ? QString() : qobject_cast<TextLabel *>(object)->text();
        QCOMPARE(text->text(0, text->characterCount()), shown);
    }
}

void tst_Accessibility::noObjectNamesACityWhoseNameIsHidden_data()
{
    QTest::addColumn<QString>("moves"); // as play() writes them

    QTest::newRow("before a game") << u""_s;
    QTest::newRow("errors") << u"seeeee"_s;
    QTest::newRow("correct answers") << u"scccc"_s;
    QTest::newRow("passes and errors") << u"spepep"_s;
    QTest::newRow("reveal walk") << u"svvvpvr"_s;
    QTest::newRow("restart after errors") << u"seeese"_s;
    QTest::newRow("back from the About window") << u"secr"_s;
}

// Catches a screen reader told the answer during a game: after every move, a dot says its
// colour alone, a name label names its city exactly while it shows, and nothing else, neither
// another object nor a phrase the announcer says, names a city whose name is hidden but to ask
// for it ("Où est Lyon ?", and "Lyon ?" in the yellow box).
void tst_Accessibility::noObjectNamesACityWhoseNameIsHidden()
{
    QFETCH(QString, moves);
    WindowFixture f;
    QVERIFY(f.ready());
    QAccessibleInterface *window = interfaceOf(f.form.get());
    const QHash<QChar, QString> colourNames{
        {u'b', u"point bleu"_s}, {u'g', u"point vert"_s}, {u'r', u"point rouge"_s}};

    for (qsizetype step = 0; step <= moves.size(); ++step) {
        heard().clear();
        if (step > 0) {
            play(f, moves[step - 1]);
            if (QTest::currentTestFailed())
                return;
            QCoreApplication::processEvents();
        }
        const QString after = u"after \""_s + moves.left(step) + u'"';
        const QString names = f.names(), dots = f.dots();
        for (const QString &phrase : phrases(heard())) {
            QVERIFY2(giveaway(phrase, names).isEmpty(),
                     qPrintable(after + u": the announcer said \""_s + phrase + u'"'));
        }
        for (QAccessibleInterface *iface : tree(window)) {
            const QString objectName = iface->object()->objectName();
            const QString name = iface->text(QAccessible::Name);
            const QString where = after + u": "_s + objectName + u" is \""_s + name + u'"';
            bool checked = false;
            for (int k = 1; k <= cityCount && !checked; ++k) {
                const bool shown = names[k - 1] == u'1';
                if (objectName == ormali::toQString(ormali::dotName(k))) {
                    QVERIFY2(name == colourNames.value(dots[k - 1]), qPrintable(where));
                    checked = true;
                } else if (objectName == ormali::toQString(ormali::labelName(k))) {
                    const QString city = ormali::toQString(ormali::city(k).name);
                    QVERIFY2(name == (shown ? city : QString()), qPrintable(where));
                    checked = true;
                }
            }
            if (!checked)
                QVERIFY2(giveaway(name, names).isEmpty(), qPrintable(where));
        }
    }
}

// Catches a control left out of the tree, or found twice: the window's interface leads to every
// control of the window once, the 130 of the layout and the menu.
void tst_Accessibility::everyControlIsInTheTree()
{
    WindowFixture f;
    QVERIFY(f.ready());
    QSet<QString> found;
    int count = 0;
    for (QAccessibleInterface *iface : tree(interfaceOf(f.form.get()))) {
        found.insert(iface->object()->objectName());
        ++count;
        if (iface->object() != f.form.get())
            QCOMPARE(iface->parent()->object(), iface->object()->parent());
    }
    QSet<QString> expected{u"Form1"_s};
    for (const auto &slot : ormali::layout::stackingOrder()) {
        expected.insert(slot.kind == ormali::layout::Layer::Fixed ? slot.control->name
                        : slot.kind == ormali::layout::Layer::Dots
                            ? ormali::toQString(ormali::dotName(slot.city))
                            : ormali::toQString(ormali::labelName(slot.city)));
    }
    QCOMPARE(found - QSet<QString>{u"PopupMenu1"_s}, expected);
    QCOMPARE(count, int(expected.size()) + (found.contains(u"PopupMenu1"_s) ? 1 : 0));
}

// ---- What lies under a point ------------------------------------------------------------

void tst_Accessibility::pointFindsTheTopmostControl_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<QPoint>("at"); // in the window
    QTest::addColumn<QString>("found");

    const auto centre = [](const char *name) {
        return ormali::layout::fixedControl(QString::fromLatin1(name)).geometry.center();
    };
    const ormali::City &p = ormali::city(poitiers);
    const QPoint dot = ormali::testing::inDot(poitiers, {4, 8});
    const QPoint name(p.labelLeft + p.labelWidth / 2, p.labelTop + 7);

    QTest::newRow("a dot") << Moment::Before << dot << u"sp39"_s;
    QTest::newRow("a name label") << Moment::Before << name << u"lp39"_s;
    QTest::newRow("the map") << Moment::Before << QPoint(300, 300) << u"Europe"_s;
    QTest::newRow("a button") << Moment::Before << centre("re_commencer") << u"re_commencer"_s;
    QTest::newRow("the logo") << Moment::Before << centre("Logo") << u"Logo"_s;
    QTest::newRow("the site address")
        << Moment::Before
        << ormali::layout::fixedControl(u"Label4").geometry.topLeft() + QPoint(10, 5)
        << u"Label4"_s;
    const QPoint question =
        ormali::layout::fixedControl(u"question").geometry.topLeft() + QPoint(20, 10);
    QTest::newRow("a hidden question's place") << Moment::Before << question << u"Europe"_s;
    QTest::newRow("the question") << Moment::During << question << u"question"_s;
    QTest::newRow("a hidden name label's place") << Moment::During << name << u"Europe"_s;
    QTest::newRow("a disabled dot") << Moment::AfterReveal << dot << u"sp39"_s;
}

// Catches a point lookup that finds the map over everything, as Qt's own does with the
// children bottom first (the first child whose box holds the point), one that finds a hidden
// label, or one that skips a disabled dot, which is still drawn; and children in an order that
// leads a screen reader looking for itself to the map first.
void tst_Accessibility::pointFindsTheTopmostControl()
{
    QFETCH(Moment, moment);
    QFETCH(QPoint, at);
    QFETCH(QString, found);

    WindowFixture f;
    QVERIFY(f.ready());
    reach(f, moment);
    const QPoint global = f.form->mapToGlobal(at);
    QAccessibleInterface *window = interfaceOf(f.form.get());
    QAccessibleInterface *child = window->childAt(global.x(), global.y());
    QVERIFY(child);
    QCOMPARE(child->object()->objectName(), found);

    // A screen reader that looks for itself, taking the first child that shows there (Orca's
    // mouse review), finds the same.
    QString walked;
    for (int i = 0; i < window->childCount() && walked.isEmpty(); ++i) {
        QAccessibleInterface *c = window->child(i);
        QCOMPARE(window->indexOfChild(c), i);
        if (!c->state().invisible && c->rect().contains(global))
            walked = c->object()->objectName();
    }
    QCOMPARE(walked, found);
}

void tst_Accessibility::labelCharactersLieWhereTheyAreDrawn_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("autoSized"); // as wide as its text: the last character ends the box

    QTest::newRow("the question") << Moment::During << u"question"_s << true;
    QTest::newRow("a label starting with a blank") << Moment::Before << u"Label2"_s << true;
    QTest::newRow("the site address") << Moment::Before << u"Label4"_s << true;
    QTest::newRow("a city's name, its letters set closer") << Moment::Before << u"lp39"_s << false;
}

// Catches a label read a letter at a time with its characters off their places, one late or one
// early, as Orca's flat review and mouse review then show and find them: the first character
// starts at the label's left edge, each next one where the one before ends (or on its last
// column, where the letters are set closer), on the label's line; the point in the middle of each
// is found to be that character; and a label as wide as its text ends with its last character.
void tst_Accessibility::labelCharactersLieWhereTheyAreDrawn()
{
    QFETCH(Moment, moment);
    QFETCH(QString, control);
    QFETCH(bool, autoSized);

    WindowFixture f;
    QVERIFY(f.ready());
    reach(f, moment);
    TextLabel *label = f.label(control);
    QVERIFY(label && label->isVisible());
    QAccessibleTextInterface *text = interfaceOf(label)->textInterface();
    QVERIFY(text);
    const QRect box(label->mapToGlobal(QPoint(0, 0)), label->size());
    const int count = text->characterCount();
    QCOMPARE(count, int(label->text().size()));
    QVERIFY(count > 1);
    int right = box.left() - 1;
    for (int i = 0; i < count; ++i) {
        const QRect r = text->characterRect(i);
        const QString where = u"character %1, \""_s.arg(i) + label->text().at(i) + u'"';
        // Letters set closer than whole pixels may share a pixel column.
        QVERIFY2(r.left() == right + 1 || (!autoSized && i > 0 && r.left() == right),
                 qPrintable(where + u" starts at %1, not %2"_s.arg(r.left()).arg(right + 1)));
        QVERIFY2(r.top() == box.top() && r.height() == box.height() && r.width() > 0,
                 qPrintable(where));
        QVERIFY2(text->offsetAtPoint(r.center()) == i, qPrintable(where));
        right = r.right();
    }
    if (autoSized)
        QCOMPARE(right, box.right());
    QVERIFY(text->characterRect(count).isNull());
}

// ---- Announcements --------------------------------------------------------------------------

void tst_Accessibility::controlsTellWhatTheRulesChange_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<QString>("move");           // as play() writes it
    QTest::addColumn<QStringList>("expected");   // events heard, in this order among the others
    QTest::addColumn<QStringList>("unexpected"); // beginnings of events never heard

    using L = QStringList;
    // In the start's row, <k> and <city> stand for the city asked first.
    QTest::newRow("start") << Moment::Before << u"s"_s
                           << L{u"lp<k> ObjectHide"_s,
                                u"question ObjectShow"_s,
                                u"question TextUpdated Où est <city> ?"_s,
                                u"question NameChanged Où est <city> ?"_s,
                                u"Nbrerreur ObjectShow"_s,
                                u"Nbrerreur NameChanged 0"_s}
                           // The dots stay blue, and say nothing new; a name hidden is told by
                           // its ObjectHide alone, which leaves it out of what is read.
                           << L{u"sp<k> NameChanged"_s, u"lp<k> NameChanged"_s};
    QTest::newRow("correct answer") << Moment::During << u"c"_s
                                    << L{u"boutonVoir StateChanged disabled"_s,
                                         u"essai TextUpdated essai n°1"_s,
                                         u"essai NameChanged essai n°1"_s,
                                         u"sp39 NameChanged point vert"_s,
                                         u"question TextUpdated Où est Lyon ?"_s,
                                         u"question NameChanged Où est Lyon ?"_s,
                                         u"nbrreussi TextUpdated 1"_s}
                                    << L{u"lp39"_s};
    QTest::newRow("error") << Moment::During << u"e"_s << L{u"Nbrerreur TextUpdated 1"_s,
                                                            u"Nbrerreur NameChanged 1"_s,
                                                            u"sp39 NameChanged point rouge"_s,
                                                            u"lp39 ObjectShow"_s,
                                                            u"lp39 NameChanged Poitiers"_s,
                                                            u"question TextUpdated Où est Lyon ?"_s}
                           << L{u"sp10 NameChanged"_s, u"sp25 NameChanged"_s};
    QTest::newRow("reveal") << Moment::During << u"v"_s
                            << L{u"question ObjectHide"_s, u"sp39 NameChanged point rouge"_s,
                                 u"lp39 ObjectShow"_s, u"pays_a_voir TextUpdated Lyon ?"_s}
                            // The hidden question's new text is told when it shows again; the
                            // dots, which now ignore the mouse, look the same and say nothing.
                            << L{u"question TextUpdated"_s, u"question NameChanged"_s,
                                 u"sp25 NameChanged"_s, u"sp1 StateChanged"_s,
                                 u"sp53 StateChanged"_s};
    QTest::newRow("end") << Moment::LastQuestion << u"p"_s
                         << L{u"pays_a_voir TextUpdated Fin"_s,
                              u"question TextUpdated Le jeu est terminé."_s,
                              u"question NameChanged Le jeu est terminé."_s}
                         << L{u"sp1 StateChanged"_s};
    QTest::newRow("restart after an error")
        << Moment::AfterError << u"s"_s
        << L{u"lp39 ObjectHide"_s, u"sp39 NameChanged point bleu"_s, u"Nbrerreur TextUpdated 0"_s}
        << L{u"lp39 NameChanged"_s};
}

// Catches a change that a screen reader's view of the window is not told, or told too early,
// in the wrong words or about a hidden label: a question that changes silently, a dot whose
// colour changes without its event, a name label shown without its name.
void tst_Accessibility::controlsTellWhatTheRulesChange()
{
    QFETCH(Moment, moment);
    QFETCH(QString, move);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, unexpected);

    WindowFixture f;
    QVERIFY(f.ready());
    reach(f, moment);
    heard().clear();
    play(f, move.at(0));
    const QStringList events = heard();
    const QString k = QString::number(f.asked());
    const QString city = ormali::toQString(ormali::city(f.asked()).name);
    for (QStringList *list : {&expected, &unexpected}) {
        for (QString &event : *list)
            event.replace(u"<k>"_s, k).replace(u"<city>"_s, city);
    }

    qsizetype from = 0;
    for (const QString &event : expected) {
        const qsizetype at = events.indexOf(event, from);
        QVERIFY2(at >= 0, qPrintable(u"not heard after what came before: \""_s + event +
                                     u"\"; heard:\n  "_s + events.join(u"\n  "_s)));
        from = at + 1;
    }
    for (const QString &start : unexpected) {
        for (const QString &event : events)
            QVERIFY2(!event.startsWith(start), qPrintable(u"heard: "_s + event));
    }
}

void tst_Accessibility::playerHearsWhatASightedPlayerReads_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<QString>("move");   // as play() writes it
    QTest::addColumn<QString>("phrase"); // said once after the move; none where empty

    // <asked> stands for the city asked after the move. Poitiers is asked first, Lyon next.
    const Moment B = Moment::Before, D = Moment::During, E = Moment::AfterError,
                 V = Moment::AfterReveal, L = Moment::LastQuestion;
    auto row = [](const char *name, Moment m, const char *move, const QString &phrase) {
        QTest::newRow(name) << m << QString::fromLatin1(move) << phrase;
    };
    row("start", B, "s", u"Où est <asked> ?"_s);
    row("wrong answer, the first", D, "e", u"Où est Lyon ? Nombre d'erreurs : 1. essai n°1."_s);
    row("right answer, the first", D, "c",
        u"Où est Lyon ? Nombre de bonnes réponses : 1. essai n°1."_s);
    row("pass, the first", D, "p", u"Où est Lyon ? essai n° 1."_s);
    row("wrong answer, later", E, "e", u"Où est <asked> ? Nombre d'erreurs : 2."_s);
    row("restart", E, "s", u"Où est <asked> ? Nombre d'erreurs : 0."_s);
    row("restart after a reveal", V, "s", u"Où est <asked> ? Nombre d'erreurs : 0."_s);
    // While the question is hidden, the yellow box says what is asked.
    row("reveal", D, "v", u"Lyon ? Nombre d'erreurs : 1."_s);
    row("reveal again", V, "v", u"<asked> ? Nombre d'erreurs : 2."_s);
    row("pass after a reveal", V, "p", u"<asked> ?"_s);
    row("end of the reveal walk", Moment::LastReveal, "v", u"Nombre d'erreurs : 53."_s);
    row("end by a pass after a reveal", Moment::LastQuestionAfterReveal, "p", u"Fin."_s);
    row("end by a pass", L, "p", u"Le jeu est terminé."_s);
    row("end by a right answer", L, "c", u"Le jeu est terminé. Nombre de bonnes réponses : 1."_s);
    row("end by a wrong answer", L, "e", u"Le jeu est terminé. Nombre d'erreurs : 1."_s);
    row("a click that changes nothing", D, "m", u""_s);
    row("back from the About window", E, "r",
        u"Où est Lyon ? Nombre d'erreurs : 1. Nombre de bonnes réponses : 0. essai n°1."_s);
    row("back from the About window after a reveal", V, "r",
        u"Lyon ? Nombre d'erreurs : 1. Nombre de bonnes réponses : 0."_s);
    row("back from the About window before a game", B, "r", u""_s);
}

// Catches a move that the player does not hear, or hears twice, in pieces, in another order
// than a sighted player reads, with a counter that did not change, with the question while it
// is hidden, or without the end of the game.
void tst_Accessibility::playerHearsWhatASightedPlayerReads()
{
    QFETCH(Moment, moment);
    QFETCH(QString, move);
    QFETCH(QString, phrase);

    WindowFixture f;
    QVERIFY(f.ready());
    reach(f, moment);
    heard().clear();
    play(f, move.at(0));
    if (QTest::currentTestFailed())
        return;
    QCoreApplication::processEvents();
    const int rang = f.game().rang;
    const QString asked = rang >= 1 && rang <= cityCount
                              ? ormali::toQString(ormali::city(f.asked()).name)
                              : QString();
    phrase.replace(u"<asked>"_s, asked);
    QCOMPARE(phrases(heard()), phrase.isEmpty() ? QStringList() : QStringList{phrase});
}

// Catches a phrase said before the action's last change: a restart while the phrase of a pass is
// still due says the restart's question alone, not the pass's, nor the question the labels
// held in between.
void tst_Accessibility::phraseHoldsTheActionsLastChange()
{
    WindowFixture f;
    QVERIFY(f.ready());
    reach(f, Moment::During);
    heard().clear();
    // Both handled before the event loop turns again, as two clicks queued up are.
    f.game().boutonPasseClick();
    f.game().re_commencerClick();
    QCoreApplication::processEvents();
    const QString question =
        u"Où est "_s + ormali::toQString(ormali::city(f.asked()).name) + u" ?"_s;
    QCOMPARE(phrases(heard()), QStringList{question + u" essai n° 1."_s});
}

void tst_Accessibility::manyChangesLeaveRoomForThePhrase_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<QString>("move");   // as play() writes it
    QTest::addColumn<bool>("fromFocus"); // counted from the move of the focus, not from the start
    QTest::addColumn<int>("most");       // events on the bus before the phrase

    // Orca 43 drops a phrase that comes while more than 100 events wait, and, as it handles a
    // move of the focus while more than 50 wait, every waiting event but those of the focus.
    // The events of one move all wait before Orca handles the first: it asks the program about
    // each as it comes, and the program answers once the move is over. Ten are left for what
    // else Orca has waiting then (the keys that made the move).
    constexpr int waiting = 100 - 10, afterFocus = 50 - 10;
    const auto row = [](const char *name, Moment m, const char *move, bool fromFocus, int most) {
        QTest::newRow(name) << m << QString::fromLatin1(move) << fromFocus << most;
    };
    row("restart after 53 right answers", Moment::Won, "s", false, waiting);
    row("restart after 53 reveals", Moment::AllRevealed, "s", false, waiting);
    row("a reveal", Moment::During, "v", false, waiting);
    // "Je passe", clicked, has the focus; disabled at the end, it gives it to the window.
    row("end by a pass, Je passe focused", Moment::LastQuestion, "p", true, afterFocus);
}

// Catches a move that tells a screen reader so much at once that Orca drops the phrase after it
// unsaid: a restart after a whole game (53 dots and 53 names change back), or an end that moves
// the focus, each heard with an event per dot for a state that the eye does not see.
void tst_Accessibility::manyChangesLeaveRoomForThePhrase()
{
    QFETCH(Moment, moment);
    QFETCH(QString, move);
    QFETCH(bool, fromFocus);
    QFETCH(int, most);

    WindowFixture f;
    QVERIFY(f.ready());
    reach(f, moment);
    heard().clear();
    sent().clear();
    play(f, move.at(0));
    if (QTest::currentTestFailed())
        return;
    QCoreApplication::processEvents();
    const QStringList events = heard();
    const QList<int> counts = sent();
    static const QRegularExpression focus(u"^Form1 Focus$"_s),
        said(u"^(?:announcement\\d ObjectShow|\\S+ Announcement) .*"_s);
    qsizetype from = 0;
    if (fromFocus) {
        from = events.indexOf(focus);
        QVERIFY2(from >= 0, "the focus did not move to the window");
        ++from;
    }
    const qsizetype phrase = events.indexOf(said, from);
    QVERIFY2(phrase >= 0, "no phrase after the move");
    int count = 0;
    QMap<QString, int> kinds; // "NameChanged" and the like, for the message
    for (qsizetype i = from; i < phrase; ++i) {
        count += counts.at(i);
        kinds[events.at(i).section(u' ', 1, 1)] += counts.at(i);
    }
    QStringList summary;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        summary << u"%1 %2"_s.arg(it.value()).arg(it.key());
    QVERIFY2(count <= most,
             qPrintable(u"%1 events before the phrase: "_s.arg(count) + summary.join(u", "_s)));
}

// Catches a phrase read from a stale name, as a screen reader keeps an object's name until it is
// told of a change: each phrase is first told as the new name of the status bar "announcements",
// which a screen reader's command to read the status bar says again, and keeps the last one; and
// a status bar that a screen reader searches the whole window for, or reads in a review. Where
// the phrase is a notification's name (Qt before 6.8), each comes from the other notification
// than the phrase before, since Orca reads the name only when it gets to the event.
void tst_Accessibility::noPhraseIsReadFromAStaleName()
{
    WindowFixture f;
    QVERIFY(f.ready());
    heard().clear();
    const QString moves = u"sepcpsvr"_s; // each says one phrase
    for (QChar move : moves) {
        play(f, move);
        if (QTest::currentTestFailed())
            return;
        QCoreApplication::processEvents();
    }
    const QStringList spoken = phrases(heard());
    QVERIFY2(spoken.size() == moves.size(), qPrintable(spoken.join(u" | "_s)));
    const QStringList named = heard().filter(QRegularExpression(u"^announcements NameChanged "_s));
    QCOMPARE(named.size(), spoken.size());
    for (qsizetype i = 0; i < spoken.size(); ++i)
        QCOMPARE(named[i], u"announcements NameChanged "_s + spoken[i]);
    QWidget *bar = f.form->findChild<QWidget *>(u"announcements"_s);
    QVERIFY(bar);
    QAccessibleInterface *iface = interfaceOf(bar);
    QCOMPARE(iface->role(), QAccessible::StatusBar);
    QCOMPARE(iface->text(QAccessible::Name), spoken.last());
    // Found at once by a screen reader that looks for a status bar that shows from the last
    // child on; never met by a review of the window.
    QVERIFY(!iface->state().invisible);
    QAccessibleInterface *window = interfaceOf(f.form.get());
    QCOMPARE(window->indexOfChild(iface), window->childCount() - 1);
    QVERIFY(!iface->rect().intersects(window->rect()));
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    static const QRegularExpression said(u"^(announcement\\d) ObjectShow (.*)$"_s);
    QStringList speakers;
    for (const QString &event : heard()) {
        const QRegularExpressionMatch m = said.match(event);
        if (m.hasMatch())
            speakers << m.captured(1);
    }
    for (qsizetype i = 1; i < speakers.size(); ++i) {
        QVERIFY2(speakers[i] != speakers[i - 1],
                 qPrintable(u"\""_s + spoken[i] + u"\" said by "_s + speakers[i] +
                            u", which said \""_s + spoken[i - 1] + u"\" just before"_s));
    }
#endif
}

// Catches announcements that cost when no screen reader listens: a whole game played without
// one makes no event of the program's own, only those that Qt's widgets make themselves when
// they are shown, hidden, enabled or disabled, and says no phrase.
void tst_Accessibility::noAnnouncementWithoutAScreenReader()
{
    QAccessible::setActive(false);
    WindowFixture f;
    QVERIFY(f.ready());
    heard().clear();
    for (QChar move : u"secpsvr"_s)
        play(f, move);
    QCoreApplication::processEvents();
    const QStringList events = heard();
    QAccessible::setActive(true);
    QVERIFY(!events.isEmpty()); // Qt's own
    for (const QString &event : events) {
        // The start button's new text is Qt's own announcement.
        const bool ours = event.contains(u" NameChanged"_s) || event.contains(u" TextUpdated"_s);
        QVERIFY2(!ours || event.startsWith(u"re_commencer "_s), qPrintable(u"heard: "_s + event));
    }
    QVERIFY(phrases(events).isEmpty());
    QVERIFY(!f.form->findChild<QWidget *>(u"announcements"_s));
}

// ---- The About window, the actions and the menu ---------------------------------------------

void tst_Accessibility::aboutWindowTree_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("actions");

    using R = QAccessible::Role;
    const QStringList press{QAccessibleActionInterface::pressAction()};
    // The credits, said when the window opens: its labels a line at a time.
    QTest::newRow("window") << u"Form2"_s << R::Window << u"À propos d'Ormali"_s
                            << u"Auteur : Les développeurs d'Ormali. "
                               u"Fond de carte : GSHHG (P. Wessel, W. Smith)."_s
                            << QStringList();
    QTest::newRow("author") << u"Label7"_s << R::StaticText << u"Auteur :"_s << QString()
                            << QStringList();
    QTest::newRow("author's link")
        << u"Label2"_s << R::Link << u"Les développeurs d'Ormali"_s << QString() << press;
    QTest::newRow("map") << u"Label1"_s << R::StaticText << u"Fond de carte :"_s << QString()
                         << QStringList();
    QTest::newRow("map's link") << u"Label8"_s << R::Link << u"GSHHG (P. Wessel, W. Smith)"_s
                                << QString() << press;
    QTest::newRow("back") << u"Button1"_s << R::Button << u"Retour"_s << QString()
                          << QStringList{QAccessibleActionInterface::pressAction(),
                                         QAccessibleActionInterface::setFocusAction()};
}

// Catches an About window whose name is its caption ("Auteur") or a "filler", one that does not
// say its credits when it opens, and links that a screen reader takes for plain text or cannot
// follow.
void tst_Accessibility::aboutWindowTree()
{
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QStringList, actions);

    WindowFixture f;
    QVERIFY(f.ready());
    f.about->showAbout();
    QVERIFY(QTest::qWaitForWindowExposed(f.about.get()));
    QObject *object = control == u"Form2" ? static_cast<QObject *>(f.about.get())
                                          : f.about->findChild<QWidget *>(control);
    QVERIFY(object);
    QAccessibleInterface *iface = interfaceOf(object);
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), description);
    QCOMPARE(actionsOf(iface), actions);
    QVERIFY(!iface->state().invisible);
    if (object != f.about.get())
        QCOMPARE(iface->parent()->object(), f.about.get());
}

void tst_Accessibility::pressDoesWhatAClickDoes_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("inAbout");
    QTest::addColumn<QString>("opened");  // what the click hands to the desktop
    QTest::addColumn<bool>("aboutShown"); // whether the click shows the About window

    QTest::newRow("logo") << u"Logo"_s << false << QString() << true;
    QTest::newRow("site address") << u"Label4"_s << false << ormali::desktop::siteAddress()
                                  << false;
    QTest::newRow("author's link")
        << u"Label2"_s << true << u"mailto:"_s + ormali::desktop::authorMail() << false;
    QTest::newRow("map's link") << u"Label8"_s << true << ormali::desktop::mapHomeAddress()
                                << false;
}

// Catches a press that does other than the click it stands for: nothing, another handler, or
// something while a click could not reach the control (a link of the hidden About window).
void tst_Accessibility::pressDoesWhatAClickDoes()
{
    QFETCH(QString, control);
    QFETCH(bool, inAbout);
    QFETCH(QString, opened);
    QFETCH(bool, aboutShown);

    auto outcome = [](WindowFixture &f) {
        return QStringList{QString::number(f.opened.size()),
                           f.opened.isEmpty() ? QString() : f.opened.last().toString(),
                           f.about->isVisible() ? u"About shown"_s : u"About hidden"_s};
    };
    const QStringList expected{opened.isEmpty() ? u"0"_s : u"1"_s, opened,
                               inAbout || aboutShown ? u"About shown"_s : u"About hidden"_s};

    // The click, through the window system.
    WindowFixture clicked;
    QVERIFY(clicked.ready());
    QWidget *form = clicked.form.get();
    if (inAbout) {
        clicked.about->showAbout();
        QVERIFY(QTest::qWaitForWindowActive(clicked.about.get()));
        form = clicked.about.get();
    }
    QWidget *target = form->findChild<QWidget *>(control);
    QVERIFY(target);
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, target->geometry().center());
    QCOMPARE(outcome(clicked), expected);

    // The press, through the control's accessible action.
    WindowFixture pressed;
    QVERIFY(pressed.ready());
    form = pressed.form.get();
    if (inAbout) {
        // A link of the hidden About window cannot be clicked, and its press does nothing.
        QWidget *hiddenLink = pressed.about->findChild<QWidget *>(control);
        interfaceOf(hiddenLink)
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(pressed.opened.size(), 0);
        pressed.about->showAbout();
        QVERIFY(QTest::qWaitForWindowActive(pressed.about.get()));
        form = pressed.about.get();
    }
    interfaceOf(form->findChild<QWidget *>(control))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(outcome(pressed), expected);
}

// Catches an unnamed context menu and a help item without its name or its key: the menu is
// named, its one item says "Aide" and F1, and pressing it opens the help as choosing it does.
void tst_Accessibility::contextMenuAndItsItem()
{
    WindowFixture f;
    QVERIFY(f.ready());
    QAccessibleInterface *menu = interfaceOf(f.form->popupMenu());
    QVERIFY(menu);
    QCOMPARE(menu->role(), QAccessible::PopupMenu);
    QCOMPARE(menu->text(QAccessible::Name), u"Menu contextuel"_s);
    QCOMPARE(menu->childCount(), 1);
    QAccessibleInterface *item = menu->child(0);
    QCOMPARE(item->role(), QAccessible::MenuItem);
    QCOMPARE(item->text(QAccessible::Name), u"Aide"_s);
    QCOMPARE(item->text(QAccessible::Accelerator), u"F1"_s);
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.opened.size(), 1);
    QCOMPARE(f.opened.constFirst(), ormali::desktop::helpFile());
}

void tst_Accessibility::spokenTextDropsTheAccelerator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("accelerator") << u"Re&commencer"_s << u"Recommencer"_s;
    QTest::newRow("doubled ampersand") << u"Noir && blanc"_s << u"Noir & blanc"_s;
    QTest::newRow("ampersand at the end") << u"Fin &"_s << u"Fin &"_s;
    QTest::newRow("blanks around") << u" bonne réponse "_s << u"bonne réponse"_s;
    QTest::newRow("empty") << u""_s << u""_s;
}

// Catches a label's name that keeps the "&" of an accelerator or the blanks that pad it.
void tst_Accessibility::spokenTextDropsTheAccelerator()
{
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    QCOMPARE(ormali::accessibility::spoken(text), spoken);
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
