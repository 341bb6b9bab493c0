/*
 * Converts between BMP or ICO bytes in memory and Bitmap or Icon objects, and saves bytes to disk.
 * Both readers run the same chain: header, size checks, palette, a check that the pixel data is
 * present, and only then allocation and decoding. An ICO image adds a step that settles opacity
 * from the alpha channel or the mask. The writers build their output in a ByteWriter, and WriteIco
 * encodes the images before the directory because the directory states their sizes and offsets.
 */
#include "platform/gfx/ImageCodec.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

namespace gfx {

namespace {

constexpr int kMaxImageDimension = 32767;
// Icon images are at most 256 pixels square; a file names at most this many of them.
constexpr int kMaxIconDimension = 256;
constexpr int kMaxIconImages = 64;

// Little-endian reader that reports reads past the end instead of performing them.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    // Compares by subtraction because offset + count could wrap around. The first test keeps the
    // subtraction from going below zero.
    bool Has(size_t offset, size_t count) const { return offset <= m_bytes.size() && count <= m_bytes.size() - offset; }
    // The read functions do no range check of their own: a caller must first have covered the
    // bytes with Has.
    uint16_t U16(size_t at) const { return uint16_t(m_bytes[at] | (m_bytes[at + 1] << 8)); }
    uint32_t U32(size_t at) const {
        return uint32_t(m_bytes[at]) | (uint32_t(m_bytes[at + 1]) << 8) | (uint32_t(m_bytes[at + 2]) << 16) |
               (uint32_t(m_bytes[at + 3]) << 24);
    }
    int32_t I32(size_t at) const { return int32_t(U32(at)); }
    uint8_t U8(size_t at) const { return m_bytes[at]; }
    size_t Size() const { return m_bytes.size(); }

private:
    std::span<const uint8_t> m_bytes;
};

// Appends values low byte first, whatever the machine's byte order: U16(0x0A0B) adds 0B, then 0A.
class ByteWriter {
public:
    void U8(uint8_t v) { m_out.push_back(v); }
    void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void Bytes(const std::vector<uint8_t>& v) { m_out.insert(m_out.end(), v.begin(), v.end()); }
    // Gives a mutable reference so that a finished encoder can move the buffer out instead of
    // copying it.
    std::vector<uint8_t>& Out() { return m_out; }

private:
    std::vector<uint8_t> m_out;
};

// Bytes in one stored row, padded to a multiple of four. Three pixels at 24 bits are 72 bits, (72
// + 31) / 32 = 3 words, so 12 bytes.
size_t RowStride(int width, int bitCount) { return ((size_t(width) * size_t(bitCount) + 31) / 32) * 4; }

// The device-independent part shared by BMP files and ICO images: header, palette, pixels.
struct DibHeader {
    uint32_t headerSize = 0;
    int width = 0;
    int height = 0;  // positive: bottom-up
    int bitCount = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
};

// Reads the 40-byte info header found at `at`. Longer headers are accepted and their extra fields
// ignored, but headerSize must fit in the data because callers use it to find what follows.
std::optional<DibHeader> ReadDibHeader(const ByteReader& r, size_t at) {
    if (!r.Has(at, 40)) return std::nullopt;
    DibHeader h;
    h.headerSize = r.U32(at);
    if (h.headerSize < 40 || !r.Has(at, h.headerSize)) return std::nullopt;
    h.width = r.I32(at + 4);
    h.height = r.I32(at + 8);
    // The plane count, which must be 1.
    if (r.U16(at + 12) != 1) return std::nullopt;
    h.bitCount = r.U16(at + 14);
    h.compression = r.U32(at + 16);
    h.colorsUsed = r.U32(at + 32);
    return h;
}

bool SupportedDepth(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
}

// Reads the palette (4 bytes per entry) that follows a header.
std::optional<std::vector<Color>> ReadPalette(const ByteReader& r, size_t at, const DibHeader& h) {
    std::vector<Color> palette;
    // An empty palette is the normal result for 24 and 32 bits, where pixels hold their colours
    // directly; nullopt means the data is bad.
    if (h.bitCount > 8) return palette;
    const uint32_t maxColors = 1u << h.bitCount;
    // A count of 0 stands for the full palette, such as 16 entries at 4 bits. A count above that
    // is refused, which also bounds the loop below.
    const uint32_t count = h.colorsUsed == 0 ? maxColors : h.colorsUsed;
    if (count > maxColors || !r.Has(at, size_t(count) * 4)) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t p = at + size_t(i) * 4;
        // Entries are stored blue, green, red and an unused byte, hence the reversed offsets.
        palette.push_back(Rgb(r.U8(p + 2), r.U8(p + 1), r.U8(p)));
    }
    return palette;
}

