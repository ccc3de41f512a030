#include "Support/LoopbackPort.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace tovrin {

bool loopbackPortAnswers(int port) {
    const int socketFD = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socketFD < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(socketFD, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(socketFD);
    return connected;
}

int freeLoopbackPort() {
    const int socketFD = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socketFD, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socketFD, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socketFD);
    return ntohs(address.sin_port);
}

} // namespace tovrin
