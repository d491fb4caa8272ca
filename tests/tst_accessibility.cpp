// Both windows as a screen reader is told them, through Qt's accessibility interfaces,
// offscreen: names, roles, states and actions of every control before a game, during a game,
// after an error, after a reveal and at the end; the events that announce what the rules change;
// and the actions, which do what a click does.
//
// The events are heard by an accessibility bridge of the test's own (Recorder), the plug-in
// through which Qt hands every event to a screen reader's bridge. (Qt 6.4 calls the update
// handler of QTestAccessibility only while the platform's accessibility is active, which on the
// offscreen platform it never is; the bridges hear every event.)
#include "accessibility.h"
#include "announce.h"
#include "qtext.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QAccessibleBridgePlugin>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QtPlugin>

using ormali::cityCount;
using namespace Qt::StringLiterals;

namespace {

// One event as a line: the control's name, the event, and what the event says: the control's
// name when the event came for a change of name, the new text for a change of text, the states
// that changed for a change of state ("sp39 NameChanged Poitiers, point rouge",
// "question TextUpdated Où est Lyon ?", "sp1 StateChanged disabled").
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
        return line + u" ObjectShow"_s;
    case QAccessible::ObjectHide:
        return line + u" ObjectHide"_s;
    default:
        return line + u" other"_s;
    }
}

class Recorder : public QAccessibleBridge
{
public:
    void setRootObject(QAccessibleInterface *) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent *event) override { heard() << describe(event); }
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
enum class Moment { Before, During, AfterError, AfterReveal, LastQuestion, End };

