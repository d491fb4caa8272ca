// The main window's input rules without a window: what each key does (keys::decode), which Latin
// letter a key stands for (keys::keyLetter, which the About window's "&Retour" uses too),
// whether a press repeats a held key (keys::RepeatDetector), where Tab takes the focus
// (keys::nextFocus), and which control a mouse release belongs to (MouseRouter).
// The window tests (tst_mainwindow) check the same rules through the real window.
#include "keydecoder.h"
#include "keyletter.h"
#include "mouserouter.h"
#include "windowsystem.h"

#include <QTest>

using namespace ormali::keys;

Q_DECLARE_METATYPE(ormali::keys::Action)

namespace ormali::keys {

// The action's name in a failure's message.
char *toString(Action action)
{
    static const char *const names[] = {"NotHandled",   "Swallow",    "Help",
                                        "ContextMenu",  "FocusNext",  "FocusPrevious",
                                        "ClickFocused", "ClickButton"};
    return qstrdup(names[int(action)]);
}

} // namespace ormali::keys

namespace {

// The five buttons in tab order, one character each ("cpvfa"): an enabled button by its
// letter, upper case when it has the focus; a disabled one as '-', or '_' when it has the focus.
// "C--fa" is the window before a game, the focus on "&Commencer". The accelerators are those of
// the window: C, P, V, F, and none for "à propos...".
Buttons buttonsFrom(const QString &state)
{
    Buttons b;
    b.letters = {'C', 'P', 'V', 'F', 0};
    for (int i = 0; i < buttonCount; ++i) {
        const QChar c = state[i];
        b.enabled[std::size_t(i)] = c != u'-' && c != u'_';
        if (c.isUpper() || c == u'_')
            b.focused = i;
    }
    return b;
}

} // namespace

class tst_Input : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void latinLetters();
    void keyLetters_data();
    void keyLetters();
    void repeats_data();
    void repeats();
    void tabOrder_data();
    void tabOrder();
    void mouseRouting_data();
    void mouseRouting();
};

namespace {

// One key and what it must do. Rows name only what differs from the defaults.
struct KeyRow
{
    const char *name = "";
    int key = 0;
    Qt::KeyboardModifiers modifiers = {};
    // The buttons as buttonsFrom() reads them; with no upper case nor '_', the window itself
    // has the focus.
    QString buttons;
    Action action = Action::NotHandled;
    int button = -1; // ClickButton: the button clicked, in tab order
    bool beforeShortcuts = false;
    int letter = -1; // the Latin letter the key stands for; -1: its own (latinLetter)
    bool autoRepeat = false;
};

} // namespace

Q_DECLARE_METATYPE(KeyRow)

