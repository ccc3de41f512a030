// A bucket's ListObjectsV2 reply, as any S3-compatible server may write it: read with expat,
// never failing, and a body that is no whole XML document gives no continuation.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/Team/S3Client.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    const ListPage page = ListPage::parse(std::string(fuzz::text(data, size)));
    if (!page.wellFormed && page.nextToken) fuzz::fail("a continuation out of a broken body");
    return 0;
}
