// A downloaded model's manifest.json: read or refused, never thrown.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/Transcription/ModelStorage.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovrin::ModelStorage::parseManifest(tovrin::fuzz::text(data, size));
    return 0;
}
