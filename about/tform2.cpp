#include "tform2.h"

#include "aboutaccessibility.h"
#include "appearance.h"
#include "colours.h"
#include "handoffs.h"
#include "keyletter.h"
#include "windowsystem.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

using namespace ormali::colours;

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QPoint at)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

TForm2::TForm2(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // Before the labels are made: the links must be links from their making on.
    ormali::accessibility::describeAboutWindow(this);
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Auteur"));
    // Only the main window keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(369, 244);
    // The program's own palette and font on navy, whatever the desktop's theme.
    ormali::setFixedLook(this, navy);
    setAutoFillBackground(true);
    // The background hears every move, so that it can paint the links lime again.
    setMouseTracking(true);

    Label7 = makeLabel(this, "Label7", QStringLiteral("Auteur :"), {97, 99});
    Label2 = makeLabel(this, "Label2", QStringLiteral("Les développeurs d'Ormali"), {147, 99});
    Label1 = makeLabel(this, "Label1", QStringLiteral("Fond de carte :"), {111, 131});
    Label8 = makeLabel(this, "Label8", QStringLiteral("GSHHG (P. Wessel, W. Smith)"), {192, 131});
    setTextColour(Label7, aqua);
    setTextColour(Label1, aqua);
    for (QLabel *link : {Label2, Label8}) {
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
        link->adjustSize();
        setTextColour(link, lime);
        link->setCursor(Qt::PointingHandCursor);
        // The links hear moves without a button held; the plain labels and the button
        // don't, so moving over them changes nothing.
        link->setMouseTracking(true);
        link->installEventFilter(this);
    }

    Button1 = new QPushButton(QStringLiteral("&Retour"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(147, 202, 75, 25);
    Button1->setCursor(Qt::PointingHandCursor);
    // Enter clicks the focused button, as it does in a dialog.
    Button1->setAutoDefault(true);
    QPalette bp = Button1->palette();
    bp.setColor(QPalette::ButtonText, black);
    Button1->setPalette(bp);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

void TForm2::showAbout()
{
    QWidget *active = QApplication::activeWindow();
    if (active && active != this)
        m_returnTo = active;
    show();
    raise();
    activateWindow();
    Button1->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm2::Button1Click()
{
    hide();
    QWidget *back = parentWidget() ? parentWidget()->window() : m_returnTo.data();
    if (back && back->isVisible())
        back->activateWindow();
}

void TForm2::Label2Click()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + ormali::desktop::authorMail()));
}

void TForm2::Label8Click()
{
    QDesktopServices::openUrl(QUrl(ormali::desktop::mapHomeAddress()));
}

std::function<void()> TForm2::clickAction(const QWidget *control)
{
    if (control == Label2)
        return [this] { Label2Click(); };
    if (control == Label8)
        return [this] { Label8Click(); };
    return {};
}

void TForm2::Label2MouseMove()
{
    setTextColour(Label2, red);
}

void TForm2::Label8MouseMove()
{
    setTextColour(Label8, red);
}

void TForm2::FormMouseMove()
{
    setTextColour(Label2, lime);
    setTextColour(Label8, lime);
}

bool TForm2::event(QEvent *event)
{
    // F1 belongs to the main window: here it must not reach a shortcut of the program. The
    // letter of "&Retour" is taken too, and clicks in keyPressEvent: Qt's own mnemonic knows
    // only Alt+R, and with a keyboard of another script only where a Latin layout is loaded
    // beside it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F1 || isRetourLetter(key)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // R alone, with Shift or with Alt clicks "&Retour", whatever the keyboard layout.
    if (isRetourLetter(event)) {
        Button1->click();
        return;
    }
    if (event->key() == Qt::Key_F1)
        return; // swallowed: see event()
    QWidget::keyPressEvent(event);
}

bool TForm2::isRetourLetter(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods & ~(Qt::ShiftModifier | Qt::AltModifier))
        return false;
    return ormali::keys::keyLetter(event->key(), event->nativeScanCode(),
                                   ormali::onX11() || ormali::onWayland()) == 'R';
}

void TForm2::mouseMoveEvent(QMouseEvent *event)
{
    FormMouseMove();
    event->accept();
}

void TForm2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Button1->setFocus(Qt::ActiveWindowFocusReason);
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    auto *link = qobject_cast<QLabel *>(watched);
    if (link != Label2 && link != Label8)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        if (link == Label2)
            Label2MouseMove();
        else
            Label8MouseMove();
        return true;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_pressedLink = link;
        return true;
    case QEvent::MouseButtonDblClick:
        // The second press of a double-click starts no click: the link opens once.
        return true;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        const bool pressedHere = m_pressedLink == link;
        m_pressedLink = nullptr;
        if (pressedHere && link->rect().contains(mouse->position().toPoint())) {
            if (const std::function<void()> click = clickAction(link))
                click();
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void TForm2::setTextColour(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}
