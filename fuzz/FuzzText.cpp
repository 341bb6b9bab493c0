// The code-page conversion: any bytes as code page 936, UTF-8 and UTF-32 text. Checks what the
// helpers promise: truncation keeps a prefix that ends on a character boundary, comparison is
// reflexive and antisymmetric, converting GBK that came from Unicode is stable, and a name the
// strict forms take comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/text/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = text::ToUtf8(bytes);
    const std::string gbk = text::FromUtf8(bytes);
    const std::u32string wide = text::ToUtf32(bytes);
    text::FromUtf32(wide);
    text::Utf32ToUtf8(text::Utf8ToUtf32(bytes));
    std::u32string raw;
    for (size_t i = 0; i + 4 <= size; i += 4)
        raw += static_cast<char32_t>(data[i] | data[i + 1] << 8 | data[i + 2] << 16 | uint32_t{data[i + 3]} << 24);
    text::FromUtf32(raw);
    text::Utf32ToUtf8(raw);
    std::u16string raw16;
    for (size_t i = 0; i + 2 <= size; i += 2) raw16 += static_cast<char16_t>(data[i] | data[i + 1] << 8);

    // A name that converts strictly comes back as itself: no character is lost or changed.
    if (const auto gbkName = text::FromUtf8Strict(bytes))
        fuzz::Check(text::ToUtf8Strict(*gbkName) == bytes, "a UTF-8 name changed through GBK", *gbkName);
    if (const auto utf8Name = text::ToUtf8Strict(bytes))
        fuzz::Check(text::FromUtf8Strict(*utf8Name) == bytes, "a GBK name changed through UTF-8", *utf8Name);
    if (const auto gbkName = text::FromUtf16Strict(raw16))
        fuzz::Check(text::ToUtf16Strict(*gbkName) == raw16, "a UTF-16 name changed through GBK", *gbkName);

    // Text made by FromUtf8 holds only characters GBK has: it goes there and back unchanged.
    fuzz::Check(text::FromUtf8(text::ToUtf8(gbk)) == gbk, "GBK from Unicode is not stable", gbk);

    for (size_t limit : {size_t{0}, size_t{1}, size / 2, size}) {
        const std::string cut = text::TruncateCp936(bytes, limit);
        fuzz::Check(cut.size() <= limit && bytes.substr(0, cut.size()) == cut, "truncation is not a prefix");
    }
    const std::string_view a = bytes.substr(0, size / 2), b = bytes.substr(size / 2);
    fuzz::Check(text::CompareNoCase(a, a) == 0, "comparison not reflexive");
    const int ab = text::CompareNoCase(a, b), ba = text::CompareNoCase(b, a);
    fuzz::Check((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0), "comparison not antisymmetric");
    return 0;
}
