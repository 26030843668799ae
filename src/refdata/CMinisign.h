// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Ed25519 signatures in minisign's file formats (libsodium does the cryptography), so that a publisher
// may sign with this program or with the minisign tool and keep the key offline.
//  - public key: "untrusted comment: ...\n" + base64("Ed" + key id (8) + public key (32));
//  - secret key: "untrusted comment: ...\n" + base64("Ed" + KDF "\0\0" (no password) + "B2" + salt (32) +
//    opslimit (8) + memlimit (8) + key id (8) + secret key (64) + checksum (32));
//  - signature: "untrusted comment: ...\n" + base64("ED" + key id + signature of BLAKE2b-512(message))
//    + "\ntrusted comment: TEXT\n" + base64(signature of signature + TEXT) + "\n".
class CMinisign {
public:
    using KeyId = std::array<uint8_t, 8>;
    struct SPublicKey {
        KeyId id{};
        std::array<uint8_t, 32> key{};
    };
    struct SSecretKey {
        KeyId id{};
        std::array<uint8_t, 64> key{};
    };

    // A new pair, as the texts of its two files.
    static bool Generate(std::string& publicText, std::string& secretText, std::string& error);
    // A public key file's text, or the key alone in its one-line base64 form.
    static bool ParsePublicKey(const std::string& text, SPublicKey& key, std::string& error);
    // An unencrypted secret key file (minisign -G -W); a password-protected one is refused.
    static bool ParseSecretKey(const std::string& text, SSecretKey& key, std::string& error);
    // The signature file's text for message (prehashed, as minisign signs by default).
    static std::string Sign(const SSecretKey& key, const std::string& message,
                            const std::string& trustedComment);
    // TRUE when signature (a signature file's text) is a good signature of message by one of keys, its
    // trusted comment included; trustedComment gets that comment. FALSE with the reason.
    static bool Verify(const std::vector<SPublicKey>& keys, const std::string& message,
                       const std::string& signature, std::string& trustedComment, std::string& error);
    // "72454A8891A41303", as minisign shows a key id.
    static std::string IdText(const KeyId& id);
    // Lower-case hex SHA-256 of bytes.
    static std::string Sha256Hex(const std::string& bytes);
    // Overwrites secret bytes before they are freed.
    static void Wipe(SSecretKey& key);
    static void Wipe(std::string& text);
    // FALSE when libsodium cannot start (no entropy source).
    static bool Init(std::string& error);
};
