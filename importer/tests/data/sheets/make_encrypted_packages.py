#!/usr/bin/python3
# Encrypts lo-report.xlsx into the compound-file containers that Excel
# writes for a protected workbook: agile encryption (AES-256, SHA-512, as
# Excel 2010 and later) and standard encryption (AES-128, as Excel 2007),
# once with Excel's default password and once with another one.
# Needs python3-cryptography; run from this folder.
import base64, hashlib, hmac, os, struct, sys
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../fuzz"))
from make_seeds import build_cfb  # noqa: E402

DEFAULT = "VelvetSweatshop"


def aes(key, iv, data):
    mode = modes.CBC(iv) if iv is not None else modes.ECB()
    enc = Cipher(algorithms.AES(key), mode).encryptor()
    return enc.update(data) + enc.finalize()


def pad(data, n=16):
    return data + b"\0" * (-len(data) % n)


def fit(b, n):
    return b[:n] + b"\x36" * (n - len(b))


def agile(plain, password):
    h = hashlib.sha512
    key_salt, pw_salt = os.urandom(16), os.urandom(16)
    secret = os.urandom(32)
    hp = h(pw_salt + password.encode("utf-16-le")).digest()
    for i in range(100000):
        hp = h(struct.pack("<I", i) + hp).digest()
    derive = lambda block: fit(h(hp + block).digest(), 32)
    verifier = os.urandom(16)
    enc_input = aes(derive(bytes.fromhex("fea7d2763b4b9e79")), pw_salt, verifier)
    enc_hash = aes(derive(bytes.fromhex("d7aa0f6d3061344e")), pw_salt, h(verifier).digest())
    enc_key = aes(derive(bytes.fromhex("146e0be7abacd0d6")), pw_salt, secret)
    package = struct.pack("<Q", len(plain))
    for i in range(0, len(plain), 4096):
        iv = h(key_salt + struct.pack("<I", i // 4096)).digest()[:16]
        package += aes(secret, iv, pad(plain[i:i + 4096]))
    hmac_key = os.urandom(64)
    iv1 = h(key_salt + bytes.fromhex("5fb2ad010cb9e1f6")).digest()[:16]
    iv2 = h(key_salt + bytes.fromhex("a0677f02b22c8433")).digest()[:16]
    enc_hmac_key = aes(secret, iv1, hmac_key)
    enc_hmac_value = aes(secret, iv2, hmac.new(hmac_key, package, h).digest())
    b64 = lambda b: base64.b64encode(b).decode()
    common = ('saltSize="16" blockSize="16" keyBits="256" hashSize="64" cipherAlgorithm="AES" '
              'cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512"')
    xml = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
           '<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption" '
           'xmlns:p="http://schemas.microsoft.com/office/2006/keyEncryptor/password" '
           'xmlns:c="http://schemas.microsoft.com/office/2006/keyEncryptor/certificate">'
           f'<keyData {common} saltValue="{b64(key_salt)}"/>'
           f'<dataIntegrity encryptedHmacKey="{b64(enc_hmac_key)}" encryptedHmacValue="{b64(enc_hmac_value)}"/>'
           '<keyEncryptors><keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
           f'<p:encryptedKey spinCount="100000" {common} saltValue="{b64(pw_salt)}" '
           f'encryptedVerifierHashInput="{b64(enc_input)}" encryptedVerifierHashValue="{b64(enc_hash)}" '
           f'encryptedKeyValue="{b64(enc_key)}"/></keyEncryptor></keyEncryptors></encryption>')
    info = struct.pack("<HHI", 4, 4, 0x40) + xml.encode()
    return info, package


def standard(plain, password):
    salt = os.urandom(16)
    hp = hashlib.sha1(salt + password.encode("utf-16-le")).digest()
    for i in range(50000):
        hp = hashlib.sha1(struct.pack("<I", i) + hp).digest()
    hp = hashlib.sha1(hp + struct.pack("<I", 0)).digest()
    x1 = hashlib.sha1(bytes(b ^ 0x36 for b in fit(hp, 64)[:20]) + b"\x36" * 44).digest()
    x2 = hashlib.sha1(bytes(b ^ 0x5C for b in hp) + b"\x5c" * 44).digest()
    key = (x1 + x2)[:16]
    verifier = os.urandom(16)
    csp = "Microsoft Enhanced RSA and AES Cryptographic Provider\0".encode("utf-16-le")
    header = struct.pack("<IIIIIIII", 0x24, 0, 0x660E, 0x8004, 128, 0x18, 0, 0) + csp
    info = (struct.pack("<HHI", 4, 2, 0x24) + struct.pack("<I", len(header)) + header +
            struct.pack("<I", 16) + salt + aes(key, None, verifier) + struct.pack("<I", 20) +
            aes(key, None, pad(hashlib.sha1(verifier).digest(), 32)))
    package = struct.pack("<Q", len(plain)) + aes(key, None, pad(plain))
    return info, package


if __name__ == "__main__":
    plain = open("lo-report.xlsx", "rb").read()
    for scheme, make in (("agile", agile), ("standard", standard)):
        for password, who in ((DEFAULT, "default"), ("secret", "other")):
            info, package = make(plain, password)
            with open(f"encrypted-{scheme}-{who}-password.xlsx", "wb") as f:
                f.write(build_cfb([("EncryptionInfo", info), ("EncryptedPackage", package)]))
