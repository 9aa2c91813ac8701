// Images, PNG reading and writing, procedural images and the Texture resource.
#include <engine/render/render.h>

#include <engine/core/log.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>

namespace engine::render {

namespace {

// Ids start at 1. The atomic increment in the Texture constructor gives textures made on different
// threads distinct ids.
std::atomic<uint64_t> gNextTextureId{1};

// Clamping comes first, so an out-of-range channel saturates instead of wrapping in the cast.
// Rounding is to nearest: 0.5 gives 127.5, stored as 128.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f));
}

// e0 and e1 must differ, since their difference is the divisor. Halfway between them t is 0.5 and
// the result is 0.25 * 2 = 0.5.
float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

Color mix(Color a, Color b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// Unsigned arithmetic makes overflow and negative coordinates wrap in a defined way, so the same
// cell and seed give the same value on each call.
uint32_t hash2(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// Keeps 24 bits because a float holds integers of that size exactly. Both 0 and 1 can come out.
float hashUnit(int x, int y, uint32_t seed) {
    return float(hash2(x, y, seed) & 0xffffff) / float(0xffffff);
}

// Value noise on a lattice of `period` cells that wraps, so the result tiles.
float tiledValueNoise(float x, float y, int period, uint32_t seed) {
    // floor, not a plain cast, keeps the fraction in 0..1 for negative coordinates too.
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    auto lattice = [&](int i, int j) {
        // In C++ % keeps the sign of the left operand, hence the second step. With period 4, -1
        // becomes 3 and 4 becomes 0, so the last cell blends back into the first column.
        i = ((i % period) + period) % period;
        j = ((j % period) + period) % period;
        return hashUnit(i, j, seed);
    };
    // These weights have zero slope at both ends of a cell, which hides creases along the lattice
    // lines.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = lerp(lattice(x0, y0), lattice(x0 + 1, y0), sx);
    float b = lerp(lattice(x0, y0 + 1), lattice(x0 + 1, y0 + 1), sx);
    return lerp(a, b, sy);
}

// Fills an image by averaging a 4x4 grid of samples per pixel (smooth shape edges).
template <typename F> Image supersampled(int w, int h, F&& colorAt) {
    // A size of zero or less gives an empty image here, and then the loops do not run, so nothing
    // divides by w or h.
    Image img = Image::filled(w, h, Color::clear());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color sum(0, 0, 0, 0);
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at 0.125, 0.375, 0.625 and 0.875 of a pixel. Dividing by the
                    // size hands colorAt coordinates in 0..1, so shapes are described
                    // independently of resolution.
                    Color c = colorAt((float(x) + (float(sx) + 0.5f) / 4) / float(w),
                                      (float(y) + (float(sy) + 0.5f) / 4) / float(h));
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
                }
            // A pixel with 8 of its 16 samples inside a shape becomes an even mix of the two
            // colours.
            img.setPixel(x, y, {sum.r / 16, sum.g / 16, sum.b / 16, sum.a / 16});
        }
    return img;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Image

Image Image::filled(int width, int height, Color color) {
    Image img;
    if (width <= 0 || height <= 0) return img;
    img.width = width;
    img.height = height;
    // Widening to size_t before multiplying keeps large sizes from overflowing int.
    img.pixels.resize(size_t(width) * size_t(height) * 4);
    uint8_t c[4] = {toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)};
    for (size_t i = 0; i < img.pixels.size(); i += 4)
        std::copy(c, c + 4, img.pixels.begin() + long(i));
    return img;
}

// Coordinates outside the image read as clear, so callers may step over the border without
// checking. Rows are stored one after another, four bytes per pixel in r, g, b, a order.
Color Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Writes outside the image are dropped, matching pixel(), and this also makes it harmless on an
// empty image.
void Image::setPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    p[0] = toByte(c.r), p[1] = toByte(c.g), p[2] = toByte(c.b), p[3] = toByte(c.a);
}

