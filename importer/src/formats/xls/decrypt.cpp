#include "formats/xls/decrypt.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "package/bytes.h"
#include "package/office_crypto.h"

namespace folivex::formats::xls {

namespace {

using package::bytes::u16;
using package::bytes::u32;

using package::crypto::default_password_utf16;
using package::crypto::digest;
using package::crypto::le32;
constexpr std::string_view kPassword = package::crypto::kDefaultPassword;

// Records that stay in clear text in an encrypted stream.
bool stays_clear(std::uint16_t type) {
  switch (type) {
    case 0x0809:  // BOF
    case 0x002F:  // FilePass
    case 0x0194:  // UsrExcl
    case 0x0195:  // FileLock
    case 0x00E1:  // InterfaceHdr
    case 0x0196:  // RRDInfo
    case 0x0138:  // RRDHead
      return true;
    default:
      return false;
  }
}

// Calls `decrypt(pos, len, record_size)` for every encrypted byte range of the records from `start` on.
template <typename F>
void for_each_encrypted(std::vector<std::uint8_t>& s, std::size_t start, F&& decrypt) {
  std::size_t pos = start;
  while (pos + 4 <= s.size()) {
    const std::uint16_t type = u16(s.data() + pos);
    const std::size_t size = std::min<std::size_t>(u16(s.data() + pos + 2), s.size() - pos - 4);
    const std::size_t data = pos + 4;
    if (!stays_clear(type)) {
      // A sheet's stream position in BoundSheet8 is not encrypted.
      const std::size_t clear = type == 0x0085 ? std::min<std::size_t>(4, size) : 0;
      if (size > clear) decrypt(data + clear, size - clear, size);
    }
    pos = data + size;
  }
}

// Excel 5 and 95 XOR obfuscation.
namespace xor_method {

constexpr std::uint16_t kInitialCode[] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                          0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
constexpr std::uint16_t kXorMatrix[] = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7,
    0x9DCF, 0x2BBF, 0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4,
    0x1BA8, 0x3750, 0x6EA0, 0xDD40, 0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45,
    0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A, 0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC,
    0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0, 0xB861, 0x60E3, 0xC1C6, 0x93AD,
    0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10, 0xAA51, 0x4483,
    0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373,
    0x06E6, 0x0DCC, 0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};
constexpr std::uint8_t kPad[] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                 0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

std::uint16_t key(std::string_view pw) {
  std::uint16_t k = kInitialCode[pw.size() - 1];
  int element = 0x68;
  for (auto it = pw.rbegin(); it != pw.rend(); ++it) {
    auto c = static_cast<std::uint8_t>(*it);
    for (int bit = 0; bit < 7; ++bit, --element) {
      if (c & 0x40) k ^= kXorMatrix[element];
      c = static_cast<std::uint8_t>(c << 1);
    }
  }
  return k;
}

std::uint16_t verifier(std::string_view pw) {
  std::uint16_t v = 0;
  const auto step = [&](std::uint8_t b) {
    v = static_cast<std::uint16_t>((((v >> 14) & 1) | ((v << 1) & 0x7FFF)) ^ b);
  };
  for (auto it = pw.rbegin(); it != pw.rend(); ++it) step(static_cast<std::uint8_t>(*it));
  step(static_cast<std::uint8_t>(pw.size()));
  return static_cast<std::uint16_t>(v ^ 0xCE4B);
}

std::uint8_t xor_ror(std::uint8_t a, std::uint8_t b) {
  const auto x = static_cast<std::uint8_t>(a ^ b);
  return static_cast<std::uint8_t>((x >> 1) | (x << 7));
}

std::array<std::uint8_t, 16> xor_array(std::string_view pw) {
  const std::uint16_t k = key(pw);
  const auto high = static_cast<std::uint8_t>(k >> 8);
  const auto low = static_cast<std::uint8_t>(k & 0xFF);
  const auto ch = [&](std::size_t i) { return static_cast<std::uint8_t>(pw[i]); };
  std::array<std::uint8_t, 16> out{};
  std::size_t i = pw.size();
  if (i % 2 == 1) {
    out[i] = xor_ror(kPad[0], high);
    --i;
    out[i] = xor_ror(ch(pw.size() - 1), low);
  }
  while (i > 0) {
    --i;
    out[i] = xor_ror(ch(i), high);
    --i;
    out[i] = xor_ror(ch(i), low);
  }
  i = 15;
  for (std::size_t pad = 15 - pw.size(); pad > 0;) {
    out[i--] = xor_ror(kPad[pad--], high);
    out[i--] = xor_ror(kPad[pad--], low);
  }
  return out;
}

bool decrypt(std::vector<std::uint8_t>& s, std::span<const std::uint8_t> fp, std::size_t start) {
  if (fp.size() < 4 || u16(fp.data()) != key(kPassword) || u16(fp.data() + 2) != verifier(kPassword))
    return false;
  const auto arr = xor_array(kPassword);
  for_each_encrypted(s, start, [&](std::size_t at, std::size_t len, std::size_t record_size) {
    // The array index runs with the stream position, shifted by the record size.
    for (std::size_t j = at; j < at + len; ++j) {
      const auto v = static_cast<std::uint8_t>(s[j] ^ arr[(j + record_size) % 16]);
      s[j] = static_cast<std::uint8_t>((v >> 5) | (v << 3));
    }
  });
  return true;
}

}  // namespace xor_method

class Rc4 {
 public:
  void set_key(std::string_view key) {
    for (int i = 0; i < 256; ++i) s_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < 256; ++i) {
      j = static_cast<std::uint8_t>(j + s_[i] + static_cast<std::uint8_t>(key[i % key.size()]));
      std::swap(s_[i], s_[j]);
    }
    i_ = j_ = 0;
  }
  void apply(std::uint8_t* data, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
      i_ = static_cast<std::uint8_t>(i_ + 1);
      j_ = static_cast<std::uint8_t>(j_ + s_[i_]);
      std::swap(s_[i_], s_[j_]);
      if (data) data[k] ^= s_[static_cast<std::uint8_t>(s_[i_] + s_[j_])];
    }
  }

 private:
  std::array<std::uint8_t, 256> s_{};
  std::uint8_t i_ = 0, j_ = 0;
};