void tst_Input::keys_data()
{
    QTest::addColumn<KeyRow>("row");

    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                                alt = Qt::AltModifier, meta = Qt::MetaModifier,
                                keypad = Qt::KeypadModifier;
    const QString start = QStringLiteral("C--fa"); // before a game, on "&Commencer"
    const QString game = QStringLiteral("cpvfa");  // in a game, the focus on the window
    using A = Action;
    const KeyRow rows[] = {
        {.name = "F1 on a button",
         .key = Qt::Key_F1,
         .buttons = start,
         .action = A::Help,
         .beforeShortcuts = true},
        {.name = "F1 on the window",
         .key = Qt::Key_F1,
         .buttons = game,
         .action = A::Help,
         .beforeShortcuts = true},
        {.name = "Shift+F1", .key = Qt::Key_F1, .modifiers = shift, .buttons = start},
        {.name = "Ctrl+F1", .key = Qt::Key_F1, .modifiers = ctrl, .buttons = start},
        {.name = "Alt+F1", .key = Qt::Key_F1, .modifiers = alt, .buttons = game},
        {.name = "auto-repeated F1 opens nothing",
         .key = Qt::Key_F1,
         .buttons = start,
         .action = A::Swallow,
         .beforeShortcuts = true,
         .autoRepeat = true},
        {.name = "auto-repeated F1 on the window",
         .key = Qt::Key_F1,
         .buttons = game,
         .action = A::Swallow,
         .beforeShortcuts = true,
         .autoRepeat = true},
        {.name = "auto-repeated Shift+F1 stays Qt's",
         .key = Qt::Key_F1,
         .modifiers = shift,
         .buttons = start,
         .autoRepeat = true},
        {.name = "menu key on a button",
         .key = Qt::Key_Menu,
         .buttons = start,
         .action = A::ContextMenu},
        {.name = "menu key on the window",
         .key = Qt::Key_Menu,
         .buttons = game,
         .action = A::ContextMenu},

        {.name = "Tab", .key = Qt::Key_Tab, .buttons = start, .action = A::FocusNext},
        {.name = "Tab from the window",
         .key = Qt::Key_Tab,
         .buttons = game,
         .action = A::FocusNext},
        {.name = "Shift+Tab as Tab with Shift",
         .key = Qt::Key_Tab,
         .modifiers = shift,
         .buttons = start,
         .action = A::FocusPrevious},
        {.name = "Shift+Tab as Backtab",
         .key = Qt::Key_Backtab,
         .modifiers = shift,
         .buttons = start,
         .action = A::FocusPrevious},
        {.name = "Ctrl+Tab", .key = Qt::Key_Tab, .modifiers = ctrl, .buttons = start},
        {.name = "Alt+Tab", .key = Qt::Key_Tab, .modifiers = alt, .buttons = start},
        {.name = "Meta+Tab", .key = Qt::Key_Tab, .modifiers = meta, .buttons = start},
        {.name = "Alt+Shift+Tab",
         .key = Qt::Key_Backtab,
         .modifiers = alt | shift,
         .buttons = start},
        {.name = "Right on a button",
         .key = Qt::Key_Right,
         .buttons = start,
         .action = A::FocusNext},
        {.name = "Down on a button", .key = Qt::Key_Down, .buttons = start, .action = A::FocusNext},
        {.name = "Left on a button",
         .key = Qt::Key_Left,
         .buttons = start,
         .action = A::FocusPrevious},
        {.name = "Up on a button", .key = Qt::Key_Up, .buttons = start, .action = A::FocusPrevious},
        {.name = "Right on the window",
         .key = Qt::Key_Right,
         .buttons = game,
         .action = A::Swallow},
        {.name = "Up on the window", .key = Qt::Key_Up, .buttons = game, .action = A::Swallow},

        {.name = "Return on a button",
         .key = Qt::Key_Return,
         .buttons = start,
         .action = A::ClickFocused},
        {.name = "Enter of the keypad on a button",
         .key = Qt::Key_Enter,
         .modifiers = keypad,
         .buttons = start,
         .action = A::ClickFocused},
        {.name = "Return on the window",
         .key = Qt::Key_Return,
         .buttons = game,
         .action = A::Swallow},
        {.name = "Return on a disabled button",
         .key = Qt::Key_Return,
         .buttons = "c_vfa",
         .action = A::Swallow},
        {.name = "Space on a button is the button's", .key = Qt::Key_Space, .buttons = start},
        {.name = "Space on the window",
         .key = Qt::Key_Space,
         .buttons = game,
         .action = A::Swallow},

        {.name = "C alone",
         .key = Qt::Key_C,
         .buttons = start,
         .action = A::ClickButton,
         .button = 0,
         .beforeShortcuts = true},
        {.name = "Alt+C",
         .key = Qt::Key_C,
         .modifiers = alt,
         .buttons = start,
         .action = A::ClickButton,
         .button = 0,
         .beforeShortcuts = true},
        {.name = "Shift+C",
         .key = Qt::Key_C,
         .modifiers = shift,
         .buttons = start,
         .action = A::ClickButton,
         .button = 0,
         .beforeShortcuts = true},
        {.name = "Ctrl+C", .key = Qt::Key_C, .modifiers = ctrl, .buttons = start},
        {.name = "Meta+C", .key = Qt::Key_C, .modifiers = meta, .buttons = start},
        {.name = "P of a disabled button is taken and ignored",
         .key = Qt::Key_P,
         .buttons = start,
         .action = A::Swallow,
         .beforeShortcuts = true},
        {.name = "Alt+P in a game",
         .key = Qt::Key_P,
         .modifiers = alt,
         .buttons = game,
         .action = A::ClickButton,
         .button = 1,
         .beforeShortcuts = true},
        {.name = "V from the window",
         .key = Qt::Key_V,
         .buttons = game,
         .action = A::ClickButton,
         .button = 2,
         .beforeShortcuts = true},
        {.name = "F on a button",
         .key = Qt::Key_F,
         .buttons = start,
         .action = A::ClickButton,
         .button = 3,
         .beforeShortcuts = true},
        {.name = "a letter of no button", .key = Qt::Key_X, .buttons = game},
        {.name = "a digit", .key = Qt::Key_1, .buttons = game},
        {.name = "a key of another script standing for C",
         .key = 0x0441,
         .buttons = start,
         .action = A::ClickButton,
         .button = 0,
         .beforeShortcuts = true,
         .letter = 'C'},
        {.name = "Alt and a key of another script standing for C",
         .key = 0x0421,
         .modifiers = alt,
         .buttons = start,
         .action = A::ClickButton,
         .button = 0,
         .beforeShortcuts = true,
         .letter = 'C'},
        {.name = "held C clicks again",
         .key = Qt::Key_C,
         .buttons = start,
         .action = A::ClickButton,
         .button = 0,
         .beforeShortcuts = true,
         .autoRepeat = true},
        {.name = "held P passes again",
         .key = Qt::Key_P,
         .buttons = game,
         .action = A::ClickButton,
         .button = 1,
         .beforeShortcuts = true,
         .autoRepeat = true},
        {.name = "held Return clicks again",
         .key = Qt::Key_Return,
         .buttons = start,
         .action = A::ClickFocused,
         .autoRepeat = true},
        {.name = "a Latin key standing for no letter",
         .key = Qt::Key_C,
         .buttons = start,
         .letter = 0},
    };
    for (const KeyRow &row : rows)
        QTest::newRow(row.name) << row;
}

