/*
 * Lets C callers work with zero-terminated strings and buffers they own: cGenKeyPair fills two key
 * texts, the encoders and decoders fill `out`, and all of these answer 1 or 0.
 */
#pragma once
// The text codec's C entry points, exported by name (also from libkalvex_codec.so).
#define KALVEX_CODEC_EXPORT __attribute__((visibility("default")))

extern "C"
{
KALVEX_CODEC_EXPORT int cGenKeyPair(int bits, char* key1, int key1Size, char* key2, int key2Size);
// Gives a buffer size for cSimpleEncode, terminator included, or 0 for an unusable key; a null
// text counts as empty.
KALVEX_CODEC_EXPORT int cGetEncodedSize(const char* key, const char* text);
KALVEX_CODEC_EXPORT int cRSAEncodeText(const char* key, const char* text, char* out, int outSize);
KALVEX_CODEC_EXPORT int cRSADecodeText(const char* key, const char* text, char* out, int outSize);
KALVEX_CODEC_EXPORT int cSimpleEncode(const char* key, const char* text, char* out, int outSize);
KALVEX_CODEC_EXPORT int cSimpleDecode(const char* key, const char* text, char* out, int outSize);
}
