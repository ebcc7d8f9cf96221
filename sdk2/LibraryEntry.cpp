/*
 * Answers getModuleProperties from the library's identity texts plus the interface version, but
 * only for index 0 with a non-null record.
 */
#include "sdk2/LibraryEntry.h"

namespace sdk2 {

int32_t describeModule(const ModuleIdentity& identity, int32_t index,
                       ModuleProperties* properties) {
    if (index != 0 || properties == nullptr) {
        return 0;
    }
    properties->name = identity.name;
    properties->id = identity.id;
    properties->about = identity.about;
    properties->version = SDK2_INTERFACE_VERSION;
    return 1;
}

} // namespace sdk2
