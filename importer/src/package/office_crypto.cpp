#include "package/office_crypto.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "importer/limits.h"
#include "package/bytes.h"
#include "package/compound_file.h"
#include "package/xml.h"

namespace folivex::package::crypto {

namespace {

using bytes::u16;
using bytes::u32;

constexpr std::string_view kEncryptionNs = "http://schemas.microsoft.com/office/2006/encryption";
constexpr std::string_view kPasswordNs = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";
// Office writes 100000; a count above this bound is not a key derivation
// anyone uses, only a way to spend time.
constexpr std::uint64_t kMaxSpinCount = 10000000;
// Office writes salts of 16 bytes; the format allows up to 65536.
constexpr std::size_t kMaxSaltBytes = 65536;
// Encrypted verifiers and keys are one hash or one key long, rounded up to
// whole cipher blocks.
constexpr std::size_t kMaxEncryptedValueBytes = 1024;

struct CipherCtx {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

const EVP_CIPHER* aes(std::size_t key_bytes, bool cbc) {
  switch (key_bytes) {
    case 16:
      return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24:
      return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32:
      return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    default:
      return nullptr;
  }
}

// AES without padding over whole blocks; none on a library failure.
std::optional<std::string> aes_decrypt(std::string_view key, std::string_view iv, std::string_view data,
                                       bool cbc) {
  const EVP_CIPHER* cipher = aes(key.size(), cbc);
  if (cipher == nullptr || data.size() % 16 != 0) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtx> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = cbc ? reinterpret_cast<const unsigned char*>(iv.data()) : nullptr;
  if (EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, k, v) != 1) return std::nullopt;
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string out(data.size() + 16, '\0');
  int n = 0, tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_DecryptUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), o + n, &tail) != 1) {
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

std::optional<std::string> base64(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') clean += c;
  if (clean.size() % 4 != 0) return std::nullopt;
  std::string out(clean.size() / 4 * 3, '\0');
  const int n =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
  if (n < 0) return std::nullopt;
  std::size_t len = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts the padding as data.
  for (std::size_t i = clean.size(); i > 0 && clean[i - 1] == '='; --i) --len;
  out.resize(len);
  return out;
}

const EVP_MD* hash_named(std::string_view name) {
  if (name == "SHA1") return EVP_sha1();
  if (name == "SHA256") return EVP_sha256();
  if (name == "SHA384") return EVP_sha384();
  if (name == "SHA512") return EVP_sha512();
  if (name == "MD5") return EVP_md5();
  return nullptr;
}

// Cut or filled with 0x36 to `n` bytes, as the key derivations ask.
std::string fit(std::string s, std::size_t n) {
  s.resize(n, '\x36');
  return s;
}

std::optional<std::string> spun_hash(const EVP_MD* md, std::string_view salt, std::uint32_t spins) {
  auto h = digest(md, std::string(salt) + default_password_utf16());
  for (std::uint32_t i = 0; h && i < spins; ++i) h = digest(md, le32(i) + *h);
  return h;
}

ImportResult<std::string> refuse() { return std::unexpected(ImportError::encrypted()); }

ImportResult<std::string> bad_parameters(std::string detail) {
  return std::unexpected(ImportError::malformed("EncryptionInfo", std::move(detail)));
}

bool is_aes_key_bits(std::uint64_t bits) { return bits == 128 || bits == 192 || bits == 256; }

// Segments of 4096 bytes, each with its own initialisation vector.
ImportResult<std::string> decrypt_agile_segments(std::string_view package, const EVP_MD* md,
                                                 std::string_view key_salt, std::size_t block,
                                                 std::string_view key) {
  if (package.size() < 8) return refuse();
  const std::uint64_t size =
      static_cast<std::uint64_t>(u32(reinterpret_cast<const std::uint8_t*>(package.data()))) |
      (static_cast<std::uint64_t>(u32(reinterpret_cast<const std::uint8_t*>(package.data() + 4))) << 32);
  if (size > kImportLimits.max_entry_bytes || size > package.size() - 8) return refuse();
  std::string out;
  out.reserve(static_cast<std::size_t>(size));
  const std::string_view data = package.substr(8);
  constexpr std::size_t kSegment = 4096;
  for (std::uint32_t i = 0; out.size() < size; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * kSegment;
    if (at >= data.size()) return refuse();
    std::string_view seg = data.substr(at, kSegment);
    seg = seg.substr(0, seg.size() - seg.size() % block);
    const auto iv = digest(md, std::string(key_salt) + le32(i));
    if (!iv) return refuse();
    auto plain = aes_decrypt(key, fit(*iv, block), seg, true);
    if (!plain) return refuse();
    out += *plain;
  }
  out.resize(static_cast<std::size_t>(size));
  return out;
}

ImportResult<std::string> decrypt_agile(std::string_view info, std::string_view package) {
  auto tree = xml::parse_xml(info);
  if (!tree) return refuse();
  const auto key_data = xml::find_descendant(tree->root(), kEncryptionNs, "keyData");
  const auto encrypted_key = xml::find_descendant(tree->root(), kPasswordNs, "encryptedKey");
  if (!key_data || !encrypted_key) return refuse();
  const auto get = [](xml::XmlNode n, std::string_view name) {
    return std::string(xml::attribute(n, "", name).value_or(""));
  };
  // Decimal digits, saturating far above any bound checked below; none for
  // an absent or non-numeric value.
  const auto number = [&](xml::XmlNode n, std::string_view name) -> std::optional<std::uint64_t> {
    const std::string v = get(n, name);
    if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    std::uint64_t out = 0;
    for (char c : v)
      out = std::min<std::uint64_t>(out * 10 + static_cast<std::uint64_t>(c - '0'), 1ull << 40);
    return out;
  };
  const EVP_MD* md = hash_named(get(*encrypted_key, "hashAlgorithm"));
  const EVP_MD* data_md = hash_named(get(*key_data, "hashAlgorithm"));
  const std::uint64_t key_bits = number(*encrypted_key, "keyBits").value_or(0);
  const std::uint64_t data_key_bits = number(*key_data, "keyBits").value_or(0);
  const std::uint64_t block = number(*key_data, "blockSize").value_or(0);
  const std::uint64_t spins = number(*encrypted_key, "spinCount").value_or(0);
  if (!md || !data_md || get(*encrypted_key, "cipherAlgorithm") != "AES" || block != 16 ||
      get(*encrypted_key, "cipherChaining") != "ChainingModeCBC" ||
      get(*key_data, "cipherChaining") != "ChainingModeCBC") {
    return refuse();
  }
  // The sizes are checked before anything of their size is made.
  if (spins > kMaxSpinCount) {
    const std::string text = get(*encrypted_key, "spinCount");
    return bad_parameters(text.size() > 20
                              ? fmt::format("spin count of {} digits exceeds {}", text.size(), kMaxSpinCount)
                              : fmt::format("spin count {} exceeds {}", text, kMaxSpinCount));
  }
  for (const std::uint64_t bits : {key_bits, data_key_bits}) {
    if (!is_aes_key_bits(bits)) return bad_parameters(fmt::format("{} is not an AES key size in bits", bits));
  }
  for (const auto& [node, hash] : {std::pair{*encrypted_key, md}, std::pair{*key_data, data_md}}) {
    const auto hash_size = number(node, "hashSize");
    if (hash_size && *hash_size != static_cast<std::uint64_t>(EVP_MD_get_size(hash))) {
      return bad_parameters(fmt::format("hash size {} does not fit its algorithm", *hash_size));
    }
    const auto salt_size = number(node, "saltSize");
    if (salt_size && (*salt_size < 1 || *salt_size > kMaxSaltBytes)) {
      return bad_parameters(fmt::format("salt size {} is out of range", *salt_size));
    }
  }
  const auto base64_at_most = [&](xml::XmlNode n, std::string_view name,
                                  std::size_t bytes) -> std::optional<std::string> {
    const std::string text = get(n, name);
    if (text.size() > (bytes + 2) / 3 * 4 + 2 * (bytes / 54 + 1)) return std::nullopt;
    return base64(text);
  };
  const auto salt = base64_at_most(*encrypted_key, "saltValue", kMaxSaltBytes);
  const auto key_salt = base64_at_most(*key_data, "saltValue", kMaxSaltBytes);
  const auto verifier_in =
      base64_at_most(*encrypted_key, "encryptedVerifierHashInput", kMaxEncryptedValueBytes);
  const auto verifier_hash =
      base64_at_most(*encrypted_key, "encryptedVerifierHashValue", kMaxEncryptedValueBytes);
  const auto key_value = base64_at_most(*encrypted_key, "encryptedKeyValue", kMaxEncryptedValueBytes);
  if (!salt || !key_salt || !verifier_in || !verifier_hash || !key_value || salt->size() < 16 ||
      key_salt->size() < 16)
    return refuse();
  const auto h = spun_hash(md, *salt, static_cast<std::uint32_t>(spins));
  if (!h) return refuse();
  const std::size_t key_bytes = static_cast<std::size_t>(key_bits / 8);
  const auto derived = [&](std::string_view block_key) -> std::optional<std::string> {
    auto d = digest(md, *h + std::string(block_key));
    if (!d) return std::nullopt;
    return fit(*d, key_bytes);
  };
  const std::string iv = fit(*salt, 16);
  const auto k1 = derived("\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79");
  const auto k2 = derived("\xd7\xaa\x0f\x6d\x30\x61\x34\x4e");
  const auto k3 = derived("\x14\x6e\x0b\xe7\xab\xac\xd0\xd6");
  if (!k1 || !k2 || !k3) return refuse();
  const auto input = aes_decrypt(*k1, iv, *verifier_in, true);
  const auto hash = aes_decrypt(*k2, iv, *verifier_hash, true);
  if (!input || !hash) return refuse();
  const auto want = digest(md, input->substr(0, salt->size()));
  if (!want || hash->compare(0, want->size(), *want) != 0) return refuse();
  auto secret = aes_decrypt(*k3, iv, *key_value, true);
  if (!secret || secret->size() < key_bytes) return refuse();
  secret->resize(static_cast<std::size_t>(data_key_bits / 8));
  return decrypt_agile_segments(package, data_md, *key_salt, 16, *secret);
}

// The binary header and verifier of standard encryption: AES in ECB mode
// with a SHA-1 key spun 50000 times.
ImportResult<std::string> decrypt_standard(std::string_view info, std::string_view package) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(info.data());
  if (info.size() < 12) return refuse();
  const std::uint32_t header_size = u32(p + 8);
  if (header_size < 32 || info.size() - 12 < header_size) return refuse();
  const std::uint32_t alg = u32(p + 12 + 8);
  const std::uint32_t key_bits = u32(p + 12 + 16);
  if (alg != 0x660E && alg != 0x660F && alg != 0x6610) return refuse();  // AES-128, -192, -256
  const std::size_t v = 12 + header_size;
  if (info.size() < v + 4 + 16 + 16 + 4 + 32 || u32(p + v) != 16) return refuse();
  const std::string_view salt = info.substr(v + 4, 16);
  const std::string_view verifier = info.substr(v + 20, 16);
  const std::string_view verifier_hash = info.substr(v + 40, 32);
  auto h = spun_hash(EVP_sha1(), salt, 50000);
  if (!h) return refuse();
  h = digest(EVP_sha1(), *h + le32(0));
  if (!h) return refuse();
  std::string b1(64, '\x36'), b2(64, '\x5c');
  for (std::size_t i = 0; i < h->size(); ++i) {
    b1[i] = static_cast<char>(b1[i] ^ (*h)[i]);
    b2[i] = static_cast<char>(b2[i] ^ (*h)[i]);
  }
  const auto x1 = digest(EVP_sha1(), b1);
  const auto x2 = digest(EVP_sha1(), b2);
  if (!x1 || !x2) return refuse();
  const std::string key = (*x1 + *x2).substr(0, key_bits / 8);
  const auto plain_verifier = aes_decrypt(key, "", verifier, false);
  const auto plain_hash = aes_decrypt(key, "", verifier_hash, false);
  if (!plain_verifier || !plain_hash) return refuse();
  const auto want = digest(EVP_sha1(), *plain_verifier);
  if (!want || plain_hash->compare(0, want->size(), *want) != 0) return refuse();
  if (package.size() < 8) return refuse();
  const auto* q = reinterpret_cast<const std::uint8_t*>(package.data());
  const std::uint64_t size =
      static_cast<std::uint64_t>(u32(q)) | (static_cast<std::uint64_t>(u32(q + 4)) << 32);
  std::string_view data = package.substr(8);
  data = data.substr(0, data.size() - data.size() % 16);
  if (size > kImportLimits.max_entry_bytes || size > data.size()) return refuse();
  auto out = aes_decrypt(key, "", data, false);
  if (!out) return refuse();
  out->resize(static_cast<std::size_t>(size));
  return std::move(*out);
}

}  // namespace

