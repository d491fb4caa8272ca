// The hand-offs to the desktop in hostile surroundings: a current folder that was deleted, one
// whose path is longer than PATH_MAX or not UTF-8, and an opener whose children outlive it. Each
// case goes through the real windows (F1, the site link, the About window's links) to the real
// hand-off, which meets a stand-in opener ("xdg-open" first on the PATH, recording what it is
// given). The test runs on its own X server, started before the application.
#include "guards.h"
#include "handoffs.h"
#include "tform1.h"
#include "tform2.h"
#include "xserver.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Removes what the directory open as dirFd holds, however deep: every step is relative to an
// open directory, so no path grows longer than a name.
void removeContents(int dirFd)
{
    DIR *dir = ::fdopendir(::dup(dirFd));
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const int sub =
            ::openat(dirFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            removeContents(sub);
            ::close(sub);
            ::unlinkat(dirFd, entry->d_name, AT_REMOVEDIR);
        } else {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// A scratch folder for one case, removed with all it holds, paths longer than PATH_MAX too.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/ormali-handoff-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        if (m_path.isEmpty())
            return;
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            removeContents(fd);
            ::close(fd);
        }
        ::rmdir(m_path.constData());
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QByteArray path() const { return m_path; }

private:
    QByteArray m_path;
};

bool writeFile(const QByteArray &path, const QByteArray &contents)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, contents.constData(), size_t(contents.size())) == contents.size();
    return ::close(fd) == 0 && ok;
}

// Takes the place of the program's stdout and stderr with one pipe, as when a script reads
// what the program writes, until restore(). What came through is written to stderr then.
class CapturedOutput
{
public:
    CapturedOutput()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        m_read = fds[0];
        m_savedOut = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        m_savedErr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        ::dup2(fds[1], STDOUT_FILENO); // without close-on-exec, as a program's streams are
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[1]);
    }
    ~CapturedOutput()
    {
        restore();
        if (m_read >= 0) {
            readerSeesTheEnd(); // passes on what came, a test's own messages too
            ::close(m_read);
        }
    }
    CapturedOutput(const CapturedOutput &) = delete;
    CapturedOutput &operator=(const CapturedOutput &) = delete;

    bool isValid() const { return m_read >= 0 && m_savedOut >= 0 && m_savedErr >= 0; }

    // Gives the program its own streams back; from then on only other processes can hold the
    // pipe open.
    void restore()
    {
        if (m_savedOut < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_savedOut, STDOUT_FILENO);
        ::dup2(m_savedErr, STDERR_FILENO);
        ::close(m_savedOut);
        ::close(m_savedErr);
        m_savedOut = m_savedErr = -1;
    }

    // After restore(): true when a reader of the pipe sees its end now, false when another
    // process still holds it open, so that a script reading the output would go on waiting.
    bool readerSeesTheEnd()
    {
        ::fcntl(m_read, F_SETFL, O_NONBLOCK);
        QByteArray came;
        char buffer[4096];
        ssize_t count;
        while ((count = ::read(m_read, buffer, sizeof buffer)) > 0)
            came.append(buffer, count);
        if (!came.isEmpty())
            std::fprintf(stderr, "%s", came.constData());
        return count == 0;
    }

private:
    int m_read = -1;
    int m_savedOut = -1;
    int m_savedErr = -1;
};

// The longest time the event loop went without running a 10 ms timer, from start() to stop():
// how long the window could not repaint or answer input.
class StallMeter
{
public:
    void start()
    {
        m_worst = m_last = 0;
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
        m_timer.start(10);
    }
    qint64 stop()
    {
        tick();
        m_timer.stop();
        return m_worst;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_worst = std::max(m_worst, now - m_last);
        m_last = now;
    }
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

enum class Action { F1, SiteLink, MailLink, MapLink };
enum class Folder { ShellSigns, Deleted, TooLong, Latin1 };
enum class Reaches { Nothing, Opener };

// One case: what the player does, where, and where the target should arrive.
struct Case
{
    Action action = Action::F1;
    Folder folder = Folder::ShellSigns; // the current folder
    bool childHoldsStreams = false;     // the opener starts a child that outlives it
    Reaches reaches = Reaches::Opener;
};

} // namespace

Q_DECLARE_METATYPE(Case)

class TestHandoffs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void handOffs_data();
    void handOffs();

