// The look of both windows, whatever the desktop gives to classes of widgets (palettes and
// fonts for buttons, labels, menus). The same look under a dark desktop theme is checked by
// tst_theme.
#include "windowfixture.h"

#include <QMenu>

namespace {

QImage grabOf(QWidget *window)
{
    QCoreApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class tst_Look : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Last: the palettes and fonts it gives to classes of widgets stay for the whole run.
    void classPalettesAndFontsOfADesktopThemeChangeNothing();
};

void tst_Look::initTestCase()
{
    ormali::prepareApplication();
}

// Catches a window that takes its colours or fonts from what the desktop's platform theme gives
// to a class of widgets (Qt's themes may set a palette and a font for buttons, labels and menus
// that differ from the application's): with such palettes and fonts set, both windows and the
// context menu look exactly as without them.
void tst_Look::classPalettesAndFontsOfADesktopThemeChangeNothing()
{
    auto grabAll = [](WindowFixture &f) {
        QList<QImage> images;
        images << grabOf(f.form.get());
        f.start();
        f.key(Qt::Key_Tab);
        images << grabOf(f.form.get());
        f.key(Qt::Key_Menu);
        if (QWidget *menu = QApplication::activePopupWidget()) {
            images << grabOf(menu);
            menu->close();
        }
        f.about->showAbout();
        if (QTest::qWaitForWindowActive(f.about.get()))
            images << grabOf(f.about.get());
        return images;
    };
    QList<QImage> plain;
    {
        WindowFixture f;
        QVERIFY(f.ready());
        plain = grabAll(f);
    }
    QCOMPARE(plain.size(), 4);

    QPalette dark(QColor(40, 40, 40), QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::green);
    dark.setColor(QPalette::Highlight, Qt::magenta);
    QFont odd(QStringLiteral("DejaVu Serif"));
    odd.setPixelSize(15);
    odd.setItalic(true);
    for (const char *cls : {"QWidget", "QAbstractButton", "QPushButton", "QLabel", "QMenu"}) {
        QApplication::setPalette(dark, cls);
        QApplication::setFont(odd, cls);
    }

    WindowFixture f;
    QVERIFY(f.ready());
    const QList<QImage> themed = grabAll(f);
    QCOMPARE(themed.size(), plain.size());
    const char *what[] = {"main window", "main window in a game", "context menu", "About window"};
    for (int i = 0; i < plain.size(); ++i) {
        QCOMPARE(themed[i].size(), plain[i].size());
        qsizetype differ = 0;
        for (int y = 0; y < plain[i].height(); ++y)
            for (int x = 0; x < plain[i].width(); ++x)
                differ += plain[i].pixel(x, y) != themed[i].pixel(x, y);
        QVERIFY2(
            differ == 0,
            qPrintable(
                QStringLiteral("%1: %2 pixels differ").arg(QLatin1String(what[i])).arg(differ)));
    }
}

QTEST_MAIN(tst_Look)
#include "tst_look.moc"
