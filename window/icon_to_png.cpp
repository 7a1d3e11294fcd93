// Build step: turns the window's icon into the PNGs the desktop wants,
// at any size, scaled without smoothing so that its pixels stay sharp.
#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: icon_to_png ICON.ico SIZE OUT.png\n");
    return 2;
  }
  const QImage icon(QString::fromLocal8Bit(argv[1]));
  const int size = std::atoi(argv[2]);
  if (icon.isNull() || size <= 0 ||
      !icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
           .save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "icon_to_png: cannot make %s\n", argv[3]);
    return 1;
  }
  return 0;
}