void tst_Input::keys()
{
    // Catches a key rule broken in the one place that decides them: an accelerator that needs
    // Alt or fires with Ctrl or on a disabled button, F1 with modifiers, arrows or Enter acting
    // on the window itself, Tab with Ctrl or Alt, or a letter matched by its key code instead
    // of the letter it stands for.
    QFETCH(KeyRow, row);
    const Key k{.key = row.key,
                .modifiers = row.modifiers,
                .letter = row.letter < 0 ? latinLetter(row.key) : char(row.letter),
                .autoRepeat = row.autoRepeat};
    const Decision d = decode(k, buttonsFrom(row.buttons));
    QCOMPARE(d.action, row.action);
    QCOMPARE(d.button, row.button);
    QCOMPARE(d.beforeShortcuts, row.beforeShortcuts);
}

void tst_Input::latinLetters()
{
    // Catches letters off by one at either end of the alphabet, or a non-letter key taken for
    // one.
    QCOMPARE(latinLetter(Qt::Key_A), 'A');
    QCOMPARE(latinLetter(Qt::Key_Z), 'Z');
    QCOMPARE(latinLetter(Qt::Key_C), 'C');
    for (int key : {int(Qt::Key_At), int(Qt::Key_BracketLeft), int(Qt::Key_0), int(Qt::Key_F1),
                    0x0441, int(Qt::Key_Space)})
        QCOMPARE(latinLetter(key), char(0));
}

