// Ormali under a dark desktop theme looks exactly as under the default one.
//
// A desktop's theme reaches a Qt program through its platform theme plugin, chosen when the
// application starts: GTK's (Debian's qt6-gtk-platformtheme) on a GNOME desktop or with
// QT_QPA_PLATFORMTHEME=gtk3, dark with GTK_THEME=Adwaita:dark. The plugin needs an X display
// (GTK opens one; with none it ends the program), so the test starts its own X server and runs
// itself twice on it, as a child that grabs both windows: once with no desktop theme and once
// with GTK's dark one. Every grab must be the same pixel for pixel.
#include "windowfixture.h"
#include "xserver.h"

#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

namespace {

const QStringList grabNames = {
    QStringLiteral("main window before a game"),
    QStringLiteral("main window in a game, focus on Je passe"),
    QStringLiteral("context menu"),
    QStringLiteral("About window"),
};

QString fileOf(const QString &dir, int i)
{
    return dir + QStringLiteral("/%1.png").arg(i);
}

// The child: grabs both windows into dir, and writes there whether the desktop's theme is dark
// (then Fusion's own standard palette, which follows it, is dark).
int grabWindows(int argc, char **argv, const QString &dir)
{
    QApplication app(argc, argv);
    ormali::prepareApplication();
    {
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const bool dark = fusion->standardPalette().color(QPalette::Window).lightness() < 128;
        QFile theme(dir + QStringLiteral("/theme"));
        if (!theme.open(QIODevice::WriteOnly))
            return 2;
        theme.write(dark ? "dark" : "light");
    }
    WindowFixture f;
    if (!f.ready()) {
        qWarning("the main window did not become active");
        return 3;
    }
    auto save = [&](QWidget *w, int i) {
        QCoreApplication::processEvents();
        return w->grab().save(fileOf(dir, i));
    };
    bool saved = save(f.form.get(), 0);
    f.start();
    f.key(Qt::Key_Tab);
    saved &= f.focusName() == QLatin1String("boutonPasse") && save(f.form.get(), 1);
    f.key(Qt::Key_Menu);
    QWidget *menu = QApplication::activePopupWidget();
    saved &= menu && QTest::qWaitForWindowExposed(menu) && save(menu, 2);
    if (menu)
        menu->close();
    f.about->showAbout();
    saved &= QTest::qWaitForWindowActive(f.about.get()) && save(f.about.get(), 3);
    return saved ? 0 : 4;
}

} // namespace

class tst_Theme : public QObject
{
    Q_OBJECT

private slots:
    void sameLookUnderADarkDesktopTheme();

private:
    // Runs the child with the desktop theme given by theme (empty: none) into dir; its output.
    QString runChild(const QString &dir, const QString &gtkTheme, bool *ok);
};

QString tst_Theme::runChild(const QString &dir, const QString &gtkTheme, bool *ok)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing of the machine's own desktop: no theme unless asked for.
    for (const char *name : {"QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "GTK_THEME",
                             "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_SCALE_FACTOR"})
        env.remove(QString::fromLatin1(name));
    if (!gtkTheme.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3"));
        env.insert(QStringLiteral("GTK_THEME"), gtkTheme);
    }
    // GTK's accessibility bridge would look for a session bus that the test does not have.
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--grab"), dir});
    *ok = child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit &&
          child.exitCode() == 0;
    return QString::fromLocal8Bit(child.readAll());
}

// Catches a look that follows the desktop's theme (under GTK's dark Adwaita the buttons turned
// dark grey, "à propos..." dropped to 1.21:1 and the site address to 1.04:1): both windows and
// the context menu, before and during a game, are the same pixel for pixel under the dark GTK
// theme as with no desktop theme.
void tst_Theme::sameLookUnderADarkDesktopTheme()
{
    QTemporaryDir plainDir, darkDir;
    QVERIFY(plainDir.isValid() && darkDir.isValid());
    bool ok = false;
    const QString plainOutput = runChild(plainDir.path(), QString(), &ok);
    QVERIFY2(ok, qPrintable(QStringLiteral("the child without a theme failed:\n") + plainOutput));
    const QString darkOutput = runChild(darkDir.path(), QStringLiteral("Adwaita:dark"), &ok);
    QVERIFY2(ok,
             qPrintable(QStringLiteral("the child with the dark theme failed:\n") + darkOutput));

    auto theme = [](const QString &dir) {
        QFile file(dir + QStringLiteral("/theme"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    };
    QCOMPARE(theme(plainDir.path()), QStringLiteral("light"));
    QVERIFY2(theme(darkDir.path()) == QLatin1String("dark"),
             "the dark GTK theme did not reach the program (is qt6-gtk-platformtheme installed?)");

    for (int i = 0; i < grabNames.size(); ++i) {
        const QImage plain =
            QImage(fileOf(plainDir.path(), i)).convertToFormat(QImage::Format_RGB32);
        const QImage dark = QImage(fileOf(darkDir.path(), i)).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!plain.isNull() && !dark.isNull(), qPrintable(grabNames[i]));
        QCOMPARE(dark.size(), plain.size());
        qsizetype differ = 0;
        QRect where;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (plain.pixel(x, y) != dark.pixel(x, y)) {
                    ++differ;
                    where |= QRect(x, y, 1, 1);
                }
            }
        }
        if (differ) {
            darkDir.setAutoRemove(false);
            plainDir.setAutoRemove(false);
        }
        QVERIFY2(differ == 0,
                 qPrintable(QStringLiteral("%1: %2 pixels differ, within (%3, %4) %5 x %6; the "
                                           "grabs are kept in %7 and %8")
                                .arg(grabNames[i])
                                .arg(differ)
                                .arg(where.left())
                                .arg(where.top())
                                .arg(where.width())
                                .arg(where.height())
                                .arg(plainDir.path(), darkDir.path())));
    }
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--grab") == 0)
        return grabWindows(argc, argv, QString::fromLocal8Bit(argv[2]));
    XvfbServer server;
    if (!server.start())
        return 1;
    server.useInThisProcess();
    QCoreApplication app(argc, argv);
    tst_Theme tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_theme.moc"
