// Saves a picture of one X window as a PNG file: screen_grab <file.png> <window id>.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>

#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: screen_grab <file.png> <window id>\n");
        return 2;
    }
    const WId window = QByteArray(argv[2]).toULongLong();
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "screen_grab: no picture of window %s\n", argv[2]);
        return 1;
    }
    // A window drawn at all shows more than a handful of colours.
    const QImage image = picture.toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    if (colours.size() < 8) {
        std::fprintf(stderr, "screen_grab: the picture of window %s is blank\n", argv[2]);
        return 1;
    }
    return 0;
}