void tst_Input::keyLetters_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("scanCode"); // the X/xkb key code where the platform gives one
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QChar>("letter"); // u'-': none
    const QString x11 = QStringLiteral("xcb"), wayland = QStringLiteral("wayland");
    auto row = [](const char *name, int key, int scanCode, const QString &platform, char letter) {
        QTest::newRow(name) << key << scanCode << platform << QChar::fromLatin1(letter);
    };
    // The keys of C, P, V, F and R on a US keyboard are 54, 33, 55, 41 and 27.
    row("C on a US keyboard", Qt::Key_C, 54, x11, 'C');
    row("Russian С on the key of C", 0x0421, 54, x11, 'C');
    row("Russian З on the key of P", 0x0417, 33, x11, 'P');
    row("Russian М on the key of V", 0x041c, 55, x11, 'V');
    row("Russian А on the key of F", 0x0410, 41, x11, 'F');
    row("Russian К on the key of R", 0x041a, 27, x11, 'R');
    row("Greek Ψ on the key of C, Wayland", 0x03a8, 54, wayland, 'C');
    row("Greek Π on the key of P, wayland-egl", 0x03a0, 33, QStringLiteral("wayland-egl"), 'P');
    row("Hebrew ב on the key of C", 0x05d1, 54, x11, 'C');
    row("Hebrew ר on the key of R", 0x05e8, 27, x11, 'R');
    row("Hebrew slash on the key of Q", Qt::Key_Slash, 24, x11, 'Q');
    row("French A on the key of Q keeps its own", Qt::Key_A, 24, x11, 'A');
    row("French Q on the key of A keeps its own", Qt::Key_Q, 38, x11, 'Q');
    row("French M beside L keeps its own", Qt::Key_M, 47, x11, 'M');
    row("French comma on the key of M", Qt::Key_Comma, 58, x11, 'M');
    row("first of the top row", 0x0419, 24, x11, 'Q');
    row("last of the top row", 0x0417, 33, x11, 'P');
    row("first of the middle row", 0x0424, 38, x11, 'A');
    row("last of the middle row", 0x0414, 46, x11, 'L');
    row("first of the bottom row", 0x042f, 52, x11, 'Z');
    row("last of the bottom row", 0x042c, 58, x11, 'M');
    row("Russian Х beside P is no letter", 0x0425, 34, x11, '-');
    row("Russian Ж beside L is no letter", 0x0416, 47, x11, '-');
    row("Russian Б beside M is no letter", 0x0411, 59, x11, '-');
    row("the code before Q's (Tab) is no letter", 0x0430, 23, x11, '-');
    row("the code before A's (Ctrl) is no letter", 0x0430, 37, x11, '-');
    row("the code before Z's (backslash) is no letter", 0x0430, 51, x11, '-');
    row("F1 is no letter", Qt::Key_F1, 67, x11, '-');
    row("no scan code", 0x0421, 0, x11, '-');
    row("the offscreen platform has no key codes", 0x0421, 54, QStringLiteral("offscreen"), '-');
    row("Windows scan codes are not X key codes", 0x0421, 46, QStringLiteral("windows"), '-');
}

void tst_Input::keyLetters()
{
    // Catches accelerators that need a Latin layout: a letter of another script not mapped to
    // the key's US letter, a table off by one key at the end of a row, a French keyboard's own
    // letters replaced by the US ones of their keys, or a scan code read as an X key code on a
    // platform where it is not one.
    QFETCH(int, key);
    QFETCH(int, scanCode);
    QFETCH(QString, platform);
    QFETCH(QChar, letter);
    const char got = keyLetter(key, std::uint32_t(scanCode),
                               ormali::isX11(platform) || ormali::isWayland(platform));
    QCOMPARE(QChar::fromLatin1(got ? got : '-'), letter);
}

void tst_Input::repeats_data()
{
    // Key events "press|release CODE@TIME", a "*" after the time when Qt marks the event as a
    // repeat; CODE is the scan code, 0 for none (events sent by the program or by tests).
    QTest::addColumn<QString>("events");
    // For each press: "new" or "repeat".
    QTest::addColumn<QString>("presses");
    QTest::newRow("presses and releases at their own times")
        << "press 67@100; release 67@180; press 67@400; release 67@470"
        << "new new";
    QTest::newRow("X's repeats, unmarked: a release and a press at one time")
        << "press 67@100; release 67@760; press 67@760; release 67@800; press 67@800; "
           "release 67@900"
        << "new repeat repeat";
    QTest::newRow("X's repeats, some marked by Qt")
        << "press 67@100; release 67@760*; press 67@760*; release 67@800; press 67@800"
        << "new repeat repeat";
    QTest::newRow("the release of another key at the same time")
        << "press 67@100; release 36@500; press 67@500"
        << "new new";
    QTest::newRow("another key pressed at the time of a release")
        << "press 67@100; release 67@500; press 36@500"
        << "new new";
    QTest::newRow("a press long after the last repeat")
        << "press 67@100; release 67@760; press 67@760; release 67@790; press 67@2000"
        << "new repeat new";
    QTest::newRow("without scan codes, Qt's mark alone")
        << "press 0@5; release 0@5; press 0@5; release 0@5*; press 0@5*"
        << "new new repeat";
}