private:
    // Holds the stand-in "xdg-open". Each time it runs it adds a line to the file named by
    // ORMALI_OPENER_LOG: its arguments, each NUL-terminated. It writes the targets of its stdin,
    // stdout and stderr to that name + ".streams", and, with ORMALI_OPENER_CHILD set, starts a
    // child that lives for a minute, as an opened editor does, with the pid in that name +
    // ".child". The log appears, or grows, last, all written.
    QTemporaryDir m_bin{QDir::tempPath() + u"/ormali-bin-XXXXXX"_s};
};

void TestHandoffs::initTestCase()
{
    ormali::desktop::launchThroughXdgOpen(); // as the program's start does
    QVERIFY(m_bin.isValid());
    QFile opener(m_bin.filePath(u"xdg-open"_s));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write(R"(#!/bin/sh
log=$ORMALI_OPENER_LOG
streams=$(for n in 0 1 2; do readlink "/proc/$$/fd/$n"; done)
echo "$streams" > "$log.streams"
if [ -n "$ORMALI_OPENER_CHILD" ]; then
    sleep 60 &
    echo $! > "$log.child"
fi
{ printf '%s\0' "$@"; echo; } >> "$log.all"
cp "$log.all" "$log.part"
mv "$log.part" "$log"
)");
    opener.close();
    QVERIFY(opener.setPermissions(opener.permissions() | QFile::ExeOwner));
}

void TestHandoffs::handOffs_data()
{
    QTest::addColumn<Case>("c");

    using A = Action;
    using F = Folder;
    using R = Reaches;
    auto row = [](const char *name, Case c) { QTest::newRow(name) << c; };
    row("F1, folder with blanks and shell signs", {});
    row("F1, deleted folder", {.folder = F::Deleted, .reaches = R::Nothing});
    row("F1, folder longer than PATH_MAX", {.folder = F::TooLong, .reaches = R::Nothing});
    row("F1, Latin-1 folder", {.folder = F::Latin1});
    row("F1, opener's child holds the streams", {.childHoldsStreams = true});
    row("site link, opener's child holds the streams",
        {.action = A::SiteLink, .childHoldsStreams = true});
    row("mail link, opener's child holds the streams",
        {.action = A::MailLink, .childHoldsStreams = true});
}

