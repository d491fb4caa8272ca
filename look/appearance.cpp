#include "appearance.h"

#include "ormalistyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QResource>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace ormali {

namespace {

const QString fontFamily = QStringLiteral("Liberation Sans");

// Registers a font face built into the program. The font database takes the data where the
// program's resources lie in memory, not a copy: reading the two 400 KiB faces into the heap
// first cost 3 ms of the start-up, most of it in touching fresh pages, and FreeType reads only
// the parts of a face it needs.
void addBuiltInFont(const QString &path)
{
    const QResource resource(path);
    if (resource.compressionAlgorithm() == QResource::NoCompression && resource.data()) {
        QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
    } else {
        QFontDatabase::addApplicationFont(path);
    }
}

// On Wayland, where the program is drawn at a ratio of device pixels that is no whole number (drawn
// smaller, or the user's QT_SCALE_FACTOR), a window is repainted whole. Qt's Wayland backing store
// clears what is to be repainted in the compositor's pixels, rounded to whole ones, while the
// widgets paint it in device pixels rounded their own way: at an edge of a repainted box a row
// or a column of device pixels, cleared and not painted again, stayed transparent, and the
// compositor showed what lay behind the window there. Repainted whole, the window's edges are
// what is cleared, and its paint covers them where its size is whole in the compositor's pixels
// (fittoscreen.cpp). The cost: 8 ms for the whole window at 1.92 device pixels a pixel against
// 0.14 ms for an answer's boxes (bench_events with QT_SCALE_FACTOR, offscreen, a busy machine).
// X11 has one kind of pixels only.
class WholeRepaints : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest && !m_repainting) {
            auto *window = qobject_cast<QWidget *>(watched);
            if (!window || !window->isWindow() || !fractional(window->devicePixelRatioF()))
                return false;
            // Painted now, with what was to be painted; the request is then done.
            m_repainting = true;
            window->repaint();
            m_repainting = false;
            return true;
        }
        if (event->type() == QEvent::Expose) {
            // Qt paints what is left to paint as the window is exposed.
            auto *handle = qobject_cast<QWindow *>(watched);
            QWidget *window = handle ? QWidget::find(handle->winId()) : nullptr;
            if (window && fractional(window->devicePixelRatioF()))
                window->update();
        }
        return false;
    }

private:
    static bool fractional(qreal ratio) { return ratio != std::floor(ratio); }

    bool m_repainting = false;
};

} // namespace

void prepareApplication()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    addBuiltInFont(QStringLiteral(":/assets/fonts/LiberationSans-Regular.ttf"));
    addBuiltInFont(QStringLiteral(":/assets/fonts/LiberationSans-Bold.ttf"));
    // The desktop's own style would change the buttons' size and look from one machine to the
    // next. Fusion draws the same everywhere, but only with a palette of its own: Fusion's
    // standard palette turns dark when the desktop's theme says it is dark (GTK_THEME=
    // Adwaita:dark, a dark KDE scheme), and the platform theme's palette fills whatever roles
    // a palette leaves unset. Every role of fixedPalette() is set.
    QApplication::setStyle(new OrmaliStyle);
    QApplication::setPalette(fixedPalette());
    QApplication::setFont(uiFont(TextSize::Small));
    // The context menu shows "F1" beside "Aide" whatever the desktop prefers.
    QGuiApplication::styleHints()->setShowShortcutsInContextMenus(true);

    // The window's own icon serves the task bar and the window switcher, 16 to 64 pixels;
    // decoding the 128 and 256 pixel pictures as well, and sending them to the X server,
    // cost 8 ms of the start-up for pictures a desktop takes from the installed icons.
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/assets/icons/ormali-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        qApp->installEventFilter(new WholeRepaints(qApp));
}

QPalette fixedPalette()
{
    // The light greys of a plain desktop; disabled texts and frames a paler grey.
    struct Role
    {
        QPalette::ColorRole role;
        QRgb normal; // active and inactive windows
        QRgb disabled;
    };
    static constexpr Role roles[] = {
        {QPalette::Window, 0xffefefef, 0xffefefef},
        {QPalette::WindowText, 0xff000000, 0xffbebebe},
        {QPalette::Button, 0xffefefef, 0xffefefef},
        {QPalette::ButtonText, 0xff000000, 0xffbebebe},
        {QPalette::Base, 0xffffffff, 0xffefefef},
        {QPalette::AlternateBase, 0xfff7f7f7, 0xfff7f7f7},
        {QPalette::Text, 0xff000000, 0xffbebebe},
        {QPalette::PlaceholderText, 0x80000000, 0x80000000},
        {QPalette::BrightText, 0xffffffff, 0xffffffff},
        // The shades Fusion draws frames and bevels with.
        {QPalette::Light, 0xffffffff, 0xffffffff},
        {QPalette::Midlight, 0xffcacaca, 0xffcacaca},
        {QPalette::Mid, 0xffb8b8b8, 0xffb8b8b8},
        {QPalette::Dark, 0xff9f9f9f, 0xffbebebe},
        {QPalette::Shadow, 0xff767676, 0xffb1b1b1},
        // The item under the pointer in the context menu.
        {QPalette::Highlight, 0xff308cc6, 0xff919191},
        {QPalette::HighlightedText, 0xffffffff, 0xffffffff},
        {QPalette::Link, 0xff0000ff, 0xff0000ff},
        {QPalette::LinkVisited, 0xffff00ff, 0xffff00ff},
        {QPalette::ToolTipBase, 0xffffffdc, 0xffffffdc},
        {QPalette::ToolTipText, 0xff000000, 0xff000000},
    };
    QPalette palette;
    for (const Role &r : roles) {
        palette.setColor(QPalette::Active, r.role, QColor::fromRgba(r.normal));
        palette.setColor(QPalette::Inactive, r.role, QColor::fromRgba(r.normal));
        palette.setColor(QPalette::Disabled, r.role, QColor::fromRgba(r.disabled));
    }
    return palette;
}

void setFixedLook(QWidget *widget, QColor background)
{
    QPalette palette = fixedPalette();
    if (background.isValid())
        palette.setColor(QPalette::Window, background);
    widget->setPalette(palette);
    QFont font = uiFont(TextSize::Small);
    font.setResolveMask(QFont::AllPropertiesResolved);
    widget->setFont(font);
}

double contrastRatio(QColor a, QColor b)
{
    auto luminance = [](QColor c) {
        auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QFont uiFont(TextSize size, bool bold)
{
    QFont font(fontFamily);
    switch (size) {
    case TextSize::Small:
        font.setPixelSize(11);
        break;
    case TextSize::Medium:
        font.setPixelSize(13);
        break;
    case TextSize::Large:
        font.setPixelSize(16);
        break;
    }
    font.setBold(bold);
    // Full hinting rounds every advance to whole pixels, as the layout's widths assume, and
    // overrides whatever hinting the machine's fontconfig asks for.
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    font.setKerning(false);
    return font;
}

int lineHeight(TextSize size)
{
    switch (size) {
    case TextSize::Small:
        return 13;
    case TextSize::Medium:
        return 16;
    case TextSize::Large:
        return 20;
    }
    return 13;
}

} // namespace ormali
