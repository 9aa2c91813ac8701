// render_shot_check FILE WIDTH HEIGHT MIN_COLOURS
// Exits 0 when FILE is a PNG of exactly WIDTH x HEIGHT pixels with at least MIN_COLOURS
// distinct colours (counted at 5 bits per channel, so noise does not count), else 1 with the
// reason on stderr.
//
// render_shot_check --crop FILE X Y W H SCALE OUT
// Writes the W x H pixels at X, Y of FILE, enlarged SCALE times, to OUT (for looking closely).
#include <engine/render/render.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

namespace {

int crop(char** argv) {
    auto img = engine::render::loadImage(argv[2]);
    if (!img) return 1;
    int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), w = std::atoi(argv[5]), h = std::atoi(argv[6]);
    int scale = std::max(1, std::atoi(argv[7]));
    if (w <= 0 || h <= 0) return 2;
    auto out = engine::render::Image::filled(w * scale, h * scale, engine::Color::black());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.setPixel(x, y, img->pixel(x0 + x / scale, y0 + y / scale));
    return engine::render::writePng(argv[8], out) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 9 && std::string(argv[1]) == "--crop") return crop(argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: render_shot_check FILE WIDTH HEIGHT MIN_COLOURS\n");
        return 2;
    }
    auto img = engine::render::loadImage(argv[1]);
    if (!img) return 1;
    int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    size_t minColours = size_t(std::atoi(argv[4]));
    if (img->width != w || img->height != h) {
        std::fprintf(stderr, "%s is %dx%d, expected %dx%d\n", argv[1], img->width, img->height, w, h);
        return 1;
    }
    std::unordered_set<uint32_t> colours;
    for (size_t i = 0; i + 3 < img->pixels.size(); i += 4)
        colours.insert(uint32_t(img->pixels[i] >> 3) << 10 | uint32_t(img->pixels[i + 1] >> 3) << 5 |
                       uint32_t(img->pixels[i + 2] >> 3));
    if (colours.size() < minColours) {
        std::fprintf(stderr, "%s has %zu distinct colours, expected at least %zu\n", argv[1], colours.size(),
                     minColours);
        return 1;
    }
    std::printf("%s: %dx%d, %zu colours\n", argv[1], w, h, colours.size());
    return 0;
}
