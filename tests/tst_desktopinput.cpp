// The windows' input on a real X desktop (a private Xvfb with Openbox, support/xdesktop.h), for
// what only the X server shows: keyboard layouts of other scripts (setxkbmap) with the physical
// keys pressed by their X key codes.
#include "layout.h"
#include "windowfixture.h"
#include "xdesktop.h"

#include <QProcess>
#include <QSignalSpy>

#include <cstdio>

namespace layout = ormali::layout;

namespace {

XDesktop *desktop = nullptr;

// The X key codes (evdev code + 8) of the keys that carry these on a US keyboard.
namespace code {
constexpr int C = 54, P = 33, V = 55, F = 41, R = 27, F1 = 67, AltL = 64, ShiftL = 50;
}

QString id(QWidget *w)
{
    return QString::number(w->winId());
}

// Presses and releases the key of that X key code with the modifiers' keys held around it.
void press(int keycode, QList<int> modifiers = {})
{
    QStringList args;
    for (int m : modifiers)
        args << QStringLiteral("keydown") << QString::number(m);
    args << QStringLiteral("key") << QString::number(keycode);
    for (int m : modifiers)
        args << QStringLiteral("keyup") << QString::number(m);
    desktop->xdotool(args);
}

// Sets the X server's keyboard layout, as a user does; false when setxkbmap failed.
bool setLayout(const QString &layout)
{
    return QProcess::execute(QStringLiteral("setxkbmap"),
                             {QStringLiteral("-display"), QString::fromLatin1(desktop->display()),
                              QStringLiteral("-layout"), layout}) == 0;
}

} // namespace

class tst_DesktopInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void lettersUnderEveryLayout_data();
    void lettersUnderEveryLayout();
};

void tst_DesktopInput::initTestCase()
{
    ormali::prepareApplication();
    QVERIFY2(setLayout(QStringLiteral("us")), "setxkbmap failed (Debian package x11-xkb-utils)");
}

void tst_DesktopInput::cleanupTestCase()
{
    setLayout(QStringLiteral("us"));
}

// ---- Keyboard layouts -----------------------------------------------------------------------

void tst_DesktopInput::lettersUnderEveryLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("us") << "us";
    QTest::newRow("ru") << "ru";
    QTest::newRow("gr") << "gr";
    QTest::newRow("il") << "il";
    QTest::newRow("ru,us") << "ru,us"; // Russian active, US loaded beside it
    QTest::newRow("fr") << "fr";
}

void tst_DesktopInput::lettersUnderEveryLayout()
{
    // Catches accelerators that work only where the key gives a Latin letter: under "ru", "gr"
    // and "il" neither C nor Alt+C started a game. Under "ru,us" Qt's own mnemonic finds Alt+C in
    // the US group: a key that acted twice, once by the window and once by Qt a tenth of a
    // second later, would show as a second start or pass. Under "fr" the keys keep their own
    // letters. Every layout must give the trace of the US one.
    QFETCH(QString, layout);
    QVERIFY(setLayout(layout));
    auto restore = qScopeGuard([] { setLayout(QStringLiteral("us")); });

    WindowFixture f;
    QVERIFY(f.ready());
    QCOMPARE(f.form->mapToGlobal(QPoint(0, 0)), layout::windowPos);
    QSignalSpy starts(f.button(QStringLiteral("re_commencer")), &QPushButton::clicked);
    QSignalSpy retours(f.about->findChild<QPushButton *>(QStringLiteral("Button1")),
                       &QPushButton::clicked);
    auto state = [&] {
        return QStringLiteral("rang %1, errors %2, starts %3, retours %4, help %5%6%7")
            .arg(f.game().rang)
            .arg(f.game().nb_erreurs)
            .arg(starts.count())
            .arg(retours.count())
            .arg(f.opened.size())
            .arg(f.about->isVisible() ? QStringLiteral(", About shown") : QString())
            .arg(f.form->isVisible() ? QString() : QStringLiteral(", closed"));
    };
    struct Step
    {
        const char *what;
        int keycode;
        QList<int> modifiers;
        QString after;
    };
    const QList<Step> steps{
        {"C starts", code::C, {}, "rang 1, errors 0, starts 1, retours 0, help 0"},
        {"V reveals", code::V, {}, "rang 2, errors 1, starts 1, retours 0, help 0"},
        {"P passes", code::P, {}, "rang 3, errors 1, starts 1, retours 0, help 0"},
        {"Alt+C restarts", code::C, {code::AltL}, "rang 1, errors 0, starts 2, retours 0, help 0"},
        {"Shift+P passes",
         code::P,
         {code::ShiftL},
         "rang 2, errors 0, starts 2, retours 0, help 0"},
        {"Alt+V of a disabled button",
         code::V,
         {code::AltL},
         "rang 2, errors 0, starts 2, retours 0, help 0"},
        {"F1 opens the help", code::F1, {}, "rang 2, errors 0, starts 2, retours 0, help 1"},
        {"R is no letter of the main window",
         code::R,
         {},
         "rang 2, errors 0, starts 2, retours 0, help 1"},
        {"R closes the About window", code::R, {}, "rang 2, errors 0, starts 2, retours 1, help 1"},
        {"Alt+R closes the About window",
         code::R,
         {code::AltL},
         "rang 2, errors 0, starts 2, retours 2, help 1"},
        {"F ends the program",
         code::F,
         {},
         "rang 2, errors 0, starts 2, retours 2, help 1, closed"},
    };
    for (const Step &step : steps) {
        if (QByteArray(step.what).contains("About window")) {
            f.form->Button1Click();
            QTRY_VERIFY(f.about->isActiveWindow());
        } else if (!f.form->isActiveWindow()) {
            desktop->xdotool({"windowactivate", "--sync", id(f.form.get())});
            QTRY_VERIFY(f.form->isActiveWindow());
        }
        press(step.keycode, step.modifiers);
        const auto failure = [&] {
            return QStringLiteral("%1, then: %2 instead of %3, layout %4")
                .arg(QLatin1String(step.what), state(), step.after, layout);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(state() == step.after, qPrintable(failure()), 5000);
        // Time for a click that Qt's mnemonic, which needs Alt, would make a tenth of a second
        // later; a key that a handler takes acts at once.
        QTest::qWait(step.modifiers.contains(code::AltL) ? 250 : 50);
        QVERIFY2(state() == step.after, qPrintable(failure()));
    }
}

int main(int argc, char *argv[])
{
    XDesktop x;
    if (!x.start()) {
        std::fprintf(stderr, "tst_desktopinput: %s\n", qPrintable(x.error()));
        return 1;
    }
    desktop = &x; // DISPLAY and QT_QPA_PLATFORM now name its server
    int rc = 0;
    {
        QApplication app(argc, argv);
        tst_DesktopInput test;
        rc = QTest::qExec(&test, argc, argv);
    }
    desktop = nullptr;
    return rc;
}

#include "tst_desktopinput.moc"
