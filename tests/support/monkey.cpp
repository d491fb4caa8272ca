/*
 * Plays long lists of random or recorded user input against the quiz's windows and checks, after
 * the events that leave it running, that the program still keeps its rules. generate() turns a
 * seed into events, and toText() and fromText() carry them to text and back. Monkey::run() starts
 * a Program, sends it each event through play() and has a Checker compare the result with the
 * rules and with the snapshot of the step before. A caller can hand a failure to shrink(), which
 * replays ever shorter lists. The warnings and the previous message handler are shared by the
 * whole file, so only one Monkey may live at a time.
 */
#include "monkey.h"

#include "appearance.h"
#include "boardcode.h"
#include "catalogue.h"
#include "colours.h"
#include "controls.h"
#include "game.h"
#include "handoffs.h"
#include "layout.h"
#include "probes.h"
#include "qtext.h"
#include "tform1.h"
#include "tform2.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPixmapCache>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <random>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// From the sanitizers' public interface (sanitizer/allocator_interface.h, which GCC does not
// install).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using ormali::cityCount;

namespace monkey {

namespace {

// Warnings the program gives while the monkey plays: any is a fault (the window reports a
// control it cannot find this way), except what the headless platform says of itself.
QStringList &warnings()
{
    static QStringList list;
    return list;
}

// Set by the Monkey constructor to what qInstallMessageHandler() returned. Were a second Monkey
// made while one lives, this would hold recordWarnings itself, which would then call itself
// without end.
QtMessageHandler previousHandler = nullptr;

// Sorts the messages Qt passes it: the platform's notes are dropped, debug and info messages are
// only forwarded, and warnings and worse are also kept for run() to report as failures.
void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QStringList platformNotes{
        QStringLiteral("This plugin does not support raise()"),
        QStringLiteral("This plugin does not support grabbing the keyboard"),
        QStringLiteral("This plugin does not support propagateSizeHints()"),
    };
    if (platformNotes.contains(message))
        return;
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings().append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// ---- Texts ----------------------------------------------------------------------------------

QString whereText(Event::Where where)
{
    switch (where) {
    case Event::Main:
        return QStringLiteral("main");
    case Event::About:
        return QStringLiteral("about");
    case Event::Elsewhere:
        return QStringLiteral("elsewhere");
    }
    return {};
}

QString buttonText(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return QStringLiteral("right");
    case Qt::MiddleButton:
        return QStringLiteral("middle");
    default:
        return QStringLiteral("left");
    }
}

// Indexed by Event::Kind in toText() and turned back into one by position in fromText(), so the
// names must stand in the order of the enum's values.
const QStringList kindNames{QStringLiteral("press"),   QStringLiteral("release"),
                            QStringLiteral("click"),   QStringLiteral("dclick"),
                            QStringLiteral("drag"),    QStringLiteral("key"),
                            QStringLiteral("activate")};

// ---- Generation -----------------------------------------------------------------------------

class Draw
{
public:
    // The engine's sequence for a seed is fixed by the C++ standard, and the draws below take it
    // with a plain remainder instead of a standard distribution, whose results may differ between
    // libraries.
    explicit Draw(std::uint64_t seed) : m_engine(seed) {}
    int below(int n) { return int(m_engine() % std::uint64_t(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    // chance(2) holds for the draws 0 and 1 of 100. It takes a number from the engine even for 0
    // or 100 percent, so adding a call shifts the later draws of a seed.
    bool chance(int percent) { return below(100) < percent; }

private:
    std::mt19937_64 m_engine;
};

// Boxes of the main window's controls that a user aims at, from its layout. The site's address
// is sized to its text; it is aimed at as 150 pixels wide.
QRect box(const char16_t *name)
{
    return ormali::layout::fixedControl(name).geometry;
}
QRect siteLink()
{
    return QRect(box(u"Label4").topLeft(), QSize(150, 13));
}
// A name label is one line of the small text high.
int nameHeight()
{
    return ormali::lineHeight(ormali::TextSize::Small);
}
// And of the About window's.
const QRect backButton{147, 202, 75, 25};
// Unlike box(), the About window's boxes are plain numbers here: when its layout changes they have
// to follow, or clicks meant for the links land beside them.
const QRect authorLink{147, 99, 150, 13};
const QRect mapLink{192, 131, 120, 13};

// A random point of r, grown by margin pixels on each side. QRect::right() is left() + width() -
// 1, so with margin 0 the last pixel is included and the one past it is not.
QPoint inside(Draw &d, QRect r, int margin = 0)
{
    return {d.between(r.left() - margin, r.right() + margin),
            d.between(r.top() - margin, r.bottom() + margin)};
}

// Aims by weight out of 1000: 45 % at dots, 8 % at names, 1 % at re_commencer, 14 % at the other
// two game buttons, 9 % at Button1, Logo and the site's address, 0.2 % at BitBtn1, and the
// remaining 22.8 % anywhere. The limits are running totals, so a new target has to raise each
// limit after it; p = 535 picks re_commencer.
QPoint mainPoint(Draw &d)
{
    const int p = d.below(1000);
    if (p < 450) { // a dot's box, or just beside it
        const ormali::City &c = ormali::city(d.between(1, cityCount));
        return inside(d, QRect(c.dotLeft, c.dotTop, ormali::dotWidth, ormali::dotHeight), 1);
    }
    if (p < 530) { // a name label
        const ormali::City &c = ormali::city(d.between(1, cityCount));
        return inside(d, QRect(c.labelLeft, c.labelTop, c.labelWidth, nameHeight()));
    }
    if (p < 540) // seldom: a new game
        return inside(d, box(u"re_commencer"));
    if (p < 620)
        return inside(d, box(u"boutonPasse"));
    if (p < 680)
        return inside(d, box(u"boutonVoir"));
    if (p < 710)
        return inside(d, box(u"Button1"));
    if (p < 740)
        return inside(d, box(u"Logo"));
    if (p < 770)
        return inside(d, siteLink());
    if (p < 772) // seldom: "&Fermer" ends the program
        return inside(d, box(u"BitBtn1"));
    return {d.between(-30, 645), d.between(-30, 590)}; // anywhere, even off the window
}

// Of 100 points, 20 go to the back button, 25 to each link and 30 anywhere in or just around the
// window.
QPoint aboutPoint(Draw &d)
{
    const int p = d.below(100);
    if (p < 20)
        return inside(d, backButton);
    if (p < 45)
        return inside(d, authorLink);
    if (p < 70)
        return inside(d, mapLink);
    return {d.between(-20, 390), d.between(-20, 265)};
}

Qt::MouseButton drawButton(Draw &d)
{
    const int p = d.below(100);
    return p < 78 ? Qt::LeftButton : p < 92 ? Qt::RightButton : Qt::MiddleButton;
}

// Draws a key and its modifiers but no place, since play() sends keys to whichever window has the
// focus. Of 100 keys, 44 are letters, 14 Tab, 10 Backtab, 12 arrows, 3 Return or Enter, 3 Space, 5
// F1, 4 Menu and 5 Escape.
Event drawKey(Draw &d)
{
    Event e;
    e.kind = Event::Key;
    const int p = d.below(100);
    // Keys that start a game again or end the program come seldom, so that games get played
    // to their end.
    if (p < 44) {
        // The accelerators, and letters that are none.
        const int l = d.below(200);
        // Weights out of 200: F 1, C 6, P 83, V 60, R 20, A 15 and X 15. F therefore makes up 0.44
        // x 1/200, about 0.2 %, of the keys drawn.
        e.key = l < 1     ? Qt::Key_F
                : l < 7   ? Qt::Key_C
                : l < 90  ? Qt::Key_P
                : l < 150 ? Qt::Key_V
                : l < 170 ? Qt::Key_R
                : l < 185 ? Qt::Key_A
                          : Qt::Key_X;
        if (d.chance(40))
            e.modifiers = Qt::AltModifier;
        else if (d.chance(5))
            e.modifiers = Qt::ControlModifier;
    } else if (p < 58) {
        e.key = Qt::Key_Tab;
    } else if (p < 68) {
        e.key = Qt::Key_Backtab;
        e.modifiers = Qt::ShiftModifier;
    } else if (p < 80) {
        static const int arrows[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        e.key = arrows[d.below(4)];
    } else if (p < 83) {
        e.key = d.chance(50) ? Qt::Key_Return : Qt::Key_Enter;
    } else if (p < 86) {
        e.key = Qt::Key_Space;
    } else if (p < 91) {
        e.key = Qt::Key_F1;
        if (d.chance(25))
            e.modifiers = d.chance(50) ? Qt::ShiftModifier : Qt::AltModifier;
    } else if (p < 95) {
        e.key = Qt::Key_Menu;
    } else {
        e.key = Qt::Key_Escape;
    }
    return e;
}

} // namespace

// Writes an event as one line that fromText() reads back, such as "key Alt+P", "click main left
// asked+5,3" or "drag about 40,60". A drag names no button, because play() moves the pointer with
// whatever is held.
QString toText(const Event &e)
{
    QString s = kindNames[e.kind];
    if (e.kind == Event::Key)
        return s + QLatin1Char(' ') +
               QKeySequence(QKeyCombination(e.modifiers, Qt::Key(e.key)))
                   .toString(QKeySequence::PortableText);
    s += QLatin1Char(' ') + whereText(e.where);
    if (e.kind == Event::Activate)
        return s;
    if (e.kind != Event::Drag)
        s += QLatin1Char(' ') + buttonText(e.button);
    if (e.aim == Event::AtAsked)
        s += QStringLiteral(" asked%1%2,%3")
                 .arg(e.pos.x() >= 0 ? QStringLiteral("+") : QString())
                 .arg(e.pos.x())
                 .arg(e.pos.y());
    else if (e.aim == Event::AtMenuItem)
        s += QStringLiteral(" menu-or-%1,%2").arg(e.pos.x()).arg(e.pos.y());
    else
        s += QStringLiteral(" %1,%2").arg(e.pos.x()).arg(e.pos.y());
    return s;
}

// Reads a line of toText(); std::nullopt for a word count, kind, window or number that does not
// fit. An empty line splits into one empty word, which is no kind, so it gives std::nullopt too. A
// button word other than right and middle is taken as left.
std::optional<Event> fromText(const QString &line)
{
    const QStringList w = line.simplified().split(QLatin1Char(' '));
    if (w.isEmpty())
        return std::nullopt;
    Event e;
    const int kind = int(kindNames.indexOf(w[0]));
    if (kind < 0)
        return std::nullopt;
    e.kind = Event::Kind(kind);
    if (e.kind == Event::Key) {
        if (w.size() != 2)
            return std::nullopt;
        const QKeySequence seq = QKeySequence::fromString(w[1], QKeySequence::PortableText);
        if (seq.isEmpty())
            return std::nullopt;
        e.key = seq[0].key();
        e.modifiers = seq[0].keyboardModifiers();
        return e;
    }
    if (w.size() < 2)
        return std::nullopt;
    if (w[1] == QLatin1String("main"))
        e.where = Event::Main;
    else if (w[1] == QLatin1String("about"))
        e.where = Event::About;
    else if (w[1] == QLatin1String("elsewhere"))
        e.where = Event::Elsewhere;
    else
        return std::nullopt;
    if (e.kind == Event::Activate)
        return w.size() == 2 ? std::optional(e) : std::nullopt;
    // i is the word that holds the place, counted from 0: word 3 for a click, after its button,
    // and word 2 for a drag.
    int i = 2;
    if (e.kind != Event::Drag) {
        if (w.size() <= i)
            return std::nullopt;
        e.button = w[i] == QLatin1String("right")    ? Qt::RightButton
                   : w[i] == QLatin1String("middle") ? Qt::MiddleButton
                                                     : Qt::LeftButton;
        ++i;
    }
    if (w.size() != i + 1)
        return std::nullopt;
    QString at = w[i];
    // The prefix sets the aim and is cut off, 5 characters for asked and 8 for menu-or-, which
    // leaves x,y: "menu-or--5,12" becomes "-5,12".
    if (at.startsWith(QLatin1String("asked"))) {
        e.aim = Event::AtAsked;
        at = at.mid(5);
    } else if (at.startsWith(QLatin1String("menu-or-"))) {
        e.aim = Event::AtMenuItem;
        at = at.mid(8);
    }
    const QStringList xy = at.split(QLatin1Char(','));
    bool okX = false, okY = false;
    if (xy.size() != 2)
        return std::nullopt;
    e.pos = QPoint(xy[0].toInt(&okX), xy[1].toInt(&okY));
    if (!okX || !okY)
        return std::nullopt;
    return e;
}

// Draws exactly count events. The same seed and count give the same list in one build, so a run
// can be repeated from its seed; adding, dropping or reordering a draw changes the lists of the
// seeds. Aims such as AtAsked are left open here and settled in play(), when the state of the game
// is known.
QList<Event> generate(std::uint64_t seed, int count)
{
    Draw d(seed);
    QList<Event> events;
    events.reserve(count);
    while (events.size() < count) {
        // One pass in 50 starts a run of 20 to 70 events, 45 on average, and the others add one:
        // 0.9 against 0.98 events a pass, so nearly half of the events come from these runs.
        if (d.chance(2)) {
            // A player at work: a run of answers, passes and reveals, so that games get played
            // to their end between the restarts and closings of random input.
            for (int n = d.between(20, 70); n > 0 && events.size() < count; --n) {
                Event e;
                // Of 100: 45 clicks on the asked city's dot, 35 on the dot of a random city, 12
                // times P and 8 times V.
                const int k = d.below(100);
                if (k < 80) {
                    e.kind = d.chance(90) ? Event::Click : Event::DoubleClick;
                    e.button = drawButton(d);
                    if (k < 45) {
                        e.aim = Event::AtAsked;
                        e.pos = {d.between(0, ormali::dotWidth - 1),
                                 d.between(0, ormali::dotHeight - 1)};
                    } else {
                        const ormali::City &c = ormali::city(d.between(1, cityCount));
                        e.pos = QPoint(c.dotLeft + d.between(0, ormali::dotWidth - 1),
                                       c.dotTop + d.between(0, ormali::dotHeight - 1));
                    }
                } else {
                    e.kind = Event::Key;
                    e.key = k < 92 ? Qt::Key_P : Qt::Key_V;
                    if (d.chance(50))
                        e.modifiers = Qt::AltModifier;
                }
                events.append(e);
            }
            continue;
        }
        const int p = d.below(100);
        Event e;
        if (p < 62) {
            const int k = d.below(100);
            e.kind = k < 50   ? Event::Click
                     : k < 64 ? Event::Press
                     : k < 78 ? Event::Release
                     : k < 88 ? Event::DoubleClick
                              : Event::Drag;
            e.button = drawButton(d);
            // A place in the About window is drawn whether or not that window will be open; when
            // it is closed, play() sends the event to the main window at the same coordinates.
            e.where = d.chance(12) ? Event::About : Event::Main;
            if (e.where == Event::About) {
                e.pos = aboutPoint(d);
            } else if (d.chance(18)) {
                // The asked city: answers come right often enough for whole games to be won.
                e.aim = Event::AtAsked;
                e.pos = {d.between(0, ormali::dotWidth - 1), d.between(0, ormali::dotHeight - 1)};
            } else {
                e.pos = mainPoint(d);
                if (d.chance(6))
                    e.aim = Event::AtMenuItem;
            }
        } else if (p < 96) {
            e = drawKey(d);
        } else {
            e.kind = Event::Activate;
            const int w = d.below(3);
            // Relies on the enum's three places having the values 0 to 2.
            e.where = Event::Where(w);
        }
        events.append(e);
    }
    return events;
}

// ---- Program --------------------------------------------------------------------------------

Program::Program()
    : m_form(std::make_unique<TForm1>()), m_about(std::make_unique<TForm2>()),
      m_elsewhere(std::make_unique<QWindow>())
{
    // Each restart draws another order, the same ones on every replay.
    m_form->game().setClock([this] { return std::uint32_t(++m_restarts) * 7919u % 86'400'000u; });
    m_form->setAboutWindow(m_about.get());
    // What takes the focus when the user turns to another program: a window the program does
    // not count as its own.
    m_elsewhere->setFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_elsewhere->setGeometry(2000, 2000, 4, 4);
    m_form->show();
    m_form->activateWindow();
    QCoreApplication::processEvents();
}

// Takes the program down so that nothing of it reaches the next one in the same process: an open
// popup first, then the windows, then what was left to deleteLater().
Program::~Program()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    m_about.reset();
    m_form.reset();
    m_elsewhere.reset();
    // processEvents() alone leaves deferred deletions waiting, and the objects of ended programs
    // would pile up over a long run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// ---- Checker --------------------------------------------------------------------------------

namespace {

using namespace ormali::testing;

QString question(int k)
{
    return ormali::toQString(ormali::city(k).question);
}

// Name and text of each label and button of the About window. They are sorted so that two lists
// compare equal whatever order findChildren() returns.
QStringList aboutTexts(const TForm2 *about)
{
    QStringList texts;
    for (const QLabel *l : about->findChildren<QLabel *>())
        texts << l->objectName() + QLatin1Char('=') + l->text();
    for (const QAbstractButton *b : about->findChildren<QAbstractButton *>())
        texts << b->objectName() + QLatin1Char('=') + b->text();
    texts.sort();
    return texts;
}

class Failures
{
public:
    // The caller builds detail even when ok is true, so it must not read through a pointer that
    // may be null; noPopupButTheContextMenu() tests its popup for this.
    void expect(bool ok, const QString &invariant, const QString &detail)
    {
        if (!ok)
            m_list << invariant + QStringLiteral(": ") + detail;
    }
    QStringList list() const { return m_list; }

private:
    QStringList m_list;
};

// What the invariants read off the program, read once after each event.
struct Seen
{
    // The initialisers run in the order the members are declared: form feeds game, game feeds rang
    // and startText feeds started, so a member must not move above one it is made from. The
    // const_cast is there only to call game(); nothing is changed through it.
    explicit Seen(const Program &p)
        : program(p), form(p.form()), game(const_cast<TForm1 *>(form)->game()), rang(game.rang),
          startText(text(form, QStringLiteral("re_commencer"))),
          started(startText == QLatin1String("Re&commencer")), colours(dots(form)),
          essai(text(form, QStringLiteral("essai"))), q(text(form, QStringLiteral("question"))),
          box(text(form, QStringLiteral("pays_a_voir"))),
          questionShown(isShown(form, QStringLiteral("question")))
    {
        for (int k = 1; k <= cityCount; ++k) {
            const CircleShape *circle = dot(form, k);
            enabledDots += circle && circle->isActive();
        }
    }

    const Program &program;
    const TForm1 *form;
    const ormali::Game &game;
    const int rang;
    const QString startText;
    const bool started;          // a game was started since the program began
    const QString colours;       // the dots, one letter a city (boardcode.h)
    const QString essai, q, box; // the attempt, the question and the yellow box
    const bool questionShown;
    int enabledDots = 0;
};

// ---- Always

void rankInRange(const Seen &s, Failures &f)
{
    f.expect(s.rang >= 0 && s.rang <= 54, QStringLiteral("rank range"), QString::number(s.rang));
}

void startButtonReadsCommencerOrRecommencer(const Seen &s, Failures &f)
{
    f.expect(s.started || s.startText == QLatin1String("&Commencer"),
             QStringLiteral("start button"), s.startText);
}

// Compares the controls that no rule rewrites with the layout. Rows without a text are skipped,
// and a control that the rules begin to write has to join the list, or its first change is
// reported as a fault.
void textsTheRulesNeverWriteStayAsLaidOut(const Seen &s, Failures &f)
{
    static const QStringList written{
        QStringLiteral("question"),  QStringLiteral("pays_a_voir"), QStringLiteral("essai"),
        QStringLiteral("Nbrerreur"), QStringLiteral("nbrreussi"),   QStringLiteral("re_commencer"),
    };
    for (const ormali::layout::FixedControl &row : ormali::layout::fixedControls()) {
        if (row.text.isEmpty() || written.contains(row.name))
            continue;
        f.expect(text(s.form, row.name) == row.text, QStringLiteral("fixed text"),
                 QStringLiteral("%1 reads \"%2\"").arg(row.name, text(s.form, row.name)));
    }
}

void startCloseAndAboutStayEnabled(const Seen &s, Failures &f)
{
    for (const char *name : {"re_commencer", "BitBtn1", "Button1"})
        f.expect(isEnabled(s.form, QLatin1String(name)), QStringLiteral("always enabled"),
                 QLatin1String(name));
}

void windowKeepsItsSize(const Seen &s, Failures &f)
{
    f.expect(s.form->size() == ormali::layout::windowSize, QStringLiteral("window size"),
             QStringLiteral("%1 x %2").arg(s.form->width()).arg(s.form->height()));
}

void attemptLabelShowsEssaiAndANumber(const Seen &s, Failures &f)
{
    // Accepts "essai n°", "essai n°3" and "essai n° 12", and refuses "essai n°0" and "essai n°
    // 03", because a number has to start with 1 to 9.
    static const QRegularExpression essaiForm(QStringLiteral("^essai n°( ?[1-9][0-9]*)?$"));
    f.expect(essaiForm.match(s.essai).hasMatch(), QStringLiteral("attempt text"), s.essai);
    f.expect(isShown(s.form, QStringLiteral("essai")), QStringLiteral("attempt shown"), s.essai);
}

void cityControlsKeepTheirPlacesAndTexts(const Seen &s, Failures &f)
{
    for (int k = 1; k <= cityCount; ++k) {
        const ormali::City &c = ormali::city(k);
        const CircleShape *circle = dot(s.form, k);
        const TextLabel *name = nameLabel(s.form, k);
        // The checks below read through both pointers, so a missing control is reported and the
        // rest of its city left out.
        if (!circle || !name) {
            f.expect(false, QStringLiteral("city controls"), QStringLiteral("city %1").arg(k));
            continue;
        }
        f.expect(s.colours[k - 1] != u'?', QStringLiteral("dot colour"), circle->objectName());
        f.expect(circle->geometry() ==
                     QRect(c.dotLeft, c.dotTop, ormali::dotWidth, ormali::dotHeight),
                 QStringLiteral("dot place"), circle->objectName());
        f.expect(name->text() == ormali::toQString(c.name), QStringLiteral("name text"),
                 name->objectName());
        f.expect(name->geometry() == QRect(c.labelLeft, c.labelTop, c.labelWidth, nameHeight()),
                 QStringLiteral("name place"), name->objectName());
    }
}

// Once a game has started: a name shows where the program showed its city, in red.
void namesShowOnlyOnRedDots(const Seen &s, Failures &f)
{
    if (!s.started)
        return;
    for (int k = 1; k <= cityCount; ++k) {
        const TextLabel *name = nameLabel(s.form, k);
        if (!name)
            continue;
        const QChar code = s.colours[k - 1];
        // Holds in both directions: a name shown on a blue or lime dot fails, and so does a red
        // dot whose name is hidden.
        f.expect(name->isHidden() == (code != u'r'), QStringLiteral("name shown iff red"),
                 QStringLiteral("%1 %2 on a %3 dot")
                     .arg(name->objectName())
                     .arg(name->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"))
                     .arg(code));
    }
}

void dotsAllEnabledOrAllDisabled(const Seen &s, Failures &f)
{
    f.expect(s.enabledDots == 0 || s.enabledDots == cityCount, QStringLiteral("dots all alike"),
             QStringLiteral("%1 of 53 enabled").arg(s.enabledDots));
}

void handOffsGoOnlyToTheFourTargets(const Seen &s, Failures &f, const QUrl &helpFile)
{
    const QList<QUrl> targets{helpFile, QUrl(ormali::desktop::siteAddress()),
                              QUrl(QStringLiteral("mailto:") + ormali::desktop::authorMail()),
                              QUrl(ormali::desktop::mapHomeAddress())};
    for (const QUrl &u : s.program.opened())
        f.expect(targets.contains(u), QStringLiteral("hand-off target"), u.toString());
}

// A count of 0 means the window was destroyed and 2 that a second one was made. The texts are
// compared with those read when the Checker was made.
void oneAboutWindowWhoseTextsNeverChange(const Seen &s, Failures &f, const QStringList &texts)
{
    int abouts = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        abouts += qobject_cast<TForm2 *>(w) != nullptr;
    f.expect(abouts == 1, QStringLiteral("one About window"), QString::number(abouts));
    f.expect(aboutTexts(s.program.about()) == texts, QStringLiteral("About texts"),
             aboutTexts(s.program.about()).join(QLatin1Char('|')));
}

// The About window's two links are lime, or red once hovered.
void aboutLinksAreLimeOrRed(const Seen &s, Failures &f)
{
    // A label that is missing is passed over here; its text would be gone from aboutTexts(), which
    // oneAboutWindowWhoseTextsNeverChange() compares.
    for (const char *name : {"Label2", "Label8"}) {
        if (const auto *link = s.program.about()->findChild<QLabel *>(QLatin1String(name))) {
            const QColor c = link->palette().color(QPalette::WindowText);
            f.expect(c == ormali::colours::lime || c == ormali::colours::red,
                     QStringLiteral("link colour"),
                     QStringLiteral("%1 %2").arg(QLatin1String(name), c.name()));
        }
    }
}

void noPopupButTheContextMenu(const Seen &s, Failures &f)
{
    QWidget *popup = QApplication::activePopupWidget();
    f.expect(!popup || popup == s.form->popupMenu(), QStringLiteral("menu"),
             popup ? popup->objectName() : QString());
}

// ---- Before the first game

void beforeTheFirstGameTheWindowStaysAsItOpened(const Seen &s, Failures &f)
{
    const ormali::Game &game = s.game;
    f.expect(s.rang == 0 || s.rang == 1, QStringLiteral("rank before a game"),
             QString::number(s.rang));
    f.expect(game.nb_erreurs == 0 && game.nb_reussis == 0, QStringLiteral("counts before a game"),
             QStringLiteral("%1 errors, %2 correct").arg(game.nb_erreurs).arg(game.nb_reussis));
    f.expect(s.colours == QString(cityCount, u'b') && s.enabledDots == cityCount,
             QStringLiteral("dots before a game"), s.colours);
    // The rule here is the reverse of the one in a game: all 53 names show although every dot is
    // blue.
    const QString shownNames = names(s.form);
    for (int k = 1; k <= cityCount; ++k)
        f.expect(shownNames[k - 1] == u'1', QStringLiteral("names before a game"),
                 ormali::toQString(ormali::labelName(k)));
    for (const char *name : {"question", "pays_a_voir", "Label1", "Nbrerreur", "messageerreur",
                             "nbrreussi", "messagereussi"})
        f.expect(!isShown(s.form, QLatin1String(name)), QStringLiteral("hidden before a game"),
                 QLatin1String(name));
    f.expect(!isEnabled(s.form, QStringLiteral("boutonPasse")) &&
                 !isEnabled(s.form, QStringLiteral("boutonVoir")),
             QStringLiteral("buttons before a game"), QString());
    f.expect(s.essai == QStringLiteral("essai n°"), QStringLiteral("attempt before a game"),
             s.essai);
    f.expect(s.q == QLatin1String("Europe") && s.box.isEmpty(),
             QStringLiteral("texts before a game"), s.q + QLatin1Char('|') + s.box);
}

// ---- Once a game has started

// Whether the order is one the rules can read at any rank.
bool orderIsAPermutation(const Seen &s, Failures &f)
{
    std::array<int, cityCount + 1> seen{};
    bool permutation = true;
    for (int r = 1; r <= cityCount; ++r) {
        const int c = s.game.ordre[std::size_t(r)];
        // The range tests come first and keep an odd value from indexing past the array. seen[c]++
        // gives 0 when a city is first met and more the second time, so city 7 standing at two
        // ranks makes permutation false.
        if (c < 1 || c > cityCount || seen[std::size_t(c)]++)
            permutation = false;
    }
    f.expect(permutation, QStringLiteral("order"), QStringLiteral("not a permutation of 1..53"));
    return permutation;
}

void rankCountsFromOneInAGame(const Seen &s, Failures &f)
{
    f.expect(s.rang >= 1, QStringLiteral("rank in a game"), QString::number(s.rang));
}

void questionTableHoldsTheCatalogue(const Seen &s, Failures &f)
{
    for (int k = 1; k <= cityCount; ++k)
        f.expect(s.game.questions[std::size_t(k)] == ormali::city(k).question,
                 QStringLiteral("question table"), QString::number(k));
}

// Where a game stands, for the invariants that follow; they need a permutation and a rank in
// range.
struct Stage
{
    // A game is over at rank 54, or at rank 53 once the yellow box reads "Fin"; rank 53 with a
    // city in the box is still the last question. revealedToTheEnd reads walk, so walk has to be
    // declared before it.
    explicit Stage(const Seen &s)
        : walk(!s.questionShown),
          over(s.rang == 54 || (s.rang == 53 && s.box == QLatin1String("Fin"))),
          revealedToTheEnd(s.rang == 54 && walk)
    {
    }
    const bool walk; // the reveal walk hides the question
    const bool over;
    const bool revealedToTheEnd;
};

void hintShowsWithTheQuestion(const Seen &s, Failures &f)
{
    f.expect(isShown(s.form, QStringLiteral("Label1")) == s.questionShown,
             QStringLiteral("hint with question"), QString());
}

// Holds in both directions: dots still enabled in the walk fail, and so do dots disabled while a
// question is open.
void dotsDisabledOnlyInTheWalkOrAtTheEnd(const Seen &s, const Stage &g, Failures &f)
{
    f.expect(
        (s.enabledDots == 0) == (g.walk || g.over), QStringLiteral("dots disabled iff walk or end"),
        QStringLiteral("%1 enabled, walk %2, over %3").arg(s.enabledDots).arg(g.walk).arg(g.over));
}

// With nb_reussis 9 and nb_erreurs 4, the board must have 9 lime and 4 red dots, which leaves 40
// blue.
void limeAndRedDotsMatchTheCounts(const Seen &s, Failures &f)
{
    const qsizetype lime = s.colours.count(u'g'), red = s.colours.count(u'r');
    f.expect(lime == s.game.nb_reussis, QStringLiteral("lime dots"),
             QStringLiteral("%1 lime, nb_reussis %2").arg(lime).arg(s.game.nb_reussis));
    f.expect(red == s.game.nb_erreurs, QStringLiteral("red dots"),
             QStringLiteral("%1 red, nb_erreurs %2").arg(red).arg(s.game.nb_erreurs));
}

void countersShowTheCounts(const Seen &s, Failures &f)
{
    const QString errors = text(s.form, QStringLiteral("Nbrerreur"));
    const QString correct = text(s.form, QStringLiteral("nbrreussi"));
    f.expect(errors == QString::number(s.game.nb_erreurs), QStringLiteral("error label"), errors);
    f.expect(correct == QString::number(s.game.nb_reussis), QStringLiteral("correct label"),
             correct);
    for (const char *name : {"Nbrerreur", "messageerreur", "nbrreussi", "messagereussi"})
        f.expect(isShown(s.form, QLatin1String(name)), QStringLiteral("counters shown"),
                 QLatin1String(name));
}

// Cities not reached yet are blue; so is the one asked, until the end.
void citiesAheadAreBlue(const Seen &s, const Stage &g, Failures &f)
{
    // Nothing is looked at when the rank is 54. At rank 53 with the game over, the last city may
    // be red as well as blue, because the rank has not moved past it.
    for (int r = s.rang; r <= cityCount; ++r) {
        const int c = s.game.ordre[std::size_t(r)];
        const QChar code = s.colours[c - 1];
        const bool ok = code == u'b' || (g.over && r == cityCount && code == u'r');
        f.expect(
            ok, QStringLiteral("cities ahead are blue"),
            QStringLiteral("rank %1 city %2 is %3 at rank %4").arg(r).arg(c).arg(code).arg(s.rang));
    }
}

// The question and the yellow box name the city asked; at the end, the end's texts.
void questionAndBoxNameTheAskedCity(const Seen &s, const Stage &g, Failures &f)
{
    // There are three cases. While the game goes on, both texts name the city at the rank, which
    // is at most 53 since 54 is over. After a walk to the end the hidden question reads "Fin" and
    // the box is hidden too. After any other end the question says the game is finished and the
    // box reads "Fin".
    const bool boxShown = isShown(s.form, QStringLiteral("pays_a_voir"));
    if (!g.over) {
        const QString asked = question(s.game.ordre[std::size_t(s.rang)]);
        f.expect(s.q == QStringLiteral("Où est ") + asked, QStringLiteral("question text"), s.q);
        f.expect(s.box == asked, QStringLiteral("yellow box"), s.box);
        f.expect(boxShown, QStringLiteral("yellow box shown"), QString());
    } else if (g.revealedToTheEnd) {
        f.expect(s.q == QLatin1String("Fin"), QStringLiteral("question text"), s.q);
        f.expect(!boxShown, QStringLiteral("yellow box hidden"), s.box);
    } else {
        f.expect(s.q == QStringLiteral("Le jeu est terminé."), QStringLiteral("question text"),
                 s.q);
        f.expect(s.box == QLatin1String("Fin") && boxShown, QStringLiteral("yellow box"), s.box);
    }
}

void passOfferedUntilTheEnd(const Seen &s, const Stage &g, Failures &f)
{
    const bool pass = isEnabled(s.form, QStringLiteral("boutonPasse"));
    f.expect(pass == !g.over, QStringLiteral("pass button"),
             QStringLiteral("enabled %1, over %2").arg(pass).arg(g.over));
}

void revealOfferedAtTheFirstRankAndInTheWalk(const Seen &s, const Stage &g, Failures &f)
{
    const bool reveal = isEnabled(s.form, QStringLiteral("boutonVoir"));
    // The reveal can be begun only at rank 1 and then goes on: at rank 5 the button must be
    // enabled in the walk and disabled while a question is shown.
    const bool offered = !g.over && (s.rang == 1 || g.walk);
    f.expect(reveal == offered, QStringLiteral("reveal button"),
             QStringLiteral("enabled %1, rank %2, walk %3, over %4")
                 .arg(reveal)
                 .arg(s.rang)
                 .arg(g.walk)
                 .arg(g.over));
}

} // namespace

// The program must be freshly started: the About texts and the snapshot read here are what the
// later calls compare with.
Checker::Checker(const Program &program)
    : m_helpFile(ormali::desktop::helpFile()), m_aboutTexts(aboutTexts(program.about()))
{
    m_last = snapshot(program);
}

Checker::Snapshot Checker::snapshot(const Program &program) const
{
    const TForm1 *form = program.form();
    const ormali::Game &game = const_cast<TForm1 *>(form)->game();
    Snapshot s;
    s.restarts = program.restarts();
    s.rang = game.rang;
    s.erreurs = game.nb_erreurs;
    s.reussis = game.nb_reussis;
    s.essais = game.nb_essais;
    s.opened = int(program.opened().size());
    s.colours = dots(form);
    return s;
}

// Reads the program once into Seen and runs the invariants on it without touching m_last, which
// belongs to checkStep(). The checks split at the first game: before it the window must be as it
// opened, after it the order, counts, colours and texts are held against each other.
QStringList Checker::check(const Program &program) const
{
    const Seen s(program);
    Failures f;
    rankInRange(s, f);
    startButtonReadsCommencerOrRecommencer(s, f);
    textsTheRulesNeverWriteStayAsLaidOut(s, f);
    startCloseAndAboutStayEnabled(s, f);
    windowKeepsItsSize(s, f);
    attemptLabelShowsEssaiAndANumber(s, f);
    cityControlsKeepTheirPlacesAndTexts(s, f);
    namesShowOnlyOnRedDots(s, f);
    dotsAllEnabledOrAllDisabled(s, f);
    handOffsGoOnlyToTheFourTargets(s, f, m_helpFile);
    oneAboutWindowWhoseTextsNeverChange(s, f, m_aboutTexts);
    aboutLinksAreLimeOrRed(s, f);
    noPopupButTheContextMenu(s, f);
    if (!s.started) {
        beforeTheFirstGameTheWindowStaysAsItOpened(s, f);
        return f.list();
    }
    const bool permutation = orderIsAPermutation(s, f);
    rankCountsFromOneInAGame(s, f);
    questionTableHoldsTheCatalogue(s, f);
    // A city of 0 in the order would become index -1 in the colours, so the failures found so far
    // go back instead.
    if (!permutation || s.rang < 1 || s.rang > 54)
        return f.list(); // what follows reads the order at the rank
    const Stage g(s);
    hintShowsWithTheQuestion(s, f);
    dotsDisabledOnlyInTheWalkOrAtTheEnd(s, g, f);
    limeAndRedDotsMatchTheCounts(s, f);
    countersShowTheCounts(s, f);
    citiesAheadAreBlue(s, g, f);
    questionAndBoxNameTheAskedCity(s, g, f);
    passOfferedUntilTheEnd(s, g, f);
    revealOfferedAtTheFirstRankAndInTheWalk(s, g, f);
    return f.list();
}

// Compares the state after the event with the one kept in m_last, then replaces that. It has to be
// called once for each event: if one were left out, two steps would be judged as one, and the
// limits on rank and hand-offs could fail without cause.
QStringList Checker::checkStep(const Program &program, const Event &event, bool focusWasAbout)
{
    Failures f;
    const Snapshot now = snapshot(program);
    // A reference, not a copy: m_last must keep its old value until the last comparison is done,
    // which is why it is set at the end.
    const Snapshot &was = m_last;
    // A new game puts rank, counts and colours back, so an event that restarts is exempt from the
    // comparisons within a game; its hand-offs are still counted.
    const bool restarted = now.restarts != was.restarts;
    if (!restarted) {
        // Within a game nothing goes back: not the rank, the counts, nor a dot once coloured.
        f.expect(now.rang >= was.rang || (was.rang <= 1 && now.rang <= 1),
                 QStringLiteral("rank goes forward"),
                 QStringLiteral("%1 to %2").arg(was.rang).arg(now.rang));
        f.expect(now.erreurs >= was.erreurs && now.reussis >= was.reussis,
                 QStringLiteral("counts go up"), QString());
        for (int k = 0; k < cityCount; ++k)
            f.expect(was.colours[k] == u'b' || now.colours[k] == was.colours[k],
                     QStringLiteral("colours stay"),
                     QStringLiteral("city %1 from %2 to %3")
                         .arg(k + 1)
                         .arg(was.colours[k])
                         .arg(now.colours[k]));
        // One event answers at most twice (a double-click gives two releases).
        f.expect(now.rang - was.rang <= 2, QStringLiteral("one step per answer"),
                 QStringLiteral("%1 to %2").arg(was.rang).arg(now.rang));
    }
    // A single event opens one target at most: a double-click on a link opens it once.
    f.expect(now.opened - was.opened <= 1, QStringLiteral("one hand-off per event"),
             QString::number(now.opened - was.opened));
    // Coming back from the About window starts the attempts again; from another program not.
    if (event.kind == Event::Activate && event.where == Event::Main &&
        QGuiApplication::focusWindow() == program.form()->windowHandle()) {
        // focusWasAbout was taken by run() before the event was played; by now the focus is
        // already on the main window.
        if (focusWasAbout)
            f.expect(now.essais == 0, QStringLiteral("activation from About"),
                     QString::number(now.essais));
        else
            f.expect(now.essais == was.essais, QStringLiteral("activation from elsewhere"),
                     QStringLiteral("%1 to %2").arg(was.essais).arg(now.essais));
    }
    m_last = now;
    return f.list();
}

// ---- Monkey ---------------------------------------------------------------------------------

Monkey::Monkey() : m_pixmapCacheLimit(QPixmapCache::cacheLimit())
{
    previousHandler = qInstallMessageHandler(recordWarnings);
    // Qt's style caches the pixmaps of each button under a text key that holds the button's
    // palette, and every run of the program makes palettes of its own. Qt 6.4 keeps the key of
    // every pixmap its cache ever held: neither clear() nor eviction frees it. Within one run
    // the keys are few and fixed; over the thousands of runs of a soak in this one process, the
    // keys of the runs that ended would pile up (about 7 KiB a run) and hide what the program
    // itself does with memory. Without the cache the style draws the same pixmaps afresh.
    QPixmapCache::setCacheLimit(0);
}

Monkey::~Monkey()
{
    QPixmapCache::setCacheLimit(m_pixmapCacheLimit);
    qInstallMessageHandler(previousHandler);
}

// Sends one mouse event into Qt as if from the window system, with m_time as its time stamp; Qt
// tells double-clicks by that stamp and not by the real clock. It also moves m_pointer, from which
// the next drag starts.
void Monkey::mouse(QWindow *window, QPoint pos, Qt::MouseButtons buttons, Qt::MouseButton button,
                   int type, Qt::KeyboardModifiers modifiers)
{
    m_pointer = pos;
    qt_handleMouseEvent(window, pos, window->mapToGlobal(pos), buttons, button, QEvent::Type(type),
                        modifiers, m_time);
}

// Turns an event's place into coordinates of window. The asked city is looked up only now, so a
// recorded event still hits the right dot after shrink() has removed events before it.
QPoint Monkey::resolve(Program &program, const Event &e, QWindow *window) const
{
    if (e.aim == Event::AtAsked && window == program.form()->windowHandle()) {
        const ormali::Game &game = program.form()->game();
        // Rank 0 before a game and rank 54 after one ask no city, so city 1 is clicked instead.
        // The value from the order is tested too, because a faulty order is for the Checker to
        // report and must not break this lookup.
        const int c =
            game.rang >= 1 && game.rang <= cityCount ? game.ordre[std::size_t(game.rang)] : 1;
        const int k = c >= 1 && c <= cityCount ? c : 1;
        return QPoint(ormali::city(k).dotLeft, ormali::city(k).dotTop) + e.pos;
    }
    if (e.aim == Event::AtMenuItem) {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            if (!menu->actions().isEmpty()) {
                const QRect item = menu->actionGeometry(menu->actions().constFirst());
                // The mouse event goes to window and not to the menu, so the centre of the menu's
                // first item is taken through screen coordinates into window's own; it may lie
                // outside window.
                return window->mapFromGlobal(menu->mapToGlobal(item.center()));
            }
        }
    }
    return e.pos;
}

// Plays one event as a desktop would deliver it: keys to the focus, mouse events to the window
// aimed at or holding the mouse. An event that makes no sense now, such as the release of a button
// that is not down, sends nothing, so the lists that shrink() cuts can still be played.
void Monkey::play(Program &program, const Event &e)
{
    QWindow *mainWindow = program.form()->windowHandle();
    // Null while the About window is hidden: mouse events for it then go to the main window, and
    // activating it does nothing.
    QWindow *aboutWindow = program.about()->isVisible() ? program.about()->windowHandle() : nullptr;

    if (e.kind == Event::Activate) {
        if (e.where == Event::Main)
            program.form()->activateWindow();
        else if (e.where == Event::About && aboutWindow)
            program.about()->activateWindow();
        else if (e.where == Event::Elsewhere) {
            program.elsewhere()->show();
            program.elsewhere()->requestActivate();
        }
        // Focus changes arrive as events; without this, checkStep() could still see the old focus
        // window.
        QCoreApplication::processEvents();
        return;
    }
    if (e.kind == Event::Key) {
        // Keys go to the window that has the focus; with none, to nobody.
        QWindow *focus = QGuiApplication::focusWindow();
        if (focus && focus != program.elsewhere())
            QTest::keyClick(focus, Qt::Key(e.key), e.modifiers);
        QCoreApplication::processEvents();
        return;
    }

    // While a button is held, the window that got its press gets every mouse event.
    QWindow *window = m_held && m_grab                         ? m_grab.data()
                      : e.where == Event::About && aboutWindow ? aboutWindow
                                                               : mainWindow;
    const QPoint pos = resolve(program, e, window);
    m_time += 1000; // far apart: only DoubleClick makes a double-click
    const Qt::KeyboardModifiers none;
    switch (e.kind) {
    case Event::Press:
        if (m_held & e.button)
            break;
        m_held |= e.button;
        m_grab = window;
        mouse(window, pos, m_held, e.button, QEvent::MouseButtonPress, none);
        break;
    case Event::Release:
        if (!(m_held & e.button))
            break;
        // The button leaves m_held before the event is sent, because a release reports only the
        // buttons still down, while a press reports its own among them. m_grab may stay set: it
        // counts only while m_held is not empty.
        m_held &= ~e.button;
        mouse(window, pos, m_held, e.button, QEvent::MouseButtonRelease, none);
        break;
    case Event::Click:
    case Event::DoubleClick: {
        if (m_held & e.button)
            break;
        const int clicks = e.kind == Event::Click ? 1 : 2;
        // The second press comes 40 ms after the first, within Qt's usual double-click interval of
        // 400 ms; the step of 1000 above keeps separate events out of it.
        for (int i = 0; i < clicks; ++i) {
            mouse(window, pos, m_held | e.button, e.button, QEvent::MouseButtonPress, none);
            m_time += 20;
            mouse(window, pos, m_held, e.button, QEvent::MouseButtonRelease, none);
            m_time += 20;
            if (!window) // the window went away with the first click
                break;
        }
        break;
    }
    case Event::Drag: {
        // Across whatever lies between the last place of the pointer and this one.
        const QPoint from = m_pointer;
        // Four moves, each a quarter of the way: from (0, 0) to (100, 40) they pass (25, 10), (50,
        // 20) and (75, 30). Multiplying before dividing makes the fourth land on pos exactly. from
        // has to be a copy, as mouse() changes m_pointer at each step.
        for (int step = 1; step <= 4; ++step) {
            mouse(window, from + (pos - from) * step / 4, m_held, Qt::NoButton, QEvent::MouseMove,
                  none);
            m_time += 15;
        }
        break;
    }
    default:
        break;
    }
    // The window manager gives the focus to the window that was clicked.
    if ((e.kind == Event::Press || e.kind == Event::Click || e.kind == Event::DoubleClick) &&
        window && window->isVisible() && QGuiApplication::focusWindow() != window &&
        !QApplication::activePopupWidget())
        window->requestActivate();
    // Delivers what the event posted, focus changes included, before run() lets the Checker read
    // the windows.
    QCoreApplication::processEvents();
}

// Plays the events on a fresh program and returns the first failure with the index of its event,
// or std::nullopt when all pass. An index of -1 means a fault before the first event. The counts
// of programs, games and ended games start again here, so read them before calling shrink(), which
// runs many lists.
std::optional<Failure> Monkey::run(const QList<Event> &events,
                                   const std::function<void(int)> &progress)
{
    m_held = {};
    m_grab = nullptr;
    m_pointer = {};
    m_programs = 1;
    m_games = 0;
    m_ended = 0;
    int gamesBefore = 0; // of the programs that ended
    bool wasOver = false;
    auto isOver = [](const Program &p) {
        const ormali::Game &g = p.form()->game();
        const auto *box = p.form()->findChild<TextLabel *>(QStringLiteral("pays_a_voir"));
        return g.rang == 54 || (g.rang == 53 && box && box->text() == QLatin1String("Fin"));
    };
    auto program = std::make_unique<Program>();
    auto checker = std::make_unique<Checker>(*program);
    QPointer<QWindow> lastFocus;
    if (const QStringList first = checker->check(*program); !first.isEmpty())
        return Failure{-1, first.constFirst()};

    for (int i = 0; i < events.size(); ++i) {
        if (program->form()->isHidden()) {
            // "&Fermer" ended the program; the user starts it again.
            m_held = {};
            m_grab = nullptr;
            // restarts() counts for one program alone: with 3 games in the first and 2 so far in
            // the second, m_games becomes 5.
            gamesBefore += program->restarts();
            wasOver = false;
            // The old program goes before the new one is made: two at once would mean two About
            // windows, which the Checker reports.
            program.reset();
            program = std::make_unique<Program>();
            // The old Checker's snapshot belongs to the program that ended; compared with it, the
            // new one's rank and counts would seem to go back.
            checker = std::make_unique<Checker>(*program);
            lastFocus = nullptr;
            ++m_programs;
        }
        // The program's window that last had the focus; other programs do not count.
        QWindow *focus = QGuiApplication::focusWindow();
        if (focus &&
            (focus == program->form()->windowHandle() || focus == program->about()->windowHandle()))
            lastFocus = focus;
        // Taken before play(), which may move the focus. lastFocus passes over other programs, so
        // going from About to elsewhere and then to the main window still counts as coming from
        // About.
        const bool focusWasAbout = lastFocus && lastFocus == program->about()->windowHandle();
        play(*program, events[i]);
        if (afterEvent)
            afterEvent(*program);
        if (program->form()->isHidden())
            continue; // nothing left to check of a program that ended
        QStringList failures;
        // Warnings go first into the list, so when one comes together with a broken invariant, the
        // Failure names the warning.
        for (const QString &w : std::as_const(warnings()))
            failures << QStringLiteral("warning: ") + w;
        warnings().clear();
        failures += checker->check(*program);
        failures += checker->checkStep(*program, events[i], focusWasAbout);
        if (!failures.isEmpty())
            return Failure{i, failures.constFirst()};
        const bool over = isOver(*program);
        // Counts the step into an ended game and not the events spent there: a game over from
        // event 40 to 45 adds 1, at event 40.
        m_ended += over && !wasOver;
        wasOver = over;
        m_games = gamesBefore + program->restarts();
        if (progress)
            progress(i);
        // Prints a line for each event that passed its checks. It goes out as an info message,
        // which recordWarnings() does not count as a fault.
        if (qEnvironmentVariableIsSet("ORMALI_MONKEY_TRACE")) {
            const auto &g = program->form()->game();
            QWindow *fw = QGuiApplication::focusWindow();
            QWidget *fwid = QApplication::focusWidget();
            qInfo("%d %s | r%d e%d g%d s%d focus %s %s popup %d about %d held %d", i,
                  qPrintable(toText(events[i])), g.rang, g.nb_erreurs, g.nb_reussis, g.nb_essais,
                  fw ? qPrintable(fw->objectName() + fw->title()) : "-",
                  fwid ? qPrintable(fwid->objectName()) : "-",
                  QApplication::activePopupWidget() != nullptr, program->about()->isVisible(),
                  int(m_held));
        }
    }
    return std::nullopt;
}

// Looks for a shorter list that breaks the same invariant and returns it with its own Failure,
// whose index is that of the list's last event. Each trial is a whole run() on a new program.
// budgetMs is tested between runs, so the last run may go past it; when time is up, the shortest
// list found so far is returned. A failure of index -1 gives an empty list.
std::pair<QList<Event>, Failure> Monkey::shrink(QList<Event> events, const Failure &failure,
                                                int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    Failure best = failure;
    events.resize(failure.index + 1); // nothing after the failing event matters
    const QString invariant = failure.invariant();
    // A failure of another invariant does not count: removing events can uncover a different
    // fault, and the list would then end up showing that one.
    auto failsAlike = [&](const QList<Event> &candidate) -> std::optional<Failure> {
        auto f = run(candidate);
        if (f && f->invariant() == invariant)
            return f;
        return std::nullopt;
    };
    // A failure seldom needs more than the last few events: try the shortest tails first.
    for (int tail = 8; tail < events.size() && clock.elapsed() < budgetMs; tail *= 2) {
        // With 100 events, the first tail is events 92 to 99; if it fails at its own index 5,
        // events 92 to 97 are kept. Otherwise tails of 16, 32 and so on follow.
        if (auto f = failsAlike(events.mid(events.size() - tail))) {
            events = events.mid(events.size() - tail, f->index + 1);
            best = *f;
            break;
        }
    }
    // Then remove chunks, halving their size when no chunk of a size can go (delta debugging).
    for (int chunk = int(events.size()) / 2; chunk >= 1 && clock.elapsed() < budgetMs;) {
        bool removed = false;
        // After a removal start stays where it is, since the next events have moved up into the
        // gap; otherwise it moves on by a chunk. Events after the last whole chunk get their turn
        // when the chunk is smaller.
        for (int start = 0; start + chunk <= events.size() && clock.elapsed() < budgetMs;) {
            QList<Event> candidate = events.mid(0, start) + events.mid(start + chunk);
            if (auto f = failsAlike(candidate)) {
                candidate.resize(f->index + 1);
                events = candidate;
                best = *f;
                removed = true;
            } else {
                start += chunk;
            }
        }
        // A size that removed something is tried again, at most at half the new length; one that
        // removed nothing is halved. From 1, halving gives 0 and the loop ends.
        if (!removed)
            chunk /= 2;
        else
            chunk = qMin(chunk, int(events.size()) / 2);
    }
    return {events, best};
}

// The most memory this process has had resident, in KiB; -1 when the status file or its VmHWM line
// cannot be read. It does not fall when memory is freed, so heapInUseKiB() is the one that shows
// whether memory is given back.
long peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLong();
    return -1;
}

// Memory allocated and not yet freed, in whole KiB, so 2047 bytes count as 1.
long heapInUseKiB()
{
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer brings its own allocator, which mallinfo2() knows nothing of, so that
    // allocator is asked itself.
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts the bytes in use in malloc's arenas; hblkhd adds the large blocks taken
    // straight from mmap(), which uordblks leaves out.
    return long((info.uordblks + info.hblkhd) / 1024);
#endif
}

} // namespace monkey