std::optional<Image> decodeImage(const uint8_t* data, size_t size, std::string* error) {
    // The upper limit of 2^30 bytes keeps size within int, which the stb call below takes.
    if (!data || size == 0 || size > size_t(1) << 30) {
        if (error) *error = "no image data";
        return std::nullopt;
    }
    int w = 0, h = 0, channels = 0;
    // The final 4 asks stb for RGBA whatever the file holds; channels receives the file's own
    // count and is not used further.
    stbi_uc* px = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    if (!px) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable image";
        return std::nullopt;
    }
    Image img;
    img.width = w;
    img.height = h;
    // The pixels are copied into the vector before the buffer goes back to stb, which allocated it
    // and must free it.
    img.pixels.assign(px, px + size_t(w) * size_t(h) * 4);
    stbi_image_free(px);
    return img;
}

// Failures are logged here with the path, while decodeImage only reports its reason. An empty file
// reaches decodeImage with size 0 and fails there.
std::optional<Image> loadImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::error("image '{}': cannot open the file", path);
        return std::nullopt;
    }
    // The stream buffer iterators deliver raw bytes without skipping whitespace. The extra
    // parentheses stop the line from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    auto img = decodeImage(bytes.data(), bytes.size(), &why);
    if (!img) log::error("image '{}': {}", path, why);
    return img;
}

bool writePng(const std::string& path, const Image& image, PngSpeed speed) {
    // stb trusts the dimensions it is given, so a pixel buffer of another length has to be refused
    // before the call.
    if (image.empty() || image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) {
        log::error("png '{}': the image is empty or malformed", path);
        return false;
    }
    // The compression level is a global of the stb library. It is saved here and restored after
    // the write, on success and failure alike, so a Fast write does not affect later ones.
    int level = stbi_write_png_compression_level;
    if (speed == PngSpeed::Fast) stbi_write_png_compression_level = 2;
    int written =
        stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4);
    stbi_write_png_compression_level = level;
    if (!written) {
        log::error("png '{}': cannot write the file", path);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Procedural images

Image makeCheckerImage(int size, int cells, Color a, Color b) {
    // The cell number comes from integer division: with size 8 and 4 cells, x = 2 and 3 both give
    // 2 * 4 / 8 = 1. An odd sum of column and row picks b.
    cells = std::max(cells, 1);
    Image img = Image::filled(size, size, a);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (((x * cells / size) + (y * cells / size)) % 2) img.setPixel(x, y, b);
    return img;
}

// Bands follow u + v, so they run diagonally. A whole number of stripes means crossing the image
// moves band by an integer, and the pattern tiles. With 4 stripes, u = v = 0.1 gives 0.8, in the b
// half.
Image makeStripesImage(int size, int stripes, Color a, Color b) {
    stripes = std::max(stripes, 1);
    return supersampled(size, size, [&](float u, float v) {
        float band = (u + v) * float(stripes);
        return (band - std::floor(band)) < 0.5f ? a : b;
    });
}

Image makeArrowsImage(int width, int height, int arrows, Color arrow, Color background) {
    arrows = std::max(arrows, 1);
    return supersampled(width, height, [&](float u, float v) {
        // Splits the width into one cell per arrow and keeps the position within the cell, 0..1.
        float x = u * float(arrows);
        x -= std::floor(x);
        float y = std::fabs(v - 0.5f);
        float edge = 0.72f - y * 0.9f; // a '>' whose tip is at x = 0.72
        // On the centre line the arrow covers x from 0.42 to 0.72; near its arms' ends, at y =
        // 0.36, it covers about 0.1 to 0.4. It therefore stays inside its cell, with background
        // between arrows.
        bool inside = y < 0.36f && x < edge && x > edge - 0.3f;
        return inside ? arrow : background;
    });
}

Image makeAsphaltImage(int size, int lanes, Color asphalt, Color lines, uint32_t seed) {
    lanes = std::max(lanes, 1);
    Image img = Image::filled(size, size, asphalt);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            // Two layers of grain: per-pixel speckle of up to 0.04 either way, and broader patches
            // of up to 0.03. The patches use 16 cells with period 16, so they wrap at the image
            // border; seed + 1 separates them from the speckle.
            float grain = hashUnit(x, y, seed) * 0.08f - 0.04f +
                          (tiledValueNoise(u * 16, v * 16, 16, seed + 1) - 0.5f) * 0.06f;
            Color c{asphalt.r + grain, asphalt.g + grain, asphalt.b + grain, 1};
            float px = 1.0f / float(size);
            // Solid edge lines, then dashed lane marks.
            float edgeDist = std::min(std::fabs(u - 0.045f), std::fabs(u - 0.955f));
            // The ramp is one pixel wide, which smooths the line's edge at any image size.
            float line = 1 - smoothstep(0.012f, 0.012f + px, edgeDist);
            // Marks stand between lanes: 3 lanes give lines at 1/3 and 2/3, and a single lane
            // gives none.
            for (int k = 1; k < lanes; ++k) {
                float d = std::fabs(u - float(k) / float(lanes));
                // Four dashes along v, each painted for 55% of its length. A whole number of them
                // lets the pattern continue across the top and bottom edges.
                float dash = (std::fmod(v * 4, 1.0f) < 0.55f) ? 1.0f : 0.0f;
                line = std::max(line, (1 - smoothstep(0.009f, 0.009f + px, d)) * dash);
            }
            // Stopping at 0.92 lets a little of the grain show through the paint.
            img.setPixel(x, y, mix(c, lines, line * 0.92f));
        }
    return img;
}

