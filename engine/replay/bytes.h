// Little-endian byte packing for the small binary formats of recordings and ghosts:
// variable-length integers (7 bits a byte), zigzag-signed ones and raw floats. Every read
// checks what is left and fails rather than read past the end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace engine::replay {

class ByteWriter {
  public:
    explicit ByteWriter(std::string& out) : mOut(out) {}
    void u8(uint8_t v) { mOut.push_back(char(v)); }
    void varint(uint64_t v) {
        while (v >= 0x80) {
            u8(uint8_t(v | 0x80));
            v >>= 7;
        }
        u8(uint8_t(v));
    }
    void zigzag(int64_t v) { varint((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i)
            u8(uint8_t(bits >> (8 * i)));
    }

  private:
    std::string& mOut;
};

class ByteReader {
  public:
    explicit ByteReader(std::string_view in, size_t pos = 0) : mIn(in), mPos(pos) {}
    bool u8(uint8_t& v) {
        if (mPos >= mIn.size()) return false;
        v = uint8_t(mIn[mPos++]);
        return true;
    }
    bool varint(uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b;
            if (!u8(b)) return false;
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool zigzag(int64_t& v) {
        uint64_t u;
        if (!varint(u)) return false;
        v = int64_t(u >> 1) ^ -int64_t(u & 1);
        return true;
    }
    bool f32(float& v) {
        if (mPos > mIn.size() || mIn.size() - mPos < 4) return false;
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= uint32_t(uint8_t(mIn[mPos + size_t(i)])) << (8 * i);
        mPos += 4;
        float f; // through a local: the compiler then sees the copy's size
        std::memcpy(&f, &bits, 4);
        v = f;
        return true;
    }
    bool bytes(size_t n, std::string& out) {
        if (mPos > mIn.size() || mIn.size() - mPos < n) return false;
        out.assign(mIn.substr(mPos, n));
        mPos += n;
        return true;
    }
    size_t pos() const { return mPos; }
    bool atEnd() const { return mPos >= mIn.size(); }

  private:
    std::string_view mIn;
    size_t mPos;
};

} // namespace engine::replay