// Extracts a packed pixel of 1, 4 or 8 bits, leftmost pixel in the highest bits. At 4 bits, x = 3
// starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, so the low half of that byte.
uint32_t PaletteIndex(const ByteReader& r, size_t rowAt, int x, int bitCount) {
    const size_t bit = size_t(x) * size_t(bitCount);
    const uint8_t byte = r.U8(rowAt + bit / 8);
    const int shift = 8 - bitCount - int(bit % 8);
    return (byte >> shift) & ((1u << bitCount) - 1);
}

// Whether the file holds every pixel row the header declares. Asked before the picture is
// allocated, so that a few header bytes cannot make the reader allocate and fill a huge picture.
bool HasPixels(const ByteReader& r, size_t at, const DibHeader& h, int height) {
    // Sizes must have passed ValidSize first. At the limit of 32767 by 32767 pixels and 32 bits
    // the product is 4294705156, which still fits in 32 bits.
    return r.Has(at, RowStride(h.width, h.bitCount) * size_t(height));
}

// Decodes the pixel rows; `alpha` receives the 32-bit images' alpha channel when given.
bool ReadPixels(const ByteReader& r, size_t at, const DibHeader& h, int height, bool bottomUp,
                const std::vector<Color>& palette, Bitmap& out, std::vector<uint8_t>* alpha) {
    const size_t stride = RowStride(h.width, h.bitCount);
    if (!HasPixels(r, at, h, height)) return false;
    for (int row = 0; row < height; ++row) {
        // In a bottom-up picture the first stored row is the lowest one: with height 4, row 0 goes
        // to y = 3.
        const int y = bottomUp ? height - 1 - row : row;
        const size_t rowAt = at + stride * size_t(row);
        for (int x = 0; x < h.width; ++x) {
            Color c;
            if (h.bitCount <= 8) {
                const uint32_t index = PaletteIndex(r, rowAt, x, h.bitCount);
                // A short palette can leave indices without an entry; those pixels become black.
                c = index < palette.size() ? palette[index] : Rgb(0, 0, 0);
            } else {
                const size_t p = rowAt + size_t(x) * size_t(h.bitCount / 8);
                c = Rgb(r.U8(p + 2), r.U8(p + 1), r.U8(p));
                // The caller must have sized the vector to width * height. It is filled by y, so
                // it ends up top-down whatever the order in the file.
                if (alpha && h.bitCount == 32) (*alpha)[size_t(y) * size_t(h.width) + size_t(x)] = r.U8(p + 3);
            }
            out.SetPixel(x, y, c);
        }
    }
    return true;
}

bool ValidSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxImageDimension && height <= kMaxImageDimension;
}

