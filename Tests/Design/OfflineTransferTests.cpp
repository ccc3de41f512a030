#include "OrvelCore/Foundation/Endpoints.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace tovrin {
namespace {

// A listening socket on the loopback interface that never answers.
class Listener {
public:
    Listener() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::fcntl(m_socket, F_SETFL, O_NONBLOCK);
    }
    ~Listener() { ::close(m_socket); }

    int port() const { return m_port; }
    bool wasReached() const {
        const int accepted = ::accept(m_socket, nullptr, nullptr);
        if (accepted < 0) return false;
        ::close(accepted);
        return true;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

CURLcode transfer(const std::string& url) {
    CURL* handle = curl_easy_init();
    Endpoints::configureTransfer(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 500L);
    const CURLcode result = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    return result;
}

TEST(OfflineTransfers, anOfflineProcessFailsEveryTransferBeforeItConnects) {
    Listener listener;
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/ping";
    ASSERT_FALSE(Endpoints::isOffline());

    Endpoints::setOffline(true);
    EXPECT_EQ(transfer(url), CURLE_COULDNT_CONNECT);
    EXPECT_FALSE(listener.wasReached());

    // Switched back, the same transfer reaches the listener (which never answers).
    Endpoints::setOffline(false);
    transfer(url);
    EXPECT_TRUE(listener.wasReached());
}

} // namespace
} // namespace tovrin
