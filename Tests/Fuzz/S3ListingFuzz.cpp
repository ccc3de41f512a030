// A bucket's ListObjectsV2 reply, as any S3-compatible server may write it: read with expat,
// never failing; a body that is no whole XML document gives no continuation; and a page
// yields no more text than it holds, each key no longer than S3 stores one.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/Team/S3Client.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    const ListPage page = ListPage::parse(std::string(fuzz::text(data, size)));
    if (!page.wellFormed && page.nextToken) fuzz::fail("a continuation out of a broken body");
    std::size_t yielded = page.nextToken ? page.nextToken->size() : 0;
    for (const std::string& key : page.keys) {
        if (key.size() > ListPage::longestKey) fuzz::fail("a key longer than S3 stores one");
        yielded += key.size();
    }
    if (yielded > size) fuzz::fail("a page that yields more text than it holds");
    return 0;
}