// Brings the fixture's window to the moment: Poitiers asked first and Lyon next; the error is a
// click on Brest's dot, the reveal a press of "&Voir", the last question comes after 52 presses
// of "Je &passe" and the end after one more.
void reach(WindowFixture &f, Moment moment)
{
    if (moment == Moment::Before)
        return;
    f.start();
    f.ask({poitiers, lyon});
    switch (moment) {
    case Moment::AfterError:
        f.click(f.inDot(brest));
        break;
    case Moment::AfterReveal:
        f.click(f.centreOf(u"boutonVoir"_s));
        break;
    case Moment::LastQuestion:
    case Moment::End:
        for (int i = moment == Moment::End ? 0 : 1; i < cityCount; ++i)
            f.click(f.centreOf(u"boutonPasse"_s));
        break;
    default:
        break;
    }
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
    void rulesAnnounceWhatTheyChange_data();
    void rulesAnnounceWhatTheyChange();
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
    // Offscreen no screen reader ever listens; the announcements are made all the same, for the
    // recorder (noAnnouncementWithoutAScreenReader turns this off for a while).
    QVERIFY(!QAccessible::isActive());
    ormali::accessibility::announceWithoutScreenReader(true);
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
    row("legend: red", B, u"Shape4"_s, R::Graphic,
        u"point rouge : réponse donnée par l'ordinateur"_s, u""_s, none);
    row("legend: lime", B, u"Shape3"_s, R::Graphic, u"point vert : bonne réponse"_s, u""_s, none);
    row("legend: blue", B, u"Shape1"_s, R::Graphic, u"point bleu : ville à trouver"_s, u""_s, none);
    row("legend: yellow", B, u"Shape2"_s, R::Graphic, u"point jaune"_s, u""_s, none);
    row("legend: red's label", B, u"Label3"_s, R::StaticText, u"réponse donnée par l'ordinateur"_s,
        u""_s, none);
    row("legend: lime's label", B, u"Label2"_s, R::StaticText, u"bonne réponse"_s, u""_s, none);
    row("before: question hidden", B, u"question"_s, R::StaticText, u""_s, u"invisible"_s, none);
    row("before: yellow box hidden", B, u"pays_a_voir"_s, R::StaticText, u""_s, u"invisible"_s,
        none);
    row("before: hint hidden", B, u"Label1"_s, R::StaticText, u""_s, u"invisible"_s, none);
    row("before: errors hidden", B, u"Nbrerreur"_s, R::StaticText, u""_s, u"invisible"_s, none);
    row("before: attempt", B, u"essai"_s, R::StaticText, u"essai n°"_s, u""_s, none);
    row("before: first dot", B, u"sp1"_s, R::Graphic, u"Ajaccio, point bleu"_s, u""_s, none);
    row("before: Poitiers's dot", B, u"sp39"_s, R::Graphic, u"Poitiers, point bleu"_s, u""_s, none);
    row("before: Poitiers's name", B, u"lp39"_s, R::StaticText, u"Poitiers"_s, u""_s, none);
    row("before: last dot", B, u"sp53"_s, R::Graphic, u"Angers, point bleu"_s, u""_s, none);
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

    row("error: asked dot", E, u"sp39"_s, R::Graphic, u"Poitiers, point rouge"_s, u""_s, none);
    row("error: asked name", E, u"lp39"_s, R::StaticText, u"Poitiers"_s, u""_s, none);
    row("error: clicked dot", E, u"sp10"_s, R::Graphic, u"point bleu"_s, u""_s, none);
    row("error: next asked", E, u"sp25"_s, R::Graphic, u"point bleu"_s, u""_s, none);
    row("error: question", E, u"question"_s, R::StaticText, u"Où est Lyon ?"_s, u""_s, none);
    row("error: errors", E, u"Nbrerreur"_s, R::StaticText, u"1"_s, u""_s, none);
    row("error: attempt", E, u"essai"_s, R::StaticText, u"essai n°1"_s, u""_s, none);
    row("error: reveal", E, u"boutonVoir"_s, R::Button, u"Voir"_s, u"disabled"_s, none);

    row("reveal: shown dot", V, u"sp39"_s, R::Graphic, u"Poitiers, point rouge"_s, u"disabled"_s,
        none);
    row("reveal: shown name", V, u"lp39"_s, R::StaticText, u"Poitiers"_s, u""_s, none);
    row("reveal: next dot", V, u"sp25"_s, R::Graphic, u"point bleu"_s, u"disabled"_s, none);
    row("reveal: question hidden", V, u"question"_s, R::StaticText, u""_s, u"invisible"_s, none);
    row("reveal: hint hidden", V, u"Label1"_s, R::StaticText, u""_s, u"invisible"_s, none);
    row("reveal: yellow box", V, u"pays_a_voir"_s, R::StaticText, u"Lyon ?"_s, u""_s, none);

    row("end: question", F, u"question"_s, R::StaticText, u"Le jeu est terminé."_s, u""_s, none);
    row("end: yellow box", F, u"pays_a_voir"_s, R::StaticText, u"Fin"_s, u""_s, none);
    row("end: pass", F, u"boutonPasse"_s, R::Button, u"Je passe"_s, u"disabled"_s, none);
    row("end: a dot", F, u"sp39"_s, R::Graphic, u"point bleu"_s, u"disabled"_s, none);
}

// Catches a control that a screen reader cannot tell apart or is told wrong: an unnamed
// "filler", a label whose name is not its text or that keeps a name while hidden, a dot that
// says its city during a game or does not after an error, a missing or extra action, a state
// that differs from what the eye sees.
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
    QTest::addColumn<QString>("moves"); // s start, e error on Brest, c correct, p pass, v reveal

    QTest::newRow("before a game") << u""_s;
    QTest::newRow("errors") << u"seeeee"_s;
    QTest::newRow("correct answers") << u"scccc"_s;
    QTest::newRow("passes and errors") << u"spepep"_s;
    QTest::newRow("reveal walk") << u"svvvpv"_s;
    QTest::newRow("restart after errors") << u"seeese"_s;
}

