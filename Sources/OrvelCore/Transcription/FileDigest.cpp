#include "OrvelCore/Transcription/FileDigest.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Result.hpp"

namespace tovrin {

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256()
    : m_state(new State) {
    m_state->context = EVP_MD_CTX_new();
    if (!m_state->context || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(m_state->context);
        delete m_state;
        throw std::runtime_error("SHA-256 is not available");
    }
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(m_state->context);
    delete m_state;
}

void Sha256::update(std::string_view bytes) {
    EVP_DigestUpdate(m_state->context, bytes.data(), bytes.size());
}

std::string Sha256::hexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, digest, &length);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int index = 0; index < length; ++index) {
        text += hex[digest[index] >> 4];
        text += hex[digest[index] & 0xf];
    }
    return text;
}

std::string Sha256::ofFile(const std::filesystem::path& file, const std::stop_token& stop) {
    const int descriptor = openRegularFile(file); // a named pipe would hold the digest for good
    Sha256 digest;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        if (stop.stop_requested()) {
            ::close(descriptor);
            throw CancellationError();
        }
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(descriptor);
            throw std::filesystem::filesystem_error("cannot read the file", file,
                                                    std::error_code(error, std::generic_category()));
        }
        if (count == 0) break;
        digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    }
    ::close(descriptor);
    return digest.hexDigest();
}

} // namespace tovrin
