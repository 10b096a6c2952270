// Key-file content of any kind: parsing never fails and never reads past
// the content.
#include <cstdint>
#include <string_view>

#include "KeyStore.h"

using namespace sealtool;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Entity entity;
    ParseEntity(std::string_view(reinterpret_cast<const char*>(data), size), entity);
    return 0;
}