void tst_Input::repeats()
{
    // Catches held keys taken for new presses where Qt leaves the X server's repeats unmarked
    // (F1 held for five seconds handed the help over 109 times), Qt's own mark ignored, and new
    // presses taken for repeats: another key, another time, or events without a scan code.
    QFETCH(QString, events);
    QFETCH(QString, presses);
    RepeatDetector detector;
    QStringList got;
    for (const QString &step : events.split(u';')) {
        const QStringList w = step.trimmed().split(u' ');
        QCOMPARE(w.size(), 2);
        const QStringList at = w[1].split(u'@');
        const RepeatDetector::Event e{.scanCode = at[0].toUInt(),
                                      .time = QString(at[1]).remove(u'*').toULongLong(),
                                      .autoRepeat = at[1].endsWith(u'*')};
        if (w[0] == u"press")
            got << (detector.isRepeat(e) ? QStringLiteral("repeat") : QStringLiteral("new"));
        else
            detector.released(e);
    }
    QCOMPARE(got.join(u' '), presses);
}

void tst_Input::tabOrder_data()
{
    QTest::addColumn<QString>("enabled"); // the five buttons in tab order, '1' enabled
    QTest::addColumn<int>("from");        // -1: the window itself
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("to");
    QTest::newRow("Tab skips disabled buttons") << "10011" << 0 << true << 3;
    QTest::newRow("Tab wraps around") << "10011" << 4 << true << 0;
    QTest::newRow("Shift+Tab wraps around") << "10011" << 0 << false << 4;
    QTest::newRow("Shift+Tab skips disabled buttons") << "11001" << 4 << false << 1;
    QTest::newRow("from the window, Tab to the first enabled") << "01111" << -1 << true << 1;
    QTest::newRow("from the window, Shift+Tab to the last") << "11110" << -1 << false << 3;
    QTest::newRow("the only enabled button keeps the focus") << "00100" << 2 << true << 2;
    QTest::newRow("no button enabled") << "00000" << -1 << true << -1;
}

void tst_Input::tabOrder()
{
    // Catches Tab stopping on a disabled button, not wrapping around, or starting from the
    // wrong end when the window itself has the focus.
    QFETCH(QString, enabled);
    QFETCH(int, from);
    QFETCH(bool, forward);
    QFETCH(int, to);
    std::array<bool, buttonCount> e{};
    for (int i = 0; i < buttonCount; ++i)
        e[std::size_t(i)] = enabled[i] == u'1';
    QCOMPARE(nextFocus(e, from, forward), to);
}