Image makeCloudNoiseImage(int size, uint32_t seed) {
    Image img = Image::filled(size, size, Color::clear());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = float(x) / float(size), v = float(y) / float(size);
            float n = 0, amp = 0.5f, total = 0;
            for (int octave = 0; octave < 5; ++octave) {
                // Periods run 4, 8, 16, 32, 64. Scaling u and v by the same period makes each
                // octave wrap exactly at the image border.
                int period = 4 << octave;
                n += amp *
                     tiledValueNoise(u * float(period), v * float(period), period, seed + uint32_t(octave));
                total += amp;
                amp *= 0.5f;
            }
            // The amplitudes add up to 0.96875; dividing by that brings n back to the full 0..1
            // range.
            n /= total;
            // Colour stays white and the noise goes into alpha: below 0.25 is fully transparent,
            // above 0.8 fully opaque.
            img.setPixel(x, y, {1, 1, 1, smoothstep(0.25f, 0.8f, n)});
        }
    return img;
}

Image makeSoftDiscImage(int size, float hardness) {
    Image img = Image::filled(size, size, Color(1, 1, 1, 0));
    // The factor 0.9 keeps inner below the outer radius of 1, so smoothstep never divides by zero
    // and even the hardest disc has a soft rim.
    float inner = std::clamp(hardness, 0.0f, 1.0f) * 0.9f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Maps pixel centres to -1..1. Radius 1 touches the middle of each side, so the
            // corners are transparent.
            float dx = (float(x) + 0.5f) / float(size) * 2 - 1, dy = (float(y) + 0.5f) / float(size) * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            img.setPixel(x, y, {1, 1, 1, 1 - smoothstep(inner, 1.0f, r)});
        }
    return img;
}

Image makeRingImage(int size, float thickness) {
    Image img = Image::filled(size, size, Color(1, 1, 1, 0));
    float half = float(size) * 0.5f;
    // The outer radius stops one pixel short of the border to leave room for the smoothed edge.
    // thickness is a fraction of the half size: size 64 with 0.25 gives radii 31 and 23.
    float outer = half - 1.0f, inner = std::max(outer - thickness * half, 0.0f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = float(x) + 0.5f - half, dy = float(y) + 0.5f - half;
            float r = std::sqrt(dx * dx + dy * dy);
            // Each factor is a ramp one pixel wide, 0.5 exactly on its radius; their product is
            // opaque only between the two.
            float a = clamp01(outer - r + 0.5f) * clamp01(r - inner + 0.5f);
            img.setPixel(x, y, {1, 1, 1, a});
        }
    return img;
}

