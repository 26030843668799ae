// SPDX-License-Identifier: Apache-2.0
#include "refdata/CMinisign.h"

#include <sodium.h>

#include <cstring>

namespace {

// Algorithm tag, 8-byte key id, 32-byte Ed25519 public key: 42 bytes.
constexpr size_t kPublicSize = 2 + 8 + 32;
// minisign's secret-key layout. The key id follows the first six fields at offset 54, and the
// 64-byte secret key follows it at 62.
constexpr size_t kSecretSize = 2 + 2 + 2 + 32 + 8 + 8 + 8 + 64 + 32;
// Algorithm tag, key id, 64-byte Ed25519 signature.
constexpr size_t kSignatureSize = 2 + 8 + 64;
constexpr const char* kUntrusted = "untrusted comment: ";
constexpr const char* kTrusted = "trusted comment: ";

std::string Base64(const uint8_t* data, size_t size) {
    // The encoded length counts the terminating NUL; the resize below trims the string to its
    // text.
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

bool Unbase64(const std::string& text, std::vector<uint8_t>& out) {
    // The text length bounds the decoded size. The decoder must consume the whole text, so
    // trailing characters make it fail.
    out.assign(text.size(), 0);
    size_t size = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return false;
    }
    out.resize(size);
    return true;
}

// The lines of a key or signature file, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A final newline adds no empty line, because the loop ends when start reaches the size. Empty
    // lines in the middle are kept.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The base64 line of a key file: the line after the comment, or the text itself when it is one line.
std::string KeyLine(const std::string& text) {
    const std::vector<std::string> lines = Lines(text);
    if (lines.size() >= 2 && lines[0].starts_with(kUntrusted)) return lines[1];
    // Any other shape gives an empty string, which cannot decode to a key of the needed size.
    return lines.size() == 1 ? lines[0] : std::string();
}

void PrehashBlake2b(const std::string& message, uint8_t (&hash)[crypto_generichash_BYTES_MAX]) {
    // crypto_generichash is BLAKE2b; here it gives the 64-byte digest that prehashed signatures
    // sign.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const uint8_t*>(message.data()), message.size(),
                       nullptr, 0);
}

} // namespace

void CMinisign::Wipe(SSecretKey& key) { sodium_memzero(key.key.data(), key.key.size()); }

void CMinisign::Wipe(std::string& text) { sodium_memzero(text.data(), text.size()); }

bool CMinisign::Init(std::string& error) {
    // sodium_init may be called again after it has succeeded; it fails only when the library
    // cannot start.
    if (sodium_init() < 0) {
        error = "libsodium cannot start (no source of random numbers?)";
        return false;
    }
    return true;
}

std::string CMinisign::IdText(const KeyId& id) {
    // minisign prints the id as a little-endian 64-bit number.
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    // The bytes are printed last to first: id bytes 01 02 … 08 print as "0807060504030201".
    for (size_t i = id.size(); i-- > 0;) {
        text += digits[id[i] >> 4];
        text += digits[id[i] & 15];
    }
    return text;
}

std::string CMinisign::Sha256Hex(const std::string& bytes) {
    uint8_t hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    // 32 hash bytes become 64 hex digits; the extra byte in hex holds the terminating NUL.
    return hex;
}

bool CMinisign::Generate(std::string& publicText, std::string& secretText, std::string& error) {
    if (!Init(error)) return false;
    SPublicKey pk;
    SSecretKey sk;
    randombytes_buf(pk.id.data(), pk.id.size());
    // Both keys carry the same random id, which Verify uses to pick the public key for a
    // signature.
    sk.id = pk.id;
    crypto_sign_keypair(pk.key.data(), sk.key.data());

    uint8_t pub[kPublicSize] = {'E', 'd'};
    std::memcpy(pub + 2, pk.id.data(), 8);
    std::memcpy(pub + 10, pk.key.data(), 32);
    publicText = std::string(kUntrusted) + "minisign public key " + IdText(pk.id) + "\n" +
                 Base64(pub, sizeof pub) + "\n";

    // No password: the KDF fields stay zero, as minisign -W writes them.
    uint8_t sec[kSecretSize] = {'E', 'd', 0, 0, 'B', '2'};
    std::memcpy(sec + 54, sk.id.data(), 8);
    std::memcpy(sec + 62, sk.key.data(), 64);
    secretText = std::string(kUntrusted) + "minisign secret key " + IdText(sk.id) + "\n" +
                 Base64(sec, sizeof sec) + "\n";
    // The secret bytes are wiped from the stack and from sk once the text is built.
    sodium_memzero(sec, sizeof sec);
    sodium_memzero(sk.key.data(), sk.key.size());
    return true;
}