std::optional<IconImage> ReadIconImage(const ByteReader& r, size_t at) {
    auto h = ReadDibHeader(r, at);
    if (!h || !SupportedDepth(h->bitCount) || h->compression != 0) return std::nullopt;
    // An icon image declares twice its real height, since the colour rows are followed by a mask
    // of equal height: a 32-pixel icon says 64. Odd heights and negative, top-down ones are
    // refused.
    if (h->height <= 0 || h->height % 2 != 0) return std::nullopt;
    const int height = h->height / 2;
    if (!ValidSize(h->width, height) || h->width > kMaxIconDimension || height > kMaxIconDimension) return std::nullopt;
    auto palette = ReadPalette(r, at + h->headerSize, *h);
    if (!palette) return std::nullopt;
    const size_t pixelsAt = at + h->headerSize + palette->size() * 4;
    if (!HasPixels(r, pixelsAt, *h, height)) return std::nullopt;
    IconImage image;
    image.bitCount = h->bitCount;
    image.color = Bitmap(h->width, height);
    if (image.color.IsEmpty()) return std::nullopt;
    // Starting from zero lets the test below tell a used alpha channel from one left blank; images
    // of other depths stay all zero and go on to the mask.
    image.alpha.assign(size_t(h->width) * size_t(height), 0);
    if (!ReadPixels(r, pixelsAt, *h, height, true, *palette, image.color, &image.alpha)) return std::nullopt;
    // The AND mask decides opacity unless a 32-bit image carries a real alpha channel.
    const bool hasAlpha =
        h->bitCount == 32 && std::any_of(image.alpha.begin(), image.alpha.end(), [](uint8_t a) { return a != 0; });
    if (hasAlpha) return image;
    const size_t maskAt = pixelsAt + RowStride(h->width, h->bitCount) * size_t(height);
    const size_t maskStride = RowStride(h->width, 1);
    // The mask may be absent, in which case every pixel becomes opaque.
    const bool haveMask = r.Has(maskAt, maskStride * size_t(height));
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        for (int x = 0; x < h->width; ++x) {
            // The mask is a 1-bit picture with its own row stride, so PaletteIndex reads it too; a
            // set bit means transparent.
            const bool transparent = haveMask && PaletteIndex(r, maskAt + maskStride * size_t(row), x, 1) != 0;
            image.alpha[size_t(y) * size_t(h->width) + size_t(x)] = transparent ? 0 : 255;
        }
    }
    return image;
}

// Writes the 40 bytes that ReadDibHeader reads back. The positive height announces bottom-up rows,
// so callers must write the lowest row first; icon callers pass the doubled height.
void WriteInfoHeader(ByteWriter& w, int width, int height, int bitCount, uint32_t imageSize, uint32_t colors) {
    w.U32(40);
    w.U32(uint32_t(width));
    w.U32(uint32_t(height));
    w.U16(1);
    w.U16(uint16_t(bitCount));
    w.U32(0);
    w.U32(imageSize);
    w.U32(2835);  // 72 DPI, as picture editors commonly write
    w.U32(2835);
    w.U32(colors);
    w.U32(0);
}

// Palette of an 8-bit icon image, or nullopt when it has more than 256 colours.
std::optional<std::vector<Color>> BuildPalette(const IconImage& image) {
    std::map<Color, int> seen;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            // Transparent pixels all count as black, so colours nobody sees do not use up palette
            // entries.
            const Color c = image.AlphaAt(x, y) ? image.color.GetPixel(x, y) : Rgb(0, 0, 0);
            seen.emplace(c, 0);
            if (seen.size() > 256) return std::nullopt;
        }
    std::vector<Color> palette;
    // The map iterates in ascending colour order, so the palette comes out sorted and without
    // duplicates.
    for (auto& [color, index] : seen) {
        index = int(palette.size());
        palette.push_back(color);
    }
    return palette;
}

