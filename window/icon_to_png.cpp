// Build step: turns the window's XPM icon into the PNG the desktop wants.
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const QImage icon(QString::fromLocal8Bit(argv[1]));
  if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "icon_to_png: cannot convert %s\n", argv[1]);
    return 1;
  }
  return 0;
}
