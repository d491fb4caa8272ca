#include "appearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QResource>
#include <QStyle>
#include <QStyleFactory>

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

} // namespace

void prepareApplication()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    addBuiltInFont(QStringLiteral(":/assets/fonts/LiberationSans-Regular.ttf"));
    addBuiltInFont(QStringLiteral(":/assets/fonts/LiberationSans-Bold.ttf"));
    // The desktop's own theme would change the buttons' size and colours from one machine to
    // the next; Fusion with its standard palette draws the same everywhere.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(uiFont(TextSize::Small));

    // The window's own icon serves the task bar and the window switcher, 16 to 64 pixels;
    // decoding the 128 and 256 pixel pictures as well, and sending them to the X server,
    // cost 8 ms of the start-up for pictures a desktop takes from the installed icons.
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/assets/icons/ormali-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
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