void tst_Input::mouseRouting_data()
{
    // Steps "press|dpress|mpress|release L|R|M at; ...", where at is a control ("a", "b", "c")
    // or "-" for none (the map's margin, or outside the window), followed by "^" where another
    // window lies above the window there. dpress is the double-click event Qt sends after the
    // second press of a double-click; mpress a press while a popup menu is open. The buttons
    // held are those pressed and not yet released.
    QTest::addColumn<QString>("steps");
    // What each release does, in order: the control it goes to, or "-"; "*" marks the left
    // release of a double-click's second press, "+menu" a release that opens the menu.
    QTest::addColumn<QString>("deliveries");
    QTest::addColumn<int>("clicks"); // presses that count as clicks on the window

    QTest::newRow("left click") << "press L a; release L a"
                                << "a" << 1;
    QTest::newRow("left press captures: released over another control") << "press L a; release L b"
                                                                        << "a" << 1;
    QTest::newRow("left press captures: released outside") << "press L a; release L -"
                                                           << "a" << 1;
    QTest::newRow("left press on no control, released on one") << "press L -; release L a"
                                                               << "-" << 1;
    QTest::newRow("right release goes to the control under the pointer") << "press R a; release R b"
                                                                         << "b+menu" << 1;
    QTest::newRow("middle release likewise, without the menu") << "press M a; release M b"
                                                               << "b" << 1;
    QTest::newRow("right release on no control opens no menu") << "press R a; release R -"
                                                               << "-" << 1;
    QTest::newRow("right release while the left holds a control")
        << "press L a; press R b; release R b; release L b"
        << "a+menu a" << 2;
    QTest::newRow("middle release while the left holds no control")
        << "press L -; press M b; release M b; release L -"
        << "b -" << 2;
    QTest::newRow("right release once the left is up")
        << "press L a; press R b; release L c; release R c"
        << "a c+menu" << 2;
    QTest::newRow("release without its press") << "release L a; release R a"
                                               << "- -" << 0;
    QTest::newRow("a press that closes the menu is no click") << "mpress L a; release L a"
                                                              << "-" << 0;
    QTest::newRow("a right press that closes the menu is no click") << "mpress R a; release R a"
                                                                    << "-" << 0;
    QTest::newRow("the menu closed, the next click counts")
        << "mpress L a; release L a; press L a; release L a"
        << "- a" << 1;
    QTest::newRow("double-click: the second release repeated")
        << "press L a; release L a; press L a; dpress L a; release L a"
        << "a a*" << 3;
    QTest::newRow("after a double-click a click is new")
        << "press L a; release L a; press L a; dpress L a; release L a; press L a; release L a"
        << "a a* a" << 4;
    QTest::newRow("right release over a window above reaches nothing") << "press R a; release R b^"
                                                                       << "-" << 1;
    QTest::newRow("middle release over a window above reaches nothing") << "press M a; release M a^"
                                                                        << "-" << 1;
    QTest::newRow("left release over a window above goes to the pressed control")
        << "press L a; release L b^"
        << "a" << 1;
    QTest::newRow("right release over a window above while the left holds a control")
        << "press L a; press R b; release R c^; release L c^"
        << "a+menu a" << 2;
    QTest::newRow("right release over a window above while the left holds no control")
        << "press L -; press R b; release R c^; release L c^"
        << "- -" << 2;
    QTest::newRow("double right click: two menus")
        << "press R a; release R a; press R a; dpress R a; release R a"
        << "a+menu a+menu" << 3;
}

void tst_Input::mouseRouting()
{
    // Catches a release given to the wrong control: the left button's capture lost, right and
    // middle releases given to the pressed control (Qt's own rule) or to the left's capture once
    // it is over, or to the control beneath another window that lies above this one, a release
    // without its press, a press that closes the menu counted as a click, or the second click
    // of a double-click not told apart.
    QFETCH(QString, steps);
    QFETCH(QString, deliveries);
    QFETCH(int, clicks);

    QObject a, b, c;
    a.setObjectName(QStringLiteral("a"));
    b.setObjectName(QStringLiteral("b"));
    c.setObjectName(QStringLiteral("c"));
    auto control = [&](const QString &name) -> QObject * {
        for (QObject *o : {&a, &b, &c})
            if (o->objectName() == name)
                return o;
        return nullptr;
    };

    MouseRouter router;
    Qt::MouseButtons held;
    QStringList got;
    int counted = 0;
    for (const QString &step : steps.split(u';')) {
        const QStringList w = step.trimmed().split(u' ');
        QCOMPARE(w.size(), 3);
        const Qt::MouseButton button = w[1] == u"L"   ? Qt::LeftButton
                                       : w[1] == u"R" ? Qt::RightButton
                                                      : Qt::MiddleButton;
        const bool covered = w[2].endsWith(u'^');
        QObject *at = control(covered ? w[2].chopped(1) : w[2]);
        if (w[0] == u"release") {
            held &= ~button;
            const MouseRouter::Delivery d = router.release({button, held, at, covered});
            got << (d.control ? d.control->objectName() : QStringLiteral("-")) +
                       (d.repeated ? QStringLiteral("*") : QString()) +
                       (d.openMenu ? QStringLiteral("+menu") : QString());
        } else {
            held |= button;
            counted += router.press({.button = button,
                                     .doubleClick = w[0] == u"dpress",
                                     .under = at,
                                     .menuOpen = w[0] == u"mpress"});
        }
    }
    QCOMPARE(got.join(u' '), deliveries);
    QCOMPARE(counted, clicks);
}

QTEST_GUILESS_MAIN(tst_Input)
#include "tst_input.moc"