std::vector<uint8_t> EncodeIconImage(const IconImage& image) {
    const int w = image.Width(), h = image.Height();
    std::optional<std::vector<Color>> palette;
    if (image.bitCount <= 8) palette = BuildPalette(image);
    // An image of 8 bits or less with too many colours falls back to 32 bits here, as does an
    // image of any greater depth.
    const int bitCount = palette ? 8 : 32;
    const size_t stride = RowStride(w, bitCount), maskStride = RowStride(w, 1);
    ByteWriter out;
    WriteInfoHeader(out, w, h * 2, bitCount, uint32_t((stride + maskStride) * size_t(h)),
                    palette ? uint32_t(palette->size()) : 0);
    // Colours keep red in the low byte while the file wants blue first, so the ends are swapped:
    // Rgb(1, 2, 3) is written as 03 02 01 00.
    if (palette)
        for (Color c : *palette)
            out.U32(uint32_t(BlueOf(c)) | (uint32_t(GreenOf(c)) << 8) | (uint32_t(RedOf(c)) << 16));
    std::map<Color, int> index;
    if (palette)
        for (size_t i = 0; i < palette->size(); ++i) index[(*palette)[i]] = int(i);
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < w; ++x) {
            const uint8_t a = image.AlphaAt(x, y);
            // Must map transparent pixels to black just as BuildPalette does, or the index lookup
            // below would miss and insert a wrong entry 0.
            const Color c = a ? image.color.GetPixel(x, y) : Rgb(0, 0, 0);
            if (palette) {
                row[size_t(x)] = uint8_t(index[c]);
            } else {
                uint8_t* p = row.data() + size_t(x) * 4;
                p[0] = BlueOf(c);
                p[1] = GreenOf(c);
                p[2] = RedOf(c);
                p[3] = a;
            }
        }
        out.Bytes(row);
    }
    // The mask follows the colour rows and marks only fully transparent pixels; at x = 10 it sets
    // 0x20 in byte 1. In a paletted image it is the only record of opacity, so partial alpha reads
    // back as opaque. A wholly transparent 32-bit image also needs it, because the reader ignores
    // an all-zero alpha channel.
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskStride, 0);
        for (int x = 0; x < w; ++x)
            if (image.AlphaAt(x, y) == 0) row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
        out.Bytes(row);
    }
    return std::move(out.Out());
}

}  // namespace

std::optional<Bitmap> ReadBmp(std::span<const uint8_t> bytes) {
    const ByteReader r(bytes);
    if (!r.Has(0, 14) || r.U8(0) != 'B' || r.U8(1) != 'M') return std::nullopt;
    // The file header says where the pixels start, so they need not follow the palette directly.
    const uint32_t pixelsAt = r.U32(10);
    auto h = ReadDibHeader(r, 14);
    if (!h || !SupportedDepth(h->bitCount)) return std::nullopt;
    // Plain pixels, or 32-bit pixels with the usual channel masks.
    const bool standardMasks = h->compression == 3 && h->bitCount == 32 && r.Has(14 + 40, 12) &&
                               r.U32(54) == 0x00FF0000 && r.U32(58) == 0x0000FF00 && r.U32(62) == 0x000000FF;
    if (h->compression != 0 && !standardMasks) return std::nullopt;
    // This value has no positive counterpart in an int, so negating it below would overflow.
    if (h->height == INT32_MIN) return std::nullopt;
    const bool bottomUp = h->height > 0;
    const int height = bottomUp ? h->height : -h->height;
    if (!ValidSize(h->width, height)) return std::nullopt;
    size_t paletteAt = 14 + size_t(h->headerSize);
    // After a 40-byte header the three channel masks take 12 further bytes. Longer headers contain
    // them, and headerSize already counts them.
    if (h->compression == 3 && h->headerSize == 40) paletteAt += 12;
    auto palette = ReadPalette(r, paletteAt, *h);
    if (!palette || !HasPixels(r, pixelsAt, *h, height)) return std::nullopt;
    Bitmap out(h->width, height);
    if (out.IsEmpty()) return std::nullopt;
    if (!ReadPixels(r, pixelsAt, *h, height, bottomUp, *palette, out, nullptr)) return std::nullopt;
    return out;
}