std::optional<std::string> digest(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(data.data(), data.size(), out, &n, md, nullptr) != 1) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out), n);
}

std::string default_password_utf16() {
  std::string out;
  for (char c : kDefaultPassword) {
    out += c;
    out += '\0';
  }
  return out;
}

std::string le32(std::uint32_t v) {
  std::string out(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i));
  return out;
}

ImportResult<std::string> decrypt_package_default_password(std::span<const std::uint8_t> container) {
  auto cf = cfb::CompoundFile::open(container);
  if (!cf) return refuse();
  auto info = cfb::read_cfb_stream(*cf, "EncryptionInfo");
  auto package = cfb::read_cfb_stream(*cf, "EncryptedPackage");
  if (!info || !package) {
    if (!info && info.error().kind() == ImportErrorKind::ResourceLimit) return std::unexpected(info.error());
    if (!package && package.error().kind() == ImportErrorKind::ResourceLimit)
      return std::unexpected(package.error());
    return refuse();
  }
  const std::string_view i(reinterpret_cast<const char*>(info->data()), info->size());
  const std::string_view p(reinterpret_cast<const char*>(package->data()), package->size());
  if (i.size() < 8) return refuse();
  const std::uint16_t major = u16(info->data()), minor = u16(info->data() + 2);
  if (major == 4 && minor == 4) return decrypt_agile(i.substr(8), p);
  if ((major == 3 || major == 4) && minor == 2) return decrypt_standard(i, p);
  return refuse();
}

}  // namespace folivex::package::crypto
