#include "handoffs.h"

#include "config.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include <climits>
#include <unistd.h>

namespace ormali::desktop {

namespace {

// The desktop's own opener, xdg-open, with the target as its one argument and no shell, started
// apart so that nothing waits for it. Its standard streams are /dev/null: whatever it starts
// (an editor, a browser) would otherwise keep the program's stdout and stderr open for as long
// as it runs, and a script reading the program's output would wait for it. Without xdg-open
// there is nothing to open with.
class Launcher : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void launch(const QUrl &target)
    {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty())
            return;
        QProcess process;
        process.setProgram(opener);
        process.setArguments({QString::fromLatin1(target.toEncoded())});
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.startDetached();
    }
};

} // namespace

void launchThroughXdgOpen()
{
    // Lives as long as the process: QDesktopServices keeps a handler until it is replaced.
    static Launcher launcher;
    for (const char *scheme : {"file", "http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &launcher, "launch");
}

QUrl helpFile()
{
    // The folder's path as the bytes the system gives: read as text, a name that is not UTF-8
    // would turn into replacement characters and name no file. getcwd() fails where the folder
    // was deleted or its path is longer than PATH_MAX, and a file there cannot be opened by name.
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder) || folder[0] != '/')
        return {};
    QByteArray path(folder);
    if (!path.endsWith('/'))
        path += '/';
    path += "Ormali.txt";
    if (path.size() >= PATH_MAX)
        return {};
    // Percent-encoded except for what a path may hold as it is, as QUrl::fromLocalFile() writes it.
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/!$&'()*+,;=:@"),
                             QUrl::StrictMode);
}

QString siteAddress()
{
    return QStringLiteral(ORMALI_SITE_URL);
}

QString authorMail()
{
    return QStringLiteral(ORMALI_AUTHOR_MAIL);
}

QString mapHomeAddress()
{
    return QStringLiteral(ORMALI_MAP_HOME_URL);
}

} // namespace ormali::desktop

#include "handoffs.moc"
