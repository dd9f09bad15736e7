#!/usr/bin/python3
# Encrypts the workbook stream of lo-report.xls with RC4 through the
# CryptoAPI (128-bit), as Excel 2002 and later write a protected .xls, once with
# Excel's default password (cryptoapi-default-password.xls) and once with
# another (cryptoapi-other-password.xls). The FilePass record goes after the
# first BOF; the sheets' stream positions move with it. Run from this folder.
import hashlib, os, struct, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../fuzz"))
from make_seeds import build_cfb, read_cfb  # noqa: E402


def rc4(key, data):
    s, j = list(range(256)), 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out, i, j = bytearray(), 0, 0
    for b in data:
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) & 0xFF])
    return bytes(out)


def encrypt(stream, password):
    salt, verifier = os.urandom(16), os.urandom(16)
    h0 = hashlib.sha1(salt + password.encode("utf-16-le")).digest()
    # A 128-bit key, as the Enhanced provider gives by default.
    block_key = lambda n: hashlib.sha1(h0 + struct.pack("<I", n)).digest()[:16]
    csp = "Microsoft Enhanced Cryptographic Provider v1.0\0".encode("utf-16-le")
    header = struct.pack("<IIIIIIII", 0x04, 0, 0x6801, 0x8004, 128, 1, 0, 0) + csp
    sealed = rc4(block_key(0), verifier + hashlib.sha1(verifier).digest())
    payload = (struct.pack("<HHHI", 1, 4, 2, 0x04) + struct.pack("<I", len(header)) + header +
               struct.pack("<I", 16) + salt + sealed[:16] + struct.pack("<I", 20) + sealed[16:])
    filepass = struct.pack("<HH", 0x002F, len(payload)) + payload
    first = 4 + struct.unpack_from("<H", stream, 2)[0]
    shift = len(filepass)
    out = bytearray(stream[:first] + filepass + stream[first:])
    pos, clear = 0, {0x0809, 0x002F, 0x0194, 0x0195, 0x00E1, 0x0196, 0x0138}
    while pos + 4 <= len(out):
        rtype, size = struct.unpack_from("<HH", out, pos)
        data = pos + 4
        if rtype == 0x0085:  # the sheet's BOF moves with the inserted record
            struct.pack_into("<I", out, data, struct.unpack_from("<I", out, data)[0] + shift)
        if rtype not in clear:
            start = data + (4 if rtype == 0x0085 else 0)
            for p in range(start, data + size):
                block = p // 1024
                stream_key = rc4(block_key(block), bytes(p % 1024 + 1))
                out[p] ^= stream_key[-1]
        pos = data + size
    return bytes(out)


if __name__ == "__main__":
    stream = read_cfb(open("lo-report.xls", "rb").read())["Workbook"]
    for password, who in (("VelvetSweatshop", "default"), ("secret", "other")):
        with open(f"cryptoapi-{who}-password.xls", "wb") as f:
            f.write(build_cfb([("Workbook", encrypt(stream, password))]))
