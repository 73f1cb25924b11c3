// vantrelline-icons: writes the program's desktop icon in every theme size.
//   vantrelline-icons OUTDIR   (makes OUTDIR/hicolor/NxN/apps/vantrelline.png)
#include <cstdio>

#include "app_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantrelline-icons OUTDIR\n");
    return 2;
  }
  return GenerateAppIcons(argv[1]);
}