std::optional<Icon> ReadIco(std::span<const uint8_t> bytes) {
    const ByteReader r(bytes);
    if (!r.Has(0, 6) || r.U16(0) != 0 || r.U16(2) != 1) return std::nullopt;
    const int count = r.U16(4);
    // The 6-byte file header is followed by 16 bytes of directory for each image.
    if (count == 0 || count > kMaxIconImages || !r.Has(6, size_t(count) * 16)) return std::nullopt;
    Icon icon;
    for (int i = 0; i < count; ++i) {
        const size_t entry = 6 + size_t(i) * 16;
        const uint32_t size = r.U32(entry + 8), offset = r.U32(entry + 12);
        // A directory entry that points outside the file rejects the whole icon, whereas an image
        // that merely cannot be decoded is left out.
        if (!r.Has(offset, size)) return std::nullopt;
        // The reader sees only this image's bytes, so offsets start at 0 and a damaged image
        // cannot read into its neighbour.
        const ByteReader image(bytes.subspan(offset, size));
        auto decoded = ReadIconImage(image, 0);
        if (decoded) icon.AddImage(std::move(*decoded));  // images of unknown kinds (PNG) are skipped
    }
    if (icon.IsEmpty()) return std::nullopt;
    return icon;
}

std::vector<uint8_t> WriteBmp(const Bitmap& bitmap) {
    const int w = bitmap.Width(), h = bitmap.Height();
    const size_t stride = RowStride(w, 24);
    const uint32_t imageSize = uint32_t(stride * size_t(h));
    ByteWriter out;
    out.U8('B');
    out.U8('M');
    out.U32(14 + 40 + imageSize);
    out.U32(0);
    out.U32(14 + 40);
    WriteInfoHeader(out, w, h, 24, imageSize, 0);
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        // Copies the stored row as it is, so it relies on Bitmap keeping 24-bit pixels in blue,
        // green, red order and rows no longer than the file's. Bytes beyond the copied part stay
        // zero as padding.
        std::copy(bitmap.Row(y), bitmap.Row(y) + bitmap.Stride(), row.begin());
        out.Bytes(row);
    }
    return std::move(out.Out());
}

std::vector<uint8_t> WriteIco(const Icon& icon) {
    std::vector<std::vector<uint8_t>> encoded;
    for (const IconImage& image : icon.Images()) encoded.push_back(EncodeIconImage(image));
    ByteWriter out;
    out.U16(0);
    out.U16(1);
    out.U16(uint16_t(encoded.size()));
    // Image data begins right after the directory: with two images at 6 + 32 = 38. Each entry then
    // advances the offset by its image's encoded size.
    uint32_t offset = uint32_t(6 + 16 * encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i) {
        const IconImage& image = icon.Images()[i];
        // Byte 14 of an encoded image is its bit count. It is read back because the encoder may
        // have switched to 32 bits, whatever image.bitCount says.
        const bool paletted = encoded[i].size() > 14 && encoded[i][14] == 8;
        // A size of 256 does not fit in the byte and is written as 0.
        out.U8(uint8_t(image.Width() >= 256 ? 0 : image.Width()));
        out.U8(uint8_t(image.Height() >= 256 ? 0 : image.Height()));
        out.U8(0);  // colour count: 0 for 256 colours and more
        out.U8(0);
        out.U16(1);
        out.U16(paletted ? 8 : 32);
        out.U32(uint32_t(encoded[i].size()));
        out.U32(offset);
        offset += uint32_t(encoded[i].size());
    }
    // The data must follow in directory order, since the offsets were summed that way.
    for (const auto& e : encoded) out.Bytes(e);
    return std::move(out.Out());
}

bool SaveFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffered bytes, so a late write error shows in the stream state before
    // it is returned.
    file.close();
    return bool(file);
}

bool SaveBmp(const Bitmap& bitmap, const std::string& path) {
    // Checked before the file is opened, so an empty bitmap does not truncate an existing file.
    if (bitmap.IsEmpty()) return false;
    return SaveFile(path, WriteBmp(bitmap));
}

}  // namespace gfx
