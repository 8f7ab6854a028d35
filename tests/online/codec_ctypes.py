"""Loads libkalvex_codec.so as another program would and checks it against Python's own pow."""
import base64
import ctypes
import shutil
import subprocess
import sys

EXPORTS = {"cGenKeyPair", "cGetEncodedSize", "cRSAEncodeText", "cRSADecodeText", "cSimpleEncode",
           "cSimpleDecode"}


def limbs_to_int(digits):
    value = 0
    for i in range(0, len(digits), 4):
        value |= int(digits[i:i + 4], 16) << (16 * (i // 4))
    return value


def key_numbers(key):
    half = len(key) // 2
    return limbs_to_int(key[:half]), limbs_to_int(key[half:])


def main():
    if shutil.which("nm"):
        listing = subprocess.run(["nm", "-D", "--defined-only", sys.argv[1]], check=True,
                                 capture_output=True, text=True).stdout
        names = {line.split()[-1] for line in listing.splitlines() if line.split()[1:2] == ["T"]}
        assert names == EXPORTS, names
    lib = ctypes.CDLL(sys.argv[1])
    key1 = ctypes.create_string_buffer(80)
    key2 = ctypes.create_string_buffer(80)
    assert lib.cGenKeyPair(128, key1, 80, key2, 80) == 1
    k1, k2 = key1.value.decode(), key2.value.decode()
    assert len(k1) == 64 and len(k2) == 64, (k1, k2)
    d, n = key_numbers(k1)
    e, n2 = key_numbers(k2)
    assert n == n2 and 10 < e < 2000

    text = b"MASTER/LOGIN answer for ctypes"
    size = lib.cGetEncodedSize(key2, text)
    out = ctypes.create_string_buffer(size)
    assert lib.cSimpleEncode(key2, text, out, size) == 1
    plain = ctypes.create_string_buffer(len(out.value) + 1)
    assert lib.cSimpleDecode(key1, out.value, plain, len(plain)) == 1
    assert plain.value == text, plain.value
    assert lib.cSimpleDecode(key2, out.value, plain, len(plain)) == 0

    # Every RSA block is Python's pow of the 8-byte chunk.
    out = ctypes.create_string_buffer(256)
    assert lib.cRSAEncodeText(key1, text, out, 256) == 1
    raw = base64.b64decode(out.value)
    data = text + b"\0" * (8 - len(text) % 8)
    for i in range(len(data) // 8):
        chunk = int.from_bytes(data[8 * i:8 * i + 8], "little")
        block = int.from_bytes(raw[16 * i:16 * i + 16], "little")
        assert block == pow(chunk, d, n), i
    back = ctypes.create_string_buffer(64)
    assert lib.cRSADecodeText(key2, out.value, back, 64) == 1
    assert back.value == text
    print("codec ok")


if __name__ == "__main__":
    main()