// Catches a screen reader told the answer during a game: after every move, a dot names its city
// exactly while the city's name label shows, a name label names it only then, and no other
// object but the question and the yellow box (which ask for the city) names a city whose name is
// hidden.
void tst_Accessibility::noObjectNamesACityWhoseNameIsHidden()
{
    QFETCH(QString, moves);
    WindowFixture f;
    QVERIFY(f.ready());
    QAccessibleInterface *window = interfaceOf(f.form.get());
    const QHash<QChar, QString> colourNames{
        {u'b', u"point bleu"_s}, {u'g', u"point vert"_s}, {u'r', u"point rouge"_s}};
    QStringList cities;
    QList<QRegularExpression> wholeWords;
    for (int k = 1; k <= cityCount; ++k) {
        cities << ormali::toQString(ormali::city(k).name);
        wholeWords << QRegularExpression(u"\\b"_s + QRegularExpression::escape(cities.last()) +
                                         u"\\b"_s);
    }

    for (qsizetype step = 0; step <= moves.size(); ++step) {
        if (step > 0) {
            switch (moves[step - 1].toLatin1()) {
            case 's':
                f.start();
                break;
            case 'e': // a wrong click on Brest's dot, or on Lyon's when Brest is asked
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
            }
        }
        const QString after = u"after \""_s + moves.left(step) + u'"';
        const QString names = f.names(), dots = f.dots();
        for (QAccessibleInterface *iface : tree(window)) {
            const QString objectName = iface->object()->objectName();
            const QString name = iface->text(QAccessible::Name);
            const QString where = after + u": "_s + objectName + u" is \""_s + name + u'"';
            if (objectName == u"question" || objectName == u"pays_a_voir")
                continue;
            for (int k = 1; k <= cityCount; ++k) {
                const QString &city = cities[k - 1];
                const bool shown = names[k - 1] == u'1';
                const QString colour = colourNames.value(dots[k - 1]);
                if (objectName == ormali::toQString(ormali::dotName(k)))
                    QVERIFY2(name == (shown ? city + u", "_s + colour : colour), qPrintable(where));
                else if (objectName == ormali::toQString(ormali::labelName(k)))
                    QVERIFY2(name == (shown ? city : QString()), qPrintable(where));
                else if (!shown)
                    QVERIFY2(!name.contains(wholeWords[k - 1]), qPrintable(where));
            }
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

// ---- Announcements --------------------------------------------------------------------------

void tst_Accessibility::rulesAnnounceWhatTheyChange_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<QString>("move");           // as in noObjectNamesACityWhoseNameIsHidden
    QTest::addColumn<QStringList>("expected");   // events heard, in this order among the others
    QTest::addColumn<QStringList>("unexpected"); // beginnings of events never heard

    using L = QStringList;
    // In the start's row, <k> and <city> stand for the city asked first.
    QTest::newRow("start") << Moment::Before << u"s"_s
                           << L{u"lp<k> ObjectHide"_s,
                                u"lp<k> NameChanged "_s,
                                u"sp<k> NameChanged point bleu"_s,
                                u"question ObjectShow"_s,
                                u"question TextUpdated Où est <city> ?"_s,
                                u"question NameChanged Où est <city> ?"_s,
                                u"Nbrerreur ObjectShow"_s,
                                u"Nbrerreur NameChanged 0"_s}
                           << L{u"sp<k> NameChanged <city>"_s};
    QTest::newRow("correct answer") << Moment::During << u"c"_s
                                    << L{u"boutonVoir StateChanged disabled"_s,
                                         u"essai TextUpdated essai n°1"_s,
                                         u"essai NameChanged essai n°1"_s,
                                         u"sp39 NameChanged point vert"_s,
                                         u"question TextUpdated Où est Lyon ?"_s,
                                         u"question NameChanged Où est Lyon ?"_s,
                                         u"nbrreussi TextUpdated 1"_s}
                                    << L{u"sp39 NameChanged Poitiers"_s, u"lp39"_s};
    QTest::newRow("error") << Moment::During << u"e"_s
                           << L{u"Nbrerreur TextUpdated 1"_s,
                                u"Nbrerreur NameChanged 1"_s,
                                u"sp39 NameChanged point rouge"_s,
                                u"lp39 ObjectShow"_s,
                                u"lp39 NameChanged Poitiers"_s,
                                u"sp39 NameChanged Poitiers, point rouge"_s,
                                u"question TextUpdated Où est Lyon ?"_s}
                           << L{u"sp10 NameChanged"_s, u"sp25 NameChanged Lyon"_s};
    QTest::newRow("reveal") << Moment::During << u"v"_s
                            << L{u"sp1 StateChanged disabled"_s,
                                 u"sp53 StateChanged disabled"_s,
                                 u"question ObjectHide"_s,
                                 u"question NameChanged "_s,
                                 u"sp39 NameChanged Poitiers, point rouge"_s,
                                 u"pays_a_voir TextUpdated Lyon ?"_s}
                            // The hidden question's new text is told when it shows again.
                            << L{u"question TextUpdated"_s, u"sp25 NameChanged Lyon"_s};
    QTest::newRow("end") << Moment::LastQuestion << u"p"_s
                         << L{u"pays_a_voir TextUpdated Fin"_s,
                              u"question TextUpdated Le jeu est terminé."_s,
                              u"question NameChanged Le jeu est terminé."_s,
                              u"sp1 StateChanged disabled"_s}
                         << L{};
    QTest::newRow("restart after an error")
        << Moment::AfterError
        << u"s"_s
        // The names are hidden before the dots turn blue again.
        << L{u"lp39 ObjectHide"_s, u"lp39 NameChanged "_s, u"sp39 NameChanged point rouge"_s,
             u"sp39 NameChanged point bleu"_s, u"Nbrerreur TextUpdated 0"_s}
        << L{u"sp39 NameChanged Poitiers, point bleu"_s};
}

// Catches a change that a screen reader is not told, or told too early, in the wrong words or
// about a hidden label: a question that changes silently, a dot whose name changes without its
// event, a name label shown without its name.
void tst_Accessibility::rulesAnnounceWhatTheyChange()
{
    QFETCH(Moment, moment);
    QFETCH(QString, move);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, unexpected);

    WindowFixture f;
    QVERIFY(f.ready());
    reach(f, moment);
    heard().clear();
    if (move == u"s") {
        f.start();
    } else if (move == u"c") {
        f.click(f.inDot(poitiers));
    } else if (move == u"e") {
        f.click(f.inDot(brest));
    } else if (move == u"v") {
        f.click(f.centreOf(u"boutonVoir"_s));
    } else if (move == u"p") {
        f.click(f.centreOf(u"boutonPasse"_s));
    }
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

// Catches announcements that cost when no screen reader listens: a whole game played without
// one makes no event of the program's own, only those that Qt's widgets make themselves when
// they are shown, hidden, enabled or disabled.
void tst_Accessibility::noAnnouncementWithoutAScreenReader()
{
    ormali::accessibility::announceWithoutScreenReader(false);
    WindowFixture f;
    QVERIFY(f.ready());
    heard().clear();
    f.start();
    f.click(f.inDot(f.asked() == brest ? lyon : brest));
    f.click(f.inDot(f.asked()));
    f.click(f.centreOf(u"boutonPasse"_s));
    f.start();
    f.click(f.centreOf(u"boutonVoir"_s));
    const QStringList events = heard();
    ormali::accessibility::announceWithoutScreenReader(true);
    QVERIFY(!events.isEmpty()); // Qt's own
    for (const QString &event : events) {
        // The start button's new text is Qt's own announcement.
        const bool ours = event.contains(u" NameChanged"_s) || event.contains(u" TextUpdated"_s);
        QVERIFY2(!ours || event.startsWith(u"re_commencer "_s), qPrintable(u"heard: "_s + event));
    }
}

// ---- The About window, the actions and the menu ---------------------------------------------

void tst_Accessibility::aboutWindowTree_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("actions");

    using R = QAccessible::Role;
    const QStringList press{QAccessibleActionInterface::pressAction()};
    QTest::newRow("window") << u"Form2"_s << R::Window << u"À propos d'Ormali"_s << QStringList();
    QTest::newRow("author") << u"Label7"_s << R::StaticText << u"Auteur :"_s << QStringList();
    QTest::newRow("author's link")
        << u"Label2"_s << R::Link << u"Les développeurs d'Ormali"_s << press;
    QTest::newRow("map") << u"Label1"_s << R::StaticText << u"Fond de carte :"_s << QStringList();
    QTest::newRow("map's link") << u"Label8"_s << R::Link << u"GSHHG (P. Wessel, W. Smith)"_s
                                << press;
    QTest::newRow("back") << u"Button1"_s << R::Button << u"Retour"_s
                          << QStringList{QAccessibleActionInterface::pressAction(),
                                         QAccessibleActionInterface::setFocusAction()};
}

// Catches an About window whose name is its caption ("Auteur") or a "filler", and links that a
// screen reader takes for plain text or cannot follow.
void tst_Accessibility::aboutWindowTree()
{
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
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
