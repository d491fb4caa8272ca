/*
 * Opens targets through one replaceable opener, QDesktopServices by default, and supplies the help
 * file's URL and the configured addresses.
 */
#include "desktop.h"

#include "config.h"

#include <QDesktopServices>
#include <QDir>

namespace ormali::desktop {

namespace {

Opener &replacement()
{
    static Opener opener;
    return opener;
}

} // namespace

void open(const QUrl &target)
{
    if (replacement())
        replacement()(target);
    else
        QDesktopServices::openUrl(target); // the result is ignored on purpose: nothing to report
}

void setOpener(Opener opener)
{
    // An empty opener makes open() fall back to QDesktopServices again.
    replacement() = std::move(opener);
}

QUrl helpFile()
{
    // Resolved against the working directory at each call, without checking that the file exists.
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("Ormali.txt")));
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
