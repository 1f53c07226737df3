// The reference of the previewer's start as a program: exec, decode the PNG file named by the
// first argument with bare libpng (BarePngDecode.h), exit; 0 when it was decoded. Timed from
// exec to exit, it counts the process start as the previewer's figure does.
// Usage: bare_png_decode FILE
#include "bench/BarePngDecode.h"

int main(int argc, char** argv)
{
    std::vector<png_byte> pixels;
    return argc > 1 && DecodeWithLibpng(argv[1], pixels) ? 0 : 1;
}
