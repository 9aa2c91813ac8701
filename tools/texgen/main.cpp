// texgen: draws the procedural textures into a folder as NAME.png, plus textures.json (the
// list, which the build uses as the stamp of the whole set).
//
//   texgen OUT_DIR
#include <engine/render/procedural.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: texgen OUT_DIR\n");
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "texgen: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    std::string list = "[";
    for (std::string_view name : engine::render::proceduralTextureNames()) {
        auto image = engine::render::makeProceduralImage(name);
        std::string file = (out / (std::string(name) + ".png")).string();
        if (!image || !engine::render::writePng(file, *image)) return 1;
        list += (list.size() > 1 ? ", \"" : "\"") + std::string(name) + "\"";
    }
    std::ofstream manifest(out / "textures.json");
    manifest << list << "]\n";
    return manifest ? 0 : 1;
}
