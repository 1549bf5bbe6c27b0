// Draws a picture from a shape list (see tools/lib/PictureDraw.h for its form), and on request
// its alpha as a grey PNG, the alpha picture of a vyk image.
//   picgen OUT.png|OUT.jpg PICTURE.txt [ALPHA.png]
#include <cstdio>
#include <string>

#include "tools/lib/FileBytes.h"
#include "tools/lib/PictureDraw.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: picgen OUT.png|OUT.jpg PICTURE.txt [ALPHA.png]\n");
        return 2;
    }
    std::string text;
    if (!Tools::ReadFileText(argv[2], &text)) {
        std::fprintf(stderr, "picgen: cannot read %s\n", argv[2]);
        return 1;
    }
    Tools::SPicture picture;
    std::string error;
    if (!Tools::DrawPicture(text, &picture, &error) || !Tools::WritePicture(argv[1], picture, &error) ||
        (argc == 4 && !Tools::WriteAlphaPicture(argv[3], picture, &error))) {
        std::fprintf(stderr, "picgen: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