// RC4 in blocks of 1024 stream bytes, each with its own key.
class BlockCipher {
 public:
  virtual ~BlockCipher() = default;
  virtual std::string block_key(std::uint32_t block) const = 0;

  // Decrypts s[at, at + len), whose keystream position is the stream position.
  void apply(std::uint8_t* data, std::size_t at, std::size_t len) {
    for (std::size_t i = 0; i < len;) {
      const std::size_t pos = at + i;
      seek(pos);
      const std::size_t n = std::min(len - i, kBlock - pos % kBlock);
      state_.apply(data + i, n);
      offset_ = pos + n;
      i += n;
    }
  }

 private:
  static constexpr std::size_t kBlock = 1024;
  void seek(std::size_t pos) {
    if (keyed_ && pos / kBlock == offset_ / kBlock && pos >= offset_ && offset_ % kBlock != 0) {
      skip(pos - offset_);
      return;
    }
    const std::string k = block_key(static_cast<std::uint32_t>(pos / kBlock));
    state_.set_key(k);
    keyed_ = true;
    offset_ = pos - pos % kBlock;
    skip(pos - offset_);
  }
  void skip(std::size_t n) {
    state_.apply(nullptr, n);
    offset_ += n;
  }
  Rc4 state_;
  bool keyed_ = false;
  std::size_t offset_ = 0;
};

// Excel 97's own RC4 scheme: MD5 keys truncated to 40 bits.
class Rc4Standard final : public BlockCipher {
 public:
  explicit Rc4Standard(std::string salt) {
    const std::string h0 =
        digest(EVP_md5(), default_password_utf16()).value_or(std::string(16, '\0')).substr(0, 5);
    std::string buf;
    for (int i = 0; i < 16; ++i) buf += h0 + salt;
    base_ = digest(EVP_md5(), buf).value_or(std::string(16, '\0')).substr(0, 5);
  }
  std::string block_key(std::uint32_t block) const override {
    return digest(EVP_md5(), base_ + le32(block)).value_or(std::string(16, '\0'));
  }

