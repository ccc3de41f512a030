#include <gtest/gtest.h>

#include <QImage>

#include "OrvelCore/Meetings/MeetingImageStore.hpp"
#include "Platform/Linux/QtImageProbe.hpp"
#include "Support/PNGBytes.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/StaticHTTPSServer.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

std::string png(int width, int height) {
    return solidPNG(width, height, Qt::red);
}

TEST(MeetingImageDownload, takesOnlySmallRasterPicturesOfImageTypes) {
    TemporaryFolder folder;
    StaticHTTPSServer server(folder.path());
    ScopedEnvironment environment({{"TOVRIN_TEST_CA", server.authorityFile().string()}});
    QtImageProbe probe;
    server.put("/avatar.png", png(96, 96), "image/png");
    server.put("/wide.png", png(1025, 4), "image/png");
    server.put("/vector.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>", "image/svg+xml");
    server.put("/page.png", png(96, 96), "text/html");
    server.put("/large.png", std::string(MeetingImageStore::largestPicture + 1, 'x'), "image/png");
    server.put("/broken.png", "not a picture", "image/png");

    EXPECT_EQ(MeetingImageStore::download(server.baseURL() + "/avatar.png", probe), png(96, 96));
    for (const char* path : {"/wide.png", "/vector.svg", "/page.png", "/large.png", "/broken.png", "/missing.png"})
        EXPECT_EQ(MeetingImageStore::download(server.baseURL() + path, probe), std::nullopt) << path;
}

} // namespace
} // namespace tovrin