Image halveImage(const Image& image) {
    Image out;
    if (image.empty()) return out;
    out.width = std::max(1, image.width / 2);
    out.height = std::max(1, image.height / 2);
    out.pixels.resize(size_t(out.width) * size_t(out.height) * 4);
    // A side of one pixel cannot shrink further, so it is stepped by 1 and the clamps below read
    // the same row or column twice. A 4x1 image thus becomes 2x1.
    const int stepX = image.width > 1 ? 2 : 1, stepY = image.height > 1 ? 2 : 1;
    for (int y = 0; y < out.height; ++y) {
        const int y0 = y * stepY, y1 = std::min(y0 + 1, image.height - 1);
        for (int x = 0; x < out.width; ++x) {
            const int x0 = x * stepX, x1 = std::min(x0 + 1, image.width - 1);
            const uint8_t* p[4] = {&image.pixels[(size_t(y0) * size_t(image.width) + size_t(x0)) * 4],
                                   &image.pixels[(size_t(y0) * size_t(image.width) + size_t(x1)) * 4],
                                   &image.pixels[(size_t(y1) * size_t(image.width) + size_t(x0)) * 4],
                                   &image.pixels[(size_t(y1) * size_t(image.width) + size_t(x1)) * 4]};
            uint8_t* o = &out.pixels[(size_t(y) * size_t(out.width) + size_t(x)) * 4];
            // The bytes are summed as int, so they cannot overflow, and the added 2 rounds to
            // nearest: 1, 1, 2, 2 gives 8 / 4 = 2.
            for (int c = 0; c < 4; ++c)
                o[c] = uint8_t((p[0][c] + p[1][c] + p[2][c] + p[3][c] + 2) / 4);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Texture

std::shared_ptr<Texture> Texture::create(Image image, TextureOptions options, std::string name) {
    return std::make_shared<Texture>(Key{}, std::move(image), options, std::move(name));
}

namespace {
// Guarantees that a stored image has exactly four bytes per pixel; anything else is logged and
// replaced by an empty image. Zero by zero with no bytes passes.
Image checkedImage(Image image, const std::string& name) {
    if (image.width < 0 || image.height < 0 ||
        image.pixels.size() != size_t(std::max(image.width, 0)) * size_t(std::max(image.height, 0)) * 4) {
        log::error("texture '{}': {}x{} image with {} bytes; the texture is left empty", name, image.width,
                   image.height, image.pixels.size());
        return Image{};
    }
    return image;
}
} // namespace

// checkedImage still needs name for its message, so mImage must be declared before mName in the
// class: members are initialised in declaration order, and name is moved from afterwards.
Texture::Texture(Key, Image image, TextureOptions options, std::string name)
    : mImage(checkedImage(std::move(image), name)), mOptions(options), mName(std::move(name)),
      mId(gNextTextureId++) {}

// The old source would bring back the old picture, so it is dropped, and releasePixels does
// nothing from then on. The new revision number marks the change of content.
void Texture::setImage(Image image) {
    mImage = checkedImage(std::move(image), mName);
    mSource = nullptr;
    mReleased = false;
    ++mRevision;
}

// Frees pixels only when mSource can supply them again. Width and height stay, because image()
// needs them to check what comes back.
void Texture::releasePixels() const {
    if (!mSource || mReleased || mImage.pixels.empty()) return;
    // Swapping with a temporary gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(mImage.pixels);
    mReleased = true;
}

const Image& Texture::image() const {
    if (mReleased) {
        // Cleared whatever the outcome, so a failing source is not called again on each access.
        mReleased = false;
        const size_t bytes = size_t(mImage.width) * size_t(mImage.height) * 4;
        std::optional<Image> again = mSource();
        // The reread image must match the kept dimensions, or pixels and size would disagree.
        if (again && again->width == mImage.width && again->height == mImage.height &&
            again->pixels.size() == bytes) {
            mImage.pixels = std::move(again->pixels);
        } else {
            log::error("texture '{}': its pixels could not be read again; drawn transparent", mName);
            // Zero bytes mean alpha 0, and the buffer still has the length that width and height
            // promise.
            mImage.pixels.assign(bytes, 0);
        }
    }
    return mImage;
}

} // namespace engine::render