void TestHandoffs::handOffs()
{
    // Catches a hand-off that names a file at the root of the disk where the current folder is
    // unknown, one that garbles a folder's name that is not UTF-8, an opener that is given the
    // program's own stdout and stderr (a script reading them then waits until the opened editor
    // closes), a window that freezes during the hand-off, and any target that reaches the wrong
    // place, twice, or as more than one argument.
    QFETCH(Case, c);
    const auto [action, folder, childHoldsStreams, reaches] = c;

    ScratchFolder scratch;
    QVERIFY(scratch.isValid());
    const QByteArray log = scratch.path() + "/opened";
    CurrentFolderGuard folderBack;
    EnvironmentGuard path("PATH", QFile::encodeName(m_bin.path()) + ':' + qgetenv("PATH"));
    EnvironmentGuard logName("ORMALI_OPENER_LOG", log);
    EnvironmentGuard child("ORMALI_OPENER_CHILD",
                           childHoldsStreams ? std::optional<QByteArray>("1") : std::nullopt);
    // Whatever happens, the opener's long-lived child goes with the case.
    auto killChild = qScopeGuard([&log] {
        QFile pid(QString::fromLocal8Bit(log + ".child"));
        if (pid.open(QIODevice::ReadOnly))
            ::kill(pid.readAll().trimmed().toInt(), SIGTERM);
    });

    // The current folder of the case, and the help file's path in it, as bytes.
    QByteArray help;
    QVERIFY(::chdir(scratch.path().constData()) == 0);
    switch (folder) {
    case Folder::ShellSigns:
    case Folder::Latin1: {
        const QByteArray name =
            folder == Folder::Latin1 ? "Cartes de l'\xE9t\xE9" : "Mes cartes; $(touch pris) 'x'";
        QVERIFY(::mkdir(name.constData(), 0700) == 0 && ::chdir(name.constData()) == 0);
        help = scratch.path() + '/' + name + "/Ormali.txt";
        QVERIFY(writeFile(help, "Aide\n"));
        break;
    }
    case Folder::Deleted:
        QVERIFY(::mkdir("partie", 0700) == 0 && ::chdir("partie") == 0);
        QVERIFY(::rmdir((scratch.path() + "/partie").constData()) == 0);
        break;
    case Folder::TooLong: {
        const QByteArray step(250, 'd');
        int length = scratch.path().size();
        while (length <= PATH_MAX) {
            QVERIFY(::mkdir(step.constData(), 0700) == 0 && ::chdir(step.constData()) == 0);
            length += 1 + step.size();
        }
        QVERIFY(writeFile("Ormali.txt", "Aide\n"));
        break;
    }
    }

    TForm2 about;
    TForm1 form;
    form.setAboutWindow(&about);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitFor([&form] { return QApplication::activeWindow() == &form; }));
    if (action == Action::MailLink || action == Action::MapLink) {
        form.Button1Click();
        QVERIFY(QTest::qWaitFor([&about] { return QApplication::activeWindow() == &about; }));
    }
    auto centreOf = [](QWidget *window, const char *name) {
        return window->findChild<QWidget *>(QLatin1String(name))->geometry().center();
    };

    std::optional<CapturedOutput> output;
    if (childHoldsStreams) {
        output.emplace();
        QVERIFY(output->isValid());
    }
    StallMeter stall;
    stall.start();
    switch (action) {
    case Action::F1:
        QTest::keyClick(form.windowHandle(), Qt::Key_F1);
        break;
    case Action::SiteLink:
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, centreOf(&form, "Label4"));
        break;
    case Action::MailLink:
        QTest::mouseClick(about.windowHandle(), Qt::LeftButton, {}, centreOf(&about, "Label2"));
        break;
    case Action::MapLink:
        QTest::mouseClick(about.windowHandle(), Qt::LeftButton, {}, centreOf(&about, "Label8"));
        break;
    }
    const QString logFile = QString::fromLocal8Bit(log);
    switch (reaches) {
    case Reaches::Opener:
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(logFile), 10000);
        break;
    case Reaches::Nothing:
        break;
    }
    QTest::qWait(500); // time for a second hand-off, or one that should not have been
    const qint64 stalled = stall.stop();
    if (output)
        output->restore();
    qInfo("%s: the event loop stalled %lld ms at most", QTest::currentDataTag(), stalled);
    // A freeze, not a speed: a hand-off that waits for the opener (or what it opens) stalls the
    // window for as long, against some tens of milliseconds for one that does not; the bound
    // leaves room for a loaded machine and the sanitizers.
    QVERIFY2(stalled < 10000, "the window froze during the hand-off");

    // What the opener was given: the arguments of each of its runs.
    QList<QByteArrayList> runs;
    QFile opened(logFile);
    if (opened.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : opened.readAll().split('\n')) {
            if (!line.isEmpty())
                runs << line.chopped(1).split('\0'); // without the last terminator
        }
    }
    QByteArrayList handed;
    for (const QByteArrayList &run : runs)
        handed << run.join(' ');
    QString target;
    switch (action) {
    case Action::F1:
        break;
    case Action::SiteLink:
        target = ormali::desktop::siteAddress();
        break;
    case Action::MailLink:
        target = u"mailto:"_s + ormali::desktop::authorMail();
        break;
    case Action::MapLink:
        target = ormali::desktop::mapHomeAddress();
        break;
    }

    switch (reaches) {
    case Reaches::Nothing:
        QVERIFY2(handed.isEmpty(), ("the opener was given " + handed.join(' ')).constData());
        break;
    case Reaches::Opener:
        QCOMPARE(handed.size(), 1);
        QCOMPARE(runs.first().size(), 1); // one argument
        if (action == Action::F1) {
            // The URL, decoded to bytes, names the help file that is there.
            QVERIFY2(handed.first().startsWith("file:///"), handed.first().constData());
            const QByteArray named = QByteArray::fromPercentEncoding(handed.first().mid(7));
            QCOMPARE(named, help);
            QVERIFY(::access(named.constData(), R_OK) == 0);
        } else {
            QCOMPARE(QUrl(QString::fromLatin1(handed.first())), QUrl(target));
        }
        break;
    }

    if (childHoldsStreams) {
        QVERIFY2(output->readerSeesTheEnd(),
                 "the opener's child holds the program's output open: a script reading it waits");
        QFile streams(QString::fromLocal8Bit(log + ".streams"));
        QVERIFY(streams.open(QIODevice::ReadOnly));
        QCOMPARE(streams.readAll(), QByteArray("/dev/null\n/dev/null\n/dev/null\n"));
    }
    QVERIFY2(!QFile::exists(u"pris"_s), "a shell ran the target");
}

// The X server outlives the application.
int main(int argc, char **argv)
{
    XvfbServer server;
    if (!server.start())
        return 1;
    server.useInThisProcess();
    QApplication app(argc, argv);
    TestHandoffs tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_handoffs.moc"
