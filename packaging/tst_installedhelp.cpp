// The help file as the installed program finds it: started by its desktop entry, the program's
// current directory is the entry's Path=, and F1 hands over Ormali.txt from there.
#include "guards.h"
#include "handoffs.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestInstalledHelp : public QObject
{
    Q_OBJECT

private:
    // The Path= of the desktop entry installed under ORMALI_STAGING.
    static QString entryWorkingDirectory()
    {
        const QString entryPath =
            qEnvironmentVariable("ORMALI_STAGING") + QStringLiteral("/share/applications/") +
            qEnvironmentVariable("ORMALI_APP_ID") + QStringLiteral(".desktop");
        QFile entry(entryPath);
        if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        while (!entry.atEnd()) {
            const QString line = QString::fromUtf8(entry.readLine()).trimmed();
            if (line.startsWith(QLatin1String("Path=")))
                return line.mid(5);
        }
        return {};
    }

private slots:
    // Catches an install that puts the help file elsewhere than the entry's working
    // directory, or a stale or empty copy of it.
    void helpFileIsFoundFromTheEntrysWorkingDirectory()
    {
        const QString dir = entryWorkingDirectory();
        QVERIFY2(!dir.isEmpty(), "the installed desktop entry has no Path=");
        QVERIFY2(QDir::isAbsolutePath(dir), qPrintable(dir));
        CurrentFolderGuard folder;
        QVERIFY(folder.set(dir));

        const QUrl help = ormali::desktop::helpFile();
        QVERIFY(help.isLocalFile());
        QCOMPARE(help.toLocalFile(), QDir(dir).filePath(QStringLiteral("Ormali.txt")));

        QFile installed(help.toLocalFile());
        QVERIFY2(installed.open(QIODevice::ReadOnly), qPrintable(help.toLocalFile()));
        QFile source(QStringLiteral(ORMALI_HELP_SOURCE));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray text = installed.readAll();
        QVERIFY(!text.isEmpty());
        QCOMPARE(text, source.readAll());
    }
};

QTEST_MAIN(TestInstalledHelp)
#include "tst_installedhelp.moc"
