/*
 * Collects or counts the fields that forEachField reports, copying each one when collecting
 * because its view may point into the reused scratch buffer.
 */
#include "fieldSplitting.h"

namespace geo {

std::vector<std::string> splitFields(std::string_view line, char delimiter) {
    std::vector<std::string> fields;
    std::string scratch;
    forEachField(line, delimiter, scratch, [&](std::string_view f) { fields.emplace_back(f); });
    return fields;
}

int countFields(std::string_view line, char delimiter) {
    int n = 0;
    std::string scratch;
    forEachField(line, delimiter, scratch, [&](std::string_view) { ++n; });
    return n;
}

}  // namespace geo
