#pragma once
// Code page 936 for libxml2, built on the text piece, so a theme or manifest declared
// encoding="GBK" (or GB2312, its subset) reads alike on every OS. The Windows libxml2 has no
// iconv to find the encoding with, and on Linux the same converter as everywhere else is used.
namespace xml {

class Cp936EncodingHandler {
public:
    // Registers the handler under GBK with its aliases, once per process.
    static void RegisterOnce();
};

}  // namespace xml