bool CMinisign::ParsePublicKey(const std::string& text, SPublicKey& key, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!Unbase64(KeyLine(text), bytes) || bytes.size() != kPublicSize) {
        error = "not a minisign public key";
        return false;
    }
    // 'E','d' marks an Ed25519 key.
    if (bytes[0] != 'E' || bytes[1] != 'd') {
        error = "a public key of an unknown algorithm";
        return false;
    }
    std::memcpy(key.id.data(), bytes.data() + 2, 8);
    std::memcpy(key.key.data(), bytes.data() + 10, 32);
    return true;
}

bool CMinisign::ParseSecretKey(const std::string& text, SSecretKey& key, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!Unbase64(KeyLine(text), bytes) || bytes.size() != kSecretSize || bytes[0] != 'E' ||
        bytes[1] != 'd') {
        sodium_memzero(bytes.data(), bytes.size());
        error = "not a minisign secret key";
        return false;
    }
    // Nonzero bytes at offsets 2 and 3 mean a password-protected key, which this code cannot open.
    if (bytes[2] != 0 || bytes[3] != 0) {
        sodium_memzero(bytes.data(), bytes.size());
        error =
            "the secret key has a password: sign with minisign, or make a key without one (minisign -G -W)";
        return false;
    }
    std::memcpy(key.id.data(), bytes.data() + 54, 8);
    std::memcpy(key.key.data(), bytes.data() + 62, 64);
    // Every path out wipes the decoded bytes, since they hold the secret key.
    sodium_memzero(bytes.data(), bytes.size());
    return true;
}

std::string CMinisign::Sign(const SSecretKey& key, const std::string& message,
                            const std::string& trustedComment) {
    uint8_t hash[crypto_generichash_BYTES_MAX];
    PrehashBlake2b(message, hash);
    // Sign always writes the prehashed form, tag 'E','D': the Ed25519 signature covers the BLAKE2b
    // digest, not the message.
    uint8_t sig[kSignatureSize] = {'E', 'D'};
    std::memcpy(sig + 2, key.id.data(), 8);
    crypto_sign_detached(sig + 10, nullptr, hash, sizeof hash, key.key.data());

    // The global signature covers the 64 signature bytes followed by the trusted comment, binding
    // the comment to this signature.
    std::string global(reinterpret_cast<const char*>(sig + 10), 64);
    global += trustedComment;
    uint8_t globalSig[64];
    crypto_sign_detached(globalSig, nullptr, reinterpret_cast<const uint8_t*>(global.data()), global.size(),
                         key.key.data());
    return std::string(kUntrusted) + "signature from veskar secret key\n" + Base64(sig, sizeof sig) + "\n" +
           kTrusted + trustedComment + "\n" + Base64(globalSig, sizeof globalSig) + "\n";
}

bool CMinisign::Verify(const std::vector<SPublicKey>& keys, const std::string& message,
                       const std::string& signature, std::string& trustedComment, std::string& error) {
    const std::vector<std::string> lines = Lines(signature);
    std::vector<uint8_t> sig, globalSig;
    if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted) ||
        !Unbase64(lines[1], sig) || !Unbase64(lines[3], globalSig)) {
        error = "the signature is not in minisign's format";
        return false;
    }
    if (sig.size() != kSignatureSize || globalSig.size() != 64) {
        error = "the signature has the wrong length";
        return false;
    }
    // 'E','D' marks a prehashed signature; 'E','d' marks one made over the message itself.
    const bool prehashed = sig[0] == 'E' && sig[1] == 'D';
    if (!prehashed && !(sig[0] == 'E' && sig[1] == 'd')) {
        error = "the signature is of an unknown algorithm";
        return false;
    }
    KeyId id;
    std::memcpy(id.data(), sig.data() + 2, 8);
    const SPublicKey* key = nullptr;
    for (const SPublicKey& candidate : keys) {
        // If several trusted keys share the id, the last one is used.
        if (candidate.id == id) key = &candidate;
    }
    if (!key) {
        error = "signed by key " + IdText(id) + ", which is not a trusted key";
        return false;
    }
    int bad;
    if (prehashed) {
        uint8_t hash[crypto_generichash_BYTES_MAX];
        PrehashBlake2b(message, hash);
        bad = crypto_sign_verify_detached(sig.data() + 10, hash, sizeof hash, key->key.data());
    } else {
        bad = crypto_sign_verify_detached(sig.data() + 10, reinterpret_cast<const uint8_t*>(message.data()),
                                          message.size(), key->key.data());
    }
    if (bad) {
        error = "the signature does not match (the signed file was changed, or signed by another key)";
        return false;
    }
    const std::string comment = lines[2].substr(std::strlen(kTrusted));
    std::string global(reinterpret_cast<const char*>(sig.data() + 10), 64);
    global += comment;
    // The comment is checked only after the main signature holds. trustedComment is set only when
    // both checks pass.
    if (crypto_sign_verify_detached(globalSig.data(), reinterpret_cast<const uint8_t*>(global.data()),
                                    global.size(), key->key.data())) {
        error = "the signature's trusted comment was changed";
        return false;
    }
    trustedComment = comment;
    return true;
}