 private:
  std::string base_;
};

// RC4 through the CryptoAPI: SHA-1 keys of the header's key size.
class Rc4CryptoApi final : public BlockCipher {
 public:
  Rc4CryptoApi(std::string_view salt, std::size_t key_bytes) : key_bytes_(key_bytes) {
    base_ = digest(EVP_sha1(), std::string(salt) + default_password_utf16()).value_or(std::string(20, '\0'));
  }
  std::string block_key(std::uint32_t block) const override {
    std::string k =
        digest(EVP_sha1(), base_ + le32(block)).value_or(std::string(20, '\0')).substr(0, key_bytes_);
    // A 40-bit key is used as 128 bits, zero-filled.
    if (key_bytes_ == 5) k.resize(16, '\0');
    return k;
  }

 private:
  std::string base_;
  std::size_t key_bytes_;
};

bool verified(BlockCipher& cipher, std::string verifier, std::string hash, const EVP_MD* md) {
  std::string both = verifier + hash;
  cipher.apply(reinterpret_cast<std::uint8_t*>(both.data()), 0, both.size());
  const auto want = digest(md, both.substr(0, verifier.size()));
  return want && both.compare(verifier.size(), want->size(), *want) == 0;
}

bool decrypt_rc4(std::vector<std::uint8_t>& s, std::span<const std::uint8_t> fp, std::size_t start) {
  const auto text = [&](std::size_t at, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(fp.data() + at), n);
  };
  if (fp.size() < 6) return false;
  const std::uint16_t major = u16(fp.data() + 2), minor = u16(fp.data() + 4);
  std::unique_ptr<BlockCipher> cipher;
  if (major == 1 && minor == 1) {
    if (fp.size() < 54) return false;
    cipher = std::make_unique<Rc4Standard>(text(6, 16));
    if (!verified(*cipher, text(22, 16), text(38, 16), EVP_md5())) return false;
  } else if (major >= 2 && major <= 4 && minor == 2) {
    // Flags, header size, then the header and the verifier.
    if (fp.size() < 14) return false;
    const std::uint32_t header_size = u32(fp.data() + 10);
    const std::size_t header = 14;
    if (header_size < 32 || fp.size() - header < header_size) return false;
    const std::uint32_t alg = u32(fp.data() + header + 8);
    std::uint32_t bits = u32(fp.data() + header + 16);
    if (alg != 0x6801) return false;  // RC4
    if (bits == 0) bits = 40;
    if (bits < 40 || bits > 128 || bits % 8 != 0) return false;
    const std::size_t v = header + header_size;
    if (fp.size() < v + 4 || u32(fp.data() + v) != 16 || fp.size() < v + 4 + 16 + 16 + 4 + 20) return false;
    cipher = std::make_unique<Rc4CryptoApi>(text(v + 4, 16), bits / 8);
    if (!verified(*cipher, text(v + 20, 16), text(v + 40, 20), EVP_sha1())) return false;
  } else {
    return false;
  }
  for_each_encrypted(
      s, start, [&](std::size_t at, std::size_t len, std::size_t) { cipher->apply(s.data() + at, at, len); });
  return true;
}

}  // namespace

bool decrypt_default_password(std::vector<std::uint8_t>& stream, std::span<const std::uint8_t> filepass,
                              std::size_t data_start) {
  // Excel 5 and 95 write the XOR key and verifier only.
  if (filepass.size() == 4) return xor_method::decrypt(stream, filepass, data_start);
  if (filepass.size() < 2) return false;
  switch (u16(filepass.data())) {
    case 0:
      return xor_method::decrypt(stream, filepass.subspan(2), data_start);
    case 1:
      return decrypt_rc4(stream, filepass, data_start);
    default:
      return false;
  }
}

}  // namespace folivex::formats::xls
