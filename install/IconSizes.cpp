// icon-sizes: writes the program's icon as PNGs in the sizes of the hicolor icon theme, made
// at build time from the one picture drawn for it (mainwindow/icon/gbbig5.xpm, 32 by 32).
//   icon-sizes PICTURE OUTDIR NAME SIZE...
// writes OUTDIR/hicolor/<SIZE>x<SIZE>/apps/NAME.png for each SIZE. The picture is pixel art:
// a whole multiple of its size is scaled pixel by pixel so that its edges stay sharp; any
// other size is resampled smoothly. Exit status 0 on success, 1 when the picture cannot be
// read or a PNG cannot be written, 2 on bad usage.
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

QImage Scaled(const QImage& picture, int size) {
    const int from = picture.width();
    const auto mode = size % from == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
    return picture.scaled(size, size, Qt::IgnoreAspectRatio, mode);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("Usage: icon-sizes PICTURE OUTDIR NAME SIZE...\n", stderr);
        return 2;
    }
    const QString pictureName = QString::fromLocal8Bit(argv[1]);
    const QImage picture = QImage(pictureName).convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull() || picture.width() != picture.height()) {
        std::fprintf(stderr, "icon-sizes: %s: cannot read a square picture\n", argv[1]);
        return 1;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 8 || size > 1024) {
            std::fprintf(stderr, "icon-sizes: '%s' is not an icon size (8 to 1024)\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(outDir).arg(size);
        const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !Scaled(picture, int(size)).save(file, "PNG")) {
            std::fprintf(stderr, "icon-sizes: %s: cannot write the PNG\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
